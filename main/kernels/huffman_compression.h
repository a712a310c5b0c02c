// Test 8, the Huffman compression: each job builds a Huffman code from a fixed frequency
// table and encodes and decodes a fixed list of fifty words, symbol by symbol.
#pragma once

#include <cstdint>

#include "main/engine/test_records.h"

namespace kx {

// The test's settings, calibration and result, which the test table names.
struct CompStruct {
    std::uint32_t request_secs;
    double iterspersec;
};

extern CompStruct global_compstruct;

// The code table of one job. The tables are unit-offset vectors of indices 1..1023,
// indexed by symbol + 1; a child number at most nch is the leaf of symbol child - 1.
struct huffcode {
    std::uint32_t* icod;  // code bits; bit 0 is the edge at the leaf, bit ncod - 1 the root edge
    std::uint32_t* ncod;  // code length in bits; 0 for a symbol without a code
    std::uint32_t* left;  // children of the internal nodes nch + 1 .. nodemax
    std::uint32_t* right;
    std::uint32_t nch;      // alphabet size
    std::uint32_t nodemax;  // the root node
};

// The text every job encodes, in this order: fifty words, 576 characters.
extern const char* const wordcatarray[50];

// Test entry: passes of ten jobs until request_secs have been timed; the rate (bytes
// counted per second) is left in global_compstruct.iterspersec. Returns 0.
unsigned DoComp();
// One pass of nloops jobs; returns its elapsed ticks, or kFailedPass.
std::uint32_t DoCompIteration(int nloops);
// One job; also the worker body.
void StartCompJob();

// Builds the code for the symbols with a nonzero frequency among nfreq[1..nchin]
// (1 <= nchin <= 512, so that the nodes fit the tables); *nlong receives the longest code
// length and *ilong the first symbol that has it. When a work vector cannot be had the
// shutdown is requested and hcode is left untouched.
void hufmak(const std::uint32_t* nfreq, std::uint32_t nchin, std::uint32_t* ilong,
            std::uint32_t* nlong, huffcode* hcode);
// Sift-down of heap position i in index[1..n], the smallest weight nprob[] at the top.
void hufapp(std::uint32_t* index, const std::uint32_t* nprob, std::uint32_t n, std::uint32_t i);
// Appends the code of symbol ich at bit *nb of the buffer *codep, a cvector(0, *lcode),
// advancing *nb; the buffer grows (and *codep and *lcode change) when it runs full. A
// symbol outside 0..nch - 1 adds nothing.
void hufenc(std::uint32_t ich, unsigned char** codep, std::uint32_t* lcode, std::uint32_t* nb,
            const huffcode* hcode);
// Decodes one symbol from bit *nb of the bytes code[1..lcode], advancing *nb; *ich is nch
// when the bytes run out first.
void hufdec(std::uint32_t* ich, const unsigned char* code, std::uint32_t lcode, std::uint32_t* nb,
            const huffcode* hcode);

// Unit-offset vectors from work memory (nh - nl + 2 four-byte units, index nl at the
// second element). When the memory cannot be had: the box "Allocation Error!" / "Fatal
// Memory Exception", a fatal shutdown request, and null. Freeing null is ignored.
std::uint32_t* lvector(std::int32_t nl, std::int32_t nh);
unsigned char* cvector(std::int32_t nl, std::int32_t nh);
void free_lvector(std::uint32_t* v, std::int32_t nl, std::int32_t nh);
void free_cvector(unsigned char* v, std::int32_t nl, std::int32_t nh);

// For tests: when set, every job hands each word's decoded symbols (the end mark and the
// symbols read from leftover bits included) to the observer once it has decoded the word.
// The observer is called from whichever thread runs the job.
using CompWordObserver = void (*)(std::uint32_t word, const unsigned char* symbols,
                                  std::uint32_t count);
void SetCompWordObserver(CompWordObserver observer);

}  // namespace kx

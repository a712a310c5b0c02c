// The per-test settings-and-result records of the CPU tests and the timing limits the
// suite runner sets before each run. The test table (test_table.h) names each test's
// record fields.
#pragma once

#include <cstdint>

namespace kx {

struct SortStruct {
    double sortspersec;
    std::uint32_t request_secs;
    std::uint32_t arraysize;
    int adjust;
    std::uint16_t numarrays;
};

struct BitOpStruct {
    std::uint32_t request_secs;
    double bitopspersec;
    std::uint32_t bitoparraysize;
    std::uint32_t bitfieldarraysize;
    int adjust;
};

struct FlopStruct {
    std::uint32_t request_secs;
    double flops;
};

struct SSPstruct {
    std::uint32_t request_secs;
    double iterspersec;
};

struct FourierStruct {
    std::uint32_t request_secs;
    std::uint32_t arraysize;
    double fflops;
};

struct FFTstruct {
    std::uint32_t request_secs;
    double fflops;
};

struct AssignStruct {
    std::uint32_t request_secs;
    std::uint32_t numarrays;
    double iterspersec;
    int adjust;
};

struct CompStruct {
    std::uint32_t request_secs;
    double iterspersec;
};

struct NNetStruct {
    std::uint32_t request_secs;
    std::uint32_t loops;
    double iterspersec;
    int adjust;
};

struct MatrixOpsStruct {
    std::uint32_t request_secs;
    std::uint32_t numarrays;
    double iterspersec;
    int adjust;
};

extern SortStruct global_numsortstruct;
extern SortStruct global_strsortstruct;
extern BitOpStruct global_bitopstruct;
extern FlopStruct global_flopstruct;
extern FourierStruct global_fourierstruct;
extern FFTstruct global_fftstruct;
extern AssignStruct global_assignstruct;
extern SSPstruct global_sspstruct;
extern CompStruct global_compstruct;
extern NNetStruct global_nnetstruct;
extern MatrixOpsStruct global_matrixopsstruct;

// A calibrated pass must last more than global_min_ticks; each run accumulates
// global_min_seconds of timed passes.
extern std::uint32_t global_min_ticks;
extern std::uint32_t global_min_seconds;

// Copies global_min_seconds into request_secs of every test's record.
void set_request_secs();
// The result field of test fid's record; 0.0 for an index outside the table.
double getscore(int fid);

}  // namespace kx

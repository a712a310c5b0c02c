// Test 8: how many bytes per second the machine Huffman-codes. Each job builds a code from
// a fixed frequency table (heap-based construction), then encodes every word of a fixed
// list bit by bit and decodes it again by walking the code tree; a job counts as 553
// bytes and a pass runs ten jobs, with no calibration. The code table, the buffers and the
// construction's work vectors are taken from work memory and released inside each job, so
// that allocation churn is part of the measured work. Jobs share only the read-only word
// list; the pass runs on the common pass-routine frame.
#include "main/kernels/huffman_compression.h"

#include <atomic>
#include <cstring>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/message_sink.h"

namespace kx {

CompStruct global_compstruct{};

const char* const wordcatarray[50] = {
    "wordone",       "wordtwo",         "wordthree",       "wordfour",       "wordfive",
    "wordsix",       "wordseven",       "wordeight",       "wordnine",       "wordten",
    "wordeleven",    "wordtwelve",      "wordthirteen",    "wordfourteen",   "wordfifteen",
    "wordsixteen",   "wordseventeen",   "wordeighteen",    "wordnineteen",   "wordtwenty",
    "wordtwentyone", "wordtentytwo",    "wordtwentythree", "wordtwentyfour", "wordtwentyfive",
    "wordtwentysix", "wordtwentyseven", "wordtwentyeight", "wordtwentynine", "wordthirty",
    "wordfifty",     "wordfityone",     "wordfiftytwo",    "wordfiftythree", "wordfiftyfour",
    "werefiftyfive", "wordfiftysix",    "wordfiftyseven",  "wordfiftyeight", "wordfiftynine",
    "wordsixty",     "wordsixtyone",    "wordsixtytwo",    "wordsixtythree", "wordsixtyfour",
    "wordsixtyfive", "wordsixtysix",    "wordsixtyseven",  "wordsixtyeight", "wordseventy",
};

namespace {

constexpr int kJobsPerPass = 10;
constexpr double kBytesPerJob = 553.0;  // a fixed figure, not the text's length

constexpr std::int32_t kTableHigh = 1023;        // code tables hold indices 1..1023
constexpr std::uint32_t kFirstCodeBytes = 256;   // the code buffer starts as cvector(0, 256)
constexpr std::uint32_t kAlphabet = 96;          // printable characters less 32
constexpr std::uint32_t kFrequencies = 256;      // nfreq[1..256]
constexpr std::uint32_t kFrequencyStep = 10;     // nfreq[10], nfreq[20], ... nfreq[250] are 1
constexpr std::uint32_t kMessageBytes = 256;     // message and decode buffers
constexpr std::uint32_t kMostDecodeCalls = 256;  // decode calls per word
constexpr std::int64_t kMostUnits = std::int64_t{1} << 29;

std::atomic<CompWordObserver> g_word_observer{nullptr};

void VectorFailed() {
    platform::ShowMessage("Allocation Error!", "Fatal Memory Exception",
                          platform::MessageIcon::Error);
    RequestFatalShutdown();
}

// nh - nl + 2 four-byte units, the pointer shifted so that index nl is the second element.
// The shifted pointer may lie outside the block, so the offset is applied to the address.
template <typename T>
T* UnitVector(std::int32_t nl, std::int32_t nh) {
    const std::int64_t units = std::int64_t{nh} - nl + 2;
    int error = 0;
    void* block = units >= 0 && units < kMostUnits
                      ? AllocateMemory(static_cast<std::uint32_t>(units * 4), &error)
                      : nullptr;
    if (!block) {
        VectorFailed();
        return nullptr;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(block) + sizeof(T);
    return reinterpret_cast<T*>(base - static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nl)) *
                                           sizeof(T));
}

template <typename T>
void FreeUnitVector(T* v, std::int32_t nl) {
    if (!v) return;
    const auto address = reinterpret_cast<std::uintptr_t>(v) +
                         static_cast<std::uintptr_t>(static_cast<std::intptr_t>(nl)) * sizeof(T) -
                         sizeof(T);
    int error = 0;
    FreeMemory(reinterpret_cast<void*>(address), &error);
}

// The construction's three work vectors (indices 1..2 nch - 1), given back on every way out.
class WorkVectors {
  public:
    explicit WorkVectors(std::uint32_t nch) : high_(static_cast<std::int32_t>(2 * nch) - 1) {
        // Stops at the first vector that cannot be had: one box, and no further attempt.
        index = lvector(1, high_);
        if (index) up = lvector(1, high_);
        if (up) nprob = lvector(1, high_);
    }
    ~WorkVectors() {
        free_lvector(nprob, 1, high_);
        free_lvector(up, 1, high_);
        free_lvector(index, 1, high_);
    }
    WorkVectors(const WorkVectors&) = delete;
    WorkVectors& operator=(const WorkVectors&) = delete;
    bool ok() const { return nprob != nullptr; }

    std::uint32_t* index = nullptr;  // heap of node numbers
    std::uint32_t* up = nullptr;     // parent links, negative for a right child
    std::uint32_t* nprob = nullptr;  // weights

  private:
    std::int32_t high_;
};

// What one job holds in work memory: the code buffer and the four code tables.
class JobMemory {
  public:
    // Stops at the first vector that cannot be had.
    JobMemory() {
        code = cvector(0, static_cast<std::int32_t>(lcode));
        if (code) hcode.icod = lvector(1, kTableHigh);
        if (hcode.icod) hcode.ncod = lvector(1, kTableHigh);
        if (hcode.ncod) hcode.left = lvector(1, kTableHigh);
        if (hcode.left) hcode.right = lvector(1, kTableHigh);
    }
    ~JobMemory() {
        // The buffer may have grown; it is released at its present size.
        free_cvector(code, 0, static_cast<std::int32_t>(lcode));
        free_lvector(hcode.icod, 1, kTableHigh);
        free_lvector(hcode.ncod, 1, kTableHigh);
        free_lvector(hcode.left, 1, kTableHigh);
        free_lvector(hcode.right, 1, kTableHigh);
    }
    JobMemory(const JobMemory&) = delete;
    JobMemory& operator=(const JobMemory&) = delete;
    bool ok() const { return hcode.right != nullptr; }

    std::uint32_t lcode = kFirstCodeBytes;
    unsigned char* code = nullptr;
    huffcode hcode{};
};

// Grows the code buffer to 1.5 times its size (at least one byte more), keeping its
// bytes. False when the larger buffer cannot be had (the shutdown is then requested) or
// a shutdown is already under way.
bool GrowCode(unsigned char** codep, std::uint32_t* lcode) {
    if (FatalShutdownRequested()) return false;
    std::uint64_t grown = static_cast<std::uint64_t>(1.5 * *lcode);
    if (grown <= *lcode) grown = std::uint64_t{*lcode} + 1;
    if (grown > static_cast<std::uint64_t>(kMostUnits)) {
        VectorFailed();
        return false;
    }
    unsigned char* bigger = cvector(0, static_cast<std::int32_t>(grown));
    if (!bigger) return false;
    std::memcpy(bigger, *codep, std::size_t{*lcode} + 1);  // indices 0..lcode
    free_cvector(*codep, 0, static_cast<std::int32_t>(*lcode));
    *codep = bigger;
    *lcode = static_cast<std::uint32_t>(grown);
    return true;
}

}  // namespace

std::uint32_t* lvector(std::int32_t nl, std::int32_t nh) {
    return UnitVector<std::uint32_t>(nl, nh);
}
unsigned char* cvector(std::int32_t nl, std::int32_t nh) {
    return UnitVector<unsigned char>(nl, nh);
}
void free_lvector(std::uint32_t* v, std::int32_t nl, std::int32_t) {
    FreeUnitVector(v, nl);
}
void free_cvector(unsigned char* v, std::int32_t nl, std::int32_t) {
    FreeUnitVector(v, nl);
}

void SetCompWordObserver(CompWordObserver observer) {
    g_word_observer.store(observer);
}

void hufapp(std::uint32_t* index, const std::uint32_t* nprob, std::uint32_t n, std::uint32_t i) {
    const std::uint32_t k = index[i];
    while (i <= n / 2) {
        std::uint32_t j = 2 * i;
        if (j < n && nprob[index[j]] > nprob[index[j + 1]]) ++j;
        if (nprob[index[j]] >= nprob[k]) break;
        index[i] = index[j];
        i = j;
    }
    index[i] = k;
}

void hufmak(const std::uint32_t* nfreq, std::uint32_t nchin, std::uint32_t* ilong,
            std::uint32_t* nlong, huffcode* hcode) {
    WorkVectors work(nchin);
    if (!work.ok()) return;
    std::uint32_t* index = work.index;
    std::uint32_t* up = work.up;
    std::uint32_t* nprob = work.nprob;

    hcode->nch = nchin;
    const std::uint32_t nch = nchin;
    std::uint32_t nused = 0;
    for (std::uint32_t j = 1; j <= nch; ++j) {
        nprob[j] = nfreq[j];
        hcode->icod[j] = hcode->ncod[j] = 0;
        if (nfreq[j] != 0) index[++nused] = j;
    }
    for (std::uint32_t j = nused; j >= 1; --j) hufapp(index, nprob, nused, j);

    // Join the two lightest nodes until one is left; the second one taken is the right child.
    std::uint32_t k = nch;
    while (nused > 1) {
        const std::uint32_t node = index[1];
        index[1] = index[nused--];
        hufapp(index, nprob, nused, 1);
        ++k;
        nprob[k] = nprob[index[1]] + nprob[node];
        hcode->left[k] = node;
        hcode->right[k] = index[1];
        up[index[1]] = 0u - k;
        up[node] = k;
        index[1] = k;
        hufapp(index, nprob, nused, 1);
    }
    hcode->nodemax = k;
    up[k] = 0;

    // A symbol's code: one bit per link from its leaf to the root, set for a right child.
    for (std::uint32_t j = 1; j <= nch; ++j) {
        if (nprob[j] == 0) continue;
        std::uint32_t bits = 0;
        std::uint32_t ibit = 0;
        for (auto node = static_cast<std::int32_t>(up[j]); node != 0; ++ibit) {
            if (node < 0) {
                bits |= 1u << ibit;
                node = -node;
            }
            node = static_cast<std::int32_t>(up[node]);
        }
        hcode->icod[j] = bits;
        hcode->ncod[j] = ibit;
    }

    *nlong = 0;
    for (std::uint32_t j = 1; j <= nch; ++j) {
        if (hcode->ncod[j] > *nlong) {
            *nlong = hcode->ncod[j];
            *ilong = j - 1;
        }
    }
}

void hufenc(std::uint32_t ich, unsigned char** codep, std::uint32_t* lcode, std::uint32_t* nb,
            const huffcode* hcode) {
    const std::uint32_t k = ich + 1;
    if (k > hcode->nch || k < 1) return;
    const std::uint32_t bits = hcode->icod[k];
    // From the root edge (bit ncod - 1) down to the leaf edge (bit 0).
    for (std::uint32_t n = hcode->ncod[k]; n-- > 0;) {
        const std::uint32_t nc = *nb / 8 + 1;
        while (nc >= *lcode)
            if (!GrowCode(codep, lcode)) return;
        unsigned char* code = *codep;
        const std::uint32_t b = *nb % 8;
        if (b == 0) code[nc] = 0;
        if (bits & (1u << n)) code[nc] = static_cast<unsigned char>(code[nc] | (1u << b));
        ++*nb;
    }
}

void hufdec(std::uint32_t* ich, const unsigned char* code, std::uint32_t lcode, std::uint32_t* nb,
            const huffcode* hcode) {
    std::uint32_t node = hcode->nodemax;
    for (;;) {
        const std::uint32_t nc = *nb / 8 + 1;
        if (nc > lcode) {
            *ich = hcode->nch;
            return;
        }
        const std::uint32_t b = *nb % 8;
        ++*nb;
        node = (code[nc] & (1u << b)) ? hcode->right[node] : hcode->left[node];
        if (node <= hcode->nch) {
            *ich = node - 1;
            return;
        }
    }
}

void StartCompJob() {
    // A job that starts while the program shuts down does no work.
    if (FatalShutdownRequested()) return;
    JobMemory memory;
    if (!memory.ok()) return;
    huffcode& hcode = memory.hcode;
    for (std::int32_t j = 1; j <= kTableHigh; ++j) hcode.icod[j] = hcode.ncod[j] = 0;

    std::uint32_t nfreq[kFrequencies + 1] = {};
    for (std::uint32_t j = kFrequencyStep; j <= kFrequencies; j += kFrequencyStep) nfreq[j] = 1;

    std::uint32_t ilong = 0;
    std::uint32_t nlong = 0;
    hufmak(nfreq, kAlphabet, &ilong, &nlong, &hcode);
    if (hcode.nodemax == 0) return;  // a work vector could not be had

    const CompWordObserver observer = g_word_observer.load(std::memory_order_relaxed);
    unsigned char message[kMessageBytes];
    unsigned char decoded[kMessageBytes];
    std::uint32_t word = 0;
    for (const char* text : wordcatarray) {
        const std::size_t length = std::strlen(text);
        std::memcpy(message, text, length);
        for (std::size_t i = 0; i < length; ++i)
            message[i] = static_cast<unsigned char>(message[i] - 32);

        std::uint32_t nb = 0;
        for (std::size_t i = 0; i < length; ++i)
            hufenc(message[i], &memory.code, &memory.lcode, &nb, &hcode);
        const std::uint32_t nh = nb / 8 + 1;
        hufenc(ilong, &memory.code, &memory.lcode, &nb, &hcode);  // the end mark
        if (FatalShutdownRequested()) return;                     // the buffer could not grow

        // Decoding ends on exhausted input only; the end mark decodes like any symbol.
        nb = 0;
        std::uint32_t count = 0;
        for (std::uint32_t call = 0; call < kMostDecodeCalls; ++call) {
            std::uint32_t ich = 0;
            hufdec(&ich, memory.code, nh, &nb, &hcode);
            if (ich == kAlphabet) break;
            decoded[count++] = static_cast<unsigned char>(ich);
        }
        if (observer) observer(word, decoded, count);
        ++word;
    }
}

std::uint32_t DoCompIteration(int nloops) {
    PassJobs jobs;
    jobs.count = nloops > 0 ? static_cast<std::uint32_t>(nloops) : 0;
    jobs.run_in_place = [](std::uint32_t) { StartCompJob(); };
    jobs.make_worker = [](std::uint32_t) -> WorkerBody { return StartCompJob; };
    return RunPass(jobs);
}

unsigned DoComp() {
    CompStruct& s = global_compstruct;
    TimedRun run = RunTimedPasses(
        s.request_secs, [] { return DoCompIteration(kJobsPerPass); }, kBytesPerJob * kJobsPerPass);
    if (FatalShutdownRequested()) return 0;
    s.iterspersec = run.iterations / run.seconds();
    return 0;
}

}  // namespace kx

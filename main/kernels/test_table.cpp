// The CPU tests' table: one entry per test, in test index order. A new test is a kernel
// file and its entry here (and kNumTests one more).
#include "main/engine/test_table.h"

#include <cstddef>

#include "main/engine/test_records.h"
#include "main/kernels/assignment.h"
#include "main/kernels/bitfield_ops.h"
#include "main/kernels/flops.h"
#include "main/kernels/fourier_integration.h"
#include "main/kernels/fourier_transform.h"
#include "main/kernels/huffman_compression.h"
#include "main/kernels/matrix_ops.h"
#include "main/kernels/modular_arithmetic.h"
#include "main/kernels/neural_net.h"
#include "main/kernels/numeric_sort.h"
#include "main/kernels/string_sort.h"

namespace kx {
namespace {

// The figures the report lines state. A product with a whole-number constant stays in
// single precision, one with a fractional constant is formed in double.
constexpr double Mean(float mean, float) {
    return mean;
}
// The constant is a double, so the float mean is widened first and the product keeps double
// precision; a mean of 5,000,000 reports about 5000.
constexpr double Thousandths(float mean, float) {
    return mean * 0.001;
}
// The 100.0f keeps the product a float, so it is rounded to single precision before the return
// widens it. Writing 100.0 instead would change the low digits of the figure.
constexpr double Hundreds(float mean, float) {
    return mean * 100.0f;
}
constexpr double TenThousands(float mean, float) {
    return mean * 10000.0f;
}
// Here the second argument counts too: mean 0.5 with index 2 gives 100. Both multiplications run
// left to right in single precision.
constexpr double MeanTimesIndexHundreds(float mean, float index) {
    return mean * index * 100.0f;
}

// Both sorts start from this number but count it differently: the numeric sort takes it as 32-bit
// integers (32444 bytes), the string sort as bytes of packed strings.
constexpr std::uint32_t kSortStartSize = 8111;

}  // namespace

// Position is the test index: the derived arrays below copy entries by position, and the string
// sort reads its own name from kCpuTests[1], so reordering entries breaks that link. The table
// holds addresses of the record fields, not their values, so a reader sees the current rate and
// seconds. A null in the reset place means the test has nothing to put back.
constexpr CpuTest kCpuTests[kNumTests] = {
    {"numeric sort", "Performing Hashing/Sorting algorithms", DoNumSort, 44.695, 70.533,
     "Sorts/Hashes per second", 1, TestFamily::Integer, &global_numsortstruct.sortspersec,
     &global_numsortstruct.request_secs,
     [] {
         global_numsortstruct.adjust = 0;
         global_numsortstruct.arraysize = kSortStartSize;
     },
     Mean},
    {"string sort", "Performing Hashing/Sorting algorithms", DoStringSort, 2.275, 2.275,
     "Sorts/Hashes per second", 1, TestFamily::Integer, &global_strsortstruct.sortspersec,
     &global_strsortstruct.request_secs,
     [] {
         // Zero marks the array count as not yet calibrated. DoStringSort sets it to 1 only after
         // a completed run, so an aborted run leaves it at zero.
         global_strsortstruct.adjust = 0;
         global_strsortstruct.arraysize = kSortStartSize;
     },
     Mean},
    {"bitfield operations", "Performing Bitwise Operations", DoBitops, 5411828.0, 5022228.0,
     "BitOps per second", 0, TestFamily::Integer, &global_bitopstruct.bitopspersec,
     &global_bitopstruct.request_secs,
     [] {
         global_bitopstruct.adjust = 0;
         global_bitopstruct.bitfieldarraysize = 32768;
     },
     Thousandths},
    {"flops", "Performing Flops algorithms", DoFlops, 757.0, 1379.0, "KFlops per second", 0,
     TestFamily::FloatingPoint, &global_flopstruct.flops, &global_flopstruct.request_secs, nullptr,
     Mean},
    {"integration", "Performing Integration algortithms", DoFourier, 4.0, 3.1,
     "Integrations per second", 2, TestFamily::FloatingPoint, &global_fourierstruct.fflops,
     &global_fourierstruct.request_secs, [] { global_fourierstruct.arraysize = 10; }, Mean},
    {"transformation", "Performing Transformation algorithms", DoFourierTransform, 23.01, 24.4115,
     "Transformations per second", 1, TestFamily::FloatingPoint, &global_fftstruct.fflops,
     &global_fftstruct.request_secs, nullptr, Mean},
    {"assignment", "Performing Linear Pointer arithmetic", DoAssign, 1.1498, 1.184,
     "Pointer Iterations per second", 0, TestFamily::Integer, &global_assignstruct.iterspersec,
     &global_assignstruct.request_secs, [] { global_assignstruct.adjust = 0; }, Hundreds},
    {"modular arithmetic", "Performing Modular algorithms", DoSpeedTest, 0.0347, 0.0347,
     "Modulation Iterations per second", 0, TestFamily::Integer, &global_sspstruct.iterspersec,
     &global_sspstruct.request_secs, nullptr, TenThousands},
    {"compression", "Performing Zip/Unzip Compression/Decompresion", DoComp, 150000.03, 116000.03,
     "KB/s Compressed & Decompressed", 0, TestFamily::Integer, &global_compstruct.iterspersec,
     &global_compstruct.request_secs, nullptr, Thousandths},
    {"neural net", "Performing Fuzzy learning algorithms", DoNNET, 0.677, 0.88,
     "Patterns Iterated per second", 0, TestFamily::FloatingPoint, &global_nnetstruct.iterspersec,
     &global_nnetstruct.request_secs, [] { global_nnetstruct.adjust = 0; }, MeanTimesIndexHundreds},
    {"matrix operations", "Performing Nonlinear Matrix Operations", DoMatrixOps, 1631.1, 718.055,
     "MatrixOps per second", 0, TestFamily::FloatingPoint, &global_matrixopsstruct.iterspersec,
     &global_matrixopsstruct.request_secs, nullptr, Mean},
};

namespace {

// Expands to one call of field per index and lets std::array deduce element type and length, so
// field must return the same type for each entry.
template <typename Field, std::size_t... K>
constexpr auto Column(Field field, std::index_sequence<K...>) {
    return std::array{field(kCpuTests[K])...};
}

// Supplies the indices 0 to kNumTests - 1, so a caller names only the field it wants.
template <typename Field>
constexpr auto Column(Field field) {
    return Column(field, std::make_index_sequence<kNumTests>{});
}

// Separate from Column because the result is one element longer than the table.
template <std::size_t... K>
constexpr std::array<const char*, kNumTests + 1> Captions(std::index_sequence<K...>) {
    // The closing text lands at index kNumTests, just past the last test's caption, so stepping on
    // after the final test still finds a valid string.
    return {kCpuTests[K].caption..., "Done Testing!"};
}

}  // namespace

// Unlike its neighbours this array is not const: an entry can be replaced at run time, and
// kCpuTests keeps the original function. The initializer is a constant expression, so the array is
// filled before any dynamic initialization runs.
std::array<TestEntry, kNumTests> funcpointer = Column([](const CpuTest& t) { return t.entry; });
const std::array<const char*, kNumTests + 1> ftestnames =
    Captions(std::make_index_sequence<kNumTests>{});
// Shares its index with bindex1, so one test number selects both reference rates; for the string
// sort and modular arithmetic the two are equal.
const std::array<double, kNumTests> bindex =
    Column([](const CpuTest& t) { return t.reference_single; });
const std::array<double, kNumTests> bindex1 =
    Column([](const CpuTest& t) { return t.reference_multi; });

}  // namespace kx

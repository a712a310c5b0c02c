// The test table's entries, names and run flags: index k runs funcpointer[k]. A null entry
// would be a test this build does not carry; the runner passes it over.
#include "main/engine/test_table.h"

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

TestEntry funcpointer[kNumTests] = {
    DoNumSort,  // 0
    DoStringSort,
    DoBitops,
    DoFlops,
    DoFourier,
    DoFourierTransform,  // 5
    DoAssign,
    DoSpeedTest,
    DoComp,
    DoNNET,
    DoMatrixOps,  // 10
};

const char* const testnames[kNumTests] = {
    "numeric sort",  // 0
    "string sort",
    "bitfield operations",
    "flops",
    "integration",
    "transformation",  // 5
    "assignment",
    "modular arithmetic",
    "compression",
    "neural net",
    "matrix operations",  // 10
};

int tests_to_do[kNumTests] = {};

}  // namespace kx

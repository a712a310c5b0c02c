// The test table: test index 0..10 -> entry function, name and run flag. The entries are
// defined beside the kernels (main/kernels/test_table.cpp); an entry that is null is a
// test this build does not have, and the runner passes it over.
#pragma once

#include "main/engine/test_records.h"

namespace kx {

using TestEntry = unsigned (*)();

extern TestEntry funcpointer[kNumTests];
// What each test measures, in a few words ("numeric sort"), for lists of the tests.
extern const char* const testnames[kNumTests];
extern int tests_to_do[kNumTests];

}  // namespace kx

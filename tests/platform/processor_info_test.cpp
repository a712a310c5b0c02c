/*
 * Checks the processor count, the mapping from a processor number to a CPU, and the model name,
 * using fixed lists and texts except for the count, which is compared with the machine's own
 * affinity set.
 */
#include "platform/processor_info.h"

#include <gtest/gtest.h>

// Numbers start at 1, so with four allowed CPUs 3 gives CPU 6, while 0, 5 and -1 give none.
TEST(ProcessorInfo, ProcessorNumberKIsTheKthCpuOfTheAffinitySet) {
    const std::vector<int> allowed{2, 3, 6, 7};
    struct Case {
        int k;
        std::optional<int> cpu;
    } cases[] = {
        {1, 2}, {2, 3}, {3, 6}, {4, 7}, {0, std::nullopt}, {5, std::nullopt}, {-1, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::CpuForProcessorNumber(allowed, c.k), c.cpu) << c.k;
}

TEST(ProcessorInfo, CountIsTheSizeOfTheAffinitySet) {
    EXPECT_GE(platform::ProcessorCount(), 1);
    EXPECT_EQ(platform::ProcessorCount(), static_cast<int>(platform::AllowedCpus().size()));
}

// The first model name wins, with the blanks around it cut; a missing or empty one gives an empty
// string.
TEST(ProcessorInfo, ModelNameIsReadFromCpuinfo) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ "
         "2.20GHz\n",
         "Intel(R) Xeon(R) CPU @ 2.20GHz"},
        {"processor : 0\nmodel name :   AMD EPYC 7B13   \nmodel name : second\n", "AMD EPYC 7B13"},
        {"processor\t: 0\nBogoMIPS\t: 50.00\n", ""},
        {"model name\t:\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::ModelNameFromCpuinfo(c.text), c.name);
}

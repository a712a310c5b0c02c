/*
 * Checks how a processor type number becomes a name, how the name and a count become the announced
 * text, and what a real detection leaves behind. The first two are tested with fixed arguments.
 * The detection runs on whatever machine executes the test, so its expected values are built from
 * the same platform queries.
 */
#include "main/engine/processor_detection.h"

#include <gtest/gtest.h>

#include "main/engine/run_mode.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

TEST(ProcessorTypeName, KnownTypesAndTheModelNameForOthers) {
    struct Case {
        int type;
        const char* model;
        const char* name;
    } cases[] = {
        {386, "x", "386 Microprocessor"},           {486, "x", "486 Microprocessor"},
        {586, "x", "Intel Pentium Microprocessor"}, {860, "x", "Intel I860 Microprocessor"},
        {2000, "x", "Mips R2000 Microprocesso"},    {3000, "x", "Mips R3000 Microprocessor"},
        {4000, "x", "Mips R4000 Microprocessor"},   {21064, "x", "Alpha AXP 21064 Microprocessor"},
        {8664, "AMD EPYC 7B13", "AMD EPYC 7B13"},   {8664, "", "Unknown Microprocessor"},
        {0, "", "Unknown Microprocessor"},
    };
    // The model "x" given with the known types shows that their fixed name wins. Type 8664 has
    // none and takes the model name, or the unknown text when that is empty.
    for (const Case& c : cases) EXPECT_EQ(kx::ProcessorTypeName(c.type, c.model), c.name) << c.type;
}

TEST(DescribeProcessors, OneOrSeveralProcessors) {
    kx::ProcessorDetection one = kx::DescribeProcessors(1, 586, "");
    EXPECT_EQ(one.detected_line, "Detected: 1 Intel Pentium Microprocessor");
    EXPECT_EQ(one.processor, "1 Intel Pentium Microprocessor");
    EXPECT_EQ(one.multi_thread_default, 0);

    kx::ProcessorDetection four = kx::DescribeProcessors(4, 586, "");
    // Several processors add "Genuine" and a plural s here, while the shorter processor text takes
    // only the plural.
    EXPECT_EQ(four.detected_line, "Detected: 4 Genuine Intel Pentium Microprocessors");
    EXPECT_EQ(four.processor, "4 Intel Pentium Microprocessors");
    EXPECT_EQ(four.multi_thread_default, 1);
    EXPECT_EQ(four.count, 4);

    kx::ProcessorDetection long_name = kx::DescribeProcessors(2, 8664, std::string(300, 'Z'));
    // The full text would be 303 characters, "2 " with 300 letters and the plural s, and is cut to
    // 119.
    EXPECT_EQ(long_name.processor.size(), 119u);
}

using DetectProcessorsTest = kxtest::EngineTest;

TEST_F(DetectProcessorsTest, SetsTheRunModeAndAnnouncesTheProcessors) {
    const kx::ProcessorDetection detection = kx::DetectProcessors();
    const int count = platform::ProcessorCount();
    EXPECT_EQ(kx::DetectedProcessorCount(), count);
    // More than one processor makes multi-threaded runs the default.
    EXPECT_EQ(detection.multi_thread_default, count > 1 ? 1 : 0);
    auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)");
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], kx::DescribeProcessors(count, platform::ProcessorType(),
                                             platform::ProcessorModelName())
                          .detected_line);
    // A search limited to position 0 matches only at the start; the space after the count keeps 1
    // from matching a text that begins with 16.
    EXPECT_EQ(kx::ProcessorText().rfind(std::to_string(count) + " ", 0), 0u);
}

}  // namespace

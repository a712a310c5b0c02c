/*
 * Checks the text of a benchmark report, from the header down to the overall scores. DoStringInput
 * turns one test's mean and index into a report line and adds the index to the ScoreSums handed
 * in, so the sums carry state from call to call. ComputeOverall then divides such sums by the
 * numbers of tests that ran, and OverallLine and ComparisonLine word the result. The header,
 * drive, video and mode lines are built from their arguments and compared as whole strings.
 */
#include "main/engine/report_lines.h"

#include <gtest/gtest.h>

#include "support/engine_fixture.h"

namespace {

class ReportLinesTest : public kxtest::EngineTest {
  protected:
    kx::ScoreSums sums;
};

TEST_F(ReportLinesTest, EachTestWritesItsLineInItsFormat) {
    // Rates are scaled for some tests and cut rather than rounded: 757.9 prints as 757, 5411828 as
    // 5411, 1.1498 as 114 and 0.0347 as 347. The score is the index times 100, so 1.001 still
    // gives 100.
    struct Case {
        int i;
        float mean;
        float index;
        const char* line;
    } cases[] = {
        {2, 5411828.0f, 1.0f, "test 2.) BitOps per second:  5411;  Score:  100"},
        {3, 757.9f, 1.001f, "test 3.) KFlops per second:  757;  Score:  100"},
        {4, 4.0f, 1.0f, "test 4.) Integrations per second:  4.00;  Score:  100"},
        {5, 23.01f, 1.0f, "test 5.) Transformations per second:  23.0;  Score:  100"},
        {6, 1.1498f, 1.0f, "test 6.) Pointer Iterations per second:  114;  Score:  100"},
        {7, 0.0347f, 1.0f, "test 7.) Modulation Iterations per second:  347;  Score:  100"},
        {8, 150000.03f, 1.0f, "test 8.) KB/s Compressed & Decompressed:  150;  Score:  100"},
        {9, 0.677f, 2.0f, "test 9.) Patterns Iterated per second:  135;  Score:  200"},
        {10, 1631.1f, 0.5f, "test 10.) MatrixOps per second:  1631;  Score:  50"},
    };
    for (const Case& c : cases) {
        // Without this the line of an earlier case would stay at got[0].
        kx::szGreeting().Clear();
        kx::DoStringInput(sums, c.i, c.mean, c.index);
        auto got = lines();
        ASSERT_FALSE(got.empty()) << c.i;
        EXPECT_EQ(got[0], c.line);
        // Test 10 closes the list of tests, so an empty line follows its own; the check after the
        // loop looks at that last line.
        EXPECT_EQ(got.size(), c.i == 10 ? 2u : 1u);
    }
    EXPECT_EQ(lines().back(), "");
}

TEST_F(ReportLinesTest, SortsShareOneLineWithTheirAverages) {
    // Test 0 writes nothing and leaves its rate and index in sums. Test 1 then prints both
    // averages: (40 + 3) / 2 is 21.5, and (0.8 + 1.4) / 2 is 1.1, a score of 110.
    kx::DoStringInput(sums, 0, 40.0f, 0.8f);
    EXPECT_TRUE(lines().empty());
    kx::DoStringInput(sums, 1, 3.0f, 1.4f);
    EXPECT_EQ(lines(),
              std::vector<std::string>{"test 1.) Sorts/Hashes per second:  21.5;  Score:  110"});
}

TEST_F(ReportLinesTest, AccumulatesTheIndexesByKindAndRestartsAtTheFirstOfEach) {
    // The stale 99s show whether each sum is restarted: without that, all would end at 165 instead
    // of 66. Index i + 1 goes to test i, so the two sums below also fix which tests count as
    // integer (0, 1, 2, 6, 7, 8) and which as floating point.
    sums.all = sums.integer = sums.floating_point = 99.0f;
    const float index[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int i = 0; i <= 10; ++i) kx::DoStringInput(sums, i, 1.0f, index[i]);
    EXPECT_EQ(sums.all, 66.0f);
    EXPECT_EQ(sums.integer, 1 + 2 + 3 + 7 + 8 + 9);
    EXPECT_EQ(sums.floating_point, 4 + 5 + 6 + 10 + 11);
    EXPECT_EQ(sums.numeric_sort_rate, 1.0f);

    const auto before = lines();
    // Number 11 lies past the last test, so it must neither write a line nor change a sum.
    kx::DoStringInput(sums, 11, 5.0f, 5.0f);
    EXPECT_EQ(lines(), before);
    EXPECT_EQ(sums.all, 66.0f);
}

TEST(OverallScore, ExtendedPrecisionProductsTruncate) {
    struct Case {
        float global, integer, fp;
        long kxm, rid, ver;
        const char* comparison;
    } cases[] = {
        {11.0f, 6.0f, 5.0f, 100, 99, 100,
         "This CPU is 0.0% slower than a Micron P90 PowerStation."},
        {11.06f, 6.0f, 5.0f, 100, 99, 100,
         "This CPU is -0.5% slower than a Micron P90 PowerStation."},
        {12.1f, 6.75f, 5.5f, 110, 112, 110,
         "This CPU is 10.0% faster than a Micron P90 PowerStation."},
        {5.5f, 3.0f, 2.5f, 50, 49, 50, "This CPU is 50.0% slower than a Micron P90 PowerStation."},
    };
    for (const Case& c : cases) {
        // Each sum is divided by its count, multiplied by 100 and cut. 6.75 / 6 gives 112, while 6
        // / 6 gives 99 because the integer product ends just below 100. 11.06 / 11 is about
        // 1.0055: the mark stays at 100, so the wording is still "slower", with a negative
        // percentage.
        kx::OverallScore s = kx::ComputeOverall(c.global, c.integer, c.fp, 11, 6, 5);
        EXPECT_EQ(s.kxmmarks, c.kxm) << c.global;
        EXPECT_EQ(s.ridavovidar, c.rid) << c.integer;
        EXPECT_EQ(s.verarar, c.ver) << c.fp;
        EXPECT_EQ(kx::ComparisonLine(s), c.comparison);
    }
    EXPECT_EQ(kx::OverallLine(kx::ComputeOverall(11.0f, 6.0f, 5.0f, 11, 6, 5)),
              "OVERALL SCORE: 100 KXMMarks  RidavovIdar:  99  VERArar:  100");
}

TEST(OverallScore, APartialRunIsScoredOverTheTestsThatRan) {
    // No floating point test ran, so that count is zero and the score must come out as 0 instead
    // of a division by zero.
    kx::OverallScore s = kx::ComputeOverall(1.25f, 1.25f, 0.0f, 1, 1, 0);
    EXPECT_EQ(s.kxmmarks, 125);
    EXPECT_EQ(s.ridavovidar, 125);
    EXPECT_EQ(s.verarar, 0);
    EXPECT_EQ(kx::ComparisonLine(s), "This CPU is 25.0% faster than a Micron P90 PowerStation.");
}

TEST(HeaderLines, DescribeTheMachineAndItsDrives) {
    kx::MachineDescription m;
    m.manufacturer = "Micron";
    m.make = "P90";
    m.speed = "90";
    m.os = "Windows 95";
    m.memory = "16";
    m.cachesize = "256";
    m.videoadapter = "Diamond Stealth";
    m.videoram = "2";
    m.ramvalue = 2;
    m.harddisk1 = "Quantum";
    m.harddisk2 = "Seagate";
    m.disk1value = 4;
    m.disk2value = 6;
    // The last argument is the number of drives. The description has names and kinds for two, so
    // the third gets the nameless line of kind 0.
    auto got = kx::HeaderLines(m, "1 Intel Pentium Microprocessor", 3);
    const std::vector<std::string> expected{
        "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)",
        "",
        "Computer Manufacturer: Micron; Model: P90",
        "Microprocessor:  1 Intel Pentium Microprocessor running at 90 MHz",
        "OS Info:  Windows 95",
        "Memory/Cache: 16 MBs of RAM; 256 KBs CPU Cache",
        "Video Info:  Diamond Stealth w/ 2 MBs of VRAM",
        "Hard Drive Info Physical Disk 0: ",
        "Drive Name: Quantum  ; Type:  IDE",
        "Hard Drive Info Physical Disk 1: ",
        "Drive Name: Seagate  Type:  ; EIDE/ATA-2",
        "Hard Drive Info Physical Disk 2: ",
        "Drive Name:    Type: ",
        "",
    };
    EXPECT_EQ(got, expected);
}

TEST(HeaderLines, DriveKindsAndVideoMemoryKinds) {
    // Kind 0 still yields a line, without the name; a kind outside 0 to 6 yields no line at all,
    // which nullopt keeps apart from an empty one.
    struct DriveCase {
        int kind;
        std::optional<std::string> line;
    } drives[] = {
        {0, "Drive Name:    Type: "},
        {1, "Drive Name: D  ; Type:  Fast SCSI II"},
        {2, "Drive Name: D  ; Type:  Fast/Wide SCSI II"},
        {3, "Drive Name: D  ; Type:  Ultra SCSI"},
        {4, "Drive Name: D  ; Type:  IDE"},
        {5, "Drive Name: D  Type:  ; EIDE/ATA-1"},
        {6, "Drive Name: D  Type:  ; EIDE/ATA-2"},
        {7, std::nullopt},
        {-1, std::nullopt},
    };
    for (const DriveCase& c : drives) EXPECT_EQ(kx::DriveKindLine(c.kind, "D"), c.line) << c.kind;
    // A name is inserted as plain text, format characters and all.
    EXPECT_EQ(kx::DriveKindLine(4, "100%s %d"), "Drive Name: 100%s %d  ; Type:  IDE");

    kx::MachineDescription m;
    m.videoadapter = "ATI";
    m.videoram = "4";
    const std::pair<int, const char*> video[] = {{0, "Video Info:"},
                                                 {1, "Video Info:  ATI w/ 4 MBs of DRAM"},
                                                 {2, "Video Info:  ATI w/ 4 MBs of VRAM"},
                                                 {3, "Video Info:  ATI w/ 4 MBs of WRAM"},
                                                 {4, "Video Info:"}};
    for (auto [kind, line] : video) {
        m.ramvalue = kind;
        EXPECT_EQ(kx::VideoInfoLine(m), line);
    }

    // A drive line for a kind outside the table is left out; drives 2+ have kind 0.
    kx::MachineDescription odd;
    odd.disk1value = 9;
    auto header = kx::HeaderLines(odd, "", 1);
    // The header ends with an empty line, so the entry before it is the drive's caption with no
    // kind line after it. With no drives, seven lines and that empty one remain.
    EXPECT_EQ(header[header.size() - 2], "Hard Drive Info Physical Disk 0: ");
    EXPECT_EQ(kx::HeaderLines(odd, "", 0).size(), 8u);
}

TEST(ModeLine, NamesTheThreadingAndLength) {
    EXPECT_EQ(kx::ModeLine(1, 1), "Multi-Threaded Long Test On:");
    EXPECT_EQ(kx::ModeLine(0, 0), "Single Threaded Short Test On:");
    EXPECT_EQ(kx::ModeLine(0, 1), "Single Threaded Long Test On:");
    EXPECT_EQ(kx::ModeLine(1, 0), "Multi-Threaded Short Test On:");
    // Both switches must be 0 or 1 here; another threading value has no wording.
    EXPECT_EQ(kx::ModeLine(2, 0), std::nullopt);
}

}  // namespace

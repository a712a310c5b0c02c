/*
 * Tests a small back-propagation network that learns letter bitmaps, from reading its pattern
 * table to the measured training rate. The early tests load tables and call single steps on
 * hand-set weights, so their expected numbers can be worked out on paper. The middle ones train
 * real networks and compare the end states exactly, which only works when the random sequence is
 * restarted with randnum(3) first. The last ones hand the measuring loop a fake pass with scripted
 * tick counts, so that calibration and rate do not depend on the machine's speed. Network and
 * settings are reset before each test.
 */
#include "main/kernels/neural_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

using platform::MessageIcon;

// A pattern table owned by the test, viewed as one string per line.
class Table {
  public:
    // The pointers are taken only after the strings have reached their final place in lines_. A
    // short string may keep its characters inside itself, so moving it afterwards would leave its
    // view dangling. The table must also outlive any network whose pattern_lines refers to it.
    explicit Table(std::vector<std::string> lines) : lines_(std::move(lines)) {
        for (const std::string& line : lines_) views_.push_back(line.c_str());
    }
    std::span<const char* const> span() const { return views_; }

  private:
    std::vector<std::string> lines_;
    std::vector<const char*> views_;
};

// The lines of built-in pattern p (0-based): seven pixel rows and the target line.
std::vector<std::string> BuiltInPatternLines(int p) {
    auto table = kx::BuiltInLetterTable();
    std::vector<std::string> lines;
    for (int k = 0; k < 8; ++k) lines.emplace_back(table[2 + 8 * p + k]);
    return lines;
}

// A table with this header and count line, then these patterns from the built-in table.
std::vector<std::string> LettersTable(const std::string& count, int patterns) {
    // The count line is free text and need not agree with the number of patterns appended, which
    // lets tests build tables that are too short or have a bad count.
    std::vector<std::string> lines{"5  7  8", count};
    for (int p = 0; p < patterns; ++p) {
        auto more = BuiltInPatternLines(p);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    return lines;
}

// The squashed inputs of a letter given as seven rows of five 0/1 pixels.
std::vector<double> Inputs(const std::string& rows) {
    std::vector<double> inputs;
    // Characters other than 0 and 1 are skipped, so spaces between rows are allowed. The results
    // are compared with == against loaded inputs, so 0.9 and 0.1 must be the very values the
    // loader stores.
    for (char c : rows)
        if (c == '0' || c == '1') inputs.push_back(c == '1' ? 0.9 : 0.1);
    return inputs;
}

std::vector<double> CodeBits(int code) {
    std::vector<double> bits;
    // The highest bit comes first, as in the table's target lines: 65 gives 0 1 0 0 0 0 0 1.
    for (int b = 7; b >= 0; --b) bits.push_back((code >> b) & 1);
    return bits;
}

// Everything a trained network leaves behind, for comparing two trainings.
struct Trained {
    std::vector<double> mid, out;
    int numpasses, iteration_count, learned;
    // Compares the weights exactly, without a tolerance, so two trainings are equal only if they
    // did the same arithmetic on the same random draws.
    bool operator==(const Trained&) const = default;
};

Trained Snapshot(const kx::NeuralNetwork& net) {
    Trained t;
    // Copies the two-dimensional weights as one run of 8 * 35 = 280 values, row after row; the
    // output weights follow the same way with 8 * 8 = 64.
    t.mid.assign(&net.mid_wts[0][0], &net.mid_wts[0][0] + kx::kNetMiddle * kx::kNetInputs);
    t.out.assign(&net.out_wts[0][0], &net.out_wts[0][0] + kx::kNetOutputs * kx::kNetMiddle);
    t.numpasses = net.numpasses;
    t.iteration_count = net.iteration_count;
    t.learned = net.learned;
    return t;
}

// A stand-in pass: records each call and the generator state it found, answers with
// the ticks `ticks` gives for the call's network count.
struct FakePass {
    explicit FakePass(std::function<std::uint32_t(std::uint32_t)> answer)
        : ticks(std::move(answer)) {}

    std::function<std::uint32_t(std::uint32_t)> ticks;
    std::vector<std::uint32_t> calls;
    // Once a call finds another generator state this stays false, so one check after the run
    // covers the recorded calls.
    bool always_restarted = true;

    kx::NetworkPass pass() {
        // The returned function keeps a pointer to this object, so the FakePass must stay alive
        // and in place while the pass is in use.
        return [this](std::uint32_t nloops) {
            calls.push_back(nloops);
            // randnum(3) leaves the first value of the sequence and the start value 13.
            if (kx::randw[0] != 298961 || kx::randw[1] != 13) always_restarted = false;
            return ticks(nloops);
        };
    }
};

class NeuralNetTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        // A value-initialized network already refers to the built-in table, so tests that set no
        // pattern_lines load the letters from A on.
        net = {};
        auto& s = kx::global_nnetstruct;
        // Clearing the settings also clears adjust and loops, so a test starts uncalibrated unless
        // it sets them. With request_secs 0 a run makes a single timed pass.
        s = {};
        s.request_secs = 0;
        // A marker for the old rate: tests of aborted runs expect to find it again, tests of
        // finished runs expect it to be gone.
        s.iterspersec = 0.677;
    }

    kx::NeuralNetwork net;
};

// ---------------------------------------------------------------------------------------
// The pattern table

TEST_F(NeuralNetTest, BuiltInTableLoadsTheLettersAToJ) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    EXPECT_EQ(net.numpats, 10);
    struct Case {
        char letter;
        const char* rows;
        int code;
    } cases[] = {
        {'A', "00100 01010 10001 10001 11111 10001 10001", 65},
        {'B', "11110 10001 10001 11110 10001 10001 11110", 66},
        {'C', "01110 10001 10000 10000 10000 10001 01110", 67},
        {'D', "11110 10001 10001 10001 10001 10001 11110", 68},
        {'E', "11111 10000 10000 11100 10000 10000 11111", 69},
        {'F', "11111 10000 10000 11100 10000 10000 10000", 70},
        {'G', "01110 10001 10000 10000 10011 10001 01110", 71},
        {'H', "10001 10001 10001 11111 10001 10001 10001", 72},
        {'I', "01110 00100 00100 00100 00100 00100 01110", 73},
        {'J', "00001 00001 00001 00001 10001 10001 01110", 74},
    };
    for (int p = 0; p < 10; ++p) {
        const Case& c = cases[p];
        // Exact comparison is intended, since inputs are stored as one of two constants and not
        // calculated.
        EXPECT_EQ(std::vector<double>(net.in_pats[p], net.in_pats[p] + kx::kNetInputs),
                  Inputs(c.rows))
            << c.letter;
        EXPECT_EQ(std::vector<double>(net.out_pats[p], net.out_pats[p] + kx::kNetOutputs),
                  CodeBits(c.code))
            << c.letter;
    }
    EXPECT_EQ(std::vector<double>(net.out_pats[0], net.out_pats[0] + 8),
              (std::vector<double>{0, 1, 0, 0, 0, 0, 0, 1}));
    for (int p = 0; p < 10; ++p)
        for (int i = 0; i < kx::kNetInputs; ++i)
            EXPECT_TRUE(net.in_pats[p][i] == 0.1 || net.in_pats[p][i] == 0.9) << p << " " << i;
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, BuiltInTableHoldsTwentySixLettersWithTheirCodes) {
    auto table = kx::BuiltInLetterTable();
    // Two leading lines and 26 patterns of eight lines make 210 lines, although a load takes only
    // the first ten patterns.
    ASSERT_EQ(table.size(), 2u + 26u * 8u);
    EXPECT_STREQ(table[0], "5  7  8");
    EXPECT_STREQ(table[1], "26");
    EXPECT_STREQ(table[2 + 7], "0  1  0  0  0  0  0  1");
    for (int p = 0; p < 26; ++p) {
        for (int r = 0; r < 7; ++r) {
            int v[5];
            const char* row = table[2 + 8 * p + r];
            // The return value counts the numbers converted, so a row with a missing or unreadable
            // pixel stops here before v is read.
            ASSERT_EQ(std::sscanf(row, "%d  %d  %d  %d  %d", &v[0], &v[1], &v[2], &v[3], &v[4]), 5)
                << row;
            for (int x : v) EXPECT_TRUE(x == 0 || x == 1) << row;
        }
        int b[8];
        const char* target = table[2 + 8 * p + 7];
        ASSERT_EQ(std::sscanf(target, "%d  %d  %d  %d  %d  %d  %d  %d", &b[0], &b[1], &b[2], &b[3],
                              &b[4], &b[5], &b[6], &b[7]),
                  8)
            << target;
        EXPECT_EQ(std::vector<double>(b, b + 8), CodeBits('A' + p)) << static_cast<char>('A' + p);
    }
}

TEST_F(NeuralNetTest, ReadsAtMostTenPatternsAndFewerInFull) {
    struct Case {
        std::string count;
        int patterns_in_table;
        int expected;
    } cases[] = {{"26", 26, 10}, {"12", 12, 10}, {"10", 10, 10},
                 {"3", 3, 3},    {"1", 1, 1},    {"0", 0, 0}};
    for (const Case& c : cases) {
        std::vector<std::string> lines = LettersTable(c.count, c.patterns_in_table);
        // Lines past the patterns to be read would fail the load if they were read.
        lines.push_back("not a pattern line");
        Table table(lines);
        net.pattern_lines = table.span();
        // -1.0 can never come from a load, which stores 0.1 or 0.9, so a pattern that was not
        // written can be recognized.
        for (auto& row : net.in_pats) std::fill(std::begin(row), std::end(row), -1.0);
        ASSERT_EQ(kx::read_data_file(net), 0) << c.count;
        EXPECT_EQ(net.numpats, c.expected) << c.count;
        for (int p = 0; p < c.expected; ++p) {
            auto pattern = BuiltInPatternLines(p);
            std::string rows;
            for (int r = 0; r < 7; ++r) rows += pattern[static_cast<std::size_t>(r)];
            EXPECT_EQ(std::vector<double>(net.in_pats[p], net.in_pats[p] + kx::kNetInputs),
                      Inputs(rows))
                << c.count << " pattern " << p;
        }
        // Patterns that are not loaded are left as they were.
        if (c.expected < 10) {
            EXPECT_EQ(net.in_pats[c.expected][0], -1.0) << c.count;
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, PixelsAreSquashedAndTargetsKeptAsWritten) {
    // Row 0 holds pixels outside 0 and 1 on purpose: 7 and 1 both become 0.9, while -2 and 0 both
    // become 0.1. The target line keeps 3, -1 and 2 unchanged, which is what later allows a target
    // no output can reach.
    std::vector<std::string> lines{"5  7  8",        "1",
                                   "7  -2  0  1  0", "1  1  1  1  1",
                                   "0  0  0  0  0",  "0  0  0  0  0",
                                   "0  0  0  0  0",  "0  0  0  0  0",
                                   "0  0  0  0  1",  "3  -1  0  1  0  0  0  2"};
    Table table(lines);
    net.pattern_lines = table.span();
    ASSERT_EQ(kx::read_data_file(net), 0);
    EXPECT_EQ(net.in_pats[0][0], 0.9);
    EXPECT_EQ(net.in_pats[0][1], 0.1);
    EXPECT_EQ(net.in_pats[0][2], 0.1);
    EXPECT_EQ(net.in_pats[0][3], 0.9);
    EXPECT_EQ(net.in_pats[0][5], 0.9);  // row 1 starts at input 5
    // The last pixel of the last row: 6 * 5 + 4 = 34.
    EXPECT_EQ(net.in_pats[0][34], 0.9);
    EXPECT_EQ(std::vector<double>(net.out_pats[0], net.out_pats[0] + 8),
              (std::vector<double>{3, -1, 0, 1, 0, 0, 0, 2}));
}

TEST_F(NeuralNetTest, ReloadingClearsTheErrorsOfThePatterns) {
    // Old errors would do harm after a reload, because training does not present the last four
    // patterns but the learned test still looks at them. A leftover 0.5 there would keep the
    // network from ever counting as learned.
    std::fill(std::begin(net.tot_out_error), std::end(net.tot_out_error), 0.5);
    std::fill(std::begin(net.avg_out_error), std::end(net.avg_out_error), 0.25);
    ASSERT_EQ(kx::read_data_file(net), 0);
    for (int p = 0; p < 10; ++p) {
        EXPECT_EQ(net.tot_out_error[p], 0.0);
        EXPECT_EQ(net.avg_out_error[p], 0.0);
    }
}

TEST_F(NeuralNetTest, ALineWithoutItsNumbersFailsTheLoad) {
    // Replaces one line of an otherwise good ten-pattern table, so a failure can only come from
    // that line. The lambda after it keeps the lines and shortens the table instead.
    auto with = [](std::size_t index, const std::string& line) {
        std::vector<std::string> lines = LettersTable("10", 10);
        lines[index] = line;
        return lines;
    };
    auto cut = [](std::size_t size) {
        std::vector<std::string> lines = LettersTable("10", 10);
        lines.resize(size);
        return lines;
    };
    // The indices follow the table layout: 2 + 8 * 4 + 3 is row 3 of the fifth pattern, and a cut
    // at 2 + 8 * 9 leaves nine whole patterns where the count line promises ten. The header "5  8
    // 8" asks for 5 * 8 = 40 inputs while the network has 35, so sizes have to be checked before
    // pixels are stored.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
    } cases[] = {
        {"two header values", with(0, "5  7")},
        {"no header values", with(0, "five seven eight")},
        {"empty count line", with(1, "")},
        {"count not a number", with(1, "many")},
        {"four pixels in a row", with(2, "0  0  1  0")},
        {"a pixel row of the fifth pattern", with(2 + 8 * 4 + 3, "1  0  x  0  1")},
        {"seven target bits", with(2 + 7, "0  1  0  0  0  0  0")},
        {"a number too large for an int", with(2 + 7, "0  1  0  0  0  0  0  99999999999")},
        {"the table ends inside a pattern", cut(2 + 8 * 6 + 3)},
        {"the table ends before a pattern", cut(2 + 8 * 9)},
        {"an empty table", {}},
        {"rows that reach past the inputs", with(0, "5  8  8")},
        {"a negative row length", with(0, "-5  7  8")},
    };
    for (const Case& c : cases) {
        // Messages pile up over the cases, so they are cleared to show that each bad table brings
        // exactly one warning.
        messages.clear();
        Table table(c.lines);
        net.pattern_lines = table.span();
        EXPECT_EQ(kx::read_data_file(net), -1) << c.what;
        kxtest::ExpectMessages(
            messages, {{"Operation Failed!", "Exception Violation", MessageIcon::Warning}});
    }
    // The loader itself writes no report line; "Test aborted!" comes from the measuring code that
    // calls it.
    EXPECT_TRUE(lines().empty());
}

TEST_F(NeuralNetTest, AFailedLoadLeavesTheLoadedPatternsAsTheyWere) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    std::vector<std::string> lines = LettersTable("7", 7);
    lines[2 + 8 * 5] = "1  1";  // the sixth pattern's first row
    // The first five patterns are readable and now have targets of all ones. If the loader stored
    // patterns while still reading, these ones would show up in out_pats although the load fails
    // at the sixth.
    for (int p = 0; p < 7; ++p) lines[2 + 8 * p + 7] = "1  1  1  1  1  1  1  1";
    Table table(lines);
    net.pattern_lines = table.span();
    EXPECT_EQ(kx::read_data_file(net), -1);
    // Still the count of the first load, not the 7 from the failed table.
    EXPECT_EQ(net.numpats, 10);
    EXPECT_EQ(std::vector<double>(net.out_pats[0], net.out_pats[0] + 8), CodeBits('A'));
    EXPECT_EQ(std::vector<double>(net.out_pats[4], net.out_pats[4] + 8), CodeBits('E'));
    EXPECT_EQ(std::vector<double>(net.in_pats[5], net.in_pats[5] + kx::kNetInputs),
              Inputs("11111 10000 10000 11100 10000 10000 10000"));
}

TEST_F(NeuralNetTest, ShorterRowsAndSeparatorsThatScanAlikeAreAccepted) {
    // Four columns per row: row r starts at input 4r and the rows overlap by one pixel.
    std::vector<std::string> lines = LettersTable("1", 1);
    // The header sets only the distance between rows; five pixels are still read from each line.
    // Row 0 therefore fills inputs 0 to 4 and row 1 fills 4 to 8, with the later row winning at
    // input 4.
    lines[0] = "4 7 8";
    lines[2] = "1 1 1 1 1";  // single spaces scan like the double ones
    Table table(lines);
    net.pattern_lines = table.span();
    ASSERT_EQ(kx::read_data_file(net), 0);
    EXPECT_EQ(net.in_pats[0][4], 0.1);  // overwritten by row 1's first pixel (0)
    EXPECT_EQ(net.in_pats[0][3], 0.9);
    EXPECT_EQ(net.in_pats[0][28], 0.9);  // row 6 "1 0 0 0 1" ends at input 28
    EXPECT_EQ(net.in_pats[0][29], 0.1);  // never written: starts at 0, squashed to 0.1
}

// ---------------------------------------------------------------------------------------
// The network's steps

TEST_F(NeuralNetTest, WeightsComeFromTheSeededSequence) {
    (void)kx::randnum(3);
    kx::randomize_wts(net);
    // The draws after the restart are -515045 and 392519: 15045 and 92519 of 100000.
    EXPECT_DOUBLE_EQ(net.mid_wts[0][0], (15045 * 0.00001 - 0.5) * 0.5);
    EXPECT_DOUBLE_EQ(net.mid_wts[0][1], (92519 * 0.00001 - 0.5) * 0.5);
    double lowest_out = 10, highest_out = -10;
    for (auto& row : net.mid_wts)
        for (double w : row) {
            // Draws run from 0 to 99999, so a middle weight lies between -0.25 and just under
            // 0.25. For the output layer the draw is scaled to just under 10 before 0.5 is taken
            // off, which moves its upper limit to 4.75.
            EXPECT_GE(w, -0.25);
            EXPECT_LT(w, 0.25);
        }
    for (auto& row : net.out_wts)
        for (double w : row) {
            EXPECT_GE(w, -0.25);
            EXPECT_LT(w, 4.75);
            lowest_out = std::min(lowest_out, w);
            highest_out = std::max(highest_out, w);
        }
    EXPECT_GT(highest_out, 0.25);  // the output layer's ten times larger scale

    // The output weights follow the 280 middle ones in the sequence.
    (void)kx::randnum(3);
    // Restarts the sequence and throws away the 8 * 35 middle draws, so the next draw must be the
    // one behind the first output weight. Filling the two layers in the other order would change
    // every trained network.
    for (int k = 0; k < kx::kNetMiddle * kx::kNetInputs; ++k) (void)kx::abs_randwc(100000);
    const double first_out = (kx::abs_randwc(100000) * 0.0001 - 0.5) * 0.5;
    EXPECT_DOUBLE_EQ(net.out_wts[0][0], first_out);
}

TEST_F(NeuralNetTest, ChangesAreClearedAndMovedOnEachStep) {
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 35; ++i) {
            net.mid_wt_change[n][i] = 1.0 + i;
            // The values differ by neuron, and in the output layer by weight too, so a move that
            // mixes up indices gives a wrong number and not a lucky match.
            net.mid_wt_cum_change[n][i] = 2.0 + n;
        }
        for (int i = 0; i < 8; ++i) {
            net.out_wt_change[n][i] = 3.0;
            net.out_wt_cum_change[n][i] = 4.0 + i + n;
        }
    }
    // The summed changes become the previous changes and the sums start again at zero. The back
    // pass takes its momentum from what is moved here.
    kx::move_wt_changes(net);
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 35; ++i) {
            EXPECT_EQ(net.mid_wt_change[n][i], 2.0 + n);
            EXPECT_EQ(net.mid_wt_cum_change[n][i], 0.0);
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(net.out_wt_change[n][i], 4.0 + i + n);
            EXPECT_EQ(net.out_wt_cum_change[n][i], 0.0);
        }
    }
    // After the move the sums are all zero, so the last element of both layers is set again. This
    // gives zero_changes something to clear in the sums too, at the very end of the arrays.
    net.mid_wt_cum_change[7][34] = 5.0;
    net.out_wt_cum_change[7][7] = 5.0;
    kx::zero_changes(net);
    for (int n = 0; n < 8; ++n) {
        for (int i = 0; i < 35; ++i)
            EXPECT_EQ(net.mid_wt_change[n][i] + net.mid_wt_cum_change[n][i], 0.0);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(net.out_wt_change[n][i] + net.out_wt_cum_change[n][i], 0.0);
    }
}

TEST_F(NeuralNetTest, ForwardPassTakesTheSigmoidOfEachWeightedSum) {
    auto sigmoid = [](double x) { return 1.0 / (1.0 + std::exp(-x)); };
    for (auto& row : net.mid_wts) std::fill(std::begin(row), std::end(row), 0.0);
    for (int i = 0; i < 35; ++i) net.in_pats[2][i] = 0.1;
    // Pattern 2 is used, not 0, so a pass that ignores its pattern argument is found out.
    net.in_pats[2][0] = 0.9;
    net.mid_wts[1][0] = 1.0;
    net.mid_wts[1][34] = -2.0;
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < 8; ++i) net.out_wts[n][i] = 0.1 * n;
    kx::do_forward_pass(net, 2);
    EXPECT_DOUBLE_EQ(net.mid_out[0], 0.5);
    // Middle neuron 1 sees 1.0 * 0.9 from input 0 and -2.0 * 0.1 from input 34, which makes 0.7.
    // The others have only zero weights and give sigmoid(0) = 0.5, which also shows that no bias
    // is added.
    EXPECT_DOUBLE_EQ(net.mid_out[1], sigmoid(0.9 - 0.2));
    for (int n = 0; n < 8; ++n)
        EXPECT_NEAR(net.out_out[n], sigmoid(0.1 * n * (7 * 0.5 + sigmoid(0.7))), 1e-15) << n;
}

TEST_F(NeuralNetTest, BackPassUsesTheOldOutputWeightsAndMomentum) {
    for (int i = 0; i < 35; ++i) net.in_pats[0][i] = 0.1;
    net.in_pats[0][0] = 0.9;
    for (int n = 0; n < 8; ++n) net.out_pats[0][n] = n == 0 ? 1.0 : 0.0;
    std::fill(std::begin(net.mid_out), std::end(net.mid_out), 0.5);
    std::fill(std::begin(net.out_out), std::end(net.out_out), 0.25);
    // Each output neuron has one weight value for all middle neurons, so the middle neurons share
    // a single expected error.
    for (int i = 0; i < 8; ++i)
        for (int n = 0; n < 8; ++n) net.out_wts[i][n] = 0.1 * (i + 1);
    for (auto& row : net.mid_wts) std::fill(std::begin(row), std::end(row), 0.0);
    // Must come before the two fills below, as it would wipe out the previous changes that provide
    // the momentum.
    kx::zero_changes(net);
    for (auto& row : net.out_wt_change) std::fill(std::begin(row), std::end(row), 0.2);
    for (auto& row : net.mid_wt_change) std::fill(std::begin(row), std::end(row), -0.1);

    kx::do_back_pass(net, 0);

    // Output errors are plain differences, without the sigmoid's derivative.
    EXPECT_DOUBLE_EQ(net.out_error[0], 0.75);
    for (int n = 1; n < 8; ++n) EXPECT_DOUBLE_EQ(net.out_error[n], -0.25);
    // The average is taken over absolute errors, (0.75 + 1.75) / 8 = 0.3125, while the total error
    // is the largest single one, 0.75.
    EXPECT_DOUBLE_EQ(net.avg_out_error[0], (0.75 + 7 * 0.25) * 0.125);
    EXPECT_DOUBLE_EQ(net.tot_out_error[0], 0.75);
    // 0.5 * 0.5 * (0.1 * 0.75 - 0.25 * (0.2 + ... + 0.8)) with the weights before the update.
    for (int n = 0; n < 8; ++n) EXPECT_NEAR(net.mid_error[n], -0.2, 1e-15);
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < 8; ++i) {
            // Learning rate and momentum are both 0.09. For output 0 the step is 0.09 * 0.75 * 0.5
            // + 0.09 * 0.2 = 0.05175, for the others -0.01125 + 0.018 = 0.00675.
            const double delta = 0.09 * net.out_error[n] * 0.5 + 0.09 * 0.2;
            EXPECT_NEAR(net.out_wts[n][i], 0.1 * (n + 1) + delta, 1e-15);
            EXPECT_NEAR(net.out_wt_cum_change[n][i], delta, 1e-15);
        }
    for (int n = 0; n < 8; ++n)
        for (int i = 0; i < 35; ++i) {
            // For input 0, at 0.9, this gives -0.0162 - 0.009 = -0.0252; for the inputs at 0.1 it
            // gives -0.0108. The weights started at zero, so they end up equal to the step.
            const double delta = 0.09 * -0.2 * net.in_pats[0][i] + 0.09 * -0.1;
            EXPECT_NEAR(net.mid_wts[n][i], delta, 1e-15);
            EXPECT_NEAR(net.mid_wt_cum_change[n][i], delta, 1e-15);
        }
    // Momentum comes from the previous step's changes, which stay as they were.
    EXPECT_EQ(net.out_wt_change[3][3], 0.2);
    EXPECT_EQ(net.mid_wt_change[3][3], -0.1);
}

TEST_F(NeuralNetTest, ErrorTestDeclaresLearnedOnlyBelowATenthAndDivergenceAtSixteen) {
    // The limits are tested from both sides: 0.0999 counts as learned but 0.1 does not, and 15.99
    // goes on training while 16.0 gives up. Patterns at or above numpats have no say, and with no
    // patterns at all the answer is learned.
    struct Case {
        std::vector<double> errors;  // tot_out_error of patterns 0..9
        int numpats;
        int expected;
    } cases[] = {
        {{0.09, 0.05, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 1},
        {{0.0999, 0.0999, 0.0999, 0.0999, 0.0999, 0.0999, 0, 0, 0, 0}, 10, 1},
        {{0.05, 0.1, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0},
        {{0.05, 0.05, 0, 0, 0, 0, 0.5, 0, 0, 0}, 10, 0},
        {{0.05, 0.05, 0, 0, 0, 0, 0.5, 0, 0, 0}, 6, 1},  // beyond numpats: not looked at
        {{15.99, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 10, 0},
        {{0, 0, 16.0, 0, 0, 0, 0, 0, 0, 0}, 10, -1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 40.0}, 10, -1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 40.0}, 9, 1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        net.numpats = c.numpats;
        std::copy(c.errors.begin(), c.errors.end(), net.tot_out_error);
        // Held constant and small, so the result depends on the total errors alone.
        std::fill(std::begin(net.avg_out_error), std::end(net.avg_out_error), 0.01);
        EXPECT_EQ(kx::check_out_error(net), c.expected)
            << "numpats " << c.numpats << " first " << c.errors[0];
    }
}

TEST_F(NeuralNetTest, PassErrorIsTheWorstAndTheMeanOverThePatterns) {
    net.numpats = 4;
    // The fifth entry lies beyond numpats; if it were included, both the worst error and the mean
    // would be far too high.
    double tot[] = {0.3, 0.7, 0.2, 0.1, 9.0};
    double avg[] = {0.1, 0.2, 0.3, 0.6, 9.0};
    std::copy(std::begin(tot), std::end(tot), net.tot_out_error);
    std::copy(std::begin(avg), std::end(avg), net.avg_out_error);
    kx::worst_pass_error(net);
    EXPECT_EQ(net.worst_error, 0.7);
    EXPECT_DOUBLE_EQ(net.average_error, 1.2 / 4);
    // Without patterns the mean must come out as 0 and not as a division by zero.
    net.numpats = 0;
    kx::worst_pass_error(net);
    EXPECT_EQ(net.worst_error, 0.0);
    EXPECT_EQ(net.average_error, 0.0);
}

// ---------------------------------------------------------------------------------------
// Training passes

TEST_F(NeuralNetTest, TrainedNetworkReproducesThePresentedPatterns) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    (void)kx::randnum(3);
    ASSERT_NE(kx::DoNNetIteration(net, 1), kx::kFailedPass);
    EXPECT_EQ(net.learned, 1);
    EXPECT_GT(net.numpasses, 1);
    // One pattern step for each of A to F in every training pass, counted from 1.
    EXPECT_EQ(net.iteration_count, 1 + 6 * net.numpasses);
    EXPECT_LT(net.worst_error, 0.1);
    for (int p = 0; p < 6; ++p) EXPECT_LT(net.tot_out_error[p], 0.1) << p;
    // G to J are never presented and keep their error of 0.
    for (int p = 6; p < 10; ++p) EXPECT_EQ(net.tot_out_error[p], 0.0) << p;
    // Presented afresh to the trained weights, A to F still land within 0.1.
    for (int p = 0; p < 6; ++p) {
        kx::do_forward_pass(net, p);
        for (int n = 0; n < 8; ++n)
            EXPECT_LT(std::fabs(net.out_out[n] - net.out_pats[p][n]), 0.1) << p << " " << n;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, PassesAfterARestartTrainTheSameNetworks) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    // One network per pass, continuing the sequence: the networks of a three-network pass.
    auto networks = [this] {
        std::vector<Trained> trained;
        (void)kx::randnum(3);
        for (int k = 0; k < 3; ++k) {
            kx::DoNNetIteration(net, 1);
            trained.push_back(Snapshot(net));
        }
        return trained;
    };
    const std::vector<Trained> first = networks();
    const std::vector<Trained> second = networks();
    EXPECT_EQ(first, second);
    // The networks of one pass differ from each other.
    EXPECT_NE(first[0].mid, first[1].mid);
    EXPECT_NE(first[1].numpasses, first[2].numpasses);

    (void)kx::randnum(3);
    // After a pass of several networks the object holds the last one, which here must equal the
    // third of the single passes.
    kx::DoNNetIteration(net, 3);
    EXPECT_EQ(Snapshot(net), first[2]);
    (void)kx::randnum(3);
    kx::DoNNetIteration(net, 3);
    EXPECT_EQ(Snapshot(net), first[2]);
}

TEST_F(NeuralNetTest, MultiThreadedTrainingEqualsSingleThreaded) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    (void)kx::randnum(3);
    kx::DoNNetIteration(net, 1);
    const Trained single = Snapshot(net);
    // The generator's end state is compared too, because a different number of draws would change
    // the networks that follow even if this one came out the same.
    const std::int32_t single_state[2] = {kx::randw[0], kx::randw[1]};

    // Wipes the first result, so the second comparison cannot succeed on weights left from the
    // single-threaded training.
    std::fill(&net.mid_wts[0][0], &net.mid_wts[0][0] + 8 * 35, 0.0);
    kx::SetMultiThreadedPasses(true);
    (void)kx::randnum(3);
    ASSERT_NE(kx::DoNNetIteration(net, 1), kx::kFailedPass);
    EXPECT_EQ(Snapshot(net), single);
    EXPECT_EQ(kx::randw[0], single_state[0]);
    EXPECT_EQ(kx::randw[1], single_state[1]);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, DivergingNetworkEndsItsTraining) {
    // Targets of 20 cannot be met by outputs between 0 and 1: the first error test finds
    // an error of 16 or more and ends the network.
    std::vector<std::string> lines = LettersTable("5", 5);
    // An output stays below 1, so the first bit of A is off by more than 19, well over the limit
    // of 16. With five patterns loaded only A is presented, so one step is enough to see it.
    lines[2 + 7] = "20  0  0  0  0  0  0  0";
    Table table(lines);
    net.pattern_lines = table.span();
    ASSERT_EQ(kx::read_data_file(net), 0);
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        (void)kx::randnum(3);
        // Giving up on a network is a normal end: the pass still returns its time, not
        // kFailedPass.
        ASSERT_NE(kx::DoNNetIteration(net, 2), kx::kFailedPass) << mode;
        EXPECT_EQ(net.learned, -1) << mode;
        EXPECT_EQ(net.numpasses, 1) << mode;
        EXPECT_EQ(net.iteration_count, 2) << mode;  // one pattern presented (5 - 4)
        EXPECT_GE(net.tot_out_error[0], 16.0) << mode;
    }
}

TEST_F(NeuralNetTest, PassTakesNoWorkMemory) {
    Table table(LettersTable("5", 5));  // A is presented: a network learns in 154 passes
    net.pattern_lines = table.span();
    ASSERT_EQ(kx::read_data_file(net), 0);
    // Armed only after the table has been loaded, so the fault can hit nothing but the passes.
    platform::fault::Arm(platform::fault::Point::Allocation, 0, 1000000);
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        (void)kx::randnum(3);
        EXPECT_NE(kx::DoNNetIteration(net, 2), kx::kFailedPass) << mode;
        EXPECT_EQ(net.learned, 1) << mode;
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, ThreadThatCannotBeCreatedFailsThePass) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    kx::SetMultiThreadedPasses(true);
    // The set-up pair, then move, forward and back of the first step, then later steps.
    for (int skip : {0, 1, 2, 3, 4, 5, 60}) {
        messages.clear();
        // Removes whatever an earlier round left armed, so that the count starts from zero for
        // this pass.
        platform::fault::DisarmAll();
        platform::fault::Arm(platform::fault::Point::ThreadCreation, skip);
        (void)kx::randnum(3);
        EXPECT_EQ(kx::DoNNetIteration(net, 2), kx::kFailedPass) << skip;
        kxtest::ExpectMessages(messages,
                               {{"Operation Failed!", "Thread Exception", MessageIcon::Error}});
    }
    // Single-threaded passes create no threads.
    platform::fault::DisarmAll();
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 0);
    kx::SetMultiThreadedPasses(false);
    messages.clear();
    (void)kx::randnum(3);
    EXPECT_NE(kx::DoNNetIteration(net, 1), kx::kFailedPass);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NeuralNetTest, PassStopsAtOnceOnceTheProgramIsShuttingDown) {
    ASSERT_EQ(kx::read_data_file(net), 0);
    kx::RequestFatalShutdown();
    // Training starts this counter at 1, so finding -7 again shows that no network was begun.
    net.iteration_count = -7;
    EXPECT_EQ(kx::DoNNetIteration(net, 1), kx::kFailedPass);
    EXPECT_EQ(net.iteration_count, -7);
}

// ---------------------------------------------------------------------------------------
// The test: calibration, timed passes and the rate

// A calibration: the tick limit, what a pass of n networks takes, and the count kept.
struct Calibration {
    std::uint32_t min_ticks;
    std::function<std::uint32_t(std::uint32_t)> ticks;
    std::uint32_t expected_loops;
};
// GoogleTest picks this up to describe a failing case; without it the function member would only
// appear as raw bytes.
void PrintTo(const Calibration& c, std::ostream* out) {
    *out << "limit " << c.min_ticks << ", " << c.expected_loops << " networks";
}

class NeuralNetCalibrationTest : public kxtest::PerCase<NeuralNetTest, Calibration> {};

TEST_P(NeuralNetCalibrationTest, CalibrationAddsOneNetworkUntilAPassExceedsTheLimit) {
    const Calibration& c = GetParam();
    // The limit has to be exceeded, not just reached. At 20 ticks per network a limit of 60 is met
    // by three networks with 60 ticks, so calibration goes on to four with 80.
    kx::global_min_ticks = c.min_ticks;
    FakePass fake{c.ticks};
    kx::MeasureNetworks(net, fake.pass());
    const auto& s = kx::global_nnetstruct;
    EXPECT_EQ(s.loops, c.expected_loops);
    EXPECT_EQ(s.adjust, 1);
    // 1, 2, ..., loops for calibration, then the one timed pass (request_secs 0).
    std::vector<std::uint32_t> expected;
    for (std::uint32_t n = 1; n <= c.expected_loops; ++n) expected.push_back(n);
    // The count that ended calibration is run once more, because calibration passes do not enter
    // the rate.
    expected.push_back(c.expected_loops);
    EXPECT_EQ(fake.calls, expected) << c.expected_loops;
    EXPECT_TRUE(fake.always_restarted);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, NeuralNetCalibrationTest,
    ::testing::Values(Calibration{60, [](std::uint32_t n) { return n < 4 ? 60u : 61u; },
                                  4},  // 60 is not more than 60
                      Calibration{60, [](std::uint32_t n) { return n * 20u; }, 4},
                      Calibration{0, [](std::uint32_t) { return 1u; }, 1},
                      Calibration{60, [](std::uint32_t) { return kx::kFailedPass; }, 1},
                      Calibration{1000, [](std::uint32_t n) { return n == 250 ? 1001u : 3u; },
                                  250}));

TEST_F(NeuralNetTest, CalibrationNeverGoesAboveFiftyThousandNetworks) {
    kx::global_nnetstruct.request_secs = 1;
    // Calibration passes take no time; the timed pass with the capped count takes a second.
    FakePass fake{[](std::uint32_t n) { return n == 50000 ? 1000u : 0u; }};
    kx::MeasureNetworks(net, fake.pass());
    EXPECT_EQ(kx::global_nnetstruct.loops, 50000u);
    ASSERT_EQ(fake.calls.size(), 49999u + 1u);
    EXPECT_EQ(fake.calls[49998], 49999u);
    EXPECT_EQ(fake.calls.back(), 50000u);
    EXPECT_EQ(*std::max_element(fake.calls.begin(), fake.calls.end()), 50000u);
    EXPECT_DOUBLE_EQ(kx::global_nnetstruct.iterspersec, 50000.0);
}

// A timed run: the seconds asked for, the ticks of every pass, and the passes it takes.
struct TimedNetworks {
    std::uint32_t request_secs;
    std::uint32_t ticks_per_pass;
    std::size_t passes;
};
void PrintTo(const TimedNetworks& c, std::ostream* out) {
    *out << c.request_secs << " s, " << c.ticks_per_pass << " ticks a pass";
}

class NeuralNetTimedPassTest : public kxtest::PerCase<NeuralNetTest, TimedNetworks> {};

TEST_P(NeuralNetTimedPassTest, EachTimedPassCountsItsNetworks) {
    const TimedNetworks& c = GetParam();
    auto& s = kx::global_nnetstruct;
    // With adjust set and a count above zero, calibration is skipped and seven networks are used
    // from the first pass on.
    s.adjust = 1;
    s.loops = 7;
    s.request_secs = c.request_secs;
    FakePass fake{[&](std::uint32_t) { return c.ticks_per_pass; }};
    kx::MeasureNetworks(net, fake.pass());
    EXPECT_EQ(fake.calls, std::vector<std::uint32_t>(c.passes, 7u)) << c.request_secs;
    EXPECT_TRUE(fake.always_restarted);
    const double iterations = 7.0 * static_cast<double>(c.passes);
    // The rate divides by the ticks actually used, not by the seconds asked for. Three passes of
    // 700 ticks give 21 networks in 2.1 seconds, a rate of 10.
    const auto ticks = static_cast<std::uint32_t>(c.passes * c.ticks_per_pass);
    EXPECT_DOUBLE_EQ(s.iterspersec, iterations / kx::TicksToFracSecs(ticks)) << c.request_secs;
    EXPECT_EQ(s.loops, 7u);
}

// Passes repeat until their summed time reaches the request: 999 ticks fall short of one second
// and need a second pass, 1000 do not. A request of zero seconds still makes one pass.
INSTANTIATE_TEST_SUITE_P(Runs, NeuralNetTimedPassTest,
                         ::testing::Values(TimedNetworks{0, 10, 1}, TimedNetworks{1, 999, 2},
                                           TimedNetworks{1, 1000, 1}, TimedNetworks{2, 700, 3},
                                           TimedNetworks{5, 1, 5000}));

TEST_F(NeuralNetTest, SecondRunKeepsTheCalibratedCount) {
    kx::global_min_ticks = 60;
    // Three networks take 75 ticks, the first count above 60, so 3 is kept.
    FakePass fake{[](std::uint32_t n) { return n * 25u; }};
    kx::MeasureNetworks(net, fake.pass());
    auto& s = kx::global_nnetstruct;
    EXPECT_EQ(s.loops, 3u);
    EXPECT_EQ(s.adjust, 1);

    // Passes far below the limit do not start calibration again.
    FakePass quick{[](std::uint32_t) { return 1u; }};
    kx::MeasureNetworks(net, quick.pass());
    EXPECT_EQ(quick.calls, std::vector<std::uint32_t>{3u});
    EXPECT_EQ(s.loops, 3u);
    EXPECT_DOUBLE_EQ(s.iterspersec, 3.0 / 0.001);

    // Cleared by the suite runner, the next run calibrates afresh.
    s.adjust = 0;
    FakePass again{[](std::uint32_t n) { return n * 40u; }};
    kx::MeasureNetworks(net, again.pass());
    EXPECT_EQ(again.calls, (std::vector<std::uint32_t>{1, 2, 2}));
    EXPECT_EQ(s.loops, 2u);
}

TEST_F(NeuralNetTest, KeptCountOfNoNetworksIsCalibratedInstead) {
    auto& s = kx::global_nnetstruct;
    s.adjust = 1;
    s.loops = 0;
    // The test sets no tick limit itself and relies on one of at least 50 and below 100, so that
    // one network is too quick and two are enough.
    FakePass fake{[](std::uint32_t n) { return n * 50u; }};
    kx::MeasureNetworks(net, fake.pass());
    EXPECT_EQ(fake.calls, (std::vector<std::uint32_t>{1, 2, 2}));
}

TEST_F(NeuralNetTest, FailedPassEndsTheTestWithARateNearZero) {
    auto& s = kx::global_nnetstruct;
    s.request_secs = 5;
    FakePass fake{[](std::uint32_t) { return kx::kFailedPass; }};
    kx::MeasureNetworks(net, fake.pass());
    // The failed pass with one network ends calibration, and the timed pass that follows fails as
    // well. No third call is made, although five seconds were requested.
    EXPECT_EQ(fake.calls, (std::vector<std::uint32_t>{1, 1}));
    EXPECT_GT(s.iterspersec, 0.0);
    // One network at less than 1e-5 per second means over 100000 seconds, so the failure value
    // goes into the rate as a very large tick count.
    EXPECT_LT(s.iterspersec, 1e-5);
}

TEST_F(NeuralNetTest, MalformedTableAbortsTheTestAndKeepsTheOldRate) {
    std::vector<std::string> rows = LettersTable("10", 10);
    rows[5] = "0  0  1";
    Table table(rows);
    net.pattern_lines = table.span();
    FakePass fake{[](std::uint32_t) { return 100u; }};
    kx::MeasureNetworks(net, fake.pass());
    // The table is read before anything is timed, so a bad one ends the run before the first pass.
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(kx::global_nnetstruct.iterspersec, 0.677);
    EXPECT_EQ(kx::global_nnetstruct.adjust, 0);
    EXPECT_EQ(lines(), std::vector<std::string>{"Test aborted!"});
    EXPECT_TRUE(kx::TestAbortedThisRun());
    kxtest::ExpectMessages(messages,
                           {{"Operation Failed!", "Exception Violation", MessageIcon::Warning}});
}

TEST_F(NeuralNetTest, ShutdownDuringTheTestLeavesTheRateAlone) {
    FakePass fake{[](std::uint32_t) {
        // The request comes from inside the first calibration pass. Unlike a pass that merely
        // fails, this must stop the run at once: there is no timed pass, and neither the rate nor
        // adjust is written.
        kx::RequestFatalShutdown();
        return kx::kFailedPass;
    }};
    kx::MeasureNetworks(net, fake.pass());
    EXPECT_EQ(fake.calls, std::vector<std::uint32_t>{1});
    EXPECT_EQ(kx::global_nnetstruct.iterspersec, 0.677);
    EXPECT_EQ(kx::global_nnetstruct.adjust, 0);
}

class NeuralNetModeTest : public kxtest::PerCase<NeuralNetTest, int> {};

TEST_P(NeuralNetModeTest, MeasuresRealPassesInBothModes) {
    Table table(LettersTable("5", 5));  // quick to learn, also with a thread per step
    const int mode = GetParam();
    net.pattern_lines = table.span();
    kx::SetMultiThreadedPasses(mode == 1);
    // With a limit of 0, calibration ends at the first pass that takes at least one tick. How many
    // networks that needs depends on the machine, so the count is only checked to be at least one.
    kx::global_min_ticks = 0;
    kx::MeasureNetworks(net, [this](std::uint32_t n) { return kx::DoNNetIteration(net, n); });
    const auto& s = kx::global_nnetstruct;
    EXPECT_EQ(s.adjust, 1) << mode;
    EXPECT_GE(s.loops, 1u) << mode;
    EXPECT_GT(s.iterspersec, 0.0) << mode;
    EXPECT_NE(s.iterspersec, 0.677) << mode;
    EXPECT_EQ(net.learned, 1) << mode;
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, NeuralNetModeTest, ::testing::Values(0, 1), kxtest::ModeName);

TEST_F(NeuralNetTest, TestPausesASecondBeforeItsUntimedWork) {
    auto& s = kx::global_nnetstruct;
    // A kept count of one network skips calibration, so the call consists of the pause and a
    // single real pass on the built-in letters.
    s.adjust = 1;
    s.loops = 1;
    // A steady clock is not moved by changes to the system time. Only a lower bound is checked,
    // since the training after the pause takes as long as the machine needs.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kx::NeuralNetTestOn(net), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_NE(s.iterspersec, 0.677);
    EXPECT_EQ(s.loops, 1u);
    EXPECT_EQ(net.learned, 1);
    EXPECT_EQ(net.numpats, 10);
}

}  // namespace

// What each CPU test's entry does when the system refuses it memory or a thread: the box
// it shows, whether it shuts the program down, the lines it writes and what becomes of the
// rate in its record. One case per kernel and failure, run through the test table.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "main/engine/test_table.h"
#include "main/kernels/assignment.h"
#include "main/kernels/bitfield_ops.h"
#include "main/kernels/flops.h"
#include "main/kernels/fourier_integration.h"
#include "main/kernels/fourier_transform.h"
#include "main/kernels/huffman_compression.h"
#include "main/kernels/matrix_ops.h"
#include "main/kernels/modular_arithmetic.h"
#include "main/kernels/numeric_sort.h"
#include "main/kernels/string_sort.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

using platform::fault::Point;
using Lines = std::vector<std::string>;

// The expectations compare with this value exactly, so any write to the rate shows, even one that
// stores zero.
constexpr double kRate = 1234.5;  // the rate a record holds before the entry runs

// Each value is used as an index into kx::kCpuTests, so it must match the position of that test in
// the table. Index 9 is left out because no case here runs it.
enum Test : int {
    kNumericSort = 0,
    kStringSort = 1,
    kBitfield = 2,
    kFlops = 3,
    kIntegration = 4,
    kTransformation = 5,
    kAssignment = 6,
    kModular = 7,
    kCompression = 8,
    kMatrixOps = 10,
};

// What becomes of the record's rate.
struct Rate {
    // The test body turns each kind into a comparison. Kept, Zero and JobsOverTheFailedPass
    // compare exactly, Between excludes both of its ends, and NearlyJobsOverTheFailedPass allows a
    // few units in the last place. A new kind needs its own branch in that switch, which has no
    // default.
    enum Kind { Kept, Zero, Between, JobsOverTheFailedPass, NearlyJobsOverTheFailedPass } kind;
    double a = 0.0, b = 0.0;  // Between: the open range; ...FailedPass: the jobs counted
};

// Cases are built by position from brace lists, so a field added or moved here has to be added or
// moved in each add call below.
struct Case {
    std::string name;
    int test;
    int mode;  // the multi-thread switch
    Point point;
    int skip;  // calls that succeed before the failing one
    // The record as the kernel's own tests start it, plus the case's sizes.
    std::function<void()> prepare;
    const char* box_text;
    const char* box_caption;
    bool fatal;
    // An empty optional leaves the written lines unchecked. That differs from Lines{}, which
    // demands that the entry write no line at all.
    std::optional<Lines> lines;
    Rate rate;
    // Called just before the entry runs; returns the checks of what it must leave alone.
    std::function<std::function<void()>()> watch;
};

// gtest prints a failing parameter with this operator, so a report shows the case's name instead
// of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.name;
}

// Records zeroed and set as each kernel's own tests set them.
void FreshNumericSort() {
    // The records are globals that every case in the process shares, so assigning {} clears
    // whatever an earlier case left in them.
    kx::global_numsortstruct = {};
    kx::global_numsortstruct.arraysize = 8111;
}
void FreshStringSort() {
    kx::global_strsortstruct = {};
    kx::global_strsortstruct.arraysize = 8111;
}
void FreshBitfield() {
    kx::global_bitopstruct = {};
    kx::global_bitopstruct.bitfieldarraysize = 32768;
}
void FreshFlops() {
    kx::global_flopstruct = {};
    kx::global_flopstruct.request_secs = 5;
    // The run's totals are read through FlopRunSoFar and not from the record, so zeroing the
    // record is not enough: the flops cases expect pass_ticks and summed_ratings to be 0 at the
    // end.
    kx::ResetFlopRun();
}
void FreshIntegration() {
    kx::global_fourierstruct = {};
    kx::global_fourierstruct.arraysize = 10;
    kx::SetIntegrandCoefficients({2.0f, 4.0f});
}

// Atomic because the observer may be called from several worker threads at once. The arguments are
// ignored; only the number of calls matters.
std::atomic<std::size_t> g_words_seen{0};
void CountWord(std::uint32_t, const unsigned char*, std::uint32_t) {
    ++g_words_seen;
}

// This returns the final check itself, one level less than SequenceKept and AdjustKept do. A case
// therefore wraps it as a lambda returning Nothing(), while the other two are passed as they are.
std::function<void()> Nothing() {
    return [] {};
}

// The random sequence is where it was: no operations were drawn.
std::function<std::function<void()>()> SequenceKept() {
    // There are three steps: SequenceKept() builds the watch, calling the watch copies both randw
    // values, and calling its result compares them. The copy has to be taken in the middle step,
    // after prepare and before the entry, or it would not describe the state the entry was given.
    return [] {
        const std::int32_t before[2] = {kx::randw[0], kx::randw[1]};
        return [before] {
            EXPECT_EQ(kx::randw[0], before[0]);
            EXPECT_EQ(kx::randw[1], before[1]);
        };
    };
}

// The calibration state the entry was given is the one it leaves.
template <typename Record>
std::function<std::function<void()>()> AdjustKept(Record& record, int adjust) {
    // The record is held by reference so that the check reads adjust after the entry has run; the
    // expected value is held by copy. The reference stays valid because the callers pass global
    // records.
    return [&record, adjust] { return [&record, adjust] { EXPECT_EQ(record.adjust, adjust); }; };
}

const Lines kAborted = {"Out of Memory", "Test Aborted!"};
const Lines kOutOfMemory = {"Out of Memory"};
constexpr const char* kMemory = "Memory Exception";
constexpr const char* kFatalMemory = "Fatal Memory Exception";
constexpr const char* kThread = "Thread Exception";

std::string ModeName(int mode) {
    return mode ? "Multi" : "Single";
}

// Builds the whole table. gtest requires parameter names to be unique and made of letters, digits
// or underscores, so each loop adds its adjust, skip or mode to the name, as in
// BitfieldWorkMemoryAdjust1Skip0.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    auto add = [&cases](Case c) { cases.push_back(std::move(c)); };

    // Work memory that cannot be had aborts the test and keeps its rate.
    for (int adjust : {0, 1}) {
        const std::string a = "Adjust" + std::to_string(adjust);
        // With skip 0 the first allocation after arming is refused. The box is then not fatal,
        // both lines of kAborted are written and the rate is still 1234.5.
        add({"NumericSortWorkBlock" + a,
             kNumericSort,
             0,
             Point::Allocation,
             0,
             [adjust] {
                 FreshNumericSort();
                 kx::global_numsortstruct.adjust = adjust;
                 kx::global_numsortstruct.numarrays = 2;
             },
             "Allocation Error!",
             kMemory,
             false,
             kAborted,
             {Rate::Kept},
             [] { return Nothing(); }});
        add({"StringSortWorkBlock" + a,
             kStringSort,
             0,
             Point::Allocation,
             0,
             [adjust] {
                 FreshStringSort();
                 kx::global_strsortstruct.adjust = adjust;
                 kx::global_strsortstruct.numarrays = 2;
             },
             "Allocation Error!",
             kMemory,
             false,
             kAborted,
             {Rate::Kept},
             AdjustKept(kx::global_strsortstruct, adjust)});
        add({"AssignmentWorkBlock" + a,
             kAssignment,
             0,
             Point::Allocation,
             0,
             [adjust] {
                 kx::global_assignstruct = {};
                 kx::global_assignstruct.adjust = adjust;
                 kx::global_assignstruct.numarrays = 2;
             },
             "Allocation Error!",
             kMemory,
             false,
             kAborted,
             {Rate::Kept},
             AdjustKept(kx::global_assignstruct, adjust)});
        for (int skip : {0, 1}) {  // 0: the bitmap fails, 1: the operations array fails
            add({"BitfieldWorkMemory" + a + "Skip" + std::to_string(skip),
                 kBitfield,
                 0,
                 Point::Allocation,
                 skip,
                 [adjust] {
                     FreshBitfield();
                     kx::global_bitopstruct.adjust = adjust;
                     kx::global_bitopstruct.bitoparraysize = 130;
                 },
                 "Allocation Error!",
                 kMemory,
                 false,
                 kAborted,
                 {Rate::Kept},
                 [adjust] {
                     // This lambda is already the watch, so each helper is called twice: the first
                     // call builds its watch, the second takes the snapshot at once. The two
                     // resulting checks are then joined into one.
                     auto sequence = SequenceKept()();
                     auto kept = AdjustKept(kx::global_bitopstruct, adjust)();
                     return [sequence, kept] {
                         sequence();
                         kept();
                     };
                 }});
        }
    }
    // The first allocation fails before any thread matters, so both modes expect the same outcome.
    for (int mode : {0, 1}) {
        add({"FlopsWorkingSets" + ModeName(mode),
             kFlops,
             mode,
             Point::Allocation,
             0,
             FreshFlops,
             "Allocation Error!",
             kMemory,
             false,
             kAborted,
             {Rate::Kept},
             [] {
                 return [] { EXPECT_EQ(kx::FlopRunSoFar().pass_ticks, 0u); };  // no pass ran
             }});
    }

    // Handle or id arrays that cannot be had shut the program down and keep the rate.
    add({"NumericSortHandles",
         kNumericSort,
         0,
         Point::Allocation,
         1,
         [] {
             FreshNumericSort();
             kx::global_numsortstruct.adjust = 1;
             kx::global_numsortstruct.numarrays = 2;
         },
         "Allocation Error!",
         kFatalMemory,
         true,
         std::nullopt,
         {Rate::Kept},
         [] { return Nothing(); }});
    // Skip 1 lets the first allocation succeed and refuses the second; skip 2 refuses the third.
    // Either way the shutdown is fatal and only "Out of Memory" is written, unlike the
    // StringSortWorkBlock cases, where skip 0 also gives "Test Aborted!".
    for (int skip : {1, 2}) {
        add({"StringSortHandlesSkip" + std::to_string(skip),
             kStringSort,
             0,
             Point::Allocation,
             skip,
             [] {
                 FreshStringSort();
                 kx::global_strsortstruct.adjust = 1;
                 kx::global_strsortstruct.numarrays = 2;
             },
             "Allocation Error!",
             kFatalMemory,
             true,
             kOutOfMemory,
             {Rate::Kept},
             [] { return Nothing(); }});
    }
    // The box text has no exclamation mark here, and the modular case further down has a small "e"
    // in "error". The texts differ from entry to entry, so they are spelled out in each case,
    // while the captions are shared constants.
    add({"MatrixOpsVector",
         kMatrixOps,
         0,
         Point::Allocation,
         2,
         [] {
             kx::global_matrixopsstruct = {};
             kx::global_matrixopsstruct.request_secs = 1;
         },
         "Allocation Error",
         kFatalMemory,
         true,
         std::nullopt,
         {Rate::Kept},
         [] { return Nothing(); }});
    for (int mode : {0, 1}) {
        const std::string m = ModeName(mode);
        add({"AssignmentHandles" + m,
             kAssignment,
             mode,
             Point::Allocation,
             1,
             [] {
                 kx::global_assignstruct = {};
                 kx::global_assignstruct.adjust = 1;
                 kx::global_assignstruct.numarrays = 2;
             },
             "Allocation Error",
             kFatalMemory,
             true,
             std::nullopt,
             {Rate::Kept},
             [] { return Nothing(); }});
        for (int skip : {2, 3}) {  // after the bitmap and the operations array
            add({"BitfieldHandles" + m + "Skip" + std::to_string(skip),
                 kBitfield,
                 mode,
                 Point::Allocation,
                 skip,
                 [] {
                     FreshBitfield();
                     kx::global_bitopstruct.adjust = 1;
                     kx::global_bitopstruct.bitoparraysize = 6;
                 },
                 "Allocation Error!",
                 kFatalMemory,
                 true,
                 kOutOfMemory,
                 {Rate::Kept},
                 SequenceKept()});
        }
        for (int skip :
             {1, 2}) {  // after the run's working sets: the handle array, then the id array
            add({"FlopsHandles" + m + "Skip" + std::to_string(skip),
                 kFlops,
                 mode,
                 Point::Allocation,
                 skip,
                 FreshFlops,
                 "Allocation Error!",
                 kFatalMemory,
                 true,
                 kOutOfMemory,
                 {Rate::Kept},
                 [] { return [] { EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, 0u); }; }});
        }
        // One allocation succeeds before the refused one. The transformation and modular cases
        // below use skip 0 and are fatal at their very first allocation.
        add({"IntegrationIds" + m,
             kIntegration,
             mode,
             Point::Allocation,
             1,
             FreshIntegration,
             "Allocation Error!",
             kFatalMemory,
             true,
             std::nullopt,
             {Rate::Kept},
             [] { return Nothing(); }});
        add({"TransformationHandles" + m,
             kTransformation,
             mode,
             Point::Allocation,
             0,
             [] { kx::global_fftstruct = {}; },
             "Allocation Error!",
             kFatalMemory,
             true,
             std::nullopt,
             {Rate::Kept},
             [] { return Nothing(); }});
        // The empty prepare leaves the modular record as earlier cases left it, apart from the
        // request_secs and rate that the test body writes.
        add({"ModularHandles" + m,
             kModular,
             mode,
             Point::Allocation,
             0,
             [] {},
             "Allocation error!",
             kFatalMemory,
             true,
             std::nullopt,
             {Rate::Kept},
             [] { return Nothing(); }});
    }

    // A worker that cannot be created ends the run: its failed pass (all bits set) counts
    // its jobs over the longest time a pass can take.
    add({"NumericSortWorker",
         kNumericSort,
         1,
         Point::ThreadCreation,
         2,
         [] {
             FreshNumericSort();
             kx::global_numsortstruct.adjust = 1;
             kx::global_numsortstruct.numarrays = 4;
             // Replaces the zero seconds that the test body sets before prepare, so the run is not
             // limited to a single timed pass by its request.
             kx::global_numsortstruct.request_secs = 5;
         },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::Between, 0.0, 1e-5},
         [] { return Nothing(); }});
    // The lower bound is excluded, so a rate of exactly zero fails: the jobs of the failed pass
    // must have been counted.
    add({"BitfieldWorker",
         kBitfield,
         1,
         Point::ThreadCreation,
         2,
         [] {
             FreshBitfield();
             kx::global_bitopstruct.adjust = 1;
             kx::global_bitopstruct.bitoparraysize = 6;
             kx::global_bitopstruct.request_secs = 5;
         },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::Between, 0.0, 1.0},
         AdjustKept(kx::global_bitopstruct, 1)});
    // Whether the first or the second thread is refused, the flops rate ends at zero and not at a
    // small quotient as in the other worker cases. Lines{} also requires that nothing be written.
    for (int skip : {0, 1}) {
        add({"FlopsWorkerSkip" + std::to_string(skip),
             kFlops,
             1,
             Point::ThreadCreation,
             skip,
             FreshFlops,
             "Operation Failed!",
             kThread,
             false,
             Lines{},
             {Rate::Zero},
             [] { return Nothing(); }});
    }
    // Skip 4 refuses the fifth thread, so the failure is reached only if the entry tries to create
    // more than four.
    add({"IntegrationWorker",
         kIntegration,
         1,
         Point::ThreadCreation,
         4,
         [] {
             FreshIntegration();
             kx::global_fourierstruct.request_secs = 5;
         },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::JobsOverTheFailedPass, 10.0},
         [] { return Nothing(); }});
    add({"TransformationWorker",
         kTransformation,
         1,
         Point::ThreadCreation,
         2,
         [] {
             kx::global_fftstruct = {};
             kx::global_fftstruct.request_secs = 5;
         },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::JobsOverTheFailedPass, 4.0},
         [] { return Nothing(); }});
    add({"CompressionWorker",
         kCompression,
         1,
         Point::ThreadCreation,
         3,
         [] {
             kx::global_compstruct = {};
             kx::global_compstruct.request_secs = 5;
         },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::NearlyJobsOverTheFailedPass, 5530.0},  // bytes of one pass
         [] {
             // The count is cleared before the observer is installed, so words counted by an
             // earlier run cannot reach the check.
             g_words_seen = 0;
             kx::SetCompWordObserver(CountWord);
             return [] {
                 // Removes the observer before checking, so that later tests do not call it. A
                 // failed EXPECT does not leave the test body, so this is reached even when an
                 // earlier expectation fails.
                 kx::SetCompWordObserver(nullptr);
                 EXPECT_EQ(g_words_seen.load(), 0u);  // the gated workers are dismissed unrun
             };
         }});
    add({"ModularWorker",
         kModular,
         1,
         Point::ThreadCreation,
         2,
         [] { kx::global_sspstruct.request_secs = 5; },
         "Operation Failed!",
         kThread,
         false,
         std::nullopt,
         {Rate::NearlyJobsOverTheFailedPass, 1.0},
         [] { return Nothing(); }});
    return cases;
}

// Each case runs in a fresh fixture object, but the kx records and settings are global and outlive
// it, which is why the cases prepare them anew.
class EntryFailureTest : public kxtest::EngineTest, public ::testing::WithParamInterface<Case> {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Set after the base SetUp, so this processor count holds even if the base sets another.
        kx::SetPassProcessors(platform::ProcessorCount());
    }
};

// Runs one case: set up the record, arm the fault, take the snapshot, call the entry once, then
// compare the box, the shutdown flag, the lines and the rate with the case.
TEST_P(EntryFailureTest, ShowsItsBoxAndLeavesTheRecordAsItSays) {
    const Case& c = GetParam();
    const kx::CpuTest& test = kx::kCpuTests[c.test];
    *test.request_secs = 0;  // one timed pass is enough unless the case asks for more
    // This has to stand between the two writes around it. A prepare that sets request_secs must
    // win over the zero above, and one that clears the record would wipe the rate if it ran after
    // kRate was stored.
    c.prepare();
    *test.result = kRate;
    kx::SetMultiThreadedPasses(c.mode == 1);
    // Armed after prepare, so skip counts calls from here on. The watch below runs with the fault
    // already armed and must not itself make a call of the kind being counted.
    platform::fault::Arm(c.point, c.skip);
    const std::function<void()> untouched = c.watch();

    // The entry returns 0 even when it fails, fatally or not, so the outcome can only be read from
    // the checks below.
    EXPECT_EQ(test.entry(), 0u);

    kxtest::ExpectMessages(messages, {{c.box_text, c.box_caption, platform::MessageIcon::Error}});
    EXPECT_EQ(kx::FatalShutdownRequested(), c.fatal);
    if (c.lines) {
        EXPECT_EQ(lines(), *c.lines);
    }
    const double rate = *test.result;
    // Converted with the engine's own function instead of a fixed constant, so the expected
    // quotient follows its tick conversion. The transformation case, for example, expects exactly
    // 4.0 divided by this value.
    const double failed_pass = kx::TicksToFracSecs(kx::kFailedPass);
    switch (c.rate.kind) {
        case Rate::Kept:
            EXPECT_EQ(rate, kRate);
            break;
        case Rate::Zero:
            EXPECT_EQ(rate, 0.0);
            break;
        case Rate::Between:
            EXPECT_GT(rate, c.rate.a);
            EXPECT_LT(rate, c.rate.b);
            break;
        case Rate::JobsOverTheFailedPass:
            EXPECT_EQ(rate, c.rate.a / failed_pass);
            break;
        case Rate::NearlyJobsOverTheFailedPass:
            // EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place, for
            // rates that do not come out bit for bit as this single division.
            EXPECT_DOUBLE_EQ(rate, c.rate.a / failed_pass);
            break;
    }
    // Must come after the entry, since it compares the present state with the snapshot. For the
    // compression case it also removes the observer.
    untouched();
}

INSTANTIATE_TEST_SUITE_P(EveryKernel, EntryFailureTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                             // The name becomes the last part of the full test name, so one case
                             // can be picked with a filter such as *NumericSortWorkBlockAdjust0.
                             return param_info.param.name;
                         });

}  // namespace

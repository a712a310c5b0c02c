/*
 * Tests the string heap sort from its helpers up to whole DoStringSort runs. Strings lie packed
 * end to end, each a length byte followed by its data, and an offset array gives their starts;
 * replacing a string by one of another length shifts those behind it, so the tests check the
 * packing as well as the order. Several arrays share one block and one offset allocation, each
 * with its own part of both. The failure tests let a set number of allocations or thread creations
 * succeed first, then check the rate, the adjust flag, the printed lines and the message boxes.
 */
#include "main/kernels/string_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::fault::Arm;
using platform::fault::Point;

// Bytes per array with the length bytes included, not a number of strings. The expected 215
// strings and the last length of 46 hold for this size only.
constexpr std::uint32_t kSize = 8111;
// Distance in bytes from one array to the next in a block: the data, the spare bytes and whatever
// keeps neighbours off a shared cache line.
constexpr std::size_t kStride = kx::StringArrayStride(kSize);
// Marker put into sortspersec before a run, to tell a newly written rate from an untouched one.
constexpr double kRate = 1234.5;

// A packed array built from whole entries (length byte first), with spare room after it,
// and its offsets.
struct Packed {
    Bytes bytes;
    std::vector<std::uint32_t> offsets;

    explicit Packed(const std::vector<Bytes>& entries) {
        for (const Bytes& e : entries) {
            // Taken before the insert, so the offset points at the entry's length byte: {2, 10,
            // 11} followed by {1, 30} gives offsets 0 and 3.
            offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
            bytes.insert(bytes.end(), e.begin(), e.end());
        }
        // Lengthening a string pushes the ones behind it past the packed end, by 3 bytes when a
        // length goes from 3 to 6. Without the spare room that would write outside the vector.
        bytes.resize(bytes.size() + 256, 0xEE);
    }
    std::uint32_t count() const { return static_cast<std::uint32_t>(offsets.size()); }
    // Here a and b are string numbers, not byte positions.
    int less(std::uint32_t a, std::uint32_t b) const {
        return kx::str_is_less(offsets.data(), bytes.data(), count(), a, b);
    }
};

// The entries (length byte and data) of one packed array, read through its offsets.
std::vector<Bytes> Entries(const std::uint8_t* strarray, const std::uint32_t* offsets,
                           std::uint32_t nstrings) {
    std::vector<Bytes> out;
    for (std::uint32_t i = 0; i < nstrings; ++i) {
        const std::uint8_t* s = strarray + offsets[i];
        // The length byte does not count itself, hence the + 1; an empty string gives the single
        // byte 0. The bytes are copied, so the result stays valid when the array changes later.
        out.emplace_back(s, s + s[0] + 1);
    }
    return out;
}

// The offsets describe strings packed end to end from 0 through exactly `used` bytes.
void ExpectGapFree(const std::uint8_t* strarray, const std::uint32_t* offsets,
                   std::uint32_t nstrings, std::uint32_t used) {
    // With no strings, nstrings - 1 below would wrap to a huge index. A failed ASSERT returns from
    // this helper only, and the calling test carries on.
    ASSERT_GT(nstrings, 0u);
    EXPECT_EQ(offsets[0], 0u);
    for (std::uint32_t i = 0; i + 1 < nstrings; ++i)
        ASSERT_EQ(offsets[i + 1], offsets[i] + strarray[offsets[i]] + 1u) << "string " << i;
    EXPECT_EQ(offsets[nstrings - 1] + strarray[offsets[nstrings - 1]] + 1u, used);
}

void ExpectOrdered(const std::uint8_t* strarray, const std::uint32_t* offsets,
                   std::uint32_t nstrings) {
    // Asks that no string ranks before its predecessor, not that each ranks after it, because
    // strings that rank equal may stand next to each other. The bound i + 1 < nstrings also holds
    // for zero strings, where nstrings - 1 would wrap.
    for (std::uint32_t i = 0; i + 1 < nstrings; ++i)
        ASSERT_EQ(kx::str_is_less(offsets, strarray, nstrings, i + 1, i), 0) << "pair " << i;
}

// An entry of `length` data bytes all equal to `fill`.
Bytes Filled(std::uint8_t length, std::uint8_t fill) {
    // Parentheses choose the count-and-value constructor. Filled(3, 9) first makes {9, 9, 9, 9},
    // and the length then replaces the first byte, giving {3, 9, 9, 9}.
    Bytes e(std::size_t{length} + 1, fill);
    e[0] = length;
    return e;
}

// Orders the entries by plain byte comparison, which is not the kernel's order, so that two arrays
// can be compared for holding the same strings wherever these stand. The parameter is a copy, so
// the caller's sequence is kept.
std::vector<Bytes> SortedMultiset(std::vector<Bytes> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Gives each test a freshly reset kernel struct, so that no calibrated count or rate carries over
// from an earlier test.
class StringSortTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        auto& s = kx::global_strsortstruct;
        s = {};
        s.arraysize = kSize;
        s.request_secs = 0;  // one timed pass is enough here
        s.sortspersec = kRate;
    }

    // The standard data, loaded once into a single array of its own.
    struct Loaded {
        // A full stride long, so the spare bytes a sort needs behind the data belong to the block
        // too.
        Bytes block = Bytes(kStride);
        std::vector<std::uint32_t> offsets;
        std::uint32_t nstrings = 0;
    };
    Loaded LoadOne() {
        Loaded l;
        std::uint32_t* optr = kx::LoadStringArray(l.block.data(), 1, &l.nstrings, kSize);
        // A fatal ASSERT works only in functions returning void, so this one records the failure
        // and the null check below guards the copy.
        EXPECT_NE(optr, nullptr);
        if (optr) {
            // The offsets are copied so that the loader's allocation can be given back here and
            // callers have nothing to free.
            l.offsets.assign(optr, optr + l.nstrings);
            int errorcode = 0;
            kx::FreeMemory(optr, &errorcode);
        }
        return l;
    }
};

TEST_F(StringSortTest, LoadsTheStandardDataIntoEveryArray) {
    constexpr std::uint32_t kArrays = 3;
    Bytes block(kArrays * kStride, 0);
    std::uint32_t nstrings = 0;
    // One allocation holds the offsets of all three arrays; this test owns it and frees it at the
    // end.
    std::uint32_t* optr = kx::LoadStringArray(block.data(), kArrays, &nstrings, kSize);
    ASSERT_NE(optr, nullptr);
    EXPECT_EQ(nstrings, 215u);
    EXPECT_EQ(block[0], 70);
    EXPECT_EQ(block[optr[nstrings - 1]], 46);
    ExpectGapFree(block.data(), optr, nstrings, kSize);

    // The bytes come from the restarted sequence: the length from |randwc(76)| + 1, the
    // data bytes from |randwc(254)|.
    kx::randnum(13);
    // The draws have to follow the loader's order, since each one advances the sequence: a length,
    // that many data bytes, then the next length. The first string takes bytes 0 to 70, so byte 71
    // is the second length.
    EXPECT_EQ(kx::abs_randwc(76) + 1, 70u);
    for (std::uint32_t b = 1; b <= 70; ++b)
        ASSERT_EQ(std::uint32_t{block[b]}, kx::abs_randwc(254)) << "byte " << b;
    EXPECT_EQ(std::uint32_t{block[71]}, kx::abs_randwc(76) + 1);

    // Offsets count from the start of their own array, not of the block, so every array has the
    // same ones as array 0. Those of array j begin at j * OffsetStride(nstrings).
    for (std::uint32_t j = 1; j < kArrays; ++j) {
        EXPECT_TRUE(std::equal(block.begin(), block.begin() + kSize, block.begin() + j * kStride))
            << "array " << j;
        EXPECT_TRUE(std::equal(optr, optr + nstrings, optr + j * kx::OffsetStride(nstrings)))
            << "offsets " << j;
    }
    // The spare bytes after each array are left alone.
    for (std::uint32_t j = 0; j < kArrays; ++j)
        EXPECT_TRUE(std::all_of(block.begin() + j * kStride + kSize,
                                block.begin() + (j + 1) * kStride, [](auto b) { return b == 0; }));
    int errorcode = 0;
    kx::FreeMemory(optr, &errorcode);
    EXPECT_TRUE(lines().empty());
}

// Neighbouring arrays are sorted by workers on different processors; what one worker
// writes (its strings with their spare bytes, its offsets) never shares a cache line
// with what the next one writes, given a block that starts on a line, as work memory does.
TEST_F(StringSortTest, NeighbouringArraysNeverShareACacheLine) {
    const auto line_of = [](std::size_t byte) { return byte / kx::kCacheLine; };
    for (std::uint32_t arraysize : {0u, 1u, 27u, 28u, 29u, 8111u, 8147u, 8148u, 70000u}) {
        const std::size_t stride = kx::StringArrayStride(arraysize);
        EXPECT_GE(stride, std::size_t{arraysize} + kx::kStringArraySpare) << arraysize;
        // The last byte belonging to array j, spare bytes included, must lie on an earlier line
        // than the first byte of array j + 1.
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_LT(line_of(j * stride + arraysize + kx::kStringArraySpare - 1),
                      line_of((j + 1) * stride))
                << "arraysize " << arraysize << " array " << j;
    }
    // 15, 16 and 17 offsets take 60, 64 and 68 bytes: just under, at and just over a 64-byte
    // boundary.
    for (std::uint32_t nstrings : {1u, 15u, 16u, 17u, 215u}) {
        // OffsetStride counts offsets, so it is scaled to bytes before the line comparison.
        const std::size_t stride = kx::OffsetStride(nstrings) * sizeof(std::uint32_t);
        EXPECT_GE(stride, std::size_t{nstrings} * sizeof(std::uint32_t)) << nstrings;
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_LT(line_of(j * stride + nstrings * sizeof(std::uint32_t) - 1),
                      line_of((j + 1) * stride))
                << "nstrings " << nstrings << " part " << j;
    }
    // The offset array itself starts on a line.
    Bytes block(2 * kStride, 0);
    std::uint32_t nstrings = 0;
    std::uint32_t* optr = kx::LoadStringArray(block.data(), 2, &nstrings, kSize);
    ASSERT_NE(optr, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(optr) % kx::kCacheLine, 0u);
    int errorcode = 0;
    kx::FreeMemory(optr, &errorcode);
}

TEST_F(StringSortTest, PackedStringsFillExactlyTheArraySize) {
    // Only the last string may be shorter than the drawn 1..76, down to 0.
    struct Case {
        std::uint32_t arraysize;
        std::uint32_t nstrings;
        std::uint8_t last_length;
    } cases[] = {{1, 1, 0}, {2, 1, 1}, {71, 1, 70}, {72, 2, 0}, {100, 3, 7}, {kSize, 215, 46}};
    // The first drawn length is 70, so a size of 71 holds exactly that string (1 + 70 bytes). A
    // size of 72 leaves one byte, which becomes the length byte of an empty second string. Sizes 1
    // and 2 cut the first string to 0 and 1 data bytes.
    for (const Case& c : cases) {
        Bytes block(c.arraysize + kx::kStringArraySpare, 0);
        std::uint32_t nstrings = 0;
        std::uint32_t* optr = kx::LoadStringArray(block.data(), 1, &nstrings, c.arraysize);
        ASSERT_NE(optr, nullptr);
        EXPECT_EQ(nstrings, c.nstrings) << "arraysize " << c.arraysize;
        ExpectGapFree(block.data(), optr, nstrings, c.arraysize);
        EXPECT_EQ(block[optr[nstrings - 1]], c.last_length) << "arraysize " << c.arraysize;
        for (std::uint32_t i = 0; i + 1 < nstrings; ++i) {
            EXPECT_GE(block[optr[i]], 1);
            EXPECT_LE(block[optr[i]], 76);
        }
        int errorcode = 0;
        kx::FreeMemory(optr, &errorcode);
    }
}

TEST_F(StringSortTest, OrderingRules) {
    // The cases fix the order: the length byte decides first, then the data bytes as unsigned
    // values. A shared zero byte ends the comparison, the last data byte is not looked at, and an
    // empty string ranks after a longer one. A 0 in both directions means that the two strings
    // rank equal, so {4, 7, 8, 9, 1} and {4, 7, 8, 9, 200} tie.
    struct Case {
        const char* what;
        Bytes a;
        Bytes b;
        int a_less_b;
        int b_less_a;
    } cases[] = {
        {"length 3 before length 5", {3, 9, 9, 9}, {5, 1, 1, 1, 1, 1}, 1, 0},
        {"only the last data byte differs", {4, 7, 8, 9, 1}, {4, 7, 8, 9, 200}, 0, 0},
        {"shared zero first data byte", {4, 0, 1, 2, 3}, {4, 0, 250, 251, 252}, 0, 0},
        {"shared zero later data byte", {4, 5, 0, 2, 3}, {4, 5, 0, 9, 9}, 0, 0},
        {"data bytes compare unsigned", {3, 0x01, 5, 5}, {3, 0xF0, 5, 5}, 1, 0},
        {"second data byte decides", {3, 7, 2, 0}, {3, 7, 3, 0}, 1, 0},
        {"identical strings", {2, 42, 43}, {2, 42, 43}, 0, 0},
        {"an empty string orders after a longer one", {0}, {2, 1, 1}, 0, 1},
        {"two empty strings", {0}, {0}, 0, 0},
        {"length 1 strings compare only the length byte", {1, 3}, {1, 200}, 0, 0},
    };
    for (const Case& c : cases) {
        Packed p({c.a, c.b});
        EXPECT_EQ(p.less(0, 1), c.a_less_b) << c.what;
        EXPECT_EQ(p.less(1, 0), c.b_less_a) << c.what;
    }
}

TEST_F(StringSortTest, AdjustingTheLastStringOnlyRewritesItsLengthByte) {
    Packed p({{2, 10, 11}, {3, 20, 21, 22}});
    const Bytes before = p.bytes;
    const auto offsets = p.offsets;
    kx::stradjust(p.offsets.data(), p.bytes.data(), 2, 1, 7);
    Bytes expected = before;
    // String 1 starts at offset 3, behind the three bytes of string 0. No string follows it, so
    // nothing has to move although its length grows from 3 to 7.
    expected[3] = 7;
    EXPECT_EQ(p.bytes, expected);
    EXPECT_EQ(p.offsets, offsets);
}

TEST_F(StringSortTest, AdjustingAStringShiftsTheRestAndItsOffsets) {
    // The new lengths shorten, keep, lengthen and empty string 1, whose old length is 3.
    struct Case {
        std::uint8_t new_length;
    } cases[] = {{1}, {3}, {6}, {0}};
    for (const Case& c : cases) {
        Packed p({{2, 10, 11}, {3, 20, 21, 22}, {1, 30}, {2, 40, 41}});
        // Signed, because the shift can go either way. A new length of 1 gives -2 and moves
        // strings 2 and 3 from offsets 7 and 9 to 5 and 7; a new length of 6 gives +3 and moves
        // them to 10 and 12.
        const int direction = int{c.new_length} - 3;
        kx::stradjust(p.offsets.data(), p.bytes.data(), 4, 1, c.new_length);
        EXPECT_EQ(p.offsets[0], 0u);
        EXPECT_EQ(p.offsets[1], 3u);
        EXPECT_EQ(p.offsets[2], static_cast<std::uint32_t>(7 + direction));
        EXPECT_EQ(p.offsets[3], static_cast<std::uint32_t>(9 + direction));
        EXPECT_EQ(p.bytes[3], c.new_length);
        // Entry 1 is checked by its length byte alone, since a greater length takes in bytes that
        // have not been filled for it yet.
        EXPECT_EQ(Entries(p.bytes.data(), p.offsets.data(), 4)[0], (Bytes{2, 10, 11}));
        EXPECT_EQ(Entries(p.bytes.data(), p.offsets.data(), 4)[2], (Bytes{1, 30}));
        EXPECT_EQ(Entries(p.bytes.data(), p.offsets.data(), 4)[3], (Bytes{2, 40, 41}));
    }
}

TEST_F(StringSortTest, SmallArraysSort) {
    // As long as a drawn string can be, so exchanging one with a string of length 1 shifts
    // everything between them by 75 bytes.
    const Bytes long0 = Filled(76, 0);
    const Bytes long1 = Filled(76, 1);
    // Strings of equal length within a case differ in their first data byte, so they do not tie.
    // Heap sort promises no particular order for ties, and the exact comparison with out would
    // then be unreliable.
    struct Case {
        std::vector<Bytes> in;
        std::vector<Bytes> out;
    } cases[] = {
        {{{3, 1, 2, 3}}, {{3, 1, 2, 3}}},
        {{{2, 5, 5}, {1, 9}}, {{1, 9}, {2, 5, 5}}},
        {{{1, 9}, {2, 5, 5}}, {{1, 9}, {2, 5, 5}}},
        {{{4, 1, 1, 1, 1}, {1, 7}, {3, 2, 2, 2}, {2, 9, 9}},
         {{1, 7}, {2, 9, 9}, {3, 2, 2, 2}, {4, 1, 1, 1, 1}}},
        {{{2, 200, 0}, {2, 3, 0}, {2, 100, 0}}, {{2, 3, 0}, {2, 100, 0}, {2, 200, 0}}},
        {{{0}, {2, 1, 1}, {1, 4}}, {{1, 4}, {2, 1, 1}, {0}}},
        {{long1, {1, 1}, long0, {2, 5, 5}}, {{1, 1}, {2, 5, 5}, long0, long1}},
    };
    for (const Case& c : cases) {
        Packed p(c.in);
        // Takes off the 256 spare bytes Packed adds. Sorting reorders strings but must leave this
        // total unchanged.
        const std::uint32_t used = static_cast<std::uint32_t>(p.bytes.size() - 256);
        // The bounds are string numbers and the upper one is included, so a single string gives
        // the range 0 to 0.
        kx::StrHeapSort(p.offsets.data(), p.bytes.data(), p.count(), 0, p.count() - 1);
        ExpectGapFree(p.bytes.data(), p.offsets.data(), p.count(), used);
        EXPECT_EQ(Entries(p.bytes.data(), p.offsets.data(), p.count()), c.out);
    }
}

TEST_F(StringSortTest, SortsTheStandardDataTheSameInBothModes) {
    const Loaded original = LoadOne();
    // Strings that rank equal may end up in either order, so order and content are checked apart:
    // ExpectOrdered covers the first, and this multiset shows that no string was lost or altered.
    const std::vector<Bytes> multiset =
        SortedMultiset(Entries(original.block.data(), original.offsets.data(), original.nstrings));

    constexpr std::uint32_t kArrays = 5;
    std::vector<Bytes> results;
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        Bytes block(kArrays * kStride);
        // The pass frees its offset array; each sorted array is read again through
        // offsets rebuilt from its length bytes, which also checks the gap-free packing.
        std::uint32_t ticks = kx::DoStringSortIteration(block.data(), kArrays, kSize);
        EXPECT_NE(ticks, kx::kFailedPass);
        for (std::uint32_t j = 0; j < kArrays; ++j) {
            const std::uint8_t* arr = block.data() + j * kStride;
            std::vector<std::uint32_t> offsets;
            std::uint32_t at = 0;
            // Steps from length byte to length byte and reads only below kSize. A damaged length
            // can make the position overshoot but not run away, and the check after the loop then
            // fails.
            while (at < kSize) {
                offsets.push_back(at);
                at += arr[at] + 1u;
            }
            ASSERT_EQ(at, kSize) << "mode " << mode << " array " << j;
            ASSERT_EQ(offsets.size(), original.nstrings);
            ExpectOrdered(arr, offsets.data(), original.nstrings);
            auto entries = Entries(arr, offsets.data(), original.nstrings);
            EXPECT_EQ(entries.front(), (Bytes{1, 0x69}));
            EXPECT_EQ(entries.back()[0], 76);
            EXPECT_EQ(SortedMultiset(entries), multiset);
            results.emplace_back(arr, arr + kSize);
        }
    }
    // Equal input and the same steps must give equal bytes, ties included, whichever thread did
    // the work. All ten results, five arrays in each of two modes, are therefore compared with the
    // first.
    for (std::size_t r = 1; r < results.size(); ++r) EXPECT_EQ(results[r], results[0]) << r;
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(StringSortTest, WorkersSortTheirOwnArraysAndOffsets) {
    // The sort's own offsets stay right: sort through the worker body on one array with
    // its offsets in the second part of a two-part offset array.
    Loaded l = LoadOne();
    // The marker fills the first part, so a write outside the second part shows up in the last
    // check.
    std::vector<std::uint32_t> optr(2 * l.nstrings, 0xDEADBEEFu);
    std::copy(l.offsets.begin(), l.offsets.end(), optr.begin() + l.nstrings);
    // Only the offset pointer moves to the second part. The offsets themselves still count from
    // the start of the string array, and the last two values are the included bounds.
    kx::array2 args{optr.data() + l.nstrings, l.block.data(), l.nstrings, 0, l.nstrings - 1};
    kx::StrHeapSort2(&args);
    ExpectGapFree(l.block.data(), optr.data() + l.nstrings, l.nstrings, kSize);
    ExpectOrdered(l.block.data(), optr.data() + l.nstrings, l.nstrings);
    EXPECT_TRUE(std::all_of(optr.begin(), optr.begin() + l.nstrings,
                            [](std::uint32_t v) { return v == 0xDEADBEEFu; }));
}

// The parameter is the mode: 0 runs the passes single-threaded, 1 multi-threaded.
class StringSortModeTest : public kxtest::PerCase<StringSortTest, int> {};

TEST_P(StringSortModeTest, CalibratesOnceAndKeepsTheSizeOnTheNextRun) {
    auto& s = kx::global_strsortstruct;
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    kx::global_min_ticks = 0;  // any pass that takes a tick ends calibration
    kx::DoStringSort();
    EXPECT_EQ(s.adjust, 1);
    const std::uint16_t calibrated = s.numarrays;
    EXPECT_GE(calibrated, 1);
    EXPECT_GT(s.sortspersec, 0.0);
    EXPECT_NE(s.sortspersec, kRate);

    // Passes far shorter than the limit do not start calibration again.
    kx::global_min_ticks = 0xFFFFFFF0u;
    // Puts the marker back, so the check after the second run shows that this run wrote a rate of
    // its own.
    s.sortspersec = kRate;
    kx::DoStringSort();
    EXPECT_EQ(s.numarrays, calibrated);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_NE(s.sortspersec, kRate);
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

// A run whose pass after good_passes good ones cannot create a worker.
struct FailingPass {
    // Also the number of workers a multi-threaded pass creates, one for each array.
    std::uint16_t numarrays;
    int good_passes;
};
// GoogleTest finds this overload by the argument's type and uses it to describe the parameter;
// without it the struct would be printed as raw bytes.
void PrintTo(const FailingPass& c, std::ostream* out) {
    *out << c.numarrays << " arrays, " << c.good_passes << " good passes";
}

class StringSortFailingPassTest : public kxtest::PerCase<StringSortTest, FailingPass> {};

TEST_P(StringSortFailingPassTest, EachPassCountsItsArrays) {
    // A pass whose worker cannot be created counts as all bits set of ticks and ends
    // the timed loop, so the rate is exactly the arrays counted over 4294967.295 s.
    auto& s = kx::global_strsortstruct;
    const FailingPass& c = GetParam();
    kx::SetMultiThreadedPasses(true);
    // Skips calibration, so the timed passes use exactly the count set below and the number of
    // thread creations can be predicted.
    s.adjust = 1;
    s.numarrays = c.numarrays;
    s.request_secs = 5;
    // Lets whole passes through before the failure. With 3 arrays and 1 good pass, three creations
    // succeed and the fourth, the first of the second pass, fails.
    Arm(Point::ThreadCreation, c.good_passes * c.numarrays);
    kx::DoStringSort();
    // The failed pass counts too, so 3 arrays with 1 good pass give 2 * 3 = 6 arrays.
    const double passes = c.good_passes + 1;
    EXPECT_DOUBLE_EQ(s.sortspersec, passes * c.numarrays / kx::TicksToFracSecs(kx::kFailedPass))
        << c.numarrays << " arrays, " << c.good_passes << " good passes";
    EXPECT_EQ(s.adjust, 1);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(Runs, StringSortFailingPassTest,
                         ::testing::Values(FailingPass{1, 0}, FailingPass{3, 0}, FailingPass{3, 1},
                                           FailingPass{4, 2}));

TEST_F(StringSortTest, FailedWorkerEndsCalibration) {
    auto& s = kx::global_strsortstruct;
    kx::SetMultiThreadedPasses(true);
    // The limit lies just below the all-bits-set ticks of a failed pass, 0xFFFFFFFF. The failed
    // pass therefore counts as long enough and calibration ends at one array, which a real pass
    // could not bring about here.
    kx::global_min_ticks = 0xFFFFFFF0u;
    Arm(Point::ThreadCreation, 0);
    kx::DoStringSort();
    EXPECT_EQ(s.numarrays, 1);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_NE(s.sortspersec, kRate);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

TEST_F(StringSortTest, WorkBlockThatCannotBeHadDuringCalibrationAbortsTheTest) {
    // The first size works but the pass is too short; the block for two arrays fails.
    kx::global_min_ticks = 0xFFFFFFF0u;
    Arm(Point::Allocation, 4);  // block, handles, ids and offsets of the first step
    kx::DoStringSort();
    // The count is raised before its block is requested, so it reads 2 although no pass of two
    // arrays ran. With adjust still 0, that size is not taken as calibrated.
    EXPECT_EQ(kx::global_strsortstruct.numarrays, 2);
    EXPECT_EQ(kx::global_strsortstruct.adjust, 0);
    EXPECT_EQ(kx::global_strsortstruct.sortspersec, kRate);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Out of Memory", "Test Aborted!"}));
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
}

// A pass whose offset array cannot be had.
struct MissingOffsets {
    int mode;
    int adjust;
    int skip;  // allocations that succeed first
    const char* what;
};
void PrintTo(const MissingOffsets& c, std::ostream* out) {
    *out << c.what;
}

class StringSortMissingOffsetsTest : public kxtest::PerCase<StringSortTest, MissingOffsets> {};

TEST_P(StringSortMissingOffsetsTest, MissingOffsetArrayEndsThePassUnsortedAndTheTest) {
    auto& s = kx::global_strsortstruct;
    const MissingOffsets& c = GetParam();
    kx::SetMultiThreadedPasses(c.mode == 1);
    // Chooses which kind of pass meets the failure: 0 starts with calibration, 1 goes straight to
    // the timed passes.
    s.adjust = c.adjust;
    s.numarrays = 2;
    s.request_secs = 5;  // only the failure can end the timed loop within the test
    // Every later allocation fails too, so any further pass would take the fatal
    // memory path and show its box.
    Arm(Point::Allocation, c.skip, 100);
    kx::DoStringSort();
    // The rate stays untouched even when an earlier timed pass succeeded, as in the cases that
    // fail on the second one.
    EXPECT_EQ(s.sortspersec, kRate) << c.what;
    EXPECT_EQ(s.adjust, c.adjust) << c.what;
    EXPECT_EQ(lines(), (std::vector<std::string>{"Out of Memory", "Test Aborted!"})) << c.what;
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
    // A missing offset array ends this one test and must not ask the whole program to stop.
    EXPECT_FALSE(kx::FatalShutdownRequested());
}

// A skip of 3 lets the block, handles and ids through, so the first offset array fails. A skip of
// 6 covers the block, the three allocations of the first pass and the handles and ids of the
// second: 1 + 3 + 2. The block is requested once and reused by the timed passes.
INSTANTIATE_TEST_SUITE_P(
    Passes, StringSortMissingOffsetsTest,
    ::testing::Values(MissingOffsets{0, 0, 3, "first calibration pass, single-threaded"},
                      MissingOffsets{1, 0, 3, "first calibration pass, multi-threaded"},
                      MissingOffsets{0, 1, 3, "first timed pass, single-threaded"},
                      MissingOffsets{1, 1, 3, "first timed pass, multi-threaded"},
                      MissingOffsets{0, 1, 6, "second timed pass, single-threaded"},
                      MissingOffsets{1, 1, 6, "second timed pass, multi-threaded"}));

TEST_P(StringSortModeTest, PassWithoutOffsetArrayLeavesTheArraysAsLoaded) {
    const Loaded original = LoadOne();
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    Bytes block(2 * kStride);
    // A worker that cannot be created also yields kFailedPass, so this flag is what tells the
    // caller that the offsets were missing.
    bool missing = false;
    Arm(Point::Allocation, 2);  // handles and ids succeed, the offsets fail
    // The block belongs to the test here, so the offsets are the third allocation and not the
    // fourth as in a whole run.
    EXPECT_EQ(kx::DoStringSortIteration(block.data(), 2, kSize, &missing), kx::kFailedPass);
    EXPECT_TRUE(missing);
    // Loading fills the strings even though the offsets fail, so both arrays must hold the
    // standard data in its unsorted order.
    for (std::uint32_t j = 0; j < 2; ++j)
        EXPECT_TRUE(std::equal(original.block.begin(), original.block.begin() + kSize,
                               block.begin() + j * kStride))
            << "mode " << mode << " array " << j;
    EXPECT_EQ(lines(), (std::vector<std::string>{"Out of Memory", "Test Aborted!"}));
}

INSTANTIATE_TEST_SUITE_P(Modes, StringSortModeTest, ::testing::Values(0, 1), kxtest::ModeName);

TEST_F(StringSortTest, ArraysWithoutStringsHaveNothingToSort) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        // The stride for size 0 still covers the spare bytes, so the block is not empty and its
        // 0xEE filler can reveal a stray write.
        Bytes block(2 * kx::StringArrayStride(0), 0xEE);
        bool missing = false;
        // No strings means no offsets are needed, so the pass must count as done and not as
        // failed. An included upper bound of nstrings - 1 would wrap here, which is why this size
        // has a test of its own.
        EXPECT_NE(kx::DoStringSortIteration(block.data(), 2, 0, &missing), kx::kFailedPass);
        EXPECT_FALSE(missing);
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](auto b) { return b == 0xEE; }));
    }
    EXPECT_TRUE(messages.messages().empty());
}

}  // namespace

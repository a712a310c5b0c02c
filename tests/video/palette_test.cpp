// The palettes of the 3-D rendering test: the field expansion of one index, the wave
// contexts' palette with the system colours on a 3-3-2 display, the city context's
// linearly scaled palette, and no palette at all on a true-colour display.
#include "video/gl/palette.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using namespace kxscope;

// 8 bits: red in bits 0-2, green in bits 3-5, blue in bits 6-7.
constexpr PixelLayout kThreeThreeTwo{8, 3, 0, 3, 3, 2, 6, true};

// 16-bit true colour: red 5 bits at 11, green 6 at 5, blue 5 at 0.
constexpr PixelLayout kFiveSixFive{16, 5, 11, 6, 5, 5, 0, false};

// An index into a palette with the entry expected there, so that a test can list a few telling
// indexes instead of all 256.
struct IndexedColour {
    int index;
    PaletteEntry colour;
};

// Compares the listed entries field by field, so a failure names the component that is off and the
// trace names the index. The size assertion keeps a short palette from being read past its end; it
// leaves only this helper, and the calling test goes on. Indexes must not be negative, as only the
// upper bound is checked.
void ExpectEntries(const std::vector<PaletteEntry>& palette,
                   const std::vector<IndexedColour>& cases) {
    for (const IndexedColour& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index);
        ASSERT_LT(c.index, static_cast<int>(palette.size()));
        const PaletteEntry& e = palette[c.index];
        EXPECT_EQ(e.red, c.colour.red);
        EXPECT_EQ(e.green, c.colour.green);
        EXPECT_EQ(e.blue, c.colour.blue);
        EXPECT_EQ(e.flags, c.colour.flags);
    }
}

// Covers the whole palette, including the indexes that a test does not list.
void ExpectNoFlags(const std::vector<PaletteEntry>& palette) {
    for (std::size_t i = 0; i < palette.size(); ++i) EXPECT_EQ(palette[i].flags, 0) << i;
}

// The index is shifted right first and masked to the field's width afterwards, so bits of
// neighbouring fields drop out on both sides. The value left is then spread over 0 to 255, rounded
// to the nearest step: with three bits, 6 * 255 / 7 = 218.6 gives 219. For 0x33 at shift 3, 110011
// becomes 110, which is 6, hence 219.
TEST(ComponentFromIndexTest, ExpandsTheMaskedFieldOfTheIndex) {
    struct Case {
        int i;
        unsigned nbits, shift;
        int expected;
    };
    const Case cases[] = {
        // One bit: 0 or 255.
        {0, 1, 0, 0},
        {1, 1, 0, 255},
        {2, 1, 0, 0},  // only bit 0 counts
        {2, 1, 1, 255},
        {5, 1, 2, 255},  // 101 >> 2 = 1
        {3, 1, 2, 0},    // 011 >> 2 = 0
        {0x80, 1, 7, 255},
        // Two bits: 0, 85, 170, 255.
        {1, 2, 0, 85},
        {6, 2, 1, 255},     // 110 >> 1 = 11
        {0xB, 2, 2, 170},   // 1011 >> 2 = 10
        {0x1E, 2, 0, 170},  // 11110 masked to 10
        {0x40, 2, 6, 85},
        {0xC0, 2, 6, 255},
        // Three bits: 0, 36, 73, 109, 146, 182, 219, 255.
        {1, 3, 0, 36},
        {2, 3, 0, 73},
        {3, 3, 0, 109},
        {12, 3, 0, 146},  // 1100 masked to 100
        {5, 3, 0, 182},
        {0x33, 3, 3, 219},  // 110011 >> 3 = 110
        {7, 3, 0, 255},
        {0x38, 3, 3, 255},  // 111000 >> 3 = 111
        {0x38, 3, 2, 219},  // 111000 >> 2 = 1110, masked to 110
        {0xD0, 3, 4, 182},  // 11010000 >> 4 = 1101, masked to 101
        {0xFF, 3, 5, 255},
        {0x1F, 3, 5, 0},  // nothing left above bit 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "i " << c.i << ", " << c.nbits << " bits at " << c.shift);
        EXPECT_EQ(ComponentFromIndex(c.i, c.nbits, c.shift), c.expected);
    }
}

// The indexes have bits set inside the wider fields, so a zero result comes from the width and not
// from an empty field: 0x0F fills a field of four bits completely and still gives 0. The shift
// makes no difference to this.
TEST(ComponentFromIndexTest, GivesZeroForFieldsOfNoOrMoreThanThreeBits) {
    struct Case {
        int i;
        unsigned nbits, shift;
    };
    const Case cases[] = {
        {0xFF, 0, 0}, {0xFF, 0, 3}, {0xFF, 4, 0}, {0x0F, 4, 0},
        {0xFF, 5, 3}, {0xFF, 6, 2}, {0xFF, 8, 0}, {0xFFFF, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "i " << c.i << ", " << c.nbits << " bits at " << c.shift);
        EXPECT_EQ(ComponentFromIndex(c.i, c.nbits, c.shift), 0);
    }
}

// The listed indexes are ones that no system colour replaces, so they show the plain expansion.
// Index 100 is 01 100 100: red 4 gives 146, green 4 gives 146 and blue 1 of 3 gives 85. Index 4
// guards against an override landing one place too far.
TEST(CreateRGBPaletteTest, ThreeThreeTwoExpandsEachFieldOfTheOrdinaryIndexes) {
    const std::vector<PaletteEntry> palette = CreateRGBPalette(kThreeThreeTwo);
    ASSERT_EQ(palette.size(), 256u);
    ExpectEntries(palette, {
                               {0, {0, 0, 0, 0}},
                               {7, {255, 0, 0, 0}},
                               {56, {0, 255, 0, 0}},
                               {192, {0, 0, 255, 0}},
                               {255, {255, 255, 255, 0}},
                               {13, {182, 36, 0, 0}},      // 00 001 101
                               {100, {146, 146, 85, 0}},   // 01 100 100
                               {165, {182, 146, 170, 0}},  // 10 100 101
                               {2, {73, 0, 0, 0}},
                               {4, {146, 0, 0, 0}},  // next to overridden 3
                           });
    ExpectNoFlags(palette);
}

// The colours are checked twice for a reason. The literal list pins the values themselves, while
// the loop ties the palette to the two tables; the loop alone would still pass if a table entry
// were changed by mistake. A change to either table therefore needs the same change in the list.
TEST(CreateRGBPaletteTest, ThreeThreeTwoCarriesTheSystemColoursAtTheirIndexes) {
    const std::vector<PaletteEntry> palette = CreateRGBPalette(kThreeThreeTwo);
    ASSERT_EQ(palette.size(), 256u);
    // Without the system colours index 3 would be (109, 0, 0), 24 (0, 109, 0),
    // 173 (182, 182, 170) and 91 (109, 109, 85).
    ExpectEntries(palette, {
                               {3, {128, 0, 0, 0}},
                               {24, {0, 128, 0, 0}},
                               {27, {128, 128, 0, 0}},
                               {64, {0, 0, 128, 0}},
                               {67, {128, 0, 128, 0}},
                               {88, {0, 128, 128, 0}},
                               {173, {192, 192, 192, 0}},
                               {181, {192, 220, 192, 0}},
                               {236, {166, 202, 240, 0}},
                               {247, {255, 251, 240, 0}},
                               {164, {160, 160, 164, 0}},
                               {91, {128, 128, 128, 0}},
                           });
    // The same colours as the table holds them, entry for entry.
    for (int j = 1; j <= 12; ++j) {
        // Both tables are read with the same j: defaultOverride gives the palette index and
        // defaultPalEntry the colour that belongs there, so their order has to stay in step.
        SCOPED_TRACE(testing::Message() << "system colour " << j);
        EXPECT_EQ(palette[defaultOverride[j]], defaultPalEntry[j]);
    }
    // Index 0 keeps its own colour, black.
    EXPECT_EQ(defaultOverride[0], 0);
    EXPECT_EQ(palette[0], (PaletteEntry{0, 0, 0, 0}));
}

// These layouts also have 256 entries, but the system colours stay out because the fields lie
// elsewhere. Index 173 is 101 011 01: with red on top it expands to (182, 109, 85), and with blue
// on top to (85, 109, 182), where the 3-3-2 layout of the tests above holds (192, 192, 192).
TEST(CreateRGBPaletteTest, OtherEightBitLayoutsKeepTheirOwnColours) {
    struct Case {
        PixelLayout layout;
        std::vector<IndexedColour> entries;
    };
    const Case cases[] = {
        // Blue 2 bits at 0, green 3 at 2, red 3 at 5.
        {{8, 3, 5, 3, 2, 2, 0, true},
         {
             {3, {0, 0, 255, 0}},       // 000 000 11
             {24, {0, 219, 0, 0}},      // 000 110 00
             {164, {182, 36, 0, 0}},    // 101 001 00
             {173, {182, 109, 85, 0}},  // 101 011 01
             {91, {73, 219, 255, 0}},   // 010 110 11
         }},
        // Red 2 bits at 0, green 3 at 2, blue 3 at 5.
        {{8, 2, 0, 3, 2, 3, 5, true},
         {
             {3, {255, 0, 0, 0}},        // 000 000 11
             {24, {0, 219, 0, 0}},       // 000 110 00
             {173, {85, 109, 182, 0}},   // 101 011 01
             {247, {255, 182, 255, 0}},  // 111 101 11
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "red at " << c.layout.redShift << ", blue at " << c.layout.blueShift);
        const std::vector<PaletteEntry> palette = CreateRGBPalette(c.layout);
        ASSERT_EQ(palette.size(), 256u);
        ExpectEntries(palette, c.entries);
        ExpectNoFlags(palette);
    }
}

// An empty vector stands for no palette. The cases break one condition at a time: a depth above
// eight bits with the indexed mark set, with 9 as the first depth over the limit, and eight bits
// without the mark. Both palette functions have to refuse each of them.
TEST(PaletteTest, NoPaletteWithoutAnIndexedFormatOfAtMostEightBits) {
    struct Case {
        const char* name;
        PixelLayout layout;
    };
    const Case cases[] = {
        {"5-6-5 true colour", kFiveSixFive},
        {"5-6-5 marked as indexed", {16, 5, 11, 6, 5, 5, 0, true}},
        {"9 bits marked as indexed", {9, 3, 0, 3, 3, 3, 6, true}},
        {"3-3-2 not marked as indexed", {8, 3, 0, 3, 3, 2, 6, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CreateRGBPalette(c.layout).empty());
        EXPECT_TRUE(CityPalette(c.layout).empty());
    }
}

// The scaling is value * 255 / largest value in whole numbers, which cuts off the fraction. That
// is why field value 4 gives 145 and 6 gives 218 here, while the wave palette has 146 and 219 for
// the same bits; the two must not share one expansion.
TEST(CityPaletteTest, ThreeThreeTwoScalesEachFieldOntoTheFullRange) {
    const std::vector<PaletteEntry> palette = CityPalette(kThreeThreeTwo);
    ASSERT_EQ(palette.size(), 256u);
    ExpectEntries(palette, {
                               {0, {0, 0, 0, 0}},
                               {255, {255, 255, 255, 0}},
                               {7, {255, 0, 0, 0}},
                               {56, {0, 255, 0, 0}},
                               {192, {0, 0, 255, 0}},
                               {9, {36, 36, 0, 0}},        // 1 * 255 / 7 = 36
                               {100, {145, 145, 85, 0}},   // 4 * 255 / 7 = 145
                               {6, {218, 0, 0, 0}},        // 6 * 255 / 7 = 218
                               {173, {182, 182, 170, 0}},  // 10 101 101
                               {3, {109, 0, 0, 0}},        // no system colours here
                               {91, {109, 109, 85, 0}},    // 01 011 011
                           });
    ExpectNoFlags(palette);
}

// The palette's size follows the depth, 2 to the power of 4 = 16. Index 13 is 1 10 1: blue 1 gives
// 255, green 2 * 255 / 3 = 170 and red 1 gives 255.
TEST(CityPaletteTest, FourBitFormatGivesSixteenScaledEntries) {
    // Red 1 bit at 0, green 2 at 1, blue 1 at 3.
    const PixelLayout layout{4, 1, 0, 2, 1, 1, 3, true};
    const std::vector<PaletteEntry> palette = CityPalette(layout);
    ASSERT_EQ(palette.size(), 16u);
    ExpectEntries(palette, {
                               {0, {0, 0, 0, 0}},
                               {1, {255, 0, 0, 0}},
                               {2, {0, 85, 0, 0}},
                               {3, {255, 85, 0, 0}},
                               {4, {0, 170, 0, 0}},
                               {5, {255, 170, 0, 0}},
                               {6, {0, 255, 0, 0}},
                               {7, {255, 255, 0, 0}},
                               {8, {0, 0, 255, 0}},
                               {9, {255, 0, 255, 0}},
                               {10, {0, 85, 255, 0}},
                               {11, {255, 85, 255, 0}},
                               {12, {0, 170, 255, 0}},
                               {13, {255, 170, 255, 0}},
                               {14, {0, 255, 255, 0}},
                               {15, {255, 255, 255, 0}},
                           });
}

// A field of no bits has 0 as its largest value, so scaling it would divide by zero; the city
// palette has to give 0 for it instead. Red runs over the full range in steps of 17, as in 12 *
// 255 / 15 = 204.
TEST(PaletteTest, FieldsOfNoOrFourBitsDifferBetweenThePalettes) {
    // Red 4 bits at 0, no green and no blue field.
    const PixelLayout layout{4, 4, 0, 0, 4, 0, 4, true};
    const std::vector<PaletteEntry> city = CityPalette(layout);
    ASSERT_EQ(city.size(), 16u);
    ExpectEntries(city, {
                            {0, {0, 0, 0, 0}},
                            {1, {17, 0, 0, 0}},  // 255 / 15 = 17
                            {5, {85, 0, 0, 0}},
                            {12, {204, 0, 0, 0}},
                            {15, {255, 0, 0, 0}},
                        });
    // The table expansion knows fields of 1 to 3 bits only: every entry is black.
    const std::vector<PaletteEntry> waves = CreateRGBPalette(layout);
    // An unsupported field width does not empty the wave palette: it keeps its 16 entries, unlike
    // a format that gets no palette at all.
    ASSERT_EQ(waves.size(), 16u);
    for (std::size_t i = 0; i < waves.size(); ++i)
        EXPECT_EQ(waves[i], (PaletteEntry{0, 0, 0, 0})) << i;
}

}  // namespace

// The two palettes of the 3-D rendering test: the wave contexts' one, which expands each
// colour field through small tables and keeps the system colours in place on a 3-3-2
// display, and the city context's one, which scales each field linearly to 0..255.
#include "video/gl/palette.h"

namespace kxscope {

const std::uint8_t threeto8[8] = {0, 36, 73, 109, 146, 182, 219, 255};
const std::uint8_t twoto8[4] = {0, 85, 170, 255};
const std::uint8_t oneto8[2] = {0, 255};

const int defaultOverride[13] = {0, 3, 24, 27, 64, 67, 88, 173, 181, 236, 247, 164, 91};

const PaletteEntry defaultPalEntry[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

namespace {

// The largest colour depth that is still an indexed format.
constexpr int kMaxPaletteBits = 8;

// The number of entries of the palette of `format`, or 0 when it has none.
int PaletteSize(const PixelLayout& format) {
    if (!format.needsPalette) return 0;
    if (format.colorBits < 0 || format.colorBits > kMaxPaletteBits) return 0;
    return 1 << format.colorBits;
}

// The field of `bits` bits at `shift` in index i, unscaled. A shift past the width of
// the index leaves nothing of it; a field as wide as the index keeps all of it.
unsigned FieldValue(int i, unsigned bits, unsigned shift) {
    constexpr unsigned kIndexBits = 32;
    if (shift >= kIndexBits) return 0;
    const unsigned value = static_cast<std::uint32_t>(i) >> shift;
    if (bits >= kIndexBits) return value;
    return value & ((1u << bits) - 1u);
}

// A field size or shift as the unsigned amount the bit arithmetic takes; a negative one
// describes no field and counts as 0.
unsigned AsAmount(int n) {
    return n < 0 ? 0u : static_cast<unsigned>(n);
}

// The component of index i for a field of `bits` bits at `shift`, the field's range
// 0 .. 2^bits - 1 scaled linearly onto 0 .. 255.
std::uint8_t ScaledComponent(int i, int bits, int shift) {
    const unsigned nbits = AsAmount(bits);
    if (nbits == 0) return 0;
    // Any field wider than the 8 bits an index has scales to within 0 .. 255 all the
    // same; the arithmetic is 64-bit so that a wide mask does not overflow.
    const unsigned capped = nbits > 32 ? 32 : nbits;
    const std::uint64_t mask = (std::uint64_t{1} << capped) - 1;
    const std::uint64_t value = FieldValue(i, capped, AsAmount(shift)) & mask;
    return static_cast<std::uint8_t>(value * 255 / mask);
}

// Whether `format` is the 8-bit display with red in the low 3 bits, green in the next 3
// and blue in the top 2, on which the system colours keep their usual places.
bool IsDefaultLayout(const PixelLayout& format) {
    return format.colorBits == 8 && format.redBits == 3 && format.redShift == 0 &&
           format.greenBits == 3 && format.greenShift == 3 && format.blueBits == 2 &&
           format.blueShift == 6;
}

}  // namespace

std::uint8_t ComponentFromIndex(int i, unsigned nbits, unsigned shift) {
    const unsigned value = FieldValue(i, nbits, shift);
    switch (nbits) {
        case 1:
            return oneto8[value];
        case 2:
            return twoto8[value];
        case 3:
            return threeto8[value];
        default:
            return 0;
    }
}

std::vector<PaletteEntry> CreateRGBPalette(const PixelLayout& format) {
    const int n = PaletteSize(format);
    std::vector<PaletteEntry> palette;
    palette.reserve(n);
    for (int i = 0; i < n; ++i) {
        palette.push_back({
            ComponentFromIndex(i, AsAmount(format.redBits), AsAmount(format.redShift)),
            ComponentFromIndex(i, AsAmount(format.greenBits), AsAmount(format.greenShift)),
            ComponentFromIndex(i, AsAmount(format.blueBits), AsAmount(format.blueShift)),
            0,
        });
    }
    if (n > 0 && IsDefaultLayout(format)) {
        // The first system colour, black, is what index 0 has already.
        for (int j = 1; j <= 12; ++j) palette[defaultOverride[j]] = defaultPalEntry[j];
    }
    return palette;
}

std::vector<PaletteEntry> CityPalette(const PixelLayout& format) {
    const int n = PaletteSize(format);
    std::vector<PaletteEntry> palette;
    palette.reserve(n);
    for (int i = 0; i < n; ++i) {
        palette.push_back({
            ScaledComponent(i, format.redBits, format.redShift),
            ScaledComponent(i, format.greenBits, format.greenShift),
            ScaledComponent(i, format.blueBits, format.blueShift),
            0,
        });
    }
    return palette;
}

}  // namespace kxscope

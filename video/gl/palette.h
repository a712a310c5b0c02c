// The palettes of the 3-D rendering test on an indexed (8-bit) display: the colour of
// each palette index worked out from the pixel format's red, green and blue fields.
#pragma once

#include <cstdint>
#include <vector>

namespace kxscope {

// What the palette code needs to know of a pixel format.
struct PixelLayout {
    int colorBits;  // bits per pixel of colour
    int redBits, redShift;
    int greenBits, greenShift;
    int blueBits, blueShift;
    bool needsPalette;  // an indexed (palette) format
};

struct PaletteEntry {
    std::uint8_t red, green, blue, flags;
    bool operator==(const PaletteEntry&) const = default;
};

extern const std::uint8_t threeto8[8];  // {0, 36, 73, 109, 146, 182, 219, 255}
extern const std::uint8_t twoto8[4];    // {0, 85, 170, 255}
extern const std::uint8_t oneto8[2];    // {0, 255}
extern const int defaultOverride[13];   // {0, 3, 24, 27, 64, 67, 88, 173, 181, 236, 247, 164, 91}
extern const PaletteEntry defaultPalEntry[20];
// (0,0,0), (128,0,0), (0,128,0), (128,128,0), (0,0,128), (128,0,128), (0,128,128),
// (192,192,192), (192,220,192), (166,202,240), (255,251,240), (160,160,164),
// (128,128,128), (255,0,0), (0,255,0), (255,255,0), (0,0,255), (255,0,255),
// (0,255,255), (255,255,255); flags 0 in every entry.

// Component of palette index i for a colour field of nbits bits at `shift`:
// (i >> shift) masked to nbits, mapped through oneto8, twoto8 or threeto8 for 1, 2 or
// 3 bits; any other bit count gives 0.
std::uint8_t ComponentFromIndex(int i, unsigned nbits, unsigned shift);

// The wave contexts' palette: empty when the format needs none. Otherwise
// n = 2^colorBits entries (colorBits above 8 is not a palette format: return empty);
// entry i = (ComponentFromIndex(i, redBits, redShift), ... green ..., ... blue ..., flags 0).
// When the format is exactly 8 colour bits with red 3 bits at shift 0, green 3 at
// shift 3 and blue 2 at shift 6, entries defaultOverride[j] are replaced by
// defaultPalEntry[j] for j = 1 .. 12.
std::vector<PaletteEntry> CreateRGBPalette(const PixelLayout& format);

// The city context's palette: empty when the format needs none (or colorBits above 8).
// Otherwise n = 2^colorBits entries; for each colour field with mask
// m = 2^(field bits) - 1, entry i's component = ((i >> field shift) & m) * 255 / m
// (integer division; a field of 0 bits gives 0); flags 0.
std::vector<PaletteEntry> CityPalette(const PixelLayout& format);

// The palette version number both palettes carry.
inline constexpr int kPaletteVersion = 0x300;

}  // namespace kxscope

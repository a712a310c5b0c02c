// The five pictures of test 4, made by the program at load time: palette images of the
// sizes and colour depths the test draws (three of 256 colours, two of 16).
#pragma once

#include <QImage>
#include <array>

namespace kxscope {

inline constexpr int kBitmapCount = 5;

// In drawing order: "KESTRIX" 33 x 35, "ELGRECO" 354 x 446, "ARCHES" 123 x 160 (16
// colours), "RIVETS" 32 x 32 (16 colours), "WINNT" 425 x 337.
inline constexpr const char* kBitmapNames[kBitmapCount] = {"KESTRIX", "ELGRECO", "ARCHES", "RIVETS",
                                                           "WINNT"};

// The picture of one name (an 8-bit palette image whose colour table has 256 or 16
// entries); a null image for a name it does not know.
QImage LoadBitmapResource(const char* name);

// All five, in drawing order.
std::array<QImage, kBitmapCount> LoadTestBitmaps();

}  // namespace kxscope

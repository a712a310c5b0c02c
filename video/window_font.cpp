// The pixel size is found from the face's own metrics rather than fixed, so that a
// machine whose face or rasteriser rounds differently still gets the nearest line
// height from below.
#include "video/window_font.h"

#include <QFontMetrics>

namespace kxscope {
namespace {

int LineHeight(const QFont& font) {
    const QFontMetrics metrics(font);
    return metrics.height() + metrics.leading();
}

}  // namespace

QFont WindowFont() {
    static const QFont font = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setStyleHint(QFont::SansSerif);
        int chosen = 1;
        for (int pixels = 1; pixels <= 4 * kWindowLineHeight; ++pixels) {
            f.setPixelSize(pixels);
            if (LineHeight(f) <= kWindowLineHeight) chosen = pixels;
        }
        f.setPixelSize(chosen);
        return f;
    }();
    return font;
}

}  // namespace kxscope

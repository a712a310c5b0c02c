// Stored text escaped for the results page.
#include "main/report/html_text.h"

#include <QString>

#include "main/report/history_text.h"

namespace kx {
namespace {

// Turns stored text into HTML text in three steps: ShownText makes control bytes visible, Qt
// decodes the result as UTF-8, and each character is then written as a reference, as U+FFFD or as
// itself.
bool IsNoncharacter(char32_t c) {
    // The mask drops the lowest bit and the plane, so the last two code points of every plane
    // match: 0x1FFFF & 0xFFFE is 0xFFFE.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

std::string HtmlText(const std::string& text) {
    // Control bytes first, byte by byte; then what is not UTF-8 becomes U+FFFD.
    const std::string shown = ShownText(text);
    const QString decoded = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
    // In UTF-32 a character above U+FFFF is one element, not a surrogate pair the loop would
    // split.
    std::u32string characters = decoded.toStdU32String();
    std::string html;
    html.reserve(shown.size());
    for (char32_t c : characters) {
        switch (c) {
            case U'&':
                html += "&amp;";
                continue;
            case U'<':
                html += "&lt;";
                continue;
            case U'>':
                html += "&gt;";
                continue;
            case U'"':
                html += "&quot;";
                continue;
            case U'\'':
                html += "&#39;";
                continue;
            default:
                break;
        }
        const QString one = QString::fromUcs4(&c, 1);
        html += IsNoncharacter(c) ? std::string("\uFFFD") : one.toStdString();
    }
    return html;
}

}  // namespace kx

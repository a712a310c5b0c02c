// Fonts are asked for by the faces the test names. Where the machine lacks one, a face
// of the same kind serves (sans serif, serif, fixed pitch): the first of a list of
// common faces that is installed, as the systems the test was made for keep a table of
// substitutes for these old face names.
#include "video/font_drawing.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <mutex>

namespace kxscope {
namespace {

// The kind of each face, for the substitute chosen where the face is missing.
constexpr QFont::StyleHint kSweepHints[kSweeps] = {QFont::SansSerif, QFont::Serif,
                                                   QFont::TypeWriter, QFont::SansSerif};

// The width of the cell as a horizontal stretch of the face (100 = a face whose
// average character is half its height).
int StretchFor(const FontCell& cell) {
    const int stretch = cell.line_height > 0 ? 200 * cell.char_width / cell.line_height : 100;
    return std::clamp(stretch, 1, 4000);
}

// The installed faces that stand in for a missing face of each kind, best first.
QStringList SubstitutesOf(QFont::StyleHint kind) {
    QStringList wanted;
    switch (kind) {
        case QFont::Serif:
            wanted = {"Times New Roman", "Times", "Liberation Serif", "DejaVu Serif", "Noto Serif"};
            break;
        case QFont::TypeWriter:
            wanted = {
                "Courier New",     "Courier",
                "Liberation Mono", "DejaVu Sans Mono",
                "Noto Sans Mono",  QFontDatabase::systemFont(QFontDatabase::FixedFont).family()};
            break;
        default:
            wanted = {"Helvetica", "Arial", "Liberation Sans", "DejaVu Sans", "Noto Sans"};
            break;
    }
    const QStringList installed = QFontDatabase::families();
    QStringList found;
    for (const QString& family : wanted)
        if (installed.contains(family, Qt::CaseInsensitive) && !found.contains(family))
            found << family;
    return found;
}

void InstallSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int sweep = 0; sweep < kSweeps; ++sweep) {
            const QString face = QString::fromLatin1(kSweepFaces[sweep]);
            if (QFontDatabase::families().contains(face, Qt::CaseInsensitive)) continue;
            const QStringList substitutes = SubstitutesOf(kSweepHints[sweep]);
            if (!substitutes.isEmpty()) QFont::insertSubstitutions(face, substitutes);
        }
    });
}

}  // namespace

const QString& BannerLine() {
    static const QString line = QStringLiteral(
        "KESTRIX SYSTEM LEVEL BENCHMARK ............ KESTRIX SYSTEM LEVEL BENCHMARK "
        "................... KESTRIX SYSTEM LEVEL BENCHMARK");
    return line;
}

FontCell StartCell() {
    return {9, 18, 9 * 3 / 2, 40 * 9 + 18 * (9 * 3 / 2)};
}

FontCell GrowCell(const FontCell& cell) {
    FontCell next;
    next.char_width = cell.char_width + 1;
    next.line_height = cell.line_height + 1;
    next.caps_width = next.char_width * 3 / 2;
    next.text_width = 40 * next.char_width + 18 * next.caps_width;
    return next;
}

LineRange FontLineRange(const QRect& client, int line_height, int scroll_line) {
    const int height = std::max(1, line_height);
    const int top = client.top();
    const int bottom = client.top() + client.height();  // the bottom edge, exclusive
    LineRange range;
    range.nBegin = std::max(0, top / height + scroll_line - 1);
    range.nEnd = std::min({80, bottom / height + scroll_line, kBannerLines});
    range.nBegin = std::min(range.nBegin, range.nEnd);
    return range;
}

QFont SweepFont(int sweep, int i, const FontCell& cell) {
    InstallSubstitutes();
    QFont font(QString::fromLatin1(kSweepFaces[sweep]));
    font.setStyleHint(kSweepHints[sweep]);
    font.setPixelSize(std::max(1, cell.line_height));
    font.setStretch(StretchFor(cell));
    // Weight 0 asks for the face's normal weight; 1 to 49 are the thinnest there are.
    font.setWeight(i == 0 ? QFont::Normal : static_cast<QFont::Weight>(std::clamp(i, 1, 1000)));
    font.setItalic(sweep == 0);
    font.setUnderline(sweep == 0 || sweep == 1);
    return font;
}

void DrawFontPass(QPainter& painter, int i, const FontCell& cell, LineRange range,
                  int scroll_column, int scroll_line, RandomSources& random, FontCounts& counts) {
    const int red = random.Draw31() % 255;
    const int green = random.Draw31() % 255;
    const int blue = random.Draw31() % 255;
    painter.setPen(QColor(red, green, blue));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const QString& text = BannerLine();
    const int x = cell.char_width * (1 - scroll_column);
    int ascent = 0;  // of the font that is selected
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        for (int n = range.nBegin; n < range.nEnd; ++n) {
            const QFont font = SweepFont(sweep, i, cell);
            ++counts.fonts_made;
            // The fourth sweep makes its font and deletes it unused: its lines are
            // drawn with the third sweep's font, which is still selected.
            if (sweep != 3) {
                painter.setFont(font);
                ascent = QFontMetrics(font).ascent();
            }
            const int top = (n - scroll_line + 1) * cell.line_height;
            painter.drawText(QPoint(x, top + ascent), text);
            ++counts.lines_drawn;
        }
    }
}

void SetCell(const FontCell& cell) {
    scope_state.text.char_width = cell.char_width;
    scope_state.text.line_height = cell.line_height;
    scope_state.text.caps_width = cell.caps_width;
    scope_state.text.text_width = cell.text_width;
}

FontCounts FontScrollRun(const std::shared_ptr<Surface>& surface, LineRange range, int hpos,
                         int vpos, const std::function<bool()>& stopping) {
    FontCounts counts;
    RandomSources& random = ThreadRandom();
    FontCell cell = StartCell();
    for (int i = 0; i < kFontPasses && !stopping(); ++i) {
        // The context is taken for one pass at a time, so the window can show the
        // text as it is drawn.
        {
            DrawingContext dc(surface);
            if (dc.valid()) DrawFontPass(dc.painter(), i, cell, range, hpos, vpos, random, counts);
        }
        cell = GrowCell(cell);
        SetCell(cell);
    }
    return counts;
}

}  // namespace kxscope

/*
 * Prints report lines page by page on a paged device. PrintTextFile takes row height and rows per
 * page from LayoutFor and heads each page with PageHeaderText. The painter must already be active
 * on the device, with its first page open.
 */
#include "main/shell/print_text.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace kx {

QString PageHeaderText(const QString& current_file, const QDateTime& when) {
    // One arg() call fills all three places in a single pass, so a file name containing "%2" stays
    // intact.
    return QString("%1, %2, %3")
        .arg(current_file, when.date().toString("MM/dd/yy"), when.time().toString("HH:mm:ss"));
}

PrintLayout LayoutFor(QPagedPaintDevice& device, const QFont& font) {
    const QFontMetrics fm(font, &device);
    PrintLayout layout;
    layout.TextHeight = std::max(1, fm.height() + fm.leading());
    // Two header rows and one for text; with fewer, LineNumber would step past LinesPerPage and
    // never return to 0.
    layout.LinesPerPage = std::max(3, device.height() / layout.TextHeight);
    return layout;
}

int PrintTextFile(QPagedPaintDevice& device, QPainter& painter, std::vector<std::string>& lines,
                  const QString& current_file, const QDateTime& when,
                  const std::function<bool()>& keep_going) {
    // Latin text printed unshaped: no ligatures (fi, fl, ff), so the page's text, as a
    // PDF reader extracts or searches it, is the report's text.
    QFont font = painter.font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    painter.setFont(font);
    const PrintLayout layout = LayoutFor(device, painter.font());
    const int TextHeight = layout.TextHeight;
    const int LinesPerPage = layout.LinesPerPage;
    const int ascent = QFontMetrics(painter.font(), &device).ascent();
    int LineNumber = 0;
    int pages = 0;
    for (std::string& line : lines) {
        // With 60 rows, the header takes row 0, row 1 stays empty and 58 lines fill rows 2 to 59.
        if (LineNumber < 2) {
            if (pages > 0) device.newPage();
            ++pages;
            painter.drawText(10, LineNumber * TextHeight + ascent,
                             PageHeaderText(current_file, when));
            LineNumber += 2;
        }
        std::replace(line.begin(), line.end(), '\t', ' ');
        painter.drawText(1, LineNumber * TextHeight + ascent, QString::fromLocal8Bit(line.c_str()));
        if (++LineNumber == LinesPerPage) LineNumber = 0;
        if (!keep_going()) return pages;
    }
    return pages;
}

}  // namespace kx

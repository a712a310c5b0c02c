#include "main/shell/print_text.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace kx {

QString PageHeaderText(const QString& current_file, const QDateTime& when) {
    return QString("%1, %2, %3")
        .arg(current_file, when.date().toString("MM/dd/yy"), when.time().toString("HH:mm:ss"));
}

int PrintTextFile(QPagedPaintDevice& device, QPainter& painter, std::vector<std::string>& lines,
                  const QString& current_file, const QDateTime& when,
                  const std::function<bool()>& keep_going) {
    const QFontMetrics fm(painter.font(), &device);
    const int TextHeight = std::max(1, fm.height() + fm.leading());
    const int LinesPerPage = std::max(3, device.height() / TextHeight);
    const int ascent = fm.ascent();
    int LineNumber = 0;
    int pages = 0;
    for (std::string& line : lines) {
        if (LineNumber < 2) {
            if (pages > 0) device.newPage();
            ++pages;
            painter.drawText(10, LineNumber * TextHeight + ascent, PageHeaderText(current_file, when));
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

// Printing the results text: a page header with the file name, date and time, one
// empty row, then the lines; a new page when the page is full.
#pragma once

#include <QDateTime>
#include <QFont>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace kx {

// "name, MM/DD/YY, HH:MM:SS".
QString PageHeaderText(const QString& current_file, const QDateTime& when);

// TextHeight and LinesPerPage for the painter's font on the device.
struct PrintLayout {
    int TextHeight;
    int LinesPerPage;
};
PrintLayout LayoutFor(QPagedPaintDevice& device, const QFont& font);

// Prints `lines` (tabs become spaces, in the lines themselves; no ligatures are formed)
// with `painter` on `device`; `keep_going` is asked after every line and false abandons
// the job. Returns the number of pages begun.
int PrintTextFile(QPagedPaintDevice& device, QPainter& painter, std::vector<std::string>& lines,
                  const QString& current_file, const QDateTime& when,
                  const std::function<bool()>& keep_going);

}  // namespace kx

// The parts of a score chart that the window's chart and the results page's charts
// share: the colours, the logarithmic score axis, a machine's scores as a bar set and
// the reference machine's 100 as a dashed line across the bars.
#pragma once

#include <QBarSet>
#include <QColor>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QString>
#include <vector>

namespace kx {

constexpr QColor kRunScoreColour{31, 119, 180};
constexpr QColor kChosenScoreColour{255, 127, 14};
constexpr QColor kOtherScoreColour{200, 200, 200};
constexpr QColor kReferenceLineColour{214, 39, 40};
extern const char* const kReferenceLineLabel;  // "reference = 100"

// The score axis: whole-number labels in a smaller font than the chart's.
QLogValueAxis* MakeScoreAxis();

// One machine's scores, one bar per category. A score of 0 has no place on a
// logarithmic axis: its bar is drawn at the axis's floor, with no length.
QBarSet* MakeScoreBarSet(const QString& label, const std::vector<double>& scores, QColor colour,
                         double floor);

// The reference machine's 100 across `categories` bar categories, which span -0.5 ..
// categories - 0.5 on the line's category axis; across the plot's width for upright
// bars, up its height for bars lying down.
QLineSeries* MakeReferenceLine(int categories, Qt::Orientation bars = Qt::Vertical);

}  // namespace kx

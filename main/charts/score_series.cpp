// The score charts' shared series and axis.
#include "main/charts/score_series.h"

#include <QPen>

#include "main/engine/report_lines.h"

namespace kx {

const char* const kReferenceLineLabel = "reference = 100";

QLogValueAxis* MakeScoreAxis() {
    auto* axis = new QLogValueAxis;
    axis->setLabelFormat("%.0f");
    QFont font = axis->labelsFont();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    axis->setLabelsFont(font);
    return axis;
}

QBarSet* MakeScoreBarSet(const QString& label, const std::vector<double>& scores, QColor colour,
                         double floor) {
    auto* set = new QBarSet(label);
    // The test is also false for a negative score or NaN, so these stand on the floor too. The set
    // has no parent; the caller owns it until a series takes it.
    for (double s : scores) set->append(s > 0 ? s : floor);
    set->setColor(colour);
    set->setBorderColor(colour);
    return set;
}

QLineSeries* MakeReferenceLine(int categories, Qt::Orientation bars) {
    auto* line = new QLineSeries;
    line->setName(kReferenceLineLabel);
    // Category k is centred on k and one unit wide, so three categories reach from -0.5 to 2.5 and
    // the line crosses the outer bars in full.
    const double first = -0.5, last = categories - 0.5;
    if (bars == Qt::Vertical) {
        line->append(first, totalscore);
        line->append(last, totalscore);
    } else {
        // With bars lying down the scores run along x, so the coordinates swap.
        line->append(totalscore, first);
        line->append(totalscore, last);
    }
    QPen pen(kReferenceLineColour);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    return line;
}

}  // namespace kx

// The score chart: a bar series with one set per machine (this run first, then the
// reference machines in the list's order) over the three overall figures, a line at
// the reference machine's 100 and a logarithmic score axis. The axes are made once;
// showing new data makes the series anew and sets the category names and the range.
#include "main/shell/score_chart.h"

#include <algorithm>

#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSeries>
#include <QBarSet>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>

#include "main/engine/report_lines.h"

namespace kx {
namespace {

constexpr const char* kRunLabel = "This run";
constexpr const char* kOthersLabel = "other machines";
constexpr const char* kAllReferencesLabel = "reference machines";
constexpr const char* kReferenceLineLabel = "reference = 100";
constexpr const char* kNoRunTitle = "No CPU run to compare yet";

// A figure of 0 has no place on a logarithmic axis: its bar is drawn at the axis's
// floor, with no height, and the figure stands under its name as every run's does.
QBarSet* MakeSet(const QString& label, const OverallFigures& figures, QColor colour, bool labelled,
                 double floor) {
    auto* set = new QBarSet(label);
    for (long f : figures) set->append(f > 0 ? static_cast<double>(f) : floor);
    set->setColor(colour);
    set->setBorderColor(colour);
    // Only the chosen machine's bars carry their figure; this run's figures stand under
    // their names, where a wide number is never cut off by the edge of the plot.
    set->setLabelColor(labelled ? QColor(Qt::black) : QColor(Qt::transparent));
    return set;
}

QFont SmallerFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

}  // namespace

struct ScoreChart::Parts {
    QBarCategoryAxis* figures_axis = nullptr;
    QLogValueAxis* score_axis = nullptr;
    QValueAxis* line_axis = nullptr;  // hidden: the bar categories span -0.5 .. 2.5 on it
    ScoreAxisRange range{10, 1000};
};

ScoreChart::ScoreChart(QWidget* parent) : QChartView(parent), parts_(std::make_unique<Parts>()) {
    setObjectName("ScoreChart");
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->setBackgroundRoundness(0);
    c->legend()->setAlignment(Qt::AlignBottom);
    c->legend()->setFont(SmallerFont(c->legend()->font()));

    Parts& p = *parts_;
    p.figures_axis = new QBarCategoryAxis;
    c->addAxis(p.figures_axis, Qt::AlignBottom);
    p.score_axis = new QLogValueAxis;
    p.score_axis->setLabelFormat("%.0f");
    p.score_axis->setLabelsFont(SmallerFont(p.score_axis->labelsFont()));
    c->addAxis(p.score_axis, Qt::AlignLeft);
    p.line_axis = new QValueAxis;
    p.line_axis->setRange(-0.5, kOverallFigureCount - 0.5);
    p.line_axis->setVisible(false);
    c->addAxis(p.line_axis, Qt::AlignBottom);

    // A lower plot gets fewer score labels (Qt cuts labels that do not fit to "...").
    connect(c, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        const int base = ScoreAxisBaseFor(area.height(), parts_->range);
        if (static_cast<int>(parts_->score_axis->base()) != base) parts_->score_axis->setBase(base);
    }, Qt::QueuedConnection);
    Show(ScoreChartData{});
}

ScoreChart::~ScoreChart() = default;

void ScoreChart::Show(const ScoreChartData& chart_data) {
    Parts& p = *parts_;
    QChart* c = chart();
    // The series are made anew, in the order of their legend entries: this run, the
    // chosen machine, the grey rest, the reference line.
    c->removeAllSeries();
    c->setTitle(chart_data.run ? QString() : QString(kNoRunTitle));

    // A chosen machine with a figure of 0 has a bar at the axis's floor, whose label would
    // state the floor: its figures then stand under the names too, in its colour.
    const OverallFigures* chosen_figures =
        chart_data.chosen >= 0 && chart_data.chosen < static_cast<int>(chart_data.references.size())
            ? &chart_data.references[static_cast<std::size_t>(chart_data.chosen)].figures
            : nullptr;
    const bool chosen_on_bars =
        chosen_figures && std::all_of(chosen_figures->begin(), chosen_figures->end(), [](long f) { return f > 0; });
    QStringList categories;
    for (int f = 0; f < kOverallFigureCount; ++f) {
        const std::size_t i = static_cast<std::size_t>(f);
        QString name = kOverallFigureNames[i];
        if (chart_data.run) name += QString("<br>%1").arg((*chart_data.run)[i]);
        if (chosen_figures && !chosen_on_bars)
            name += QString("<br><font color=\"%1\">%2</font>").arg(kChosenColour.name()).arg((*chosen_figures)[i]);
        categories << name;
    }
    p.figures_axis->setCategories(categories);
    p.range = ScoreAxisRangeFor(chart_data);
    const double height = c->plotArea().height();
    p.score_axis->setBase(height > 0 ? ScoreAxisBaseFor(height, p.range) : 10);
    p.score_axis->setRange(p.range.low, p.range.high);

    auto* bars = new QBarSeries;
    bars->setBarWidth(0.9);
    bars->setLabelsVisible(true);
    bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    bars->setLabelsFormat("@value");
    bars->setLabelsPrecision(12);
    if (chart_data.run)
        bars->append(MakeSet(kRunLabel, *chart_data.run, kRunColour, false, p.range.low));
    for (std::size_t i = 0; i < chart_data.references.size(); ++i) {
        const ReferenceMachine& machine = chart_data.references[i];
        const bool chosen = static_cast<int>(i) == chart_data.chosen;
        bars->append(MakeSet(QString::fromStdString(machine.name), machine.figures,
                             chosen ? kChosenColour : kOtherColour, chosen && chosen_on_bars, p.range.low));
    }
    c->addSeries(bars);
    bars->attachAxis(p.figures_axis);
    bars->attachAxis(p.score_axis);
    // The grey bars have one legend entry: an empty series of grey squares.
    for (QLegendMarker* marker : c->legend()->markers(bars)) {
        auto* bar_marker = qobject_cast<QBarLegendMarker*>(marker);
        if (bar_marker && bar_marker->barset()->color() == kOtherColour) marker->setVisible(false);
    }
    auto* others = new QScatterSeries;
    others->setName(chart_data.chosen >= 0 ? kOthersLabel : kAllReferencesLabel);
    others->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
    others->setColor(kOtherColour);
    others->setBorderColor(kOtherColour);
    c->addSeries(others);
    others->attachAxis(p.line_axis);
    others->attachAxis(p.score_axis);

    // The reference machine's 100 across all three figures.
    auto* line = new QLineSeries;
    line->setName(kReferenceLineLabel);
    line->append(-0.5, totalscore);
    line->append(kOverallFigureCount - 0.5, totalscore);
    QPen pen(kReferenceLineColour);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    line->setPen(pen);
    c->addSeries(line);
    line->attachAxis(p.line_axis);
    line->attachAxis(p.score_axis);
}

}  // namespace kx

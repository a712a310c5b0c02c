// The score chart: a bar series with one set per machine (this run first, then the
// reference machines in the list's order) over the three overall figures, a line at
// the reference machine's 100 and a logarithmic score axis. The axes are made once;
// showing new data makes the series anew and sets the range. The figures' names with
// their figures and the legend are text items of the chart's own, laid out below the
// plot whenever it changes: Qt's own category labels and legend cut a text that does
// not fit their share of the width to "...", and a bar's figure can stand past the
// chart's edge; these wrap or move inside the chart instead, and stay whole.
#include "main/shell/score_chart.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QTextDocument>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace kx {
namespace {

constexpr const char* kRunLabel = "This run";
constexpr const char* kOthersLabel = "other machines";
constexpr const char* kAllReferencesLabel = "reference machines";
constexpr const char* kNoRunTitle = "No CPU run to compare yet";

// Space between the plot, the figures' names and the legend, in pixels.
constexpr qreal kGap = 4;

// A figure of 0 is drawn at the axis's floor; every figure stands under its name.
QBarSet* MakeSet(const QString& label, const OverallFigures& figures, QColor colour, double floor) {
    return MakeScoreBarSet(label, std::vector<double>(figures.begin(), figures.end()), colour,
                           floor);
}

QFont SmallerFont(QFont font) {
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

QString Coloured(QColor colour, const QString& text) {
    return QString("<font color=\"%1\">%2</font>").arg(colour.name(), text.toHtmlEscaped());
}

// A legend entry: a square (a dash for the line) in the colour, then the name. Lines
// break between entries, or between the words of a machine's name; the square stays
// with the first word and the chart's own short names stay whole.
QString LegendEntry(QColor colour, const QString& name, bool line = false, bool breakable = false) {
    QString text = name.toHtmlEscaped();
    if (!breakable) text.replace(' ', "&nbsp;");
    return Coloured(colour, line ? QString("\u2012\u2012") : QString("\u25A0")) + "&nbsp;" + text;
}

QGraphicsTextItem* MakeText(QGraphicsItem* parent, const QString& name, const QFont& font) {
    auto* item = new QGraphicsTextItem(parent);
    item->setObjectName(name);
    item->setFont(font);
    item->document()->setDocumentMargin(0);
    return item;
}

}  // namespace

struct ScoreChart::Parts {
    QBarCategoryAxis* figures_axis = nullptr;
    QLogValueAxis* score_axis = nullptr;
    QValueAxis* line_axis = nullptr;  // hidden: the bar categories span -0.5 .. 2.5 on it
    QLineSeries* line = nullptr;      // the reference line, on line_axis
    ScoreAxisRange range{10, 1000};
    std::array<QGraphicsTextItem*, kOverallFigureCount> names{};
    QGraphicsTextItem* legend = nullptr;
};

ScoreChart::ScoreChart(QWidget* parent) : QChartView(parent), parts_(std::make_unique<Parts>()) {
    setObjectName("ScoreChart");
    setRenderHint(QPainter::Antialiasing);
    QChart* c = chart();
    c->setMargins(QMargins(4, 4, 4, 4));
    c->setBackgroundRoundness(0);
    c->legend()->hide();

    Parts& p = *parts_;
    p.figures_axis = new QBarCategoryAxis;
    p.figures_axis->setLabelsVisible(false);
    c->addAxis(p.figures_axis, Qt::AlignBottom);
    p.score_axis = MakeScoreAxis();
    c->addAxis(p.score_axis, Qt::AlignLeft);
    p.line_axis = new QValueAxis;
    p.line_axis->setRange(-0.5, kOverallFigureCount - 0.5);
    p.line_axis->setVisible(false);
    c->addAxis(p.line_axis, Qt::AlignBottom);
    for (int f = 0; f < kOverallFigureCount; ++f) {
        p.names[static_cast<std::size_t>(f)] =
            MakeText(c, QString("FigureName%1").arg(f), p.figures_axis->labelsFont());
    }
    p.legend = MakeText(c, "Legend", SmallerFont(c->font()));

    connect(
        c, &QChart::plotAreaChanged, this,
        [this](const QRectF& area) {
            // A lower plot gets fewer score labels (Qt cuts labels that do not fit to "...").
            const int base = ScoreAxisBaseFor(area.height(), parts_->range);
            if (static_cast<int>(parts_->score_axis->base()) != base)
                parts_->score_axis->setBase(base);
            LayOutTexts();
        },
        Qt::QueuedConnection);
    Show(ScoreChartData{});
}

ScoreChart::~ScoreChart() = default;

void ScoreChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    LayOutTexts();
}

void ScoreChart::LayOutTexts() {
    Parts& p = *parts_;
    QChart* c = chart();
    const qreal width = c->size().width();
    if (width <= 0) return;
    // The legend wraps to the chart's width and sits at its foot; the names stand
    // between it and the plot. The bottom margin keeps the room for both.
    p.legend->setTextWidth(std::max<qreal>(1, width - 2 * kGap));
    const qreal legend_height = p.legend->boundingRect().height();
    qreal names_height = 0;
    for (QGraphicsTextItem* name : p.names) {
        name->setTextWidth(-1);
        names_height = std::max(names_height, name->boundingRect().height());
    }
    const int bottom = static_cast<int>(std::ceil(names_height + legend_height + 3 * kGap));
    if (c->margins().bottom() != bottom) {
        QMargins margins = c->margins();
        margins.setBottom(bottom);
        c->setMargins(margins);  // the plot moves: plotAreaChanged lays the texts out again
    }
    p.legend->setPos(kGap, c->size().height() - kGap - legend_height);
    const QRectF plot = c->plotArea();
    for (int f = 0; f < kOverallFigureCount; ++f) {
        QGraphicsTextItem* name = p.names[static_cast<std::size_t>(f)];
        const qreal name_width = name->boundingRect().width();
        const qreal centre = c->mapToPosition(QPointF(f, p.range.low), p.line).x();
        // Centred under its bars, but never past the chart's edges.
        const qreal x =
            std::clamp(centre - name_width / 2, kGap, std::max(kGap, width - kGap - name_width));
        name->setPos(x, plot.bottom() + kGap);
    }
}

void ScoreChart::Show(const ScoreChartData& chart_data) {
    Parts& p = *parts_;
    QChart* c = chart();
    // The series are made anew; the legend names this run, the chosen machine, the grey
    // rest and the reference line.
    c->removeAllSeries();
    c->setTitle(chart_data.run ? QString() : QString(kNoRunTitle));

    const ReferenceMachine* chosen =
        chart_data.chosen >= 0 && chart_data.chosen < static_cast<int>(chart_data.references.size())
            ? &chart_data.references[static_cast<std::size_t>(chart_data.chosen)]
            : nullptr;
    QStringList categories;
    for (int f = 0; f < kOverallFigureCount; ++f) {
        const std::size_t i = static_cast<std::size_t>(f);
        categories << kOverallFigureNames[i];
        QString text = QString(kOverallFigureNames[i]).toHtmlEscaped();
        if (chart_data.run)
            text +=
                "<br>" + Coloured(kRunColour.darker(120), QString::number((*chart_data.run)[i]));
        if (chosen)
            text +=
                "<br>" + Coloured(kChosenColour.darker(120), QString::number(chosen->figures[i]));
        p.names[i]->setHtml("<div align=\"center\">" + text + "</div>");
    }
    p.figures_axis->setCategories(categories);
    p.range = ScoreAxisRangeFor(chart_data);
    const double height = c->plotArea().height();
    p.score_axis->setBase(height > 0 ? ScoreAxisBaseFor(height, p.range) : 10);
    p.score_axis->setRange(p.range.low, p.range.high);

    auto* bars = new QBarSeries;
    bars->setBarWidth(0.9);
    if (chart_data.run) bars->append(MakeSet(kRunLabel, *chart_data.run, kRunColour, p.range.low));
    for (std::size_t i = 0; i < chart_data.references.size(); ++i) {
        const ReferenceMachine& machine = chart_data.references[i];
        bars->append(MakeSet(QString::fromStdString(machine.name), machine.figures,
                             &machine == chosen ? kChosenColour : kOtherColour, p.range.low));
    }
    c->addSeries(bars);
    bars->attachAxis(p.figures_axis);
    bars->attachAxis(p.score_axis);

    // The reference machine's 100 across all three figures.
    p.line = MakeReferenceLine(kOverallFigureCount);
    c->addSeries(p.line);
    p.line->attachAxis(p.line_axis);
    p.line->attachAxis(p.score_axis);

    QStringList legend;
    if (chart_data.run) legend << LegendEntry(kRunColour, kRunLabel);
    if (chosen)
        legend << LegendEntry(kChosenColour, QString::fromStdString(chosen->name), false, true);
    legend << LegendEntry(kOtherColour, chosen ? kOthersLabel : kAllReferencesLabel);
    legend << LegendEntry(kReferenceLineColour, kReferenceLineLabel, true);
    p.legend->setHtml(legend.join(" &nbsp; "));
    LayOutTexts();
}

}  // namespace kx

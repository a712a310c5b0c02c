// The score chart beside the "Specifics" sheet: this run's KXMMarks, RidavovIdar and
// VERArar as bars beside those of the five reference machines on a logarithmic score
// axis (a run scores from below 100 to many thousands), with the reference machine's
// 100 drawn as a line across. The machine chosen in "Other Results" is drawn in its own
// colour and named in the legend, the others in grey; under each figure's name stand
// this run's figure and the chosen machine's, in their colours. Before any CPU run only
// the reference machines are shown and the title says so.
#pragma once

#include <QChartView>
#include <QColor>
#include <memory>

#include "main/charts/score_series.h"
#include "main/shell/score_chart_data.h"

namespace kx {

class ScoreChart : public QChartView {
    Q_OBJECT

  public:
    static constexpr QColor kRunColour = kRunScoreColour;
    static constexpr QColor kChosenColour = kChosenScoreColour;
    static constexpr QColor kOtherColour = kOtherScoreColour;
    static constexpr QColor kReferenceLineColour = kx::kReferenceLineColour;

    explicit ScoreChart(QWidget* parent = nullptr);
    ~ScoreChart() override;
    // Draws the chart anew from the data.
    void Show(const ScoreChartData& chart_data);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Places the figures' names and the legend below the plot and keeps room for them.
    void LayOutTexts();

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace kx

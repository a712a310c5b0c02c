// Where the shell takes this run's overall figures from for the score chart: the one
// place that knows their source.
#pragma once

#include <optional>

#include "main/shell/score_chart_data.h"

namespace kx {

// KXMMarks, RidavovIdar and VERArar of the last run as its overall line states them;
// none before the first run and after a run without the CPU suite.
std::optional<OverallFigures> ThisRunOverallFigures();

}  // namespace kx

// This run's overall figures, from the engine's record of the run's results.
#include "main/shell/this_run_figures.h"

#include "main/engine/run_results.h"

namespace kx {

std::optional<OverallFigures> ThisRunOverallFigures() {
    const RunResults results = CurrentRunResults();
    if (!results.cpu || !results.cpu->overall) return std::nullopt;
    const CpuOverall& overall = *results.cpu->overall;
    return OverallFigures{overall.kxmmarks, overall.ridavovidar, overall.verarar};
}

}  // namespace kx

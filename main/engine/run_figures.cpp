/*
 * Flattens a run's recorded CPU, disk and video sections into one list. A section or disk pass
 * without a result adds no entry, so a figure's position can differ between runs.
 */
#include "main/engine/run_figures.h"

namespace kx {

std::vector<RunFigure> RunFiguresOf(const RunResults& results) {
    std::vector<RunFigure> figures;
    if (results.cpu)
        for (const CpuTestResult& test : results.cpu->tests)
            figures.push_back({test.name, test.unit, test.rate, test.rate_decimals});
    if (results.disk)
        for (const DriveResult& drive : results.disk->drives) {
            // The table prints throughput with two decimals, whatever digits the lines show.
            if (drive.cached)
                figures.push_back(
                    {"cached I/O " + drive.root, "Megabytes/sec", drive.cached->mb_per_s, 2});
            if (drive.uncached)
                figures.push_back(
                    {"uncached I/O " + drive.root, "Megabytes/sec", drive.uncached->mb_per_s, 2});
        }
    if (results.video)
        for (const VideoTestResult& test : results.video->tests)
            figures.push_back({"video " + std::to_string(test.test) + ".) " + test.name, test.unit,
                               test.rate, test.rate_decimals});
    return figures;
}

}  // namespace kx

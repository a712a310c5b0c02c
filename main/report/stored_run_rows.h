// The results database's rows of a run: the run's results (main/engine/run_results.h)
// turned into the history::StoredRun that main/history stores. One of the run's output
// formats beside the text report and the JSON document, made from the record alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "main/engine/run_results.h"
#include "main/history/stored_run.h"

namespace kx {

// The rows of a run. `report` is the text report as it was shown, in the bytes a result
// file of it holds (kx::ResultFileContents of the results text's lines, what --save
// writes), kept whole so that it can be shown again exactly.
// The rows hold:
//  - the time the run started (RunResults' started_utc, whole seconds) in milliseconds
//    since 1970 UTC, 0 when that text is no such time; host, version, the machine
//    description, short or long, single- or multi-threaded, processor count and text;
//  - each CPU test by its index (0-10): its name, the figure its line states untruncated
//    with the line's unit, the line's score and the runs the harness made;
//  - each drive by its place in the run's list, named by its root path: the total
//    throughput (the mean of the two passes, Megabytes/sec) and the total's score, the
//    cached and uncached throughput as far as they were measured (a drive without a
//    total has a rate and score that are not numbers);
//  - each video test by its number (1-6): its rate, unit, score and duration;
//  - the overall line's KXMMarks, RidavovIdar and VERArar and the VideoMarks, as the
//    report prints them, where the run reached them;
//  - every message shown, its detail on a line of its own after the text.
history::StoredRun StoredRunOf(const RunResults& results, const std::string& report);

// The machine description as the rows hold it, and back: the two directions of one
// field-to-field mapping.
history::StoredMachine StoredMachineOf(const MachineDescription& description);
MachineDescription DescriptionOfStoredMachine(const history::StoredMachine& stored);

// Milliseconds since 1970 UTC of "YYYY-MM-DDThh:mm:ssZ"; nothing for any other text.
std::optional<std::int64_t> UtcMillisecondsOf(const std::string& utc_text);

}  // namespace kx

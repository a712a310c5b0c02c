// The JSON output format of a run: the run's results (main/engine/run_results.h) as one
// JSON document, laid out field by field in docs/results-format.md and checked by
// docs/results-format.schema.json. It is one of the run's output formats beside the
// text report, and is made from the record alone.
#pragma once

#include <string>
#include <vector>

#include "main/engine/run_results.h"

namespace kx {

// The "format" field: raised whenever a field changes its meaning or is taken away.
constexpr int kResultsFormatVersion = 1;

// The document of these runs, in the order given: one for a single run, every run of a
// repeated one. UTF-8, indented, ending with a line feed.
std::string JsonReport(const std::vector<RunResults>& runs);

// Writes the document to `path` through a fresh file that replaces it only once the
// whole document is written; false (and why, in `error`) when it could not be written,
// in which case a file already there is left as it was.
bool WriteJsonReport(const std::string& path, const std::vector<RunResults>& runs,
                     std::string* error);

// Writes any JSON document to `path` the same way.
bool WriteJsonDocument(const std::string& path, const std::string& document, std::string* error);

}  // namespace kx

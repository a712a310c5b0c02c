// kestrix-cli --history --html: the runs listed, read back whole from the database, as
// the results page with its charts drawn as SVG.
#pragma once

#include <string>
#include <vector>

#include "main/history/results_database.h"
#include "main/report/history_html.h"

namespace kx::cli {

// The page of the runs listed (newest first); false and why in `error` when a run
// could not be read. The charts are drawn on Qt's offscreen platform, which needs no
// display, and Qt's messages are kept off the terminal meanwhile.
bool MakeHistoryPage(history::ResultsDatabase& db, const std::vector<history::RunSummary>& listed,
                     const HistoryPageSource& source, std::string* page, std::string* error);

}  // namespace kx::cli

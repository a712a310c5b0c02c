// kestrix-cli's side of the results database: which database the options name, storing
// each run (--store), and the listings that run no test (--history, --show, --compare),
// printed as text or written as JSON. The formats come from main/report.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "main/cli/cli_options.h"
#include "main/engine/run_results.h"
#include "main/history/database_address.h"
#include "main/history/results_database.h"

namespace kx::cli {

// The database the options name: --database, else the address in the settings, else
// (both empty) the default SQLite file. `error` says why when the address cannot be used.
struct ChosenDatabase {
    std::optional<history::DatabaseAddress> address;
    bool from_option = false;  // --database named it
    std::string error;
};
ChosenDatabase ChooseDatabase(const Options& options);

// Stores runs as they end into one database, opened at the first run that is stored
// (and again at the next run when it could not be opened). Says on standard error what
// became of each run.
class RunStore {
  public:
    explicit RunStore(ChosenDatabase database);
    ~RunStore();
    RunStore(const RunStore&) = delete;
    RunStore& operator=(const RunStore&) = delete;
    // Stores the run with its report's bytes; false when it was not stored (it ended
    // early, or the database could not take it).
    bool Store(const RunResults& results, const std::string& report);

  private:
    ChosenDatabase database_;
    std::unique_ptr<history::ResultsDatabase> db_;
};

// The listing the options ask for, its text to `text_out` and its JSON document where
// --json asks; the exit status (0 done, 1 the database could not be read or holds no
// such run, or the document could not be written).
int RunQuery(const Options& options, const ChosenDatabase& database, std::FILE* text_out);

// A document (JSON, the HTML page) to its file (whole or not at all), or to standard
// output for "-"; false and why in `error` when it could not be written.
bool WriteDocument(const std::string& path, const std::string& document, std::string* error);

}  // namespace kx::cli

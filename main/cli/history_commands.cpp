// The results database from the command line: the address chosen, runs stored, and the
// listings printed or written as JSON.
#include "main/cli/history_commands.h"

#include "main/cli/history_page.h"
#include "main/history/run_comparison.h"
#include "main/report/history_json.h"
#include "main/report/history_text.h"
#include "main/report/stored_run_rows.h"
#include "main/settings/preferences.h"
#include "platform/file_replace.h"
#include "platform/host_name.h"
#include "platform/terminal.h"

namespace kx::cli {
namespace {

// Messages go to standard error, so that a table or document on standard output can be piped on
// without them.
void Say(const std::string& text) {
    std::fprintf(stderr, "kestrix-cli: %s\n", text.c_str());
    std::fflush(stderr);
}

void PrintLines(std::FILE* out, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(out, "%s\n", line.c_str());
    std::fflush(out);
}

// The database opened, or null after saying why. Only storing makes a SQLite file.
std::unique_ptr<history::ResultsDatabase> OpenOrSay(const ChosenDatabase& database,
                                                    history::ResultsDatabase::Missing missing) {
    // ChooseDatabase only records why an address is unusable; the reason is said here, when the
    // database is really wanted.
    if (!database.address) {
        Say(database.error);
        return nullptr;
    }
    std::string error;
    auto db = history::ResultsDatabase::Open(
        *database.address, &error, history::ResultsDatabase::kDefaultBusyTimeoutMs, missing);
    if (!db) Say(error);
    return db;
}

// The listing's document where --json asks for one; false after saying why it could not
// be written.
bool WriteListing(const Options& o, const std::string& document) {
    std::string error;
    // Without --json there is nothing to write, which counts as success.
    if (!o.json || WriteDocument(*o.json, document, &error)) return true;
    Say("the JSON document was not written to " + *o.json + ": " + error);
    return false;
}

int History(const Options& o, history::ResultsDatabase& db, std::FILE* out) {
    // An empty host and a limit of 0 stand for options that were not given, both in the query and
    // in the JSON document.
    const std::string host = o.host.value_or("");
    const int limit = o.limit.value_or(0);
    std::string error;
    const auto runs = db.List(host, limit, &error);
    if (!runs) {
        Say(error);
        return 1;
    }
    const std::string where = history::DescribeAddress(db.address());
    PrintLines(out, HistoryTable(*runs));
    // An empty list is no failure: the table and the documents asked for are still written, and
    // the exit status stays 0.
    if (runs->empty())
        Say("the results database " + where + " holds no run" +
            (host.empty() ? "" : " of host " + host));
    // A failed JSON document does not keep the HTML page from being tried; either failure makes
    // the exit status 1.
    bool written = WriteListing(o, HistoryJson(where, host, limit, *runs));
    if (o.html) {
        std::string page;
        // The page is built in memory first, so a failure to make it leaves the target file
        // untouched. Both calls put their reason in the same `error`.
        if (!MakeHistoryPage(db, *runs, {where, host, limit}, &page, &error) ||
            !WriteDocument(*o.html, page, &error)) {
            Say("the HTML page was not written to " + *o.html + ": " + error);
            written = false;
        }
    }
    return written ? 0 : 1;
}

// Needs `show` to be set, as RunQuery ensures. The report is written before the JSON document, and
// if it fails the document is not attempted.
int Show(const Options& o, history::ResultsDatabase& db, std::FILE* out) {
    std::string error;
    const auto run = db.Show(*o.show, &error);
    if (!run) {
        Say(error);
        return 1;
    }
    // The report's own bytes, CR LF and all: what the result file of the run holds. A
    // terminal gets its control bytes escaped, as in the tables: the report holds texts
    // of the machine that stored it.
    const std::string text = platform::IsTerminal(out) ? ShownReport(run->report) : run->report;
    // The text is written by length because it is bytes, not lines. The flush is checked too: a
    // full disk may show only when the buffer is emptied.
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
        Say("the report could not be written out");
        return 1;
    }
    const std::string where = history::DescribeAddress(db.address());
    return WriteListing(o, StoredRunJson(where, *run)) ? 0 : 1;
}

// Needs `compare_first` to be set. The second run is settled first, then both are loaded whole,
// and a failure at any of these steps ends the command before anything is printed on `out`.
int Compare(const Options& o, history::ResultsDatabase& db, std::FILE* out) {
    std::string error;
    const std::string where = history::DescribeAddress(db.address());
    std::int64_t second_id = 0;
    if (o.compare_second) {
        second_id = *o.compare_second;
    } else {
        // The newest run of the host named, else of this machine, by the time it was made.
        const std::string host = o.host ? *o.host : platform::HostName();
        // A limit of 1 asks for the newest run alone. An empty list is not an error of the
        // database, so it gets its own message below.
        const auto newest = db.List(host, 1, &error);
        if (!newest) {
            Say(error);
            return 1;
        }
        if (newest->empty()) {
            Say("the results database " + where + " holds no run of host " + host +
                " to compare with; give the second run's id");
            return 1;
        }
        second_id = newest->front().id;
        // This is only a notice; the comparison still goes ahead and sets the run beside itself.
        if (second_id == *o.compare_first)
            Say("run " + std::to_string(second_id) + " is the newest run of host " + host +
                ", so it is compared with itself; give the second run's id to compare it with "
                "another");
    }
    const auto first = db.Show(*o.compare_first, &error);
    if (!first) {
        Say(error);
        return 1;
    }
    const auto second = db.Show(second_id, &error);
    if (!second) {
        Say(error);
        return 1;
    }
    // Compared once and used for both the table and the JSON document, so the two cannot disagree.
    const auto tests = history::CompareTests(first->tests, second->tests);
    const auto overall = history::CompareOverallFigures(*first, *second);
    PrintLines(out, ComparisonTable(*first, *second, tests, overall));
    return WriteListing(o, ComparisonJson(where, *first, *second, tests, overall)) ? 0 : 1;
}

}  // namespace

// --database wins over the address in the settings. If the text cannot be parsed, `address` stays
// empty and `error` says which of the two sources was at fault; nothing is opened or printed here.
ChosenDatabase ChooseDatabase(const Options& options) {
    ChosenDatabase chosen;
    chosen.from_option = options.database.has_value();
    const std::string text = options.database ? *options.database : ResultsDatabaseAddress();
    std::string reason;
    chosen.address =
        history::ParseDatabaseAddress(text, history::DefaultDatabasePathFromEnvironment(), &reason);
    if (!chosen.address)
        chosen.error =
            (chosen.from_option ? "--database: "
                                : "the results database named in the settings cannot be used: ") +
            reason;
    return chosen;
}

// Only keeps the choice. The database is opened by the first Store that has a complete run.
RunStore::RunStore(ChosenDatabase database) : database_(std::move(database)) {}

RunStore::~RunStore() = default;

bool RunStore::Store(const RunResults& results, const std::string& report) {
    // The database keeps whole runs, which the history and the comparison set side by
    // side; a stopped run's report is kept by --save and --json.
    if (results.stopped) {
        Say("the run was stopped and was not stored in the results database");
        return false;
    }
    if (!RunCompleted(results)) {
        Say("the run ended early and was not stored in the results database");
        return false;
    }
    // Opened after the checks above, so a stopped or unfinished run creates no database file. The
    // connection is kept for later runs, as with --repeat, and a failed opening is tried again by
    // the next one.
    if (!db_) db_ = OpenOrSay(database_, history::ResultsDatabase::Missing::Create);
    if (!db_) {
        Say("the run was not stored");
        return false;
    }
    std::string error;
    const auto id = db_->Store(StoredRunOf(results, report), &error);
    // The database's reason comes first, then what it means for the run. The caller learns of it
    // only as false.
    if (!id) {
        Say(error);
        Say("the run was not stored");
        return false;
    }
    Say("stored as run " + std::to_string(*id) + " in the results database " +
        history::DescribeAddress(db_->address()));
    return true;
}

int RunQuery(const Options& options, const ChosenDatabase& database, std::FILE* text_out) {
    // A listing must not create an empty database when the address is mistyped, so a missing one
    // is refused.
    auto db = OpenOrSay(database, history::ResultsDatabase::Missing::Refuse);
    if (!db) return 1;
    if (options.history) return History(options, *db, text_out);
    if (options.show) return Show(options, *db, text_out);
    // Whatever is neither --history nor --show is taken for --compare, so this may be called only
    // when IsQuery holds for the options.
    return Compare(options, *db, text_out);
}

// For "-" the document goes to standard output as it is, and any other path is handed to
// ReplaceFileContents. `error` must point to a string, since a failed write to standard output
// sets it unchecked.
bool WriteDocument(const std::string& path, const std::string& document, std::string* error) {
    if (path != "-") return platform::ReplaceFileContents(path, document, error);
    if (std::fwrite(document.data(), 1, document.size(), stdout) == document.size() &&
        std::fflush(stdout) == 0)
        return true;
    *error = "standard output could not be written";
    return false;
}

}  // namespace kx::cli

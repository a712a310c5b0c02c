#include "main/cli/cli_options.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "main/resources/program_version.h"

namespace kx::cli {
namespace {

// Parses "0,3,5" into test flags; an empty entry, a number outside 0..10 or a repeated
// index is an error.
std::optional<std::array<bool, 11>> ParseTestList(const std::string& list, std::string* error) {
    std::array<bool, 11> flags{};
    std::stringstream in(list);
    std::string item;
    bool any = false;
    if (list.empty() || list.back() == ',') {
        *error = "--tests needs a comma-separated list of test indexes 0-10";
        return std::nullopt;
    }
    while (std::getline(in, item, ',')) {
        char* end = nullptr;
        long value = item.empty() ? -1 : std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end != '\0' || item[0] == '-' || item[0] == '+' || value < 0 ||
            value > 10) {
            *error = "test index \"" + item + "\" is not one of 0-10";
            return std::nullopt;
        }
        if (flags[static_cast<std::size_t>(value)]) {
            *error = "test index " + item + " is given twice";
            return std::nullopt;
        }
        flags[static_cast<std::size_t>(value)] = true;
        any = true;
    }
    if (!any) {
        *error = "--tests needs at least one test index";
        return std::nullopt;
    }
    return flags;
}

// Parses the number of runs: a whole number from 1 to kMostRuns, digits only.
constexpr long kMostRuns = 1000;
std::optional<int> ParseRunCount(const std::string& text) {
    if (text.empty() || text.size() > 4 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > kMostRuns) return std::nullopt;
    return static_cast<int>(value);
}

// A stored run's id: a whole number from 1, digits only.
std::optional<std::int64_t> ParseRunId(const std::string& text) {
    if (text.empty() || text.size() > 18 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// The most runs --limit takes: more than any database here holds.
constexpr long kMostListed = 1000000000;
std::optional<int> ParseLimit(const std::string& text) {
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value < 1 || value > kMostListed) return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    bool kind_given = false, cc_given = false, subject_given = false, repeat_given = false;
    auto fail = [&](const std::string& message) {
        result.error = message;
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) return std::nullopt;
            return args[++i];
        };
        if (a == "--all" || a == "--cpu" || a == "--disk" || a == "--video") {
            if (kind_given)
                return fail("only one of --all, --cpu, --disk and --video may be given");
            kind_given = true;
            o.test_value = a == "--all" ? 0 : a == "--cpu" ? 1 : a == "--disk" ? 2 : 3;
        } else if (a == "--short" || a == "--long") {
            if (o.longtest) return fail("only one of --short and --long may be given");
            o.longtest = a == "--long" ? 1 : 0;
        } else if (a == "--single" || a == "--multi") {
            if (o.multithread) return fail("only one of --single and --multi may be given");
            o.multithread = a == "--multi" ? 1 : 0;
        } else if (a == "--tests") {
            if (o.tests) return fail("--tests may be given once");
            auto list = value();
            if (!list) return fail("--tests needs a list of test indexes");
            std::string error;
            o.tests = ParseTestList(*list, &error);
            if (!o.tests) return fail(error);
        } else if (a == "--repeat") {
            if (repeat_given) return fail("--repeat may be given once");
            repeat_given = true;
            auto count = value();
            if (!count) return fail("--repeat needs the number of runs");
            auto runs = ParseRunCount(*count);
            if (!runs)
                return fail("--repeat needs a whole number of runs from 1 to " + std::to_string(kMostRuns) +
                            ", not \"" + *count + "\"");
            o.repeat = *runs;
        } else if (a == "--drive") {
            auto path = value();
            if (!path || path->empty()) return fail("--drive needs a path");
            o.drives.push_back(*path);
        } else if (a == "--save") {
            if (o.save) return fail("--save may be given once");
            auto path = value();
            if (!path || path->empty()) return fail("--save needs a file name");
            o.save = *path;
        } else if (a == "--json") {
            if (o.json) return fail("--json may be given once");
            auto path = value();
            if (!path || path->empty()) return fail("--json needs a file name, or - for standard output");
            o.json = *path;
        } else if (a == "--mail") {
            if (o.mail_to) return fail("--mail may be given once");
            auto to = value();
            if (!to || to->empty()) return fail("--mail needs the addresses to mail the report to");
            o.mail_to = *to;
        } else if (a == "--cc" || a == "--subject") {
            auto text = value();
            if (!text) return fail(a + " needs a value");
            (a == "--cc" ? o.mail_cc : o.mail_subject) = *text;
            (a == "--cc" ? cc_given : subject_given) = true;
        } else if (a == "--list-drives") {
            o.list_drives = true;
        } else if (a == "--store") {
            o.store = true;
        } else if (a == "--database") {
            if (o.database) return fail("--database may be given once");
            auto address = value();
            if (!address) return fail("--database needs the results database's address");
            o.database = *address;
        } else if (a == "--history") {
            o.history = true;
        } else if (a == "--host") {
            if (o.host) return fail("--host may be given once");
            auto name = value();
            if (!name || name->empty()) return fail("--host needs a host name");
            o.host = *name;
        } else if (a == "--limit") {
            if (o.limit) return fail("--limit may be given once");
            auto count = value();
            if (!count) return fail("--limit needs the number of runs to list");
            o.limit = ParseLimit(*count);
            if (!o.limit) return fail("--limit needs a whole number of runs from 1, not \"" + *count + "\"");
        } else if (a == "--show") {
            if (o.show) return fail("--show may be given once");
            auto id = value();
            if (!id) return fail("--show needs the id of a stored run");
            o.show = ParseRunId(*id);
            if (!o.show) return fail("--show needs the id of a stored run (a whole number from 1), not \"" + *id + "\"");
        } else if (a == "--compare") {
            if (o.compare_first) return fail("--compare may be given once");
            auto id = value();
            if (!id) return fail("--compare needs the id of a stored run");
            o.compare_first = ParseRunId(*id);
            if (!o.compare_first)
                return fail("--compare needs the id of a stored run (a whole number from 1), not \"" + *id + "\"");
            // A second id may follow.
            if (auto second = value()) {
                o.compare_second = ParseRunId(*second);
                if (!o.compare_second)
                    return fail("--compare takes the ids of stored runs (whole numbers from 1), not \"" + *second +
                                "\"");
            }
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else {
            return fail("unknown option \"" + a + "\"");
        }
    }
    if ((cc_given || subject_given) && !o.mail_to) return fail("--cc and --subject go with --mail");
    if (o.tests && (o.test_value == 2 || o.test_value == 3))
        return fail("--tests selects CPU tests; it needs --cpu or --all");
    if (!o.drives.empty() && (o.test_value == 1 || o.test_value == 3))
        return fail("--drive selects drives for the disk test; it needs --disk or --all");
    const bool runs_options = kind_given || o.longtest || o.multithread || o.tests || !o.drives.empty() ||
                              o.save || o.mail_to || repeat_given || o.store;
    const bool queries = IsQuery(o);
    if (o.list_drives && (runs_options || o.json || o.database || queries || o.host || o.limit))
        return fail("--list-drives runs no test; it takes no other options");
    if ((o.history ? 1 : 0) + (o.show ? 1 : 0) + (o.compare_first ? 1 : 0) > 1)
        return fail("only one of --history, --show and --compare may be given");
    if (queries && runs_options)
        return fail(std::string(o.history ? "--history" : o.show ? "--show" : "--compare") +
                    " runs no test; it takes only --database and --json" +
                    (o.history ? ", --host and --limit" : o.compare_first ? " and --host" : ""));
    if (o.limit && !o.history) return fail("--limit goes with --history");
    if (o.host && !o.history && !(o.compare_first && !o.compare_second))
        return fail("--host goes with --history, or with --compare and one run's id");
    if (o.database && !o.store && !queries)
        return fail("--database goes with --store, --history, --show or --compare");
    return result;
}

std::string UsageText(const std::vector<std::string>& test_names) {
    std::string tests = "                   the CPU tests:";
    for (std::size_t k = 0; k < test_names.size(); ++k)
        tests += (k % 3 == 0 ? "\n                     " : ", ") + std::to_string(k) + " " + test_names[k];
    return "Usage: kestrix-cli [--all|--cpu|--disk|--video] [--short|--long] [--single|--multi]\n"
           "                   [--tests LIST] [--drive PATH]... [--repeat N] [--save FILE]\n"
           "                   [--json FILE|-] [--mail TO [--cc CC] [--subject TEXT]]\n"
           "                   [--store [--database ADDRESS]]\n"
           "       kestrix-cli --history [--host NAME] [--limit N] [--database ADDRESS]\n"
           "                   [--json FILE|-]\n"
           "       kestrix-cli --show ID [--database ADDRESS] [--json FILE|-]\n"
           "       kestrix-cli --compare ID [ID2] [--host NAME] [--database ADDRESS]\n"
           "                   [--json FILE|-]\n"
           "       kestrix-cli --list-drives | --help | --version\n"
           "\n"
           "Runs the Kestrix benchmark without a window and prints the report.\n"
           "\n"
           "  --all            all tests: CPU, disk and video\n"
           "  --cpu            the CPU tests (the default)\n"
           "  --disk           the disk test\n"
           "  --video          the video test (needs a display)\n"
           "  --short, --long  the test length (default: the stored preference, else short)\n"
           "  --single, --multi\n"
           "                   single- or multi-threaded passes (default: the stored\n"
           "                   preference, else multi-threaded on more than one processor)\n"
           "  --tests LIST     only these CPU tests, e.g. 0,3,5 (indexes 0-10);\n" +
           tests + "\n"
           "  --drive PATH     test the fixed drive that holds PATH (repeatable; default:\n"
           "                   the first fixed drive)\n"
           "  --list-drives    list the fixed drives: position, root path, filesystem and\n"
           "                   free bytes\n"
           "  --repeat N       run the chosen tests N times (default 1); after the last\n"
           "                   run's report, a table of each test's median, minimum,\n"
           "                   maximum and coefficient of variation over the N runs\n"
           "  --save FILE      save the report as a result file when the run ends (the\n"
           "                   last run's report with --repeat)\n"
           "  --json FILE      write the run's results as a JSON document when the run\n"
           "                   ends, also when it ended early (every run's with --repeat);\n"
           "                   - writes it to standard output and the report to standard\n"
           "                   error. With --history, --show or --compare: what they\n"
           "                   print, as a JSON document\n"
           "  --mail TO        mail the report (and the signature file) to TO when the run\n"
           "                   ends, through the stored SMTP server and sender\n"
           "  --cc CC          copy recipients of the mail\n"
           "  --subject TEXT   the mail's subject\n"
           "  --store          keep each run in the results database when it ends (every\n"
           "                   run with --repeat); a database that cannot be used is told,\n"
           "                   the report is printed and saved as asked, exit status 1\n"
           "  --database ADDRESS\n"
           "                   the results database: a SQLite file, or a PostgreSQL server\n"
           "                   as postgresql://[USER@]HOST[:PORT]/DBNAME or libpq's\n"
           "                   key=value words (default: the address in the settings, else\n"
           "                   ~/.local/share/kestrix/results.sqlite); never a password:\n"
           "                   the server's comes from ~/.pgpass or PGPASSWORD\n"
           "  --history        list the stored runs, newest first: id, time (UTC), host,\n"
           "                   mode, processors, KXMMarks and VideoMarks\n"
           "  --host NAME      with --history, only the runs of host NAME; with --compare\n"
           "                   and one id, the newest run of NAME\n"
           "  --limit N        with --history, at most the N newest runs\n"
           "  --show ID        print the report of stored run ID exactly as it was shown\n"
           "  --compare ID [ID2]\n"
           "                   each test's rate in run ID and in run ID2 and the change in\n"
           "                   percent; without ID2, against the newest run of this host\n"
           "                   (or of --host)\n"
           "  --help           this text\n"
           "  --version        the program's version\n"
           "\n"
           "Report lines go to standard output (to standard error with --json -), progress\n"
           "and messages to standard error.\n"
           "Exit status: 0 the run completed, 1 a test aborted or the run ended early (or the\n"
           "report could not be saved, written as JSON, mailed or stored; or the database\n"
           "could not be read, or holds no such run), 2 a usage error.\n";
}

std::string VersionText() {
    return std::string("kestrix-cli ") + kProgramVersion + " (Kestrix System-Level Benchmark)\n";
}

}  // namespace kx::cli

/*
 * Holds the command line's options as one constant table, together with the small functions that
 * turn an option's value into settings. Each action is handed the shared ParseState and its own
 * option's value, writes its setting there and returns an error text, where an empty text means
 * success. Numbers go through ParseWholeNumber, directly or by way of ParseRunId, so their ranges
 * are fixed here. An action looks at its own value alone: a rule that ties options together, such
 * as --cc going with --mail, is not checked by it, and the given flags it sets are there for such
 * checks. Reading an option here runs no test, opens no file and prints nothing.
 */
#include "main/cli/option_table.h"

#include <sstream>

#include "main/cli/number_argument.h"
#include "main/mail/smtp_text.h"

namespace kx::cli {
namespace {

using G = OptionGroup;

// The most runs --repeat takes, and the most --limit lists: more than any database here
// holds.
constexpr std::int64_t kMostRuns = 1000;
// The bound also keeps the value inside the int that --limit casts it to: 1000000000 is below
// 2147483647, the top of a 32-bit int. Raised past that, the cast could change the number.
constexpr std::int64_t kMostListed = 1000000000;
// A stored run's id, from 1: eighteen digits at most.
constexpr std::int64_t kHighestRunId = 999999999999999999;

// Puts a refused value between quotation marks for an error message, so that an empty or blank one
// can still be seen. The text goes in as typed; quotation marks inside it are not escaped.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "0,3,5" into test flags; an empty entry, an index outside the table or a repeated one
// is an error.
std::string SelectTests(ParseState& s, const std::string& list) {
    const std::string range = "0-" + std::to_string(kLastCpuTest);
    // Both cases have to be caught before the loop. std::getline yields no item for an empty list,
    // which would select no test at all, and none after a final comma, so "0,3," would pass as 0
    // and 3. An empty entry elsewhere, as in ",3" or "0,,3", does come out as an empty item and is
    // refused by ParseWholeNumber.
    if (list.empty() || list.back() == ',')
        return "--tests needs a comma-separated list of test indexes " + range;
    // Flags are gathered in a local array and reach the options only after the whole list has
    // passed, so a list with an error leaves the options' tests as they were. For "0,3,5" the
    // flags 0, 3 and 5 become true and the others stay false.
    std::array<bool, kCpuTestCount> flags{};
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        // This range check is what keeps flags[*index] inside the array. Leading zeros are allowed
        // by default, so "03" is index 3.
        const auto index = ParseWholeNumber(item, 0, kLastCpuTest);
        if (!index) return "test index " + Quoted(item) + " is not one of " + range;
        // The item is known to be digits by now and needs no quotation marks. Repeats are found by
        // index and not by spelling: in "3,03" the second entry is reported, as 03.
        if (flags[*index]) return "test index " + item + " is given twice";
        flags[*index] = true;
    }
    s.options.tests = flags;
    return {};
}

// The mail's texts go into its header and commands, where a line break would start
// another line: refused before the run, by the sender's own rule.
std::string LineBreakError(const char* option, const std::string& text) {
    // The option's name is a parameter so that --mail, --cc and --subject share one wording. Their
    // actions store the text before they call this, so a refused text is already in the options
    // and the returned error is the only sign of the refusal.
    return HasLineBreak(text) ? std::string(option) + " may not hold line breaks" : std::string();
}

// Shared by the four options of the Kind group. kind_given records that one of them was named,
// which the kind alone cannot tell, since --cpu asks for the same tests as naming none. A second
// call simply overwrites the first kind, so the rule that the four exclude each other has to be
// kept by the caller.
std::string Kind(ParseState& s, RunKind kind) {
    s.kind_given = true;
    s.options.kind = kind;
    return {};
}

// The order of entries matters: one with joins_previous belongs to the entry right above it, so
// --long must stay directly after --short, and --multi after --single. Inside an entry the
// designated initializers must follow the field order of OptionEntry, as C++ requires. A field
// left out takes its default, which puts --tests, --drive, --list-drives and --repeat in the
// Selection group. The actions are lambdas without captures, because only those convert to the
// plain function pointer an entry holds; what they need to keep goes into the ParseState.
const std::vector<OptionEntry> kTable = {
    {.names = {"all"},
     .group = G::Kind,
     .help = "all tests: CPU, disk and video",
     .manual = "Runs all tests: the CPU tests, the disk test and the video test.",
     .action = [](ParseState& s, const std::string&) { return Kind(s, RunKind::AllTests); }},
    {.names = {"cpu"},
     .group = G::Kind,
     .help = "the CPU tests (the default)",
     .manual = "Runs the CPU tests. This is the default.",
     .action = [](ParseState& s, const std::string&) { return Kind(s, RunKind::CpuTests); }},
    {.names = {"disk"},
     .group = G::Kind,
     .help = "the disk test",
     .manual = "Runs the disk test: the cached and uncached throughput of a 400 KiB test file on "
               "each chosen fixed drive (see *--drive*), in MB/s.",
     .action = [](ParseState& s, const std::string&) { return Kind(s, RunKind::DiskTests); }},
    {.names = {"video"},
     .group = G::Kind,
     .help = "the video test (needs a display)",
     .manual = "Runs the video test. The video program *kxscope* is started from the directory "
               "of *kestrix-cli* itself and draws on the display, so a display is needed (see "
               "*DISPLAY* under ENVIRONMENT); without one, or with one that cannot be reached, "
               "*kestrix-cli* says so and exits with status 1.",
     .action = [](ParseState& s, const std::string&) { return Kind(s, RunKind::VideoTests); }},
    {.names = {"short"},
     .group = G::Length,
     .help = "the test length (default: the stored preference, else short)",
     .manual = "The test length. A short test runs each test once. A long test runs each CPU "
               "test five to ten times, until the 95% confidence half-interval of its scores is "
               "within 5% of their mean, and the video tests in three rounds. Without either, "
               "the stored preference applies, else a short test.",
     .action =
         [](ParseState& s, const std::string&) {
             // 0 is a stated choice and differs from leaving the option out: by the help text, the
             // stored preference decides only when neither --short nor --long is given.
             s.options.longtest = 0;
             // The type is spelled out because the lambda's return type is deduced from it. An
             // empty pair of braces would not compile, and a bare "" would make the lambda return
             // const char*, which does not fit the action pointer.
             return std::string();
         }},
    {.names = {"long"},
     .group = G::Length,
     .joins_previous = true,
     .action =
         [](ParseState& s, const std::string&) {
             // This entry has no help or manual text of its own; it is described in the entry
             // above, so a change to what --long does has to be written there.
             s.options.longtest = 1;
             return std::string();
         }},
    {.names = {"single"},
     .group = G::Threads,
     .help = "single- or multi-threaded passes (default: the stored preference, else "
             "multi-threaded on more than one processor)",
     .manual = "Single-threaded passes, or one worker thread per job of a pass, each pinned to "
               "a processor in turn. Without either, the stored preference applies, else "
               "multi-threaded passes on a machine with more than one processor.",
     .action =
         [](ParseState& s, const std::string&) {
             // --single and --multi write the same field, so the later one would win if both got
             // this far. Their common Threads group is what marks them as excluding each other.
             s.options.multithread = 0;
             return std::string();
         }},
    {.names = {"multi"},
     .group = G::Threads,
     .joins_previous = true,
     .action =
         [](ParseState& s, const std::string&) {
             s.options.multithread = 1;
             return std::string();
         }},
    {.names = {"tests"},
     .value = "LIST",
     .once = true,
     .needs = "--tests needs a list of test indexes",
     .help = "only these CPU tests, e.g. 0,3,5 (indexes 0-{last});",
     .manual = "Runs only the CPU tests whose indexes (0 to {last}) _LIST_ gives, separated by "
               "commas, for example *0,3,5*; each index at most once. The overall line then "
               "averages the tests that ran. It goes with *--cpu* or *--all*. The indexes are: "
               "{tests} (*--help* lists them too).",
     .lists_cpu_tests = true,
     .action = SelectTests},
    {.names = {"drive"},
     .value = "PATH",
     .not_empty = true,
     .needs = "--drive needs a path",
     .help = "test the fixed drive that holds PATH (repeatable; default: the first fixed drive)",
     .manual = "Tests the fixed drive whose filesystem holds _PATH_. It may be given more than "
               "once, for several drives. Without it the first fixed drive is tested. Only the "
               "drives at positions 0 to 10 of *--list-drives* can be chosen. It goes with "
               "*--disk* or *--all*.",
     .action =
         [](ParseState& s, const std::string& path) {
             // Appends where the other value options replace, since each occurrence names one more
             // drive. The paths keep their order on the command line, and a path given twice is in
             // the list twice. Without --drive the action adds nothing, and the list is left as
             // Options starts it.
             s.options.drives.push_back(path);
             return std::string();
         }},
    {.names = {"list-drives"},
     .help = "list the fixed drives: position, root path, filesystem and free bytes",
     .manual = "Prints the fixed drives, one line each: position, root path, filesystem type "
               "and free bytes. A fixed drive is a mounted, writable, local filesystem on a "
               "non-removable device. It runs no test and takes no other option.",
     .action =
         [](ParseState& s, const std::string&) {
             // Only raises the flag. That the option takes no other beside it is a rule between
             // options, which this action cannot see.
             s.options.list_drives = true;
             return std::string();
         }},
    {.names = {"repeat"},
     .value = "N",
     .once = true,
     .needs = "--repeat needs the number of runs",
     .help = "run the chosen tests N times (default 1); after the last run's report, a table "
             "of each test's median, minimum, maximum and coefficient of variation over the N "
             "runs",
     .manual = "Runs the chosen tests _N_ times in one process, _N_ from 1 to 1000 (default 1); "
               "for the video test, _N_ exchanges with the video program. Each run prints its "
               "whole report. After the last one, an empty line and the table \"Spread over _N_ "
               "runs:\" give each figure's median, minimum, maximum and coefficient of variation "
               "over the runs. *--save* and *--mail* take the last run's report.",
     .action =
         [](ParseState& s, const std::string& count) {
             // "1" to "1000" pass, and so does "010", as 10, because leading zeros are allowed
             // here. "0", "1001", "-3" and an empty value give nothing and lead to the error,
             // which quotes the value as typed.
             const auto runs = ParseWholeNumber(count, 1, kMostRuns);
             if (!runs)
                 return "--repeat needs a whole number of runs from 1 to " +
                        std::to_string(kMostRuns) + ", not " + Quoted(count);
             // Tells --repeat 1 from no --repeat at all, as both come to one run. It is set only
             // once the number has passed.
             s.repeat_given = true;
             s.options.repeat = static_cast<int>(*runs);
             return std::string();
         }},
    {.names = {"save"},
     .value = "FILE",
     .group = G::Output,
     .once = true,
     .not_empty = true,
     .needs = "--save needs a file name",
     .help = "save the report as a result file when the run ends (the last run's report with "
             "--repeat)",
     .manual = "Saves the report as a result file when the run ends, each line followed by CR "
               "LF (the format *kestrix*(1) opens). The file is written in full under a fresh "
               "name and then renamed over _FILE_, so a failed save leaves an existing _FILE_ as "
               "it was.",
     .action =
         [](ParseState& s, const std::string& path) {
             // The name is only noted; no file is touched while the command line is read. An empty
             // name counts as missing through not_empty, so it needs no test here.
             s.options.save = path;
             return std::string();
         }},
    {.names = {"json"},
     .value = "FILE",
     .group = G::Output,
     .once = true,
     .not_empty = true,
     .needs = "--json needs a file name, or - for standard output",
     .help = "write the run's results as a JSON document when the run ends, also when it ended "
             "early (every run's with --repeat); - writes it to standard output and the report "
             "to standard error. With --history, --show or --compare: what they print, as a "
             "JSON document",
     .manual = "Writes the run's results as a JSON document when the run ends, also when it "
               "ended early (with *--repeat*, every run): the header's machine description, "
               "each test's figures untruncated and as its line prints them, the scores, how the "
               "run ended and the messages it showed. Its fields are described in "
               "_docs/results-format.md_ of the source, with a JSON Schema beside it. With *-* "
               "the document is written to standard output and the report lines go to standard "
               "error. A document that cannot be written is told on standard error and gives "
               "exit status 1. With *--history*, *--show* or *--compare* the document holds what "
               "they print (the same rule for *-*: the text then goes to standard error).",
     .action =
         [](ParseState& s, const std::string& path) {
             // A lone - is stored like any file name. Code that uses this field has to compare it
             // with - before it opens a file.
             s.options.json = path;
             return std::string();
         }},
    {.names = {"mail"},
     .value = "TO",
     .group = G::Mail,
     .once = true,
     .not_empty = true,
     .needs = "--mail needs the addresses to mail the report to",
     .help = "mail the report (and the signature file) to TO when the run ends, through the "
             "stored SMTP server and sender",
     .manual = "Mails the report to _TO_ when the run ends: each line followed by CR LF, then "
               "the signature file named in the preferences. The mail goes through the SMTP "
               "server and from the sender stored in the preferences; the server may be given as "
               "_host_, _host_:_port_ or [_IPv6 address_]:_port_. A mail that could not be sent "
               "is told on standard error and gives exit status 1.",
     .action =
         [](ParseState& s, const std::string& to) {
             // The value is kept as one text even when it holds several addresses. Line breaks are
             // all that is checked here; the form of the addresses is not.
             s.options.mail_to = to;
             return LineBreakError("--mail", to);
         }},
    {.names = {"cc"},
     .value = "CC",
     .group = G::Mail,
     .any_text = true,
     .needs = "--cc needs a value",
     .help = "copy recipients of the mail",
     .manual = "Copy recipients of the mail. It goes with *--mail*.",
     .action =
         [](ParseState& s, const std::string& cc) {
             // An empty value is accepted, as the entry has no not_empty flag, so the stored text
             // alone could not show that --cc was given; this flag does. Without once, a second
             // --cc replaces the first and does not add to it.
             s.cc_given = true;
             s.options.mail_cc = cc;
             return LineBreakError("--cc", cc);
         }},
    {.names = {"subject"},
     .value = "TEXT",
     .group = G::Mail,
     .any_text = true,
     .needs = "--subject needs a value",
     .help = "the mail's subject",
     .manual = "The mail's subject. It goes with *--mail*.",
     .action =
         [](ParseState& s, const std::string& subject) {
             // Set for the same reason as cc_given: an empty subject is a valid value. any_text
             // lets through a subject that begins with two hyphens, such as "--weekly--", which
             // would otherwise be taken as a missing value.
             s.subject_given = true;
             s.options.mail_subject = subject;
             return LineBreakError("--subject", subject);
         }},
    {.names = {"store"},
     .group = G::Database,
     .help = "keep each run in the results database when it ends (every run with --repeat); a "
             "database that cannot be used is told, the report is printed and saved as asked, "
             "exit status 1",
     .manual = "Stores each run in the results database when it ends (with *--repeat*, every "
               "run): the report exactly as shown, the machine description, the mode, and each "
               "test's rate, unit and score; \"kestrix-cli: stored as run _N_ in the results "
               "database ...\" on standard error names its id. A run that ended early is not "
               "stored. A database that cannot take the run is told on standard error and gives "
               "exit status 1; the run itself is printed, saved, mailed and written as asked. "
               "Runs are stored only with *--store*.",
     .action =
         [](ParseState& s, const std::string&) {
             s.options.store = true;
             return std::string();
         }},
    {.names = {"database"},
     .value = "ADDRESS",
     .group = G::Database,
     .once = true,
     .needs = "--database needs the results database's address",
     .help = "the results database: a SQLite file, or a PostgreSQL server as "
             "postgresql://[USER@]HOST[:PORT]/DBNAME or libpq's key=value words (default: the "
             "address in the settings, else ~/.local/share/kestrix/results.sqlite); never a "
             "password: the server's comes from ~/.pgpass or PGPASSWORD",
     .manual = "The results database for *--store*, *--history*, *--show* and *--compare*. "
               "Without it the address in the settings applies (*Results Database*), else the "
               "default file _$XDG_DATA_HOME/kestrix/results.sqlite_. _ADDRESS_ is a SQLite "
               "file (any path), or a PostgreSQL server as "
               "*postgresql://*[_USER_*@*]_HOST_[*:*_PORT_]*/*_DBNAME_[*?*_KEY_*=*_VALUE_...] "
               "(also *postgres://*; a _HOST_ starting with */*, given as *?host=*_DIR_, is the "
               "folder of the server's socket) or as libpq's _KEY_*=*_VALUE_ words "
               "(*host=/run/postgresql dbname=kestrix*). A password is never taken in the "
               "address: libpq reads it from _~/.pgpass_ (or *PGPASSFILE*) or *PGPASSWORD*. An "
               "_ADDRESS_ given here that cannot be used (a password in it, a keyword libpq does "
               "not know) is a usage error; one from the settings is told when the database is "
               "used, with exit status 1. A server that does not answer is given up after 10 "
               "seconds.",
     .action =
         [](ParseState& s, const std::string& address) {
             // Stored as given, without a look at its form, so this action never returns an error.
             // The entry lacks not_empty, so an empty address arrives here as a value and not as a
             // missing one.
             s.options.database = address;
             return std::string();
         }},
    {.names = {"history"},
     .group = G::Listing,
     .help = "list the stored runs, newest first: id, time (UTC), host, mode, processors, "
             "KXMMarks and VideoMarks",
     .manual = "Lists the stored runs, newest first, one line each: id, time (UTC, as "
               "2026-12-22T12:01:30Z), host, mode (*short* or *long*, *single* or *multi*), "
               "processors, KXMMarks and VideoMarks (\"-\" where the run has none).",
     .action =
         [](ParseState& s, const std::string&) {
             s.options.history = true;
             return std::string();
         }},
    {.names = {"host"},
     .value = "NAME",
     .group = G::Listing,
     .once = true,
     .not_empty = true,
     .needs = "--host needs a host name",
     .help = "with --history, only the runs of host NAME; with --compare and one id, the newest "
             "run of NAME",
     .manual = "With *--history*, lists only the runs of host _NAME_. With *--compare* and one "
               "id, compares with the newest run of _NAME_.",
     .action =
         [](ParseState& s, const std::string& name) {
             // One field serves both --history and --compare; which of the two meanings applies
             // depends on the option given with it, not on anything noted here.
             s.options.host = name;
             return std::string();
         }},
    {.names = {"limit"},
     .value = "N",
     .group = G::Listing,
     .once = true,
     .needs = "--limit needs the number of runs to list",
     .help = "with --history, at most the N newest runs",
     .manual = "With *--history*, lists at most the _N_ newest runs.",
     .action =
         [](ParseState& s, const std::string& count) {
             // The least value is 1, so --limit 0 is an error and not a way to ask for an
             // unlimited list; leaving the option out is how no limit is stated.
             const auto limit = ParseWholeNumber(count, 1, kMostListed);
             if (!limit) return "--limit needs a whole number of runs from 1, not " + Quoted(count);
             s.options.limit = static_cast<int>(*limit);
             return std::string();
         }},
    {.names = {"html"},
     .value = "FILE",
     .group = G::Listing,
     .once = true,
     .not_empty = true,
     .needs = "--html needs a file name, or - for standard output",
     .help = "with --history, also write the runs as one self-contained HTML page with charts; - "
             "writes it to standard output and the table to standard error",
     .manual = "With *--history*, also writes the runs listed as one HTML page that needs no "
               "network and no file beside it: a table of the runs (time, host, machine, mode, "
               "the tests run, KXMMarks, RidavovIdar, VERArar, DizaVidur and VideoMarks), each "
               "host's KXMMarks over time, and every test's score in the latest run of each host "
               "on a logarithmic axis with the reference machine's 100 marked. Where a chart's "
               "figures come from runs with different test selections the page says so. The "
               "page is written in full under a fresh name and then renamed over _FILE_; with *-* "
               "it goes to standard output and the table to standard error. Texts from the "
               "database (host names, machine descriptions) show as text, never as markup.",
     .action =
         [](ParseState& s, const std::string& path) {
             // As with --json, a lone - is kept unchanged and has to be recognised where the page
             // is written.
             s.options.html = path;
             return std::string();
         }},
    {.names = {"show"},
     .value = "ID",
     .group = G::Listing,
     .once = true,
     .needs = "--show needs the id of a stored run",
     .help = "print the report of stored run ID exactly as it was shown",
     .manual = "Prints the report of stored run _ID_ exactly as it was shown: the same bytes its "
               "result file holds (each line followed by CR LF).",
     .action =
         [](ParseState& s, const std::string& id) {
             // The result goes straight into the option, which is then tested itself. "12" gives
             // 12, while "0", "012" and "12a" leave it empty and lead to the error.
             s.options.show = ParseRunId(id);
             if (!s.options.show)
                 return "--show needs the id of a stored run (a whole number from 1), not " +
                        Quoted(id);
             return std::string();
         }},
    // The second id is the one argument that is no option's (see SecondRunId).
    {.names = {"compare"},
     .value = "ID [ID2]",
     .group = G::Listing,
     .once = true,
     .needs = "--compare needs the id of a stored run",
     .help = "each test's rate in run ID and in run ID2 and the change in percent; without ID2, "
             "against the newest run of this host (or of --host)",
     .manual = "Prints the two runs (id, time, host, mode, processors), then each test with its "
               "rate in run _ID_ and in run _ID2_ and the change in percent, (_ID2_ - _ID_) / "
               "_ID_ x 100, and the overall figures the same way. CPU and video tests are "
               "matched by their index, drives by their root path. Without _ID2_, run _ID_ is "
               "compared with the newest run, by the time it was made, of this host (the host "
               "name the system gives, as runs record it) or of *--host*.",
     .action =
         [](ParseState& s, const std::string& id) {
             // Takes the first id only. An action is handed a single value, so the ID2 shown in
             // the help text never comes through here.
             s.options.compare_first = ParseRunId(id);
             if (!s.options.compare_first)
                 return "--compare needs the id of a stored run (a whole number from 1), not " +
                        Quoted(id);
             return std::string();
         }},
    {.names = {"h", "help"},
     .group = G::About,
     .help = "this text",
     .manual = "Prints the usage text, with the indexes of the CPU tests, and exits.",
     .action =
         [](ParseState& s, const std::string&) {
             // One entry with two names, -h and --help, so both reach this same action. It raises
             // a flag and returns like the others, leaving the printing to the code that reads the
             // options.
             s.options.help = true;
             return std::string();
         }},
    {.names = {"V", "version"},
     .group = G::About,
     .help = "the program's version",
     .manual = "Prints the program's version and exits.",
     .action =
         [](ParseState& s, const std::string&) {
             s.options.version = true;
             return std::string();
         }},
};

}  // namespace

// Hands out the one table by reference, not a copy. The table is filled during static
// initialization, so an initializer of a static object in another source file cannot rely on
// finding it complete.
const std::vector<OptionEntry>& OptionTable() {
    return kTable;
}

// Refusing leading zeros gives each id a single spelling: "42" is accepted and "042" is not. The
// highest id, eighteen nines, lies below the int64 maximum of about 9.2 x 10^18. Both --show and
// --compare parse their ids through this, so they accept the same texts.
std::optional<std::int64_t> ParseRunId(const std::string& text) {
    return ParseWholeNumber(text, 1, kHighestRunId, LeadingZeros::Refused);
}

// The length of the name alone decides: "h" becomes "-h" and "help" becomes "--help". A long
// option can therefore not have a name of one letter.
std::string Spelled(const std::string& name) {
    return (name.size() == 1 ? "-" : "--") + name;
}

}  // namespace kx::cli

// The command line of kestrix-cli, parsed into what the run should do. The options are
// the entries of option_table.h; the forms are GNU's: --name VALUE or --name=VALUE, -h and
// -V, "--" before arguments that are no options.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/run_context.h"
#include "main/engine/test_table.h"

namespace kx::cli {

struct Options {
    RunKind kind = RunKind::CpuTests;  // --all, --cpu, --disk, --video
    std::optional<int> longtest;       // --short 0, --long 1
    std::optional<int> multithread;    // --single 0, --multi 1
    std::optional<std::array<bool, kNumTests>> tests;
    std::vector<std::string> drives;
    std::optional<std::string> save;
    // --json FILE: the run's results as a JSON document; "-" puts it on standard output
    // (and the report lines on standard error).
    std::optional<std::string> json;
    // --repeat N: the chosen parts N times over, then the spread of every figure.
    int repeat = 1;
    // --mail TO [--cc CC] [--subject TEXT]: mail the report when the run ends.
    std::optional<std::string> mail_to;
    std::string mail_cc, mail_subject;
    bool list_drives = false;  // print the fixed drives and stop
    // --store: keep each run in the results database; --database ADDRESS names it (else
    // the address in the settings, else the default SQLite file).
    bool store = false;
    std::optional<std::string> database;
    // The results database's listings, which run no test: --history [--host NAME]
    // [--limit N], --show ID, --compare ID [ID2] (without ID2 the newest run of --host,
    // else of this host).
    bool history = false;
    std::optional<std::string> host;
    std::optional<int> limit;
    // --html FILE with --history: the runs as one self-contained HTML page; "-" puts it
    // on standard output (and the table on standard error).
    std::optional<std::string> html;
    std::optional<std::int64_t> show;
    std::optional<std::int64_t> compare_first;
    std::optional<std::int64_t> compare_second;
    bool help = false;
    bool version = false;
};

// The CPU tests --tests chooses from.
constexpr std::size_t kCpuTestCount = std::tuple_size_v<decltype(Options::tests)::value_type>;

// Whether the options ask for one of the database's listings instead of a run.
inline bool IsQuery(const Options& o) {
    return o.history || o.show || o.compare_first;
}

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is valid
};

// Whether a listing's text goes to standard error: --json or --html takes standard output.
inline bool DocumentTakesStandardOutput(const Options& o) {
    return (o.json && *o.json == "-") || (o.html && *o.html == "-");
}

// The arguments after the program's name.
ParseResult ParseArguments(const std::vector<std::string>& args);
std::string VersionText();

}  // namespace kx::cli

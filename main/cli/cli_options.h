// The command line of kestrix-cli, parsed into what the run should do.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace kx::cli {

struct Options {
    unsigned test_value = 1;         // 0 all, 1 CPU, 2 disk, 3 video
    std::optional<int> longtest;     // --short 0, --long 1
    std::optional<int> multithread;  // --single 0, --multi 1
    std::optional<std::array<bool, 11>> tests;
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
    bool help = false;
    bool version = false;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line is valid
};

ParseResult ParseArguments(const std::vector<std::string>& args);
// The usage text; `test_names` are the CPU tests by index (the engine's test table).
std::string UsageText(const std::vector<std::string>& test_names);
std::string VersionText();

}  // namespace kx::cli

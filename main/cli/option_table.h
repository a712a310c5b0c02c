// kestrix-cli's options as data: one entry per option, from which the parser, --help and
// the man page's option list are made.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/cli/cli_options.h"

namespace kx::cli {

// What the entries' actions fill in while the command line is read.
struct ParseState {
    Options options;
    bool kind_given = false, repeat_given = false, cc_given = false, subject_given = false;
};

// Options of one of the first three groups exclude each other; the others say what an
// option belongs to.
enum class OptionGroup { Kind, Length, Threads, Selection, Output, Mail, Database, Listing, About };

struct OptionEntry {
    // Single letters are short options (-h), longer names long ones (--help).
    std::vector<std::string> names;
    // The value as --help shows it ("FILE", "ID [ID2]"); null for an option without one.
    const char* value = nullptr;
    OptionGroup group = OptionGroup::Selection;
    bool once = false;       // a second occurrence is an error
    bool any_text = false;   // takes a value that begins with "--" (else it is taken as missing)
    bool not_empty = false;  // an empty value is taken as missing
    // The error when the value is missing.
    const char* needs = nullptr;
    // --help's text and the man page's paragraph (scdoc markup); "{last}" stands for the
    // highest CPU test index, "{tests}" in the paragraph for the indexed test names. An
    // entry that joins the previous one shares its line and paragraph.
    bool joins_previous = false;
    const char* help = nullptr;
    const char* manual = nullptr;
    bool lists_cpu_tests = false;  // --help lists the CPU tests after this option's text
    // Applies the option (with its value, or empty); returns the error, empty when none.
    std::string (*action)(ParseState& state, const std::string& value) = nullptr;
};

const std::vector<OptionEntry>& OptionTable();

// "--name" for a long name, "-n" for a letter.
std::string Spelled(const std::string& name);

// A stored run's id: a whole number from 1, without leading zeros.
std::optional<std::int64_t> ParseRunId(const std::string& text);

// The highest index --tests takes.
constexpr std::size_t kLastCpuTest = kCpuTestCount - 1;

}  // namespace kx::cli

/*
 * Builds kestrix-cli's help text and the option list of its man page from the same option table,
 * so the two name the same options. Entries groups the table into the items to show, Head writes
 * an item's names and value, plain or in scdoc markup, and the entry's text follows: UsageText
 * takes `help` and breaks it into lines with Wrapped, while ManualOptionList takes `manual` and
 * leaves the line breaking to the man page. Placeholders in the texts are filled in on the way,
 * which keeps test numbers and names out of the table.
 */
#include "main/cli/help_text.h"

#include <cctype>
#include <sstream>

#include "main/cli/option_table.h"

namespace kx::cli {
namespace {

constexpr std::size_t kTextColumn = 19;  // where an option's help starts
constexpr std::size_t kWidth = 79;       // the widest line, within an 80-column terminal

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty, or the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string WithLastTest(const char* text) {
    return Replaced(text, "{last}", std::to_string(kLastCpuTest));
}

// `text` after `head`, broken at spaces into lines of kWidth at most, each indented to
// kTextColumn; a head too wide for the column puts the text on the next line.
std::string Wrapped(const std::string& head, const std::string& text) {
    const std::string indent(kTextColumn, ' ');
    // At least two spaces must part head and text. A head of 17 characters still fits in front of
    // column 19; one of 18 sends the text to the next line.
    std::string out = head.size() + 2 > kTextColumn
                          ? head + "\n" + indent
                          : head + std::string(kTextColumn - head.size(), ' ');
    std::size_t column = kTextColumn;
    bool first = true;
    std::istringstream words(text);
    for (std::string word; words >> word; first = false) {
        // The 1 is the space before the word. At column 70 a word of 8 characters ends exactly at
        // 79 and stays; one of 9 moves down. Words are not cut, so one wider than the text column
        // runs past the limit.
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + indent;
            column = kTextColumn;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + '\n';
}

// "--short, --long" or "-h, --help", and "--tests LIST"; `mark` sets a name and a value
// in scdoc markup when it is true.
std::string Head(const std::vector<const OptionEntry*>& entry, bool mark) {
    std::string head;
    for (const OptionEntry* table_entry : entry)
        for (const std::string& name : table_entry->names)
            head += (head.empty() ? "" : ", ") + (mark ? "*" + Spelled(name) + "*" : Spelled(name));
    // Entries that share an item show one value, the first entry's; a value on a joined entry
    // would not appear.
    const char* value = entry.front()->value;
    if (!value) return head;
    if (!mark) return head + " " + value;
    // Each word of capitals is underlined: "ID [ID2]" -> "_ID_ [_ID2_]".
    std::string marked;
    // The step is left to the branches, since a run of capitals moves on by its whole length and
    // other characters by one.
    for (std::size_t k = 0; value[k];) {
        if (std::isupper(static_cast<unsigned char>(value[k]))) {
            std::size_t end = k;
            // Digits count only after a capital has begun the word, so "ID2" is underlined as one
            // piece.
            while (std::isupper(static_cast<unsigned char>(value[end])) ||
                   std::isdigit(static_cast<unsigned char>(value[end])))
                ++end;
            marked += "_" + std::string(value + k, end - k) + "_";
            k = end;
        } else {
            marked += value[k++];
        }
    }
    return head + " " + marked;
}

// The table's entries, each with the ones that join it.
std::vector<std::vector<const OptionEntry*>> Entries() {
    // The groups point into the option table instead of copying it, so they hold only as long as
    // the table does. Each group has at least one entry, which lets the callers use front()
    // unchecked.
    std::vector<std::vector<const OptionEntry*>> entries;
    for (const OptionEntry& table_entry : OptionTable()) {
        if (table_entry.joins_previous && !entries.empty())
            entries.back().push_back(&table_entry);
        else
            entries.push_back({&table_entry});
    }
    return entries;
}

std::string CpuTestList(const std::vector<std::string>& test_names) {
    std::string list = std::string(kTextColumn, ' ') + "the CPU tests:";
    // Three tests go on a line: indexes 0, 3, 6 and so on start a new one, indented two columns
    // deeper than the heading.
    for (std::size_t k = 0; k < test_names.size(); ++k)
        list += (k % 3 == 0 ? "\n" + std::string(kTextColumn + 2, ' ') : ", ") + std::to_string(k) +
                " " + test_names[k];
    return list + "\n";
}

}  // namespace

std::string UsageText(const std::vector<std::string>& test_names) {
    std::string options;
    for (const auto& entry : Entries()) {
        // The two leading spaces are part of the head and count towards its width, which leaves 15
        // characters for names and value before the text moves down.
        options += Wrapped("  " + Head(entry, false), WithLastTest(entry.front()->help));
        if (entry.front()->lists_cpu_tests) options += CpuTestList(test_names);
    }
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
           "\n" +
           options +
           "\n"
           "Report lines go to standard output (to standard error with --json -), progress\n"
           "and messages to standard error.\n"
           "Exit status: 0 the run completed, 1 a test aborted or the run ended early (or the\n"
           "report could not be saved, written as JSON, mailed or stored; or the database\n"
           "could not be read, or holds no such run), 2 a usage error, 130 (143) a SIGINT\n"
           "(SIGTERM) stopped the run: the unfinished test reads \"Test Aborted!\" and what\n"
           "finished is saved and written as asked; a second signal ends it at once.\n";
}

// In scdoc the tab makes the text an indented paragraph under its head, and the empty line between
// items keeps them apart.
std::string ManualOptionList(const std::vector<std::string>& test_names) {
    std::string tests;
    for (std::size_t k = 0; k < test_names.size(); ++k)
        tests += (k == 0 ? "" : ", ") + std::to_string(k) + " " + test_names[k];
    std::string list;
    for (const auto& entry : Entries()) {
        if (!list.empty()) list += '\n';
        // {last} is filled in before {tests}, so the test names are inserted last and are not
        // searched for {last}.
        list += Head(entry, true) + "\n\t" +
                Replaced(WithLastTest(entry.front()->manual), "{tests}", tests) + "\n";
    }
    return list;
}

std::string UsageErrorText(const std::string& reason) {
    return "kestrix-cli: " + reason + "\nTry 'kestrix-cli --help' for more information.\n";
}

}  // namespace kx::cli

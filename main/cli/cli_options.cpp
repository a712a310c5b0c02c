/*
 * Turns the argument list into an Options or a single error text. TableParser loads the option
 * table into a Qt parser, and ParseArguments then works in stages, going on only while nothing is
 * wrong: Qt's own parse, with ParserError wording what it refused; ApplyOptions, which runs each
 * entry's action on a shared ParseState; SecondRunId for the loose argument; and CheckCombinations
 * for the rules between options. The last two read what the actions stored, so they must come
 * after them. Errors travel as strings, an empty one meaning success.
 */
#include "main/cli/cli_options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <map>

#include "main/cli/option_table.h"
#include "main/resources/program_version.h"

namespace kx::cli {
namespace {

// Arguments travel through Qt as Latin-1, one character per byte, so that a value comes
// back with exactly the bytes it was given, whatever the locale makes of them.
QString FromBytes(const std::string& bytes) {
    // The two UTF-8 bytes C3 A9 become two characters here, and ToBytes turns them back into the
    // same two bytes. Passing the size keeps the conversion from depending on a terminating zero.
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string ToBytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// The Qt parser filled from the option table, with the way back from a name to its entry. Qt
// reports options by name, and the functions below need the entry's rules and action.
struct TableParser {
    QCommandLineParser parser;
    std::map<std::string, std::size_t> entry_of;  // every name to its table entry

    TableParser() {
        const auto& table = OptionTable();
        for (std::size_t k = 0; k < table.size(); ++k) {
            QStringList names;
            for (const std::string& name : table[k].names) {
                names << FromBytes(name);
                // All names of an entry lead to the same index, so a short and a long form count
                // as the same option in ApplyOptions.
                entry_of[name] = k;
            }
            QCommandLineOption option(names);
            if (table[k].value) {
                const std::string value = table[k].value;
                // Setting a value name is what makes Qt expect a value. Only the first word is
                // used: "ID [ID2]" gives "ID", and the second id is left over as a positional
                // argument for SecondRunId.
                option.setValueName(FromBytes(value.substr(0, value.find(' '))));
            }
            parser.addOption(option);
        }
    }
};

// "--name" of the entry, as the messages name it.
std::string LongName(const OptionEntry& table_entry) {
    // The longest name is taken as the long one: of "h" and "help" it is "help". An entry must
    // have at least one name.
    return Spelled(
        *std::max_element(table_entry.names.begin(), table_entry.names.end(),
                          [](const auto& a, const auto& b) { return a.size() < b.size(); }));
}

// "only one of --all, --cpu, --disk and --video may be given"
std::string OnlyOneOf(OptionGroup group) {
    std::vector<std::string> names;
    for (const OptionEntry& table_entry : OptionTable())
        if (table_entry.group == group) names.push_back(LongName(table_entry));
    std::string text = "only one of ";
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return text + " may be given";
}

// The groups from which a command line may use one option, once. Options of other groups are
// limited only by their entry's `once` and by CheckCombinations.
bool Excludes(OptionGroup group) {
    return group == OptionGroup::Kind || group == OptionGroup::Length ||
           group == OptionGroup::Threads;
}

// What the parser refused: an unknown option, a value missing at the end, a value given
// to an option that takes none.
std::string ParserError(const TableParser& tp, const std::vector<std::string>& args) {
    const QStringList unknown = tp.parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const std::string name = ToBytes(unknown.first());
        // Qt gives the unknown name without its dashes, so the arguments are searched for the form
        // typed. "--x=1" is then reported as "--x", not in the spelling a one-letter name would
        // otherwise get.
        const bool as_long = std::any_of(args.begin(), args.end(), [&](const std::string& a) {
            return a == "--" + name || a.rfind("--" + name + "=", 0) == 0;
        });
        return "unknown option \"" + (as_long ? "--" + name : Spelled(name)) + "\"";
    }
    const QStringList given = tp.parser.optionNames();
    for (const QString& name : given) {
        const OptionEntry& table_entry = OptionTable()[tp.entry_of.at(ToBytes(name))];
        // Qt records the name even when its value is missing, so "--drive a --drive" yields two
        // names but one value.
        if (table_entry.value && tp.parser.values(name).size() < given.count(name))
            return table_entry.needs;
    }
    // What is left to look for is a value on an option that takes none: in "--cpu=3" the name
    // between the dashes and the equals sign is "cpu". Arguments after "--" are no options and are
    // not searched.
    for (const std::string& a : args) {
        if (a == "--") break;
        const auto equals = a.find('=');
        if (a.rfind("--", 0) != 0 || equals == std::string::npos) continue;
        const auto entry = tp.entry_of.find(a.substr(2, equals - 2));
        if (entry != tp.entry_of.end() && !OptionTable()[entry->second].value)
            return Spelled(entry->first) + " takes no value";
    }
    // A refusal that none of the checks above recognised keeps Qt's own wording.
    return ToBytes(tp.parser.errorText());
}

// The options in the order given, each applied by its entry's action.
std::string ApplyOptions(const TableParser& tp, ParseState& state) {
    const auto& table = OptionTable();
    std::vector<int> seen(table.size(), 0);
    std::map<OptionGroup, int> seen_in_group;
    for (const QString& name : tp.parser.optionNames()) {
        const std::size_t k = tp.entry_of.at(ToBytes(name));
        const OptionEntry& table_entry = table[k];
        // Names and values come in the order given, so the n-th occurrence of an option belongs to
        // the n-th of its values. The count is per entry, as Qt's list of values is, whichever
        // name was typed.
        const int occurrence = seen[k]++;
        // The group's count rises only for groups that exclude. With "--all --cpu" the second
        // option finds a count of 1 and is refused, and so is "--cpu --cpu".
        if (Excludes(table_entry.group) && seen_in_group[table_entry.group]++ > 0)
            return OnlyOneOf(table_entry.group);
        if (table_entry.once && occurrence > 0) return LongName(table_entry) + " may be given once";
        std::string value;
        if (table_entry.value) {
            value = ToBytes(tp.parser.values(name).at(occurrence));
            // A forgotten value is more likely than one that looks like an option.
            if ((!table_entry.any_text && value.rfind("--", 0) == 0) ||
                (table_entry.not_empty && value.empty()))
                return table_entry.needs;
        }
        // The first error ends the loop, and the options applied before it stay in the state.
        if (std::string error = table_entry.action(state, value); !error.empty()) return error;
    }
    return {};
}

// The one argument that is no option's: the second id of --compare.
std::string SecondRunId(const TableParser& tp, ParseState& state) {
    Options& o = state.options;
    for (const QString& argument : tp.parser.positionalArguments()) {
        const std::string text = ToBytes(argument);
        // In "--compare 3 7" the 3 is the option's value and the 7 arrives here. Without
        // --compare, or with a third id, the argument has no place.
        if (!o.compare_first || o.compare_second) return "unexpected argument \"" + text + "\"";
        o.compare_second = ParseRunId(text);
        if (!o.compare_second)
            return "--compare takes the ids of stored runs (whole numbers from 1), not \"" + text +
                   "\"";
    }
    return {};
}

// The rules between options.
std::string CheckCombinations(const ParseState& state) {
    // The rules are tried in order and the first one broken gives the message, so a command line
    // with several mistakes reports one at a time.
    const Options& o = state.options;
    if ((state.cc_given || state.subject_given) && !o.mail_to)
        return "--cc and --subject go with --mail";
    // The kind is CpuTests unless an option changed it, so --tests alone passes this rule.
    if (o.tests && (o.kind == RunKind::DiskTests || o.kind == RunKind::VideoTests))
        return "--tests selects CPU tests; it needs --cpu or --all";
    if (!o.drives.empty() && (o.kind == RunKind::CpuTests || o.kind == RunKind::VideoTests))
        return "--drive selects drives for the disk test; it needs --disk or --all";
    // Whatever asks for a run or shapes one. The kind and the repeat count have defaults, so their
    // values cannot tell whether they were given; "--repeat 1" looks like no option at all without
    // its flag.
    const bool runs_options = state.kind_given || o.longtest || o.multithread || o.tests ||
                              !o.drives.empty() || o.save || o.mail_to || state.repeat_given ||
                              o.store;
    const bool queries = IsQuery(o);
    if (o.list_drives &&
        (runs_options || o.json || o.database || queries || o.host || o.limit || o.html))
        return "--list-drives runs no test; it takes no other options";
    if ((o.history ? 1 : 0) + (o.show ? 1 : 0) + (o.compare_first ? 1 : 0) > 1)
        return "only one of --history, --show and --compare may be given";
    if (queries && runs_options)
        return std::string(o.history ? "--history"
                           : o.show  ? "--show"
                                     : "--compare") +
               " runs no test; it takes only --database and --json" +
               (o.history         ? ", --host, --limit and --html"
                : o.compare_first ? " and --host"
                                  : "");
    if (o.limit && !o.history) return "--limit goes with --history";
    if (o.html && !o.history) return "--html goes with --history";
    if (o.html && o.json && *o.html == "-" && *o.json == "-")
        return "--json and --html cannot both write to standard output";
    // --host picks the run that --compare takes when the second id is absent. With two ids it
    // would have no effect, so it is refused.
    if (o.host && !o.history && !(o.compare_first && !o.compare_second))
        return "--host goes with --history, or with --compare and one run's id";
    if (o.database && !o.store && !queries)
        return "--database goes with --store, --history, --show or --compare";
    return {};
}

}  // namespace

ParseResult ParseArguments(const std::vector<std::string>& args) {
    TableParser tp;
    // Qt takes the first element for the program's name and skips it, so one is put in front;
    // without it the first real argument would be lost.
    QStringList arguments{QStringLiteral("kestrix-cli")};
    for (const std::string& a : args) arguments << FromBytes(a);
    ParseState state;
    ParseResult result;
    if (!tp.parser.parse(arguments))
        result.error = ParserError(tp, args);
    else if (std::string error = ApplyOptions(tp, state); !error.empty())
        result.error = error;
    else if (std::string second = SecondRunId(tp, state); !second.empty())
        result.error = second;
    else
        result.error = CheckCombinations(state);
    // The options are handed over even after an error and may then be half filled, so a caller
    // must look at `error` first.
    result.options = std::move(state.options);
    return result;
}

std::string VersionText() {
    return std::string("kestrix-cli ") + kProgramVersion + " (Kestrix System-Level Benchmark)\n";
}

}  // namespace kx::cli

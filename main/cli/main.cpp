// kestrix-cli: the benchmark without a window. Report lines go to standard output as
// they are appended (to standard error when the JSON document takes standard output),
// progress captions and messages to standard error.
#include <QGuiApplication>
#include <QScreen>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/cli/cli_options.h"
#include "main/cli/help_text.h"
#include "main/cli/history_commands.h"
#include "main/cli/repeat_statistics.h"
#include "main/disk/disk_test.h"
#include "main/disk/drive_table.h"
#include "main/engine/processor_detection.h"
#include "main/engine/progress.h"
#include "main/engine/result_file.h"
#include "main/engine/results_text.h"
#include "main/engine/run_figures.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/suite_runner.h"
#include "main/engine/test_table.h"
#include "main/mail/mail_body.h"
#include "main/mail/smtp_client.h"
#include "main/report/json_report.h"
#include "main/settings/detected_description.h"
#include "main/settings/machine_description.h"
#include "main/settings/preferences.h"
#include "main/videolink/video_branch.h"
#include "platform/drives.h"
#include "platform/file_replace.h"
#include "platform/message_sink.h"
#include "platform/runtime_directory.h"
#include "platform/signal_cleanup.h"
#include "platform/stop_request.h"

namespace {

constexpr int kCompleted = 0;
constexpr int kEndedEarly = 1;
constexpr int kUsage = 2;
// A stop by a signal ends the program with the status a shell gives that signal.
constexpr int kEndedBySignal = 128;

// The system's error of the first write to standard output that failed (0: none).
int g_output_error = 0;

void NoteOutputError(std::FILE* out) {
    if (out == stdout && std::ferror(out) && g_output_error == 0)
        g_output_error = errno ? errno : EIO;
}

// The report goes to `out` alone, exactly the lines a saved file holds: standard output,
// or standard error when standard output carries the JSON document.
void PrintLinesAsAppended(std::FILE* out) {
    kx::szGreeting().SetListener([out](std::size_t, const std::string& line) {
        std::fputs(line.c_str(), out);
        std::fputc('\n', out);
        std::fflush(out);
        NoteOutputError(out);
    });
}

// False, after saying so, when anything written to standard output did not get there: a
// report lost on the way is no success.
bool StandardOutputWritten() {
    if (std::fflush(stdout) != 0 && g_output_error == 0) g_output_error = errno;
    NoteOutputError(stdout);
    if (g_output_error == 0) return true;
    std::fprintf(stderr, "kestrix-cli: standard output could not be written: %s\n",
                 std::strerror(g_output_error));
    return false;
}

// The --save and --json files are written when the runs are over; a place that cannot
// take them is told before any run starts. False after saying why.
bool OutputFilesCanBeWritten(const kx::cli::Options& options) {
    std::string error;
    if (options.save && !platform::CanReplaceFile(*options.save, &error)) {
        std::fprintf(stderr, "kestrix-cli: the report cannot be saved: %s\n", error.c_str());
        return false;
    }
    if (options.json && *options.json != "-" && !platform::CanReplaceFile(*options.json, &error)) {
        std::fprintf(stderr, "kestrix-cli: the results cannot be written as JSON to %s: %s\n",
                     options.json->c_str(), error.c_str());
        return false;
    }
    return true;
}

// A stored Sender that holds a line break would refuse the mail once the runs are over,
// so it is told before they start. False after its box has said why.
bool StoredSenderCanBeMailed(const kx::cli::Options& options) {
    if (!options.mail_to) return true;
    kx::GetRegEntry();
    return !kx::RefuseStoredSenderLineBreaks(kx::CurrentPreferences().Sender);
}

// The JSON document of the runs, to its file or to standard output ("-"); false after
// saying why it could not be written.
bool WriteJson(const std::string& path, const std::vector<kx::RunResults>& runs) {
    std::string error;
    if (kx::cli::WriteDocument(path, kx::JsonReport(runs), &error)) return true;
    std::fprintf(stderr, "kestrix-cli: the results were not written as JSON to %s: %s\n",
                 path.c_str(), error.c_str());
    return false;
}

// What is written before the run starts (the drive enumeration's complaints, the
// processor detection's "Detected" line) goes to standard error; the banner and the
// empty line the results window opens with are left out, the report repeats them.
void PrintLinesBeforeTheRun() {
    kx::szGreeting().SetListener([](std::size_t, const std::string& line) {
        if (line.empty() || line == kx::kBanner) return;
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    });
}

void PrintProgressCaptions() {
    // The observer is copied for every event: the last caption lives outside it.
    auto last = std::make_shared<std::string>();
    kx::SetProgressObserver([last](kx::ProgressEvent event, const std::string& caption, float) {
        if (event == kx::ProgressEvent::Closed || caption == *last) return;
        *last = caption;
        std::fprintf(stderr, "%s\n", caption.c_str());
        std::fflush(stderr);
    });
}

// The CPU tests by index, as the engine's test table names them.
std::vector<std::string> CpuTestNames() {
    std::vector<std::string> names;
    for (const kx::CpuTest& test : kx::kCpuTests) names.emplace_back(test.name);
    return names;
}

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The video branch, with the primary screen's size from the display.
void UseScreenSize() {
    kx::SetScreenSizeSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return kx::ScreenSize{};
        const QSize size = screen->size();
        return kx::ScreenSize{size.width(), size.height()};
    });
}

// Finds the fixed drives as the results window does at start-up.
void EnumerateDrivesAtStart() {
    kx::DoDiskBench(0);
}

// One line per fixed drive: position, root path, filesystem, free bytes.
void ListDrives() {
    for (const std::string& line : kx::szGreeting().Lines())
        std::fprintf(stderr, "%s\n", line.c_str());
    const auto drives = kx::FixedDrives();
    for (std::size_t k = 0; k < drives.size(); ++k) {
        const auto free = platform::FreeBytes(drives[k].root);
        std::printf("%zu  %s  %s  %s\n", k, drives[k].root.c_str(), drives[k].fstype.c_str(),
                    free ? std::to_string(*free).c_str() : "?");
    }
}

// Chooses the drives named by --drive; false, with the reason, when one is no fixed drive.
bool ChooseDrives(const std::vector<std::string>& paths, kx::DriveChoice* drives,
                  std::string* error) {
    std::vector<int> chosen;
    for (const std::string& path : paths) {
        // A path that cannot be reached at all is told as such, not as a drive question.
        std::error_code reach;
        (void)std::filesystem::status(path, reach);
        if (reach) {
            std::string why = reach.message();
            if (!why.empty())
                why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
            *error = "--drive " + path + ": " + why;
            return false;
        }
        const auto position = kx::DrivePositionOf(path);
        if (!position) {
            *error = "--drive " + path + ": no fixed drive holds this path (see --list-drives)";
            return false;
        }
        if (*position >= kx::kChoosableDrives) {
            *error = "--drive " + path + ": drive " + std::to_string(*position) +
                     " cannot be chosen; only drives 0-" +
                     std::to_string(kx::kChoosableDrives - 1) + " can";
            return false;
        }
        chosen.push_back(*position);
    }
    drives->fill(false);
    for (int position : chosen) (*drives)[static_cast<std::size_t>(position)] = true;
    return true;
}

// Mails the report as the mail dialog builds it (the results text with CR LF line ends
// and the signature file), through the stored preferences. False when it was not sent;
// the sender's messages went to standard error.
bool MailReport(const kx::cli::Options& options) {
    kx::GetRegEntry();
    kx::MailBody body =
        kx::BuildMailBody(kx::szGreeting().Lines(), kx::CurrentPreferences().endmailfile);
    if (!body.signature_read)
        platform::ShowMessage(
            "Could not open file " + kx::CurrentPreferences().endmailfile + " for read",
            "Mail Exception", platform::MessageIcon::Warning);
    if (body.cut)
        platform::ShowMessage(
            "The report and signature do not fit in one mail; the mail ends after the last "
            "whole line that fits.",
            "Mail Exception", platform::MessageIcon::Warning);
    kx::MailRequest request;
    request.to = *options.mail_to;
    request.cc = options.mail_cc;
    request.sub = options.mail_subject;
    request.sendtext = body.sendtext;
    return kx::mainmail(request) == kx::MailResult::Sent;
}

// A usage error: its reason and where to read more, on standard error.
int UsageError(const std::string& reason) {
    std::fputs(kx::cli::UsageErrorText(reason).c_str(), stderr);
    return kUsage;
}

bool RunsVideo(const kx::cli::Options& options) {
    return options.kind == kx::RunKind::AllTests || options.kind == kx::RunKind::VideoTests;
}

// The display the video branch asks for the screen's size; false after saying why there
// is none. `gui` keeps a reference to `argc`, which must live as long.
bool ConnectDisplay(int& argc, char** argv, std::unique_ptr<QGuiApplication>& gui) {
    if (!HaveDisplay()) {
        std::fprintf(stderr,
                     "kestrix-cli: the video test needs a display for the video program, and "
                     "there is none (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return false;
    }
    // A display that cannot be reached is reported, not fatal: the windowing platforms
    // are tried in turn and the offscreen one takes over when none connects. The video
    // program inherits the environment as it was.
    const bool platform_chosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!platform_chosen) qputenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen");
    platform::GiveRuntimeDirectoryToQt();
    gui = std::make_unique<QGuiApplication>(argc, argv);
    if (!platform_chosen) qunsetenv("QT_QPA_PLATFORM");
    if (!platform_chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr,
                     "kestrix-cli: the video test needs a display for the video program, and "
                     "the display \"%s\" cannot be reached\n",
                     display && *display ? display : std::getenv("WAYLAND_DISPLAY"));
        return false;
    }
    UseScreenSize();
    return true;
}

// The engine set up as New Test finds it, and the runs' context: the options over the
// stored preferences. The exit status when the run cannot start (a --drive that names
// no choosable drive).
std::optional<int> PrepareEngine(const kx::cli::Options& options, bool* disk_failed,
                                 kx::RunContext* context) {
    platform::InstallMessageSink(platform::StderrMessageSink);
    PrintLinesBeforeTheRun();
    PrintProgressCaptions();

    EnumerateDrivesAtStart();
    std::string drive_error;
    if (!options.drives.empty() && !ChooseDrives(options.drives, &context->drives, &drive_error))
        return UsageError(drive_error);
    context->fixed_drives = kx::FixedDriveCount();
    if (options.kind == kx::RunKind::DiskTests && context->fixed_drives == 0)
        std::fprintf(stderr, "kestrix-cli: this machine has no fixed drive to test\n");
    kx::SuiteHooks hooks;
    hooks.describe_machine = [] { return kx::DescriptionForRun(); };
    hooks.disk_bench = [disk_failed](const kx::RunContext& run, int passes) {
        if (kx::DoDiskTest(run.drives, passes) != 0) *disk_failed = true;
    };
    if (RunsVideo(options))
        hooks.video_branch = [](const kx::RunContext& run, bool whole_suite) {
            return kx::VideoBranch(run.mode, whole_suite);
        };
    kx::InstallSuiteHooks(hooks);

    kx::DetectProcessorsForPreferences();
    context->mode = kx::RunModeForNewTest();
    if (options.longtest) context->mode.long_test_switch = *options.longtest;
    if (options.multithread) context->mode.multi_thread_switch = *options.multithread;
    context->kind = options.kind;
    if (options.tests) context->tests = *options.tests;
    // The header describes the machine as the system tells it where the store holds
    // nothing; every run reads the store over it (the CLI never writes the store).
    kx::SetMachineDescription(kx::DetectedMachineDescription());
    return std::nullopt;
}

// What the runs left for the outputs.
struct Runs {
    int status = kCompleted;
    std::vector<std::vector<kx::RunFigure>> figures;  // of each run that ended
    std::vector<kx::RunResults> results;              // of every run, for --json
};

// The chosen tests, --repeat times; every run writes its own report.
Runs RunRepeatedly(const kx::cli::Options& options, const kx::RunContext& prepared,
                   const std::optional<kx::cli::ChosenDatabase>& database,
                   const bool& disk_failed) {
    Runs runs;
    std::unique_ptr<kx::cli::RunStore> store;
    if (options.store) store = std::make_unique<kx::cli::RunStore>(*database);
    for (int run = 1; run <= options.repeat; ++run) {
        if (options.repeat > 1) {
            std::fprintf(stderr, "kestrix-cli: run %d of %d\n", run, options.repeat);
            std::fflush(stderr);
        }
        kx::RunContext context = prepared;
        kx::GoMain(context);
        const bool stopped = platform::StopRequested();
        if (kx::FatalShutdownRequested() || kx::TestAbortedThisRun() || disk_failed)
            runs.status = kEndedEarly;
        // The run as it was shown, in the bytes --save writes.
        if (store && !store->Store(kx::CurrentRunResults(),
                                   kx::ResultFileContents(kx::szGreeting().Lines())))
            runs.status = kEndedEarly;
        // The JSON document tells of every run, the one a fatal shutdown ended too.
        if (options.json) runs.results.push_back(kx::CurrentRunResults());
        if (kx::FatalShutdownRequested()) break;
        runs.figures.push_back(kx::RunFiguresOf(kx::CurrentRunResults()));
        if (stopped) break;
    }
    return runs;
}

// The spread after the last report, the JSON document, the result file and the mail, as
// asked; the exit status.
int WriteOutputs(const kx::cli::Options& options, const Runs& runs, std::FILE* report) {
    int status = runs.status;
    const bool ended = !kx::FatalShutdownRequested();
    // A stopped run's report ends with its "Test Aborted!"; it is saved and written, not
    // mailed.
    const bool stopped = platform::StopRequested();
    if (options.repeat > 1 && ended && !stopped) {
        std::fputc('\n', report);
        for (const std::string& line :
             kx::cli::SpreadTable(kx::cli::SpreadOverRuns(runs.figures), runs.figures.size()))
            std::fprintf(report, "%s\n", line.c_str());
        std::fflush(report);
    }
    if (options.json && !WriteJson(*options.json, runs.results)) status = kEndedEarly;
    if (options.save && ended) {
        std::string error;
        if (!kx::SaveResultFile(*options.save, kx::szGreeting().Lines(), &error)) {
            std::fprintf(stderr, "kestrix-cli: the report was not saved: %s\n", error.c_str());
            status = kEndedEarly;
        }
    }
    if (options.mail_to && ended && !stopped && !MailReport(options)) status = kEndedEarly;
    return status;
}

// The tests the options choose, run and written out; the exit status.
int RunTests(int argc, char** argv, const kx::cli::Options& options,
             const std::optional<kx::cli::ChosenDatabase>& database) {
    if (!OutputFilesCanBeWritten(options) || !StoredSenderCanBeMailed(options)) return kEndedEarly;
    // The first SIGINT or SIGTERM stops the run at its next safe point; the next one
    // ends the program at once.
    platform::StopOnFirstSignal();
    std::unique_ptr<QGuiApplication> gui;
    if (RunsVideo(options) && !ConnectDisplay(argc, argv, gui)) return kEndedEarly;
    bool disk_failed = false;
    kx::RunContext context;
    if (const auto status = PrepareEngine(options, &disk_failed, &context)) return *status;
    // The report goes to standard output, or to standard error when the JSON document
    // takes standard output.
    std::FILE* report = options.json && *options.json == "-" ? stderr : stdout;
    PrintLinesAsAppended(report);
    const Runs runs = RunRepeatedly(options, context, database, disk_failed);
    int status = WriteOutputs(options, runs, report);
    if (const int signal = platform::StopSignal()) status = kEndedBySignal + signal;
    kx::InstallSuiteHooks({});
    kx::szGreeting().SetListener(nullptr);
    kx::SetProgressObserver(nullptr);
    kx::SetScreenSizeSource(nullptr);
    return status;
}

// What the command line asks for: a text, the drives, a listing of the results database
// or a run.
int Run(int argc, char** argv) {
    const kx::cli::ParseResult parsed =
        kx::cli::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) return UsageError(parsed.error);
    const kx::cli::Options& options = parsed.options;
    if (options.help) {
        std::fputs(kx::cli::UsageText(CpuTestNames()).c_str(), stdout);
        return kCompleted;
    }
    if (options.version) {
        std::fputs(kx::cli::VersionText().c_str(), stdout);
        return kCompleted;
    }
    if (options.list_drives) {
        EnumerateDrivesAtStart();
        ListDrives();
        return kCompleted;
    }
    // The results database: an address given on the command line that cannot be used is
    // a usage error; one from the settings is told when the database is used.
    std::optional<kx::cli::ChosenDatabase> database;
    if (options.store || kx::cli::IsQuery(options)) {
        database = kx::cli::ChooseDatabase(options);
        if (!database->address && database->from_option) return UsageError(database->error);
    }
    // The listings run no test; their text goes where a report would.
    if (kx::cli::IsQuery(options))
        return kx::cli::RunQuery(options, *database,
                                 kx::cli::DocumentTakesStandardOutput(options) ? stderr : stdout);
    return RunTests(argc, argv, options, database);
}

}  // namespace

int main(int argc, char** argv) {
    const int status = Run(argc, argv);
    if (!StandardOutputWritten() && status == kCompleted) return kEndedEarly;
    return status;
}

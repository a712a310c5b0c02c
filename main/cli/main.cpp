// kestrix-cli: the benchmark without a window. Report lines go to standard output as
// they are appended, progress captions and messages to standard error.
#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "main/cli/cli_options.h"
#include "main/engine/processor_detection.h"
#include "main/engine/progress.h"
#include "main/engine/result_file.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/suite_runner.h"
#include "main/settings/preferences.h"
#include "main/videolink/video_branch.h"
#include "platform/message_sink.h"

namespace {

constexpr int kCompleted = 0;
constexpr int kEndedEarly = 1;
constexpr int kUsage = 2;

void PrintLinesAsAppended() {
    kx::szGreeting().SetListener([](std::size_t, const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}

void PrintProgressCaptions() {
    kx::SetProgressObserver([last = std::string()](kx::ProgressEvent event,
                                                   const std::string& caption, float) mutable {
        if (event == kx::ProgressEvent::Closed || caption == last) return;
        last = caption;
        std::fprintf(stderr, "%s\n", caption.c_str());
        std::fflush(stderr);
    });
}

bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// The video branch, with the primary screen's size from the display.
void InstallVideoBranch() {
    kx::SetScreenSizeSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return kx::ScreenSize{};
        const QSize size = screen->size();
        return kx::ScreenSize{size.width(), size.height()};
    });
    kx::SuiteHooks hooks;
    hooks.video_branch = [](bool whole_suite) { return kx::VideoBranch(whole_suite); };
    kx::InstallSuiteHooks(hooks);
}

// The stored preferences, as New Test reads them: a missing test length means short.
void ApplyStoredPreferences() {
    int code = kx::GetRegEntry();
    if (code == 5 || code == 1) kx::valuelongtest = 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kx::cli::ParseResult parsed = kx::cli::ParseArguments(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kestrix-cli: %s\n\n%s", parsed.error.c_str(),
                     kx::cli::UsageText().c_str());
        return kUsage;
    }
    const kx::cli::Options& options = parsed.options;
    if (options.help) {
        std::fputs(kx::cli::UsageText().c_str(), stdout);
        return kCompleted;
    }
    if (options.version) {
        std::fputs(kx::cli::VersionText().c_str(), stdout);
        return kCompleted;
    }
    if (options.test_value == 2) {
        std::fprintf(stderr,
                     "kestrix-cli: the disk test (--disk) is not available in this build yet\n\n%s",
                     kx::cli::UsageText().c_str());
        return kUsage;
    }
    const bool video = options.test_value == 0 || options.test_value == 3;
    if (video && !HaveDisplay()) {
        std::fprintf(stderr,
                     "kestrix-cli: the video test needs a display for the video program, and "
                     "there is none (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return kEndedEarly;
    }
    // The video branch asks the display for the screen's size.
    std::unique_ptr<QGuiApplication> gui;
    if (video) {
        // A display that cannot be reached is reported, not fatal: the windowing
        // platforms are tried in turn and the offscreen one takes over when none
        // connects. The video program inherits the environment as it was.
        const bool platform_chosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
        if (!platform_chosen) qputenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen");
        gui = std::make_unique<QGuiApplication>(argc, argv);
        if (!platform_chosen) qunsetenv("QT_QPA_PLATFORM");
        if (!platform_chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
            const char* display = std::getenv("DISPLAY");
            std::fprintf(stderr,
                         "kestrix-cli: the video test needs a display for the video program, and "
                         "the display \"%s\" cannot be reached\n",
                         display && *display ? display : std::getenv("WAYLAND_DISPLAY"));
            return kEndedEarly;
        }
        InstallVideoBranch();
    }

    platform::InstallMessageSink(platform::StderrMessageSink);
    PrintLinesAsAppended();
    PrintProgressCaptions();

    kx::DetectProcessors();
    ApplyStoredPreferences();
    if (options.longtest) kx::valuelongtest = *options.longtest;
    if (options.multithread) kx::valueyesno = *options.multithread;
    kx::TestValue = options.test_value;
    if (options.tests)
        kx::SelectTests(*options.tests);
    else
        kx::SelectAllTests();

    kx::GoMain();

    int status = kCompleted;
    if (kx::FatalShutdownRequested() || kx::TestAbortedThisRun()) status = kEndedEarly;
    if (options.save && !kx::FatalShutdownRequested()) {
        std::string error;
        if (!kx::SaveResultFile(*options.save, kx::szGreeting().Lines(), &error)) {
            std::fprintf(stderr, "kestrix-cli: the report was not saved: %s\n", error.c_str());
            status = kEndedEarly;
        }
    }
    kx::szGreeting().SetListener(nullptr);
    kx::SetProgressObserver(nullptr);
    kx::InstallSuiteHooks({});
    kx::SetScreenSizeSource(nullptr);
    return status;
}

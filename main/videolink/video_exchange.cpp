// The exchange with the video program: create pipe, start program, wait for its
// connection, write the command, read the record, wait for its end, close the pipe.
#include "main/videolink/video_exchange.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>

#include "main/engine/run_mode.h"
#include "main/videolink/test_announcement.h"
#include "platform/child_process.h"
#include "platform/local_pipe.h"
#include "platform/message_sink.h"
#include "platform/runtime_directory.h"
#include "platform/stop_request.h"

namespace kx {

const char* const szPipeName = "\\\\.\\pipe\\kxmpipe";
const char* const szVideoProgram = "kxscope.exe";

TIMES times;

namespace {

constexpr int kSliceMs = 100;

using Clock = std::chrono::steady_clock;

// The exchange in progress (hPipe and hProcess). The program's handle is kept even
// after hProcess is released, so that a program still running at the end is stopped.
struct Exchange {
    std::unique_ptr<platform::PipeServer> hPipe;
    std::unique_ptr<platform::ChildProcess> process;
    bool hProcess = false;
    Clock::time_point deadline;
    int bound_ms = 0;
    int long_test_switch = 0;
    std::array<std::uint8_t, kTimesSize> record{};
    std::size_t have = 0;
    int test = 0;  // the test the video program last announced (0: none yet)
};

Exchange* g_exchange = nullptr;
bool g_record_received = false;
std::string g_last_error = "The operation completed successfully.";

void PipeException(const std::string& text, const std::string& detail = {}) {
    platform::ShowMessage(text, "Pipe Exception", platform::MessageIcon::Error,
                          platform::MessageButtons::Ok, detail);
}

// The test the video program names itself after, read while it runs (and while an
// ended program has not been reaped yet, so a short last test is still seen).
void NoteAnnouncedTest(Exchange& x) {
    if (!x.process) return;
    if (auto test = VideoTestOfProgramName(x.process->Name())) x.test = *test;
}

// Why the record did not come, where the video program ended by itself: during which
// test, and its exit status or the signal that ended it. Empty when it still runs.
std::string EndedDetail(Exchange& x) {
    if (!x.process) return {};
    NoteAnnouncedTest(x);
    // The pipe can break a moment before the program's end can be seen.
    x.process->WaitForExit(2000);
    const std::string how = x.process->EndDescription();
    if (how.empty()) return {};
    const std::string when =
        x.test ? "during test " + std::to_string(x.test) : "before its first test";
    return "The video program ended " + when + "; " + how + ".";
}

bool PastDeadline() {
    return g_exchange && Clock::now() >= g_exchange->deadline;
}

std::string Minutes(int ms) {
    char text[32];
    if (ms >= 60000 && ms % 60000 == 0)
        std::snprintf(text, sizeof(text), "%d minute%s", ms / 60000, ms == 60000 ? "" : "s");
    else
        std::snprintf(text, sizeof(text), "%d ms", ms);
    return text;
}

}  // namespace

bool RecordReceived() {
    return g_record_received;
}

ExchangeSettings DefaultExchangeSettings() {
    ExchangeSettings settings;
    settings.program = platform::ProgramInOwnDirectory(szVideoProgram);
    return settings;
}

void ShowErrorMsg() {
    platform::ShowMessage(g_last_error, "Operation Failed", platform::MessageIcon::Warning);
}

int SendCommand() {
    if (!g_exchange || !g_exchange->hPipe) return 0;
    const auto bytes = EncodeCommand(g_exchange->long_test_switch);
    platform::PipeStatus status = g_exchange->hPipe->Write(bytes.data(), bytes.size(), 5000);
    if (status.ok()) return 1;
    g_last_error = status.text;
    const bool broken = status.error == platform::PipeError::BrokenPipe ||
                        status.error == platform::PipeError::NoData;
    PipeException(broken ? "Connection with child was already broken!" : "Bad write handle!");
    g_exchange->hProcess = false;
    return 0;
}

int DoRead() {
    if (!g_exchange || !g_exchange->hPipe) return 1;
    Exchange& x = *g_exchange;
    auto complete = [&] {
        times = DecodeTimes(x.record.data());
        g_record_received = true;
        return 1;
    };
    platform::PipeStatus status =
        x.hPipe->Read(x.record.data(), x.record.size(), &x.have, kSliceMs);
    if (status.ok()) return complete();
    if (status.error == platform::PipeError::NoData) {
        NoteAnnouncedTest(x);
        // A video program that has ended counts as a broken pipe, even where something
        // else still holds its end of the pipe open.
        if (x.process && !x.process->Running()) {
            status = x.hPipe->Read(x.record.data(), x.record.size(), &x.have, 0);
            if (status.ok()) return complete();
            status = {platform::PipeError::BrokenPipe, "The pipe has been ended."};
        } else if (platform::StopRequested()) {
            x.process.reset();  // stopped and reaped; the run ends without its record
            return 1;
        } else if (!PastDeadline()) {
            return 0;
        } else {
            x.process.reset();
            PipeException("The video program sent no timings within " + Minutes(x.bound_ms) +
                          "; it was stopped.");
            return 1;
        }
    }
    g_last_error = status.text;
    const std::string detail = EndedDetail(x);
    x.process.reset();
    if (status.error == platform::PipeError::BrokenPipe && x.have > 0) {
        char text[128];
        std::snprintf(text, sizeof(text),
                      "The video program sent %zu of the %zu bytes of its timing record.", x.have,
                      kTimesSize);
        PipeException(text, detail);
    } else {
        PipeException("Bad Read Handle!", detail);
    }
    return 1;
}

void StartProcess(int long_test_switch) {
    ExchangeSettings settings = DefaultExchangeSettings();
    settings.long_test_switch = long_test_switch;
    StartProcessWith(settings);
}

void StartProcessWith(const ExchangeSettings& settings) {
    Exchange x;
    x.bound_ms = settings.bound_ms;
    x.long_test_switch = settings.long_test_switch;
    g_record_received = false;
    if (settings.pipe_name.empty() || settings.pipe_name.size() > 100) return;

    platform::PipeStatus status;
    x.hPipe = platform::PipeServer::Create(settings.pipe_name, &status);
    if (!x.hPipe) {
        g_last_error = status.text;
        ShowErrorMsg();
        return;
    }
    if (settings.program.empty()) return;
    std::string error;
    // The video program is told where the pipe is rather than finding it itself.
    x.process = platform::ChildProcess::Start(
        settings.program, &error, {{platform::kRuntimeDirectoryVariable, x.hPipe->directory()}});
    if (!x.process) {
        g_last_error = error;
        ShowErrorMsg();
        return;
    }
    g_exchange = &x;
    struct Reset {
        ~Reset() { g_exchange = nullptr; }
    } reset;

    x.deadline = Clock::now() + std::chrono::milliseconds(settings.bound_ms);
    for (;;) {
        status = x.hPipe->WaitForConnection(kSliceMs);
        if (status.ok()) break;
        if (status.error != platform::PipeError::NoData) {
            g_last_error = status.text;
            x.process.reset();
            ShowErrorMsg();
            return;
        }
        if (!x.process->Running()) {
            x.process.reset();
            PipeException("The video program ended before it connected to the pipe.");
            return;
        }
        if (platform::StopRequested()) {
            x.process.reset();  // stopped and reaped
            return;
        }
        if (PastDeadline()) {
            x.process.reset();
            PipeException("The video program did not connect to the pipe within " +
                          Minutes(settings.bound_ms) + "; it was stopped.");
            return;
        }
    }
    x.hProcess = true;

    // The record has its own bound from here on.
    SendCommand();
    x.deadline = Clock::now() + std::chrono::milliseconds(settings.bound_ms);
    while (DoRead() == 0) {
    }

    if (x.process) {
        if (x.hProcess) x.process->WaitForExit(settings.end_grace_ms);
        x.process.reset();  // a program that has not ended by now is stopped
    }
    x.hPipe->Close();
}

}  // namespace kx

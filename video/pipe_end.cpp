// The video program's end of the pipe: PipeThread connects to the pipe the main program
// offers, reads the command (1 long test, 0 short test; other values are skipped) and
// starts the four figure threads; DoWrite sends the timing record and ends the program.
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "platform/local_pipe.h"
#include "platform/message_sink.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_threads.h"

namespace kxscope {
namespace {

std::unique_ptr<platform::PipeClient> hPipeRead;
std::string g_last_error = "The operation completed successfully.";

}  // namespace

void ShowErrorMsg() {
    platform::ShowMessage(g_last_error, "Operation Failed", platform::MessageIcon::Warning);
}

int DoRead() {
    std::uint8_t bytes[kx::kCommandSize];
    platform::PipeStatus status = hPipeRead->ReadAll(bytes, sizeof(bytes));
    if (!status.ok()) {
        g_last_error = status.text;
        ShowErrorMsg();
        scope_state.pipe.stop_reading = 1;
        return 0;
    }
    scope_state.pipe.received_command = kx::DecodeCommand(bytes);
    if (scope_state.pipe.received_command == 0 || scope_state.pipe.received_command == 1)
        scope_state.pipe.stop_reading = 1;
    return 1;
}

void PipeThread() {
    ScopeWindow* window = ScopeWindow::Instance();
    hPipeRead.reset();
    const std::string name = szPipeName;
    if (name.empty() || name.size() > 64) return;
    while (!hPipeRead && !scope_state.pipe.stop_reading) {
        platform::PipeStatus status;
        hPipeRead = platform::PipeClient::Open(name, &status);
        if (hPipeRead) break;
        if (status.error == platform::PipeError::Busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Nobody offers the pipe: the program was not started by the main program.
        platform::ShowMessage("Could not open file for read", "Exception",
                              platform::MessageIcon::Error);
        platform::ShowMessage("Run Lumaxis from Kestrix only!", "Fatal Exception",
                              platform::MessageIcon::Error);
        scope_state.pipe.stop_reading = 1;
        if (window) window->PostDestroy();
        return;
    }
    while (!scope_state.pipe.stop_reading) DoRead();
    if (window && !scope_state.closing) window->ReleaseFigureThreads();
    scope_state.pipe.stop_reading = 0;
}

void DoWrite() {
    if (hPipeRead) {
        const auto bytes = kx::EncodeTimes(scope_state.times);
        platform::PipeStatus status = hPipeRead->Write(bytes.data(), bytes.size());
        if (!status.ok() && status.error != platform::PipeError::BrokenPipe &&
            status.error != platform::PipeError::NoData) {
            g_last_error = status.text;
            ShowErrorMsg();
        }
        hPipeRead.reset();
    }
    if (ScopeWindow* window = ScopeWindow::Instance()) window->PostDestroy();
}

}  // namespace kxscope

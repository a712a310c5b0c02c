// The main program's end of the pipe for kxscope tests that run the program in process:
// offers the pipe, sends the command values, reads the record.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "main/videolink/times_record.h"
#include "platform/local_pipe.h"
#include "video/scope_strings.h"

namespace kxtest {

// Gives up after `bound` without a connection or a whole record.
class MainEnd {
  public:
    explicit MainEnd(std::vector<std::int32_t> commands,
                     std::chrono::seconds bound = std::chrono::seconds(120)) {
        std::promise<bool> listening;
        auto ready = listening.get_future();
        thread_ = std::thread([this, commands, bound, &listening] {
            platform::PipeStatus status;
            auto server = platform::PipeServer::Create(kxscope::szPipeName, &status);
            listening.set_value(server != nullptr);
            if (!server) return;
            const auto deadline = std::chrono::steady_clock::now() + bound;
            while (!server->WaitForConnection(100).ok())
                if (std::chrono::steady_clock::now() > deadline || stop_) return;
            for (std::int32_t command : commands) {
                const auto bytes = kx::EncodeCommand(command);
                if (!server->Write(bytes.data(), bytes.size(), 5000).ok()) return;
            }
            std::uint8_t record[kx::kTimesSize];
            std::size_t have = 0;
            while (have < sizeof(record)) {
                status = server->Read(record, sizeof(record), &have, 100);
                if (!status.ok() && status.error != platform::PipeError::NoData) return;
                if (std::chrono::steady_clock::now() > deadline || stop_) return;
            }
            record_ = kx::DecodeTimes(record);
            received_ = true;
        });
        listening_ = ready.get();
    }
    ~MainEnd() {
        if (thread_.joinable()) thread_.join();
    }
    bool listening() const { return listening_; }
    // Waits for the exchange to end; true when a whole record arrived.
    bool Finish() {
        thread_.join();
        return received_;
    }
    kx::TIMES record() const { return record_; }
    // Gives up waiting (the program in process ended without writing).
    void Stop() { stop_ = true; }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
    bool listening_ = false;
    bool received_ = false;
    kx::TIMES record_;
};

}  // namespace kxtest

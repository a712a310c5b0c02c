// The main program's end of the pipe for kxscope tests that run the program in process:
// offers the pipe, sends the command values, reads the record.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "main/videolink/times_record.h"
#include "platform/local_pipe.h"
#include "video/scope_strings.h"

namespace kxtest {

// A runtime directory of this test program's own (0700), named in XDG_RUNTIME_DIR so that
// the pipe meets no other program's; removed with the object.
class PrivateRuntimeDirectory {
  public:
    explicit PrivateRuntimeDirectory(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        namespace fs = std::filesystem;
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeDirectory() { std::filesystem::remove_all(path_); }
    PrivateRuntimeDirectory(const PrivateRuntimeDirectory&) = delete;
    PrivateRuntimeDirectory& operator=(const PrivateRuntimeDirectory&) = delete;

  private:
    std::filesystem::path path_;
};

// Gives up after `bound` without a connection or a whole record.
class MainEnd {
  public:
    explicit MainEnd(std::vector<std::int32_t> commands,
                     std::chrono::seconds bound = std::chrono::seconds(120)) {
        std::promise<bool> listening;
        auto ready = listening.get_future();
        thread_ = std::thread([this, commands = std::move(commands), bound, &listening] {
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

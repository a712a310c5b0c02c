// The local pipe between the main program and the video program. The logical name
// ("\\.\pipe\kxmpipe") maps to a socket in the user's runtime directory that only this
// user may reach. The server end offers one instance and talks to one client; the
// client end may be used from any thread of the video program. Every wait is bounded
// by the caller's slice, so a caller can watch something else (a process) meanwhile.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace platform {

// The socket file a logical pipe name stands for, in the user's runtime directory
// (platform/runtime_directory.h); "" when there is none.
std::string LocalPipePath(const std::string& logical_name);

enum class PipeError {
    None,
    BrokenPipe,  // the other end has gone
    NoData,      // nothing arrived within the slice; try again
    Busy,        // every instance of the pipe is taken
    NotOffered,  // nobody offers a pipe of that name
    Other,
};

struct PipeStatus {
    PipeError error = PipeError::None;
    std::string text;  // the system's text for the error
    bool ok() const { return error == PipeError::None; }
};

class PipeServer {
  public:
    ~PipeServer();
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Offers the pipe (one instance). A stale socket left by a program that died is
    // replaced; a pipe another program still offers is refused (Busy); whatever another
    // user has at the pipe's name is refused and left alone (Other, naming the owner).
    static std::unique_ptr<PipeServer> Create(const std::string& logical_name, PipeStatus* status);

    // Waits up to slice_ms for the client. A client that connected before the call
    // counts. NoData when the slice ended without a client.
    PipeStatus WaitForConnection(int slice_ms);
    bool connected() const;
    // The directory of the pipe's socket, for the program that is to connect.
    std::string directory() const;
    // Writes all of `size` bytes, waiting up to slice_ms for them to leave.
    PipeStatus Write(const void* data, std::size_t size, int slice_ms);
    // Reads what arrives within slice_ms into data + *have, up to `size` bytes in all.
    // None once `size` bytes are there; NoData when the slice ended first; BrokenPipe
    // when the client has gone (*have tells how much had arrived).
    PipeStatus Read(void* data, std::size_t size, std::size_t* have, int slice_ms);
    // Flushes, disconnects and closes the pipe; the socket file is removed.
    void Close();

    struct Impl;

  private:
    explicit PipeServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

class PipeClient {
  public:
    ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Opens the pipe for reading and writing. Busy when every instance is taken,
    // NotOffered when no program offers it.
    static std::unique_ptr<PipeClient> Open(const std::string& logical_name, PipeStatus* status);

    // Blocks until exactly `size` bytes have been read, the server has gone (BrokenPipe)
    // or an error occurred.
    PipeStatus ReadAll(void* data, std::size_t size);
    // Writes `size` bytes in one call; BrokenPipe when the server has gone.
    PipeStatus Write(const void* data, std::size_t size);

  private:
    explicit PipeClient(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace platform

// Starting a companion program (the video program) and watching it. Programs are taken
// from the directory of the running executable only, never from the current directory
// or a search path. A program that is still running when its handle goes is stopped, and
// so is one still running when a signal ends this program (platform/signal_cleanup.h), so
// none is left behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The directory of the running executable (no trailing slash).
std::string OwnExecutableDirectory();
// The file name a program named in the Windows form ("kxscope.exe") has here.
std::string ExecutableFileName(const std::string& name);
// `name` (in either form) in that directory.
std::string ProgramInOwnDirectory(const std::string& name);

class ChildProcess {
  public:
    ~ChildProcess();  // stops the program if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `path` without arguments, in the caller's environment (with `environment`'s
    // variables set on top) and current directory; standard input and output are the
    // null device, standard error is the caller's. Null with the system's text in *error
    // when it cannot be started.
    static std::unique_ptr<ChildProcess> Start(
        const std::string& path, std::string* error,
        const std::vector<std::pair<std::string, std::string>>& environment = {});

    std::int64_t pid() const;
    bool Running();
    // Waits up to `ms` for the program to end; true when it has ended.
    bool WaitForExit(int ms);
    // Asks the program to end, then ends it by force after a short grace; reaps it.
    void Stop();
    // How the program ended once it has: "it exited with status 3", "it was killed by
    // signal 9 (SIGKILL)"; empty while it runs.
    std::string EndDescription();
    // The system's name of the running program (its process name, which a program may
    // change); empty when it cannot be read.
    std::string Name() const;

    struct Impl;

  private:
    explicit ChildProcess(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform

namespace platform {
// False when the process's standard input is not an open handle.
bool StandardInputValid();
// Sets the system's name of this process (as ChildProcess::Name reads it in the parent;
// the system keeps at most 15 characters). Silently kept as it was where not permitted.
void SetOwnProcessName(const std::string& name);
}  // namespace platform

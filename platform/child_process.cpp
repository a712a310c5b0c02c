// Child programs on QProcess.
#include "platform/child_process.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <climits>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/signal_cleanup.h"

namespace platform {

std::string OwnExecutableDirectory() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating zero, so the length has to come from its result.
    std::string path(buffer, static_cast<std::size_t>(n));
    auto slash = path.find_last_of('/');
    // For a program directly under the root the slash itself is kept, giving "/" rather than an
    // empty string.
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// A name that is just ".exe" stays whole, as removing the suffix would leave nothing. The
// comparison is case-sensitive.
std::string ExecutableFileName(const std::string& name) {
    constexpr std::string_view suffix = ".exe";
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return name.substr(0, name.size() - suffix.size());
    return name;
}

std::string ProgramInOwnDirectory(const std::string& name) {
    std::string dir = OwnExecutableDirectory();
    std::string file = ExecutableFileName(name);
    return dir == "/" ? "/" + file : dir + "/" + file;
}

struct ChildProcess::Impl {
    QProcess process;
    // The program's process descriptor (-1 where the system has none) and its place in
    // the list of children stopped when a signal ends this program.
    int pidfd = -1;
    CleanupSlot on_signal = -1;

    // Needs a started process, since the process number is read here; Start calls it only after
    // waitForStarted has succeeded.
    void WatchForSignal() {
        const auto pid = static_cast<int>(process.processId());
        pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        on_signal = StopChildOnSignal(pid, pidfd);
    }
    // Once the program has been reaped its number may go to another process.
    void ForgetIfEnded() {
        if (process.state() == QProcess::NotRunning) ForgetOnSignal(on_signal);
    }
    // The signal registration is withdrawn before the descriptor it was given is closed, so that
    // it does not refer to a number the system may hand out again.
    ~Impl() {
        ForgetOnSignal(on_signal);
        if (pidfd >= 0) ::close(pidfd);
    }
};

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ChildProcess::~ChildProcess() {
    Stop();
}

std::unique_ptr<ChildProcess> ChildProcess::Start(
    const std::string& path, std::string* error,
    const std::vector<std::pair<std::string, std::string>>& environment) {
    QFileInfo info(QString::fromStdString(path));
    if (!info.exists()) {
        *error = "The system cannot find the file specified: " + path;
        return nullptr;
    }
    if (!info.isFile() || !info.isExecutable()) {
        *error = "Access is denied: " + path + " is not an executable program.";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->process.setProgram(info.absoluteFilePath());
    if (!environment.empty()) {
        // setProcessEnvironment replaces the whole environment, so the additions go on top of a
        // copy of the current one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : environment)
            env.insert(QString::fromStdString(name), QString::fromStdString(value));
        impl->process.setProcessEnvironment(env);
    }
    impl->process.setStandardInputFile(QProcess::nullDevice());
    impl->process.setStandardOutputFile(QProcess::nullDevice());
    impl->process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Lives until Start returns and so covers the start as well as the registration in
    // WatchForSignal.
    const ChildStartGuard starting;
    const sigset_t child_mask = starting.MaskBefore();
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. A
    // signal mask survives exec, so the program would otherwise keep whatever mask was in force at
    // the fork.
    impl->process.setChildProcessModifier(
        [child_mask] { ::pthread_sigmask(SIG_SETMASK, &child_mask, nullptr); });
    impl->process.start(QIODevice::ReadWrite);
    if (!impl->process.waitForStarted(30000)) {
        *error = impl->process.errorString().toStdString();
        // A start that timed out may still have a process behind it; it is killed before null is
        // returned.
        if (impl->process.state() != QProcess::NotRunning) {
            impl->process.kill();
            impl->process.waitForFinished(5000);
        }
        return nullptr;
    }
    impl->WatchForSignal();
    // The constructor is private, which rules out make_unique here.
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(impl)));
}

std::int64_t ChildProcess::pid() const {
    return impl_ ? impl_->process.processId() : 0;
}

// Polls without blocking, and needs no event loop to learn of an exit. The exchange relies on this
// between its short waits on the pipe.
bool ChildProcess::Running() {
    if (!impl_ || impl_->process.state() == QProcess::NotRunning) return false;
    // Lets QProcess notice an exit that happened since the last look.
    impl_->process.waitForFinished(0);
    impl_->ForgetIfEnded();
    return impl_->process.state() != QProcess::NotRunning;
}

bool ChildProcess::WaitForExit(int ms) {
    if (!Running()) return true;
    impl_->process.waitForFinished(ms);
    impl_->ForgetIfEnded();
    // The state gives the answer, because waitForFinished also returns false for a process that
    // has already finished.
    return impl_->process.state() == QProcess::NotRunning;
}

// Can block for about eight seconds: three after the polite request and five after the kill.
// Dropping impl_ makes a second call do nothing, but it also loses the exit status, so
// EndDescription has to be read before.
void ChildProcess::Stop() {
    if (!impl_) return;
    if (impl_->process.state() != QProcess::NotRunning) {
        impl_->process.terminate();
        if (!impl_->process.waitForFinished(3000)) {
            impl_->process.kill();
            impl_->process.waitForFinished(5000);
        }
    }
    impl_.reset();
}

std::string ChildProcess::EndDescription() {
    if (!impl_ || Running()) return {};
    const int code = impl_->process.exitCode();
    if (impl_->process.exitStatus() == QProcess::NormalExit)
        return "it exited with status " + std::to_string(code);
    // QProcess gives the signal's number as the exit code of a program a signal ended.
    const char* abbrev = ::sigabbrev_np(code);
    return "it was killed by signal " + std::to_string(code) +
           (abbrev ? std::string(" (SIG") + abbrev + ")" : std::string());
}

// QProcess reports process number 0 once it has noticed the end, so the name is empty from then
// on. Until then an ended program can still be read.
std::string ChildProcess::Name() const {
    const std::int64_t id = pid();
    if (id <= 0) return {};
    std::ifstream comm("/proc/" + std::to_string(id) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

}  // namespace platform

#include <fcntl.h>

namespace platform {
bool StandardInputValid() {
    // F_GETFD changes nothing and fails only when descriptor 0 is not open.
    return ::fcntl(0, F_GETFD) != -1;
}

void SetOwnProcessName(const std::string& name) {
    // /proc/self/comm names the process's main thread from whichever thread writes it.
    std::ofstream comm("/proc/self/comm");
    // The kernel's name buffer has 16 bytes including the terminating zero.
    comm << name.substr(0, 15);
}
}  // namespace platform

// A real SMTP server for the tests: Debian's aiosmtpd on 127.0.0.1 on a free port,
// storing every mail it accepts in a maildir.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    // -1, which no server can listen on, when the system gives no port.
    const bool bound = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
                       ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) == 0;
    if (s >= 0) ::close(s);
    return bound ? ntohs(a.sin_port) : -1;
}

inline bool CanConnect(int port) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0;
    ::close(s);
    return ok;
}

// A real SMTP server: Debian's aiosmtpd, storing every mail in a maildir.
class SmtpServerProcess {
  public:
    explicit SmtpServerProcess(const std::filesystem::path& maildir) : port_(FreePort()) {
        // The handler makes the maildir (with its tmp, new and cur) itself.
        std::filesystem::create_directories(maildir.parent_path());
        pid_ = ::fork();
        if (pid_ == 0) {
            const std::string listen = "127.0.0.1:" + std::to_string(port_);
            ::execl("/usr/bin/python3", "python3", "-m", "aiosmtpd", "-n", "-l", listen.c_str(),
                    "-c", "aiosmtpd.handlers.Mailbox", maildir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline && !CanConnect(port_))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ready_ = CanConnect(port_);
    }
    ~SmtpServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    int port() const { return port_; }

  private:
    int port_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The mails in a maildir's "new" folder.
inline std::vector<std::string> ReadMaildir(const std::filesystem::path& maildir) {
    std::vector<std::string> mails;
    if (!std::filesystem::exists(maildir / "new")) return mails;
    for (const auto& entry : std::filesystem::directory_iterator(maildir / "new")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        mails.push_back(text.str());
    }
    return mails;
}

}  // namespace kxtest

// A strict real SMTP server for the tests: a private Postfix instance (Debian's postfix,
// installed by scripts/bootstrap --test) with its own configuration and queue in a fresh
// folder under /tmp, listening on 127.0.0.1 (and ::1 when asked) on a free port. It
// refuses what strict servers refuse: bare line feeds in DATA and a HELO name that is
// not fully qualified. Accepted mails stay in the queue (no queue manager runs), where
// the test reads them with postcat. Postfix's master runs only as root; elsewhere, or
// where postfix is not installed, `skip_reason()` says why it cannot run.
#pragma once

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/smtp_server.h"

namespace kxtest {

class PostfixServer {
  public:
    static constexpr const char* kMaster = "/usr/lib/postfix/sbin/master";

    // Also listens on [::1] at `port6()` when `ipv6`.
    explicit PostfixServer(bool ipv6 = false) : port_(FreePort()) {
        namespace fs = std::filesystem;
        if (::access(kMaster, X_OK) != 0 || ::access("/usr/sbin/postcat", X_OK) != 0) {
            skip_ = "Postfix is not installed (scripts/bootstrap --test installs postfix)";
            return;
        }
        if (::geteuid() != 0) {
            skip_ = "Postfix's master program runs only as root";
            return;
        }
        const passwd* postfix = ::getpwnam("postfix");
        if (!postfix) {
            reason_ = "there is no postfix user";
            return;
        }
        char pattern[] = "/tmp/kx-postfix-XXXXXX";
        if (!::mkdtemp(pattern)) {
            reason_ = "cannot make a folder under /tmp";
            return;
        }
        dir_ = pattern;
        // Postfix's daemons run as the postfix user and must reach the queue.
        ::chmod(dir_.c_str(), 0755);
        fs::create_directories(dir_ + "/conf");
        fs::create_directories(dir_ + "/queue");
        fs::create_directories(dir_ + "/data");
        if (::chown((dir_ + "/data").c_str(), postfix->pw_uid, postfix->pw_gid) != 0) {
            reason_ = "cannot give the data folder to the postfix user";
            return;
        }
        if (ipv6) port6_ = FreePort();
        std::ofstream(dir_ + "/conf/main.cf")
            << "compatibility_level = 3.6\n"
               "queue_directory = "
            << dir_
            << "/queue\n"
               "data_directory = "
            << dir_
            << "/data\n"
               "mail_owner = postfix\n"
               "setgid_group = postdrop\n"
               "myhostname = mx.kestrix.test\n"
               "mydomain = kestrix.test\n"
               "myorigin = kestrix.test\n"
               "mydestination =\n"
               "inet_interfaces = loopback-only\n"
               "inet_protocols = "
            << (ipv6 ? "all" : "ipv4")
            << "\n"
               "mynetworks =\n"
               "relay_domains = example.org\n"
               "alias_maps =\n"
               "alias_database =\n"
               "local_recipient_maps =\n"
               // The settings strict servers use against SMTP smuggling and bare names;
               // no client is excluded from them.
               "smtpd_forbid_bare_newline = reject\n"
               "smtpd_forbid_bare_newline_exclusions =\n"
               "smtpd_helo_required = yes\n"
               "smtpd_helo_restrictions = reject_invalid_helo_hostname, "
               "reject_non_fqdn_helo_hostname\n"
               "smtpd_relay_restrictions = permit_auth_destination, reject_unauth_destination\n"
               "maillog_file = /dev/stdout\n";
        {
            std::ofstream master(dir_ + "/conf/master.cf");
            master << "127.0.0.1:" << port_ << " inet n - n - 1 smtpd\n";
            if (ipv6) master << "[::1]:" << port6_ << " inet n - n - 1 smtpd\n";
            master << "cleanup unix n - n - 0 cleanup\n"
                      "rewrite unix - - n - - trivial-rewrite\n"
                      "proxymap unix - - n - - proxymap\n"
                      "anvil unix - - n - 1 anvil\n"
                      "postlog unix-dgram n - n - 1 postlogd\n";
        }
        // Makes the queue's folders with their owners and modes.
        if (Run({"/usr/sbin/postfix", "-c", dir_ + "/conf", "check"}) != 0) {
            reason_ = "postfix check failed: " + Log();
            return;
        }
        pid_ = Spawn({kMaster, "-d", "-c", dir_ + "/conf"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                reason_ = "Postfix's master ended at its start: " + Log();
                return;
            }
            if (CanConnect(port_)) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        reason_ = "Postfix did not listen within 30 s: " + Log();
    }

    ~PostfixServer() {
        if (pid_ > 0) {
            // The master stops its daemons and then itself.
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PostfixServer(const PostfixServer&) = delete;
    PostfixServer& operator=(const PostfixServer&) = delete;

    // Non-empty when Postfix cannot run here at all (not installed, not root).
    const std::string& skip_reason() const { return skip_; }
    bool ready() const { return ready_; }
    // Why it did not start although it could have.
    std::string reason() const { return reason_; }
    int port() const { return port_; }
    int port6() const { return port6_; }

    // Each queued mail as postcat shows it: the envelope ("recipient: ..." lines), then
    // the header and the body with line feeds.
    std::vector<std::string> QueuedMails() const {
        std::vector<std::string> mails;
        std::error_code ec;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(dir_ + "/queue/incoming", ec)) {
            if (!entry.is_regular_file()) continue;
            const std::string out = dir_ + "/postcat.out";
            if (Run({"/usr/sbin/postcat", "-c", dir_ + "/conf", "-e", "-h", "-b",
                     entry.path().string()},
                    out) == 0)
                mails.push_back(Read(out));
        }
        return mails;
    }
    std::string Log() const { return Read(dir_ + "/postfix.log"); }

  private:
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    pid_t Spawn(std::vector<std::string> args, const std::string& out = {}) const {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string log = out.empty() ? dir_ + "/postfix.log" : out;
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int fd =
            ::open(log.c_str(), O_WRONLY | O_CREAT | (out.empty() ? O_APPEND : O_TRUNC), 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int Run(std::vector<std::string> args, const std::string& out = {}) const {
        const pid_t pid = Spawn(std::move(args), out);
        int status = 0;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int port_;
    int port6_ = 0;
    std::string dir_;
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string skip_, reason_;
};

}  // namespace kxtest

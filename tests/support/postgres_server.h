// A PostgreSQL server of its own for tests and benchmarks: Debian's initdb and postgres
// make a cluster in a fresh folder under /tmp and serve it on a Unix socket in that
// folder only (no TCP), with trust for that socket. initdb refuses to run as root, so as
// root the cluster belongs to the postgres user that Debian's package creates. The
// server is told to stop when this process ends, however it ends (parent-death signal),
// and is stopped and its folder removed when the object goes. Free of any test
// framework, so the tests and the bench tools share it.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kxtest {

class ScratchPostgres {
  public:
    struct Settings {
        bool durable = false;                 // fsync on (benchmarks); off for tests
        std::vector<std::string> hba_lines;   // pg_hba.conf lines before the trust line
    };

    ScratchPostgres() : ScratchPostgres(Settings{}) {}
    explicit ScratchPostgres(const Settings& settings) {
        namespace fs = std::filesystem;
        bindir_ = FindBinDir();
        if (bindir_.empty()) {
            reason_ = "PostgreSQL's server programs are not installed (Debian package postgresql)";
            return;
        }
        char pattern[] = "/tmp/kx-pg-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            reason_ = "cannot make a folder for the server under /tmp";
            return;
        }
        dir_ = pattern;
        if (::geteuid() == 0) {
            const passwd* user = ::getpwnam("postgres");
            if (user == nullptr) {
                reason_ = "running as root and there is no postgres user to run the server as";
                return;
            }
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
            if (::chown(dir_.c_str(), uid_, gid_) != 0) {
                reason_ = "cannot give the server's folder to the postgres user";
                return;
            }
        }
        const std::string data = dir_ + "/data";
        if (RunAsOwner({bindir_ + "/initdb", "-D", data, "-U", superuser(), "-A", "trust",
                        "-E", "UTF8", "--locale=C", "--no-sync"},
                       dir_ + "/initdb.log") != 0) {
            reason_ = "initdb failed: " + Tail(dir_ + "/initdb.log");
            return;
        }
        {
            std::ofstream hba(data + "/pg_hba.conf", std::ios::trunc);
            for (const std::string& line : settings.hba_lines) hba << line << "\n";
            hba << "local all all trust\n";
        }
        std::vector<std::string> server = {
            bindir_ + "/postgres", "-D", data, "-k", dir_, "-p", std::to_string(port()),
            "-c", "listen_addresses=", "-c", "shared_buffers=16MB", "-c", "max_connections=60"};
        if (!settings.durable) {
            for (const char* s : {"fsync=off", "synchronous_commit=off", "full_page_writes=off"}) {
                server.push_back("-c");
                server.push_back(s);
            }
        }
        pid_ = StartAsOwner(server, dir_ + "/server.log");
        if (pid_ <= 0) {
            reason_ = "cannot start postgres";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                reason_ = "postgres ended at its start: " + Tail(dir_ + "/server.log");
                return;
            }
            if (Ready(data + "/postmaster.pid")) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        reason_ = "postgres did not become ready in 60 s: " + Tail(dir_ + "/server.log");
    }

    ~ScratchPostgres() {
        if (pid_ > 0) {
            ::kill(pid_, SIGINT);  // fast shutdown: ends the sessions, then the server
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, nullptr, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    ScratchPostgres(const ScratchPostgres&) = delete;
    ScratchPostgres& operator=(const ScratchPostgres&) = delete;

    bool ready() const { return ready_; }
    const std::string& reason() const { return reason_; }
    const std::string& socket_dir() const { return dir_; }
    int port() const { return 5432; }  // the socket is in a folder of its own: no clash
    static std::string superuser() { return "kestrix"; }
    const std::string& bindir() const { return bindir_; }

    // The address of database `db` for the superuser, in URL form.
    std::string Url(const std::string& db) const {
        return "postgresql:///" + db + "?host=" + dir_ + "&port=" + std::to_string(port()) +
               "&user=" + superuser();
    }

    // Runs SQL through psql as the superuser; its exit status (0 when all went well).
    int Psql(const std::string& db, const std::string& sql) const {
        return Run({bindir_ + "/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_, "-p",
                    std::to_string(port()), "-U", superuser(), "-d", db, "-c", sql},
                   dir_ + "/psql.log");
    }
    bool CreateDatabase(const std::string& name) const {
        return Run({bindir_ + "/createdb", "-h", dir_, "-p", std::to_string(port()), "-U",
                    superuser(), name},
                   dir_ + "/createdb.log") == 0;
    }
    std::string ServerLog() const { return Tail(dir_ + "/server.log"); }

  private:
    static std::string FindBinDir() {
        namespace fs = std::filesystem;
        std::vector<std::pair<int, std::string>> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
            const std::string bin = entry.path().string() + "/bin";
            if (::access((bin + "/initdb").c_str(), X_OK) != 0) continue;
            found.emplace_back(std::atoi(entry.path().filename().c_str()), bin);
        }
        if (!found.empty()) return std::max_element(found.begin(), found.end())->second;
        // Elsewhere the client package's pg_config knows the server's folder.
        std::string bindir;
        if (FILE* pipe = ::popen("pg_config --bindir 2>/dev/null", "r")) {
            char line[4096];
            if (std::fgets(line, sizeof line, pipe)) bindir = line;
            ::pclose(pipe);
        }
        while (!bindir.empty() && (bindir.back() == '\n' || bindir.back() == ' ')) bindir.pop_back();
        return !bindir.empty() && ::access((bindir + "/initdb").c_str(), X_OK) == 0 ? bindir : "";
    }

    static bool Ready(const std::string& pid_file) {
        // postmaster.pid's eighth line is the server's state: "ready" once it serves.
        std::ifstream in(pid_file);
        std::string line;
        for (int i = 0; i < 8 && std::getline(in, line); ++i) {}
        return line.rfind("ready", 0) == 0;
    }

    static std::string Tail(const std::string& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        if (text.size() > 1500) text = text.substr(text.size() - 1500);
        return text;
    }

    static std::vector<char*> Argv(std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    }

    // A child with its output in `log`, as the cluster's owner when `as_owner`.
    pid_t Spawn(std::vector<std::string> args, const std::string& log, bool as_owner,
                bool stop_with_parent) const {
        std::vector<char*> argv = Argv(args);
        const std::string home = dir_;
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        if (as_owner && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0)
                ::_exit(126);
        }
        // Set after the change of user, which clears it.
        if (stop_with_parent) ::prctl(PR_SET_PDEATHSIG, SIGINT);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::close(fd);
        }
        // The server's owner may not enter the folder this program runs in.
        if (::chdir(home.c_str()) != 0) ::_exit(125);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, 0);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }

    static int Wait(pid_t pid) {
        if (pid <= 0) return -1;
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int RunAsOwner(std::vector<std::string> args, const std::string& log) const {
        return Wait(Spawn(std::move(args), log, true, true));
    }
    pid_t StartAsOwner(std::vector<std::string> args, const std::string& log) const {
        return Spawn(std::move(args), log, true, true);
    }
    int Run(std::vector<std::string> args, const std::string& log) const {
        return Wait(Spawn(std::move(args), log, false, true));
    }

    std::string bindir_;
    std::string dir_;
    uid_t uid_ = ::getuid();
    gid_t gid_ = ::getgid();
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string reason_;
};

}  // namespace kxtest

// The local pipe with both ends in one process, over a socket in a private runtime
// directory, and the start and stop of child programs.
#include "platform/local_pipe.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/child_process.h"
#include "platform/single_instance.h"

namespace {

namespace fs = std::filesystem;
using platform::PipeError;

// With the C++ escapes undone, the name reads \\.\pipe\kxmpipe. The first test below holds that
// just the part after the last backslash names the socket file, so this gives "kxmpipe".
constexpr const char* kName = "\\\\.\\pipe\\kxmpipe";

// Gives each test an empty directory of its own and points XDG_RUNTIME_DIR at it, so the sockets
// the tests make cannot meet those of a running program. The process id in its name keeps test
// processes running side by side apart.
class LocalPipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx-pipe-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // create_directories leaves the mode to the umask; replacing it sets exactly 0700,
        // whatever umask the tests run under.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(LocalPipeTest, NameMapsToASocketInTheRuntimeDirectory) {
    EXPECT_EQ(platform::LocalPipePath(kName), (dir_ / "kxmpipe").string());
    EXPECT_EQ(platform::LocalPipePath("other"), (dir_ / "other").string());
}

// The client connects before the server waits: the wait still sees the connection.
TEST_F(LocalPipeTest, AConnectionMadeBeforeTheWaitCountsAndBytesGoBothWays) {
    platform::PipeStatus status;
    auto server = platform::PipeServer::Create(kName, &status);
    ASSERT_TRUE(server) << status.text;
    auto client = platform::PipeClient::Open(kName, &status);
    ASSERT_TRUE(client) << status.text;
    // Connecting to a listening Unix socket completes without an accept, so Open could succeed
    // above on this same thread. The pause makes sure the connection is already queued when the
    // wait begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(server->WaitForConnection(1000).ok());
    EXPECT_TRUE(server->connected());

    const std::uint8_t command[4] = {1, 0, 0, 0};
    ASSERT_TRUE(server->Write(command, 4, 1000).ok());
    std::uint8_t got[4] = {};
    ASSERT_TRUE(client->ReadAll(got, 4).ok());
    EXPECT_EQ(got[0], 1);

    std::uint8_t record[32];
    for (int i = 0; i < 32; ++i) record[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(client->Write(record, 32).ok());
    std::uint8_t back[32] = {};
    // The count is carried from call to call, so a record that comes in pieces is completed in
    // place: after 20 bytes the next Read goes on at offset 20 and needs 12 more. NoData ends one
    // slice of waiting and is no failure, so the loop goes on.
    std::size_t have = 0;
    while (have < 32) {
        status = server->Read(back, 32, &have, 1000);
        ASSERT_TRUE(status.ok() || status.error == PipeError::NoData) << status.text;
    }
    EXPECT_EQ(std::memcmp(back, record, 32), 0);

    // One instance: nobody else may connect once the client is in.
    auto second = platform::PipeClient::Open(kName, &status);
    EXPECT_FALSE(second);
    // A server that is already taken gives the same error as no server at all.
    EXPECT_EQ(status.error, PipeError::NotOffered);
}

TEST_F(LocalPipeTest, EitherEndSeesTheOtherGo) {
    platform::PipeStatus status;
    auto server = platform::PipeServer::Create(kName, &status);
    ASSERT_TRUE(server);
    auto client = platform::PipeClient::Open(kName, &status);
    ASSERT_TRUE(client);
    ASSERT_TRUE(server->WaitForConnection(1000).ok());

    // Nothing sent yet: the slice ends with no data.
    std::uint8_t buffer[32];
    std::size_t have = 0;
    // A client that is silent but still there must give NoData, not BrokenPipe; the caller can
    // tell by this whether to go on waiting.
    EXPECT_EQ(server->Read(buffer, 32, &have, 50).error, PipeError::NoData);

    // The client goes after 20 bytes of a 32-byte record, so the server holds an unfinished record
    // when it learns of the end.
    const std::uint8_t part[20] = {};
    ASSERT_TRUE(client->Write(part, 20).ok());
    client.reset();
    // The bytes and the end of the stream may be reported by separate reads, so the read is
    // repeated, for at most 20 slices of 100 ms. The 20 bytes that did arrive stay counted in have
    // after the break.
    for (int i = 0; i < 20 && status.error != PipeError::BrokenPipe; ++i)
        status = server->Read(buffer, 32, &have, 100);
    EXPECT_EQ(status.error, PipeError::BrokenPipe);
    EXPECT_EQ(have, 20u);

    // The other direction uses a second name, because the first server object is still alive and
    // may hold its own.
    auto client2_server = platform::PipeServer::Create("\\\\.\\pipe\\second", &status);
    ASSERT_TRUE(client2_server);
    auto client2 = platform::PipeClient::Open("\\\\.\\pipe\\second", &status);
    ASSERT_TRUE(client2);
    ASSERT_TRUE(client2_server->WaitForConnection(1000).ok());
    client2_server->Close();
    std::uint8_t command[4];
    EXPECT_EQ(client2->ReadAll(command, 4).error, PipeError::BrokenPipe);
    // By default, writing to a socket whose peer has closed raises SIGPIPE, which would end the
    // whole test program. Getting an error back here shows that the signal is kept away.
    EXPECT_EQ(client2->Write(command, 4).error, PipeError::BrokenPipe);
    EXPECT_FALSE(fs::exists(dir_ / "second")) << "the socket file stays after Close";
}

TEST_F(LocalPipeTest, NoServerMeansNotOffered) {
    platform::PipeStatus status;
    EXPECT_FALSE(platform::PipeClient::Open(kName, &status));
    EXPECT_EQ(status.error, PipeError::NotOffered);
    EXPECT_FALSE(status.text.empty());
}

// Another user's socket at the pipe's name (where the runtime directory let others in):
// refused with its owner named, and left as it is, whether a server listens on it or it
// is stale. Making a socket another user owns takes root.
TEST_F(LocalPipeTest, AnotherUsersSocketAtThePipesNameIsRefusedAndLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: a socket of another user cannot be made here";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const fs::path path = platform::LocalPipePath(kName);
    // The first round has a live server behind the socket. In the second the socket is bound but
    // does not listen, so a connection would be refused, just as with a file left by a program
    // that has ended.
    for (bool listening : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying one byte less than the array holds keeps the last byte at the zero set by the
        // initialiser, so the path is terminated at any length.
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        if (listening) {
            ASSERT_EQ(::listen(fd, 4), 0);
        }
        // bind makes the file as the calling user, so the owner can be changed only after it.
        ASSERT_EQ(::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        // The inode is noted beforehand: a socket removed and made again under the same name would
        // show up as another number, even if its path looked the same.
        struct stat before {};
        ASSERT_EQ(::lstat(path.c_str(), &before), 0);

        platform::PipeStatus status;
        auto server = platform::PipeServer::Create(kName, &status);
        EXPECT_FALSE(server) << listening;
        EXPECT_EQ(status.error, PipeError::Other) << listening;
        EXPECT_EQ(status.text, "The pipe's name " + path.string() +
                                   " is held by a socket of another user (user nobody, uid " +
                                   std::to_string(nobody->pw_uid) +
                                   "); the video test does not use another user's pipe.");
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << "the other user's socket is still there";
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, nobody->pw_uid);
        ::close(fd);
        // Closing the descriptor leaves the socket file behind, and bind fails on a path that
        // exists, so the next round needs it gone.
        fs::remove(path);
    }
}

TEST(ChildProcessTest, ProgramsComeFromTheOwnExecutablesDirectory) {
    const std::string own = platform::OwnExecutableDirectory();
    EXPECT_TRUE(fs::exists(fs::path(own)));
    // equivalent compares the files themselves and not the spelling, so a path that leads through
    // a link also passes.
    EXPECT_TRUE(fs::equivalent(fs::canonical("/proc/self/exe").parent_path(), fs::path(own)));
    EXPECT_EQ(platform::ProgramInOwnDirectory("kxscope.exe"), own + "/kxscope");
    EXPECT_EQ(platform::ProgramInOwnDirectory("kxscope"), own + "/kxscope");
    EXPECT_EQ(platform::ExecutableFileName("kxscope.exe"), "kxscope");
    // A name that is nothing but the ending is kept, as cutting it would leave an empty file name.
    EXPECT_EQ(platform::ExecutableFileName(".exe"), ".exe");
}

TEST_F(LocalPipeTest, StopEndsAProgramThatStillRuns) {
    const fs::path script = dir_ / "sleeper";
    {
        // The inner scope closes the script before it is started: until then its text may sit in
        // the stream's buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream out(script);
        // exec puts sleep in the shell's place under the same pid. Without it sleep would be a
        // child of the shell and could outlive the process that Stop ends.
        out << "#!/bin/sh\nexec sleep 600\n";
    }
    ::chmod(script.c_str(), 0700);
    std::string error;
    auto child = platform::ChildProcess::Start(script.string(), &error);
    ASSERT_TRUE(child) << error;
    const auto pid = child->pid();
    EXPECT_TRUE(child->Running());
    EXPECT_FALSE(child->WaitForExit(100));
    child->Stop();
    EXPECT_FALSE(child->Running());
    // A process that has ended keeps its /proc entry until its parent collects its exit status, so
    // this also holds Stop to waiting for the child, not just to killing it.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid))) << "the program was left behind";
}

TEST_F(LocalPipeTest, WhatIsNoProgramIsNotStarted) {
    std::string error;
    EXPECT_FALSE(platform::ChildProcess::Start("/nonexistent/program", &error));
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos);
    const fs::path text = dir_ / "notes.txt";
    // The temporary stream creates the file without execute rights and closes it at the end of the
    // statement, so Start meets a complete file that exists but cannot be run.
    std::ofstream(text) << "not a program\n";
    EXPECT_FALSE(platform::ChildProcess::Start(text.string(), &error));
    EXPECT_NE(error.find("not an executable"), std::string::npos) << error;
}

// Without XDG_RUNTIME_DIR the pipe and the single-instance check never use a fixed name
// in a shared directory. Here the old fallbacks are taken by "another user" first: the
// runtime directory's name in the temporary directory is a file, and in the temporary
// directory itself a server listens on the pipe's and the instance channel's names.
class NoRuntimeDirectoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx-noruntime-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "tmp");
        // Only variables that are set are saved, and their values are copied before setenv can
        // change them. TearDown clears all four and then puts the saved ones back, so one that was
        // unset ends up unset again.
        for (const char* name :
             {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "KESTRIX_RUNTIME_DIR"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("KESTRIX_RUNTIME_DIR");
        ::setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
        const passwd* pw = ::getpwuid(::geteuid());
        ASSERT_NE(pw, nullptr);
        std::ofstream(dir_ / "tmp" / (std::string("runtime-") + pw->pw_name)) << "not yours";
        hostile_.push_back(Listen(dir_ / "tmp" / "kxmpipe"));
        hostile_.push_back(
            Listen(dir_ / "tmp" / ("kestrix-test-" + std::to_string(::getuid()) + ".socket")));
    }
    void TearDown() override {
        for (int fd : hostile_) ::close(fd);
        for (const char* name :
             {"XDG_RUNTIME_DIR", "TMPDIR", "XDG_CACHE_HOME", "KESTRIX_RUNTIME_DIR"})
            ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
        fs::remove_all(dir_);
    }
    // Returns the descriptor still open, since the name has a live listener only as long as it is;
    // TearDown closes it. The checks are EXPECT because ASSERT returns without a value and cannot
    // be used in a function that returns int.
    static int Listen(const fs::path& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
            << path;
        EXPECT_EQ(::listen(fd, 4), 0);
        return fd;
    }
    fs::path dir_;
    std::vector<int> hostile_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(NoRuntimeDirectoryTest, ThePipeLivesInTheUsersOwnCacheDirectoryAndWorks) {
    const fs::path own = dir_ / "cache" / "kestrix";
    EXPECT_EQ(platform::LocalPipePath(kName), (own / "kxmpipe").string());
    // No server has been created yet, so it was LocalPipePath that made this directory, with mode
    // 0700.
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    platform::PipeStatus status;
    auto server = platform::PipeServer::Create(kName, &status);
    ASSERT_TRUE(server) << status.text;
    EXPECT_EQ(server->directory(), own.string());
    auto client = platform::PipeClient::Open(kName, &status);
    ASSERT_TRUE(client) << status.text;
    ASSERT_TRUE(server->WaitForConnection(1000).ok());
    const std::uint8_t command[4] = {1, 0, 0, 0};
    ASSERT_TRUE(server->Write(command, 4, 1000).ok());
    std::uint8_t got[4] = {};
    ASSERT_TRUE(client->ReadAll(got, 4).ok());
    EXPECT_EQ(got[0], 1);
    EXPECT_TRUE(fs::is_socket(dir_ / "tmp" / "kxmpipe"));  // the other user's is untouched
}

TEST_F(NoRuntimeDirectoryTest, TheSingleInstanceCheckStillFindsTheFirstCopy) {
    platform::SingleInstance first("kestrix-test");
    // A check that looked in the temporary directory would meet the listener from SetUp there. The
    // first object must stay alive while the second claims, or there would be no running copy to
    // find.
    EXPECT_EQ(first.Claim(2000), platform::SingleInstance::Outcome::Primary);
    platform::SingleInstance second("kestrix-test");
    EXPECT_EQ(second.Claim(2000), platform::SingleInstance::Outcome::AnotherRuns);
    EXPECT_TRUE(fs::exists(dir_ / "cache" / "kestrix" /
                           ("kestrix-test-" + std::to_string(::getuid()) + ".socket")));
}

// A cache directory that is a symbolic link (or not this user's) is never used; the
// directory a starting program gives its child is used when it is private.
TEST_F(NoRuntimeDirectoryTest, OnlyAPrivateDirectoryOfThisUserIsUsed) {
    fs::create_directories(dir_ / "elsewhere");
    fs::create_directories(dir_ / "cache");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "cache" / "kestrix");
    // An empty path means that no acceptable directory was found; Create then fails with Other and
    // leaves nothing behind the link.
    EXPECT_EQ(platform::LocalPipePath(kName), "");
    platform::PipeStatus status;
    EXPECT_FALSE(platform::PipeServer::Create(kName, &status));
    EXPECT_EQ(status.error, PipeError::Other);
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));

    fs::create_directories(dir_ / "given");
    fs::permissions(dir_ / "given",
                    fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::replace);
    ::setenv("KESTRIX_RUNTIME_DIR", (dir_ / "given").c_str(), 1);
    // The link in the cache directory is still there, so the given directory is taken ahead of it.
    // It starts with mode 0777 and is narrowed to 0700 by this call, which is why the rights are
    // checked after it.
    EXPECT_EQ(platform::LocalPipePath(kName), (dir_ / "given" / "kxmpipe").string());
    EXPECT_EQ(fs::status(dir_ / "given").permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace

// Small real filesystems for the disk tests: a fresh directory per test, and tmpfs or
// ramfs mounts on it (size-limited, read-only, or a read-only bind of another). Mounting
// needs root; where the machine refuses, the test is skipped with the reason.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace kxtest {

namespace fs = std::filesystem;

// A directory of its own for the running test, removed afterwards.
class FreshDirectory {
  public:
    FreshDirectory() {
        static int count = 0;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::temp_directory_path() /
                ("kx-disk-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
                 info->name() + "-" + std::to_string(++count));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~FreshDirectory() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

  private:
    fs::path path_;
};

// A filesystem mounted on a directory for the test's lifetime.
class ScopedMount {
  public:
    // Mounts `type` with `options` on `where` (created if needed); ok() tells if it worked.
    ScopedMount(const fs::path& where, const char* type, const char* options,
                unsigned long flags = 0)
        : where_(where) {
        fs::create_directories(where_);
        if (::mount(type, where_.c_str(), type, flags, options) == 0)
            mounted_ = true;
        else
            reason_ = std::string("cannot mount ") + type + " here: " + std::strerror(errno);
    }
    // A read-only bind of `source` on `where`.
    static ScopedMount ReadOnlyBind(const fs::path& source, const fs::path& where) {
        ScopedMount m(where);
        if (::mount(source.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m.reason_ = std::string("cannot bind-mount here: ") + std::strerror(errno);
            return m;
        }
        m.mounted_ = true;
        if (::mount(nullptr, where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
            0)
            m.reason_ = std::string("cannot make a bind mount read-only: ") + std::strerror(errno);
        return m;
    }
    ScopedMount(ScopedMount&& other) noexcept
        : where_(std::move(other.where_)),
          mounted_(other.mounted_),
          reason_(std::move(other.reason_)) {
        other.mounted_ = false;
    }
    ~ScopedMount() {
        if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
    }
    bool ok() const { return mounted_ && reason_.empty(); }
    const std::string& reason() const { return reason_; }
    std::string str() const { return where_.string(); }

  private:
    explicit ScopedMount(const fs::path& where) : where_(where) { fs::create_directories(where_); }
    fs::path where_;
    bool mounted_ = false;
    std::string reason_;
};

// The regular files in a directory (not descending).
inline std::set<std::string> FilesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

}  // namespace kxtest

#define KX_SKIP_UNLESS_MOUNTED(m) \
    if (!(m).ok()) GTEST_SKIP() << (m).reason()

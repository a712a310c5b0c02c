// Small real filesystems for the disk tests: a fresh directory per test, and tmpfs or
// ramfs mounts on it (size-limited, read-only, or a read-only bind of another). Mounting
// needs root; where the machine refuses, the test is skipped with the reason.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/scoped_mount.h"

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

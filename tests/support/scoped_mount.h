// A filesystem mounted on a directory for a test's lifetime: tmpfs or ramfs (size-limited
// or read-only), or a read-only bind of another directory. Mounting needs root; where the
// machine refuses, reason() says why so the test can be skipped with it. Free of any
// test framework, so GoogleTest and Qt Test programs share it.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kxtest {

// A filesystem mounted on a directory for the test's lifetime.
class ScopedMount {
  public:
    // Mounts `type` with `options` on `where` (created if needed); ok() tells if it worked.
    ScopedMount(const std::filesystem::path& where, const char* type, const char* options,
                unsigned long flags = 0)
        : where_(where) {
        std::filesystem::create_directories(where_);
        if (::mount(type, where_.c_str(), type, flags, options) == 0)
            mounted_ = true;
        else
            reason_ = std::string("cannot mount ") + type + " here: " + std::strerror(errno);
    }
    // A read-only bind of `source` on `where`.
    static ScopedMount ReadOnlyBind(const std::filesystem::path& source,
                                    const std::filesystem::path& where) {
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
    explicit ScopedMount(const std::filesystem::path& where) : where_(where) {
        std::filesystem::create_directories(where_);
    }
    std::filesystem::path where_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace kxtest

// A folder made read-only for a test's lifetime: a read-only bind mount of it on itself
// as root (root writes whatever the modes say), its modes (and its files') otherwise.
// Free of any test framework, so the database's and kestrix-cli's tests share it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/scoped_mount.h"

namespace kxtest {

class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
        namespace fs = std::filesystem;
        if (::geteuid() == 0) {
            mount_.emplace(ScopedMount::ReadOnlyBind(folder, folder));
            if (!mount_->ok()) reason_ = mount_->reason();
            return;
        }
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ~ReadOnlyFolder() {
        if (!mount_)
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool ok() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }

  private:
    std::filesystem::path folder_;
    std::optional<ScopedMount> mount_;
    std::string reason_;
};

}  // namespace kxtest

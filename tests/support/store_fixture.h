// A private, empty settings store for each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/settings_store.h"

namespace kxtest {

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart; tests within one process
        // share the path in turn.
        dir_ =
            std::filesystem::temp_directory_path() / ("kx-settings-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left.
        std::filesystem::remove_all(dir_);
        platform::settings::UseDirectory(dir_.string());
    }
    void TearDown() override {
        platform::settings::UseDirectory("");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

}  // namespace kxtest

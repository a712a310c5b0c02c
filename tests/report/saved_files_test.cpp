// Saves that keep the user's file, for each writer the program has: the result file
// (--save and Save in the window), the JSON document (--json and Export JSON) and the
// settings store. A symbolic link is written through to the file it leads to and stays
// a link; a file that is there keeps its mode; a new file gets the user's usual mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "main/engine/result_file.h"
#include "main/report/json_report.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

unsigned ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

// A writer: where it writes in `folder`, and writing there; the text it wrote, as the
// file must hold it afterwards.
struct Writer {
    const char* name;
    std::function<fs::path(const fs::path& folder)> path;
    std::function<std::string(const fs::path& folder)> write;
};

const Writer kWriters[] = {
    {"result file", [](const fs::path& folder) { return folder / "run.bmf"; },
     [](const fs::path& folder) {
         const std::vector<std::string> lines = {"Kestrix", "new report"};
         std::string error;
         EXPECT_TRUE(kx::SaveResultFile((folder / "run.bmf").string(), lines, &error)) << error;
         return kx::ResultFileContents(lines);
     }},
    {"JSON document", [](const fs::path& folder) { return folder / "run.json"; },
     [](const fs::path& folder) {
         std::string document = "{\"format\": 1}\n";
         std::string error;
         EXPECT_TRUE(kx::WriteJsonDocument((folder / "run.json").string(), document, &error))
             << error;
         return document;
     }},
    {"settings store",
     [](const fs::path& folder) {
         platform::settings::UseDirectory(folder.string());
         fs::path path = platform::settings::StorePath();
         platform::settings::UseDirectory("");
         return path;
     },
     [](const fs::path& folder) {
         platform::settings::UseDirectory(folder.string());
         EXPECT_TRUE(platform::settings::WriteString("Configuration", "OS Info", "new os"));
         EXPECT_EQ(platform::settings::ReadString("Configuration", "OS Info"), "new os");
         std::string text = ReadAll(platform::settings::StorePath());
         platform::settings::UseDirectory("");
         EXPECT_NE(text.find("new os"), std::string::npos) << text;
         return text;
     }},
};

class SavedFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kx-saved-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        old_mask_ = ::umask(022);
    }
    void TearDown() override {
        ::umask(old_mask_);
        fs::remove_all(folder_);
    }
    // A fresh folder for one writer's case.
    fs::path CaseFolder(const std::string& name) {
        fs::path folder = folder_ / name;
        fs::create_directories(folder);
        return folder;
    }
    fs::path folder_;
    mode_t old_mask_ = 022;
};

TEST_F(SavedFiles, ALinkIsWrittenThroughToItsFileWhichKeepsItsMode) {
    for (const Writer& w : kWriters) {
        for (const unsigned mode : {0600u, 0640u}) {
            const std::string label = std::string(w.name) + " " + std::to_string(mode);
            SCOPED_TRACE(label);
            const fs::path folder = CaseFolder(std::string(w.name) + std::to_string(mode));
            const fs::path link = w.path(folder);
            fs::create_directories(link.parent_path());
            // The file the user keeps elsewhere, named by a relative link.
            const fs::path kept = folder / "kept" / "real-file";
            fs::create_directories(kept.parent_path());
            std::ofstream(kept) << "[old]\n";
            fs::permissions(kept, static_cast<fs::perms>(mode));
            const fs::path relative = fs::relative(kept, link.parent_path());
            fs::create_symlink(relative, link);

            const std::string written = w.write(folder);
            EXPECT_TRUE(fs::is_symlink(link));
            EXPECT_EQ(fs::read_symlink(link), relative);
            EXPECT_EQ(ReadAll(kept), written);
            EXPECT_EQ(ModeOf(kept), mode);
            // Nothing else is left beside the file.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(kept.parent_path()), fs::directory_iterator()),
                1);
        }
    }
}

TEST_F(SavedFiles, AFileKeepsItsModeAndANewFileGetsTheUsualOne) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const fs::path folder = CaseFolder(w.name);
        const fs::path path = w.path(folder);
        fs::create_directories(path.parent_path());
        w.write(folder);
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_EQ(ModeOf(path), 0644u);  // 0666 less the umask
        fs::permissions(path, static_cast<fs::perms>(0600));
        const std::string written = w.write(folder);
        EXPECT_EQ(ReadAll(path), written);
        EXPECT_EQ(ModeOf(path), 0600u);
    }
}

// A link whose file is not there yet: the file is made where the link leads.
TEST_F(SavedFiles, ALinkToNoFileYetMakesItsFile) {
    for (const Writer& w : kWriters) {
        SCOPED_TRACE(w.name);
        const fs::path folder = CaseFolder(w.name);
        const fs::path link = w.path(folder);
        fs::create_directories(link.parent_path());
        const fs::path kept = folder / "elsewhere";
        fs::create_symlink(kept, link);
        const std::string written = w.write(folder);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(ReadAll(kept), written);
        EXPECT_EQ(ModeOf(kept), 0644u);
    }
}

}  // namespace

// A SQLite results database in the conditions a user meets: its folder missing, the
// default place, an empty file, a database on a read-only filesystem, a damaged file, a
// write lock another program holds for too long.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlQuery>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "history/history_fixture.h"
#include "main/history/schema.h"
#include "support/read_only_folder.h"
#include "support/scoped_env.h"
#include "support/scoped_mount.h"

namespace {

namespace fs = std::filesystem;
using history::ResultsDatabase;
using kxtest::Backend;
using kxtest::FreshDatabase;
using kxtest::RawConnection;
using kxtest::SampleRun;
using kxtest::ScopedEnv;

// The mask drops the file type and keeps the permission, set-id and sticky bits. A path that
// cannot be examined gives 0, because the structure starts zeroed, and so fails a comparison with
// 0700.
unsigned Mode(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

using kxtest::ReadOnlyFolder;

class SqliteConditions : public ::testing::Test {
  protected:
    FreshDatabase database_{Backend::Sqlite};
    // For SQLite the address is the path of the file itself, so the tests can make, damage or
    // remove the file directly.
    fs::path file() const { return database_.address_text(); }
};

TEST_F(SqliteConditions, MakesMissingFoldersForThisUserOnly) {
    // Taken before opening, so that the last check can tell whether the existing folder's mode was
    // changed.
    const unsigned outer = Mode(database_.folder());
    const fs::path path = database_.folder() / "a" / "b" / "results.sqlite";
    std::string error;
    auto db = ResultsDatabase::Open(path.string(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_TRUE(fs::is_regular_file(path));
    // Both levels are checked, since each folder made on the way must be closed to others, not
    // just the innermost.
    EXPECT_EQ(Mode(database_.folder() / "a"), 0700u);
    EXPECT_EQ(Mode(database_.folder() / "a" / "b"), 0700u);
    EXPECT_EQ(Mode(database_.folder()), outer);  // a folder that was there is left alone
}

// An empty address selects the default place: under XDG_DATA_HOME when that is set, otherwise
// under .local/share in HOME.
TEST_F(SqliteConditions, TheDefaultFileIsInTheUsersDataFolder) {
    {
        // The inner block ends this setting and closes the database before the second half tries
        // the other place.
        ScopedEnv xdg("XDG_DATA_HOME", (database_.folder() / "data").c_str());
        std::string error;
        auto db = ResultsDatabase::Open("", &error);
        ASSERT_TRUE(db) << error;
        EXPECT_EQ(db->address().path,
                  (database_.folder() / "data/kestrix/results.sqlite").string());
        EXPECT_TRUE(fs::is_regular_file(database_.folder() / "data/kestrix/results.sqlite"));
        EXPECT_EQ(Mode(database_.folder() / "data/kestrix"), 0700u);
    }
    // The variable has to be out of the way, or it would take precedence over HOME.
    ScopedEnv no_xdg("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", (database_.folder() / "home").c_str());
    std::string error;
    auto db = ResultsDatabase::Open("", &error);
    ASSERT_TRUE(db) << error;
    EXPECT_TRUE(
        fs::is_regular_file(database_.folder() / "home/.local/share/kestrix/results.sqlite"));
    EXPECT_EQ(Mode(database_.folder() / "home/.local/share/kestrix"), 0700u);
}

TEST_F(SqliteConditions, AFolderThatCannotBeMadeIsReported) {
    // A regular file in the middle of the path stops folder creation even for root, which a folder
    // without write permission would not.
    std::ofstream(database_.folder() / "blocker") << "a file where a folder would go";
    std::string error;
    EXPECT_FALSE(
        ResultsDatabase::Open((database_.folder() / "blocker/x/results.sqlite").string(), &error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
    EXPECT_NE(error.find("blocker/x"), std::string::npos) << error;
}

TEST_F(SqliteConditions, AnEmptyFileBecomesANewDatabase) {
    // Opening the stream for output is enough to create the file, with zero bytes in it; SQLite
    // takes such a file for an empty database.
    std::ofstream(file()).flush();
    ASSERT_EQ(fs::file_size(file()), 0u);
    auto db = database_.Open();
    ASSERT_TRUE(db);
    RawConnection raw(database_);
    // The schema must have been brought fully up to date, not merely the file accepted.
    EXPECT_EQ(raw.Number("SELECT version FROM schema_version"), history::kSchemaVersion);
    std::string error;
    EXPECT_TRUE(db->Store(SampleRun("h", 1), &error)) << error;
}

TEST_F(SqliteConditions, AReadOnlyDatabaseIsReadButNotWritten) {
    // Declared outside the block because the run is looked up again after the database has been
    // closed and reopened.
    std::int64_t id = 0;
    {
        auto db = database_.Open();
        ASSERT_TRUE(db);
        std::string error;
        // A failed store becomes 0, which the next line turns into a test failure with the
        // message.
        id = db->Store(SampleRun("ro", 1), &error).value_or(0);
        ASSERT_GT(id, 0) << error;
    }
    // The writing connection is closed by now. This object is declared before the next connection,
    // so it is destroyed after it, and the folder stays read-only for as long as that connection
    // is open.
    ReadOnlyFolder read_only(database_.folder());
    if (!read_only.ok()) GTEST_SKIP() << read_only.reason();

    std::string error;
    auto db = ResultsDatabase::Open(database_.address_text(), &error);
    ASSERT_TRUE(db) << error;  // its schema is current: opening only reads
    const auto runs = db->List("", 0, &error);
    ASSERT_TRUE(runs) << error;
    ASSERT_EQ(runs->size(), 1u);
    const auto shown = db->Show(id, &error);
    ASSERT_TRUE(shown) << error;
    EXPECT_EQ(shown->report, SampleRun("ro", 1).report);

    const history::StoredRun run = SampleRun("second", 2);
    EXPECT_FALSE(db->Store(run, &error));
    EXPECT_NE(error.find("is read-only (storing the run)"), std::string::npos) << error;
    EXPECT_NE(error.find(database_.address_text()), std::string::npos) << error;
    // The refused run must leave no trace: the list still holds just the one stored earlier.
    EXPECT_EQ(db->List("", 0, &error)->size(), 1u);
}

TEST_F(SqliteConditions, AReadOnlyDatabaseOfAnOlderSchemaCannotBeOpened) {
    {
        RawConnection raw(database_);
        ASSERT_TRUE(raw.ok()) << raw.error();
        history::SqlFailure failure;
        // Stopping at version 1 leaves an older schema behind, so the later opening has to write
        // in order to upgrade, unlike the test above, where opening only reads.
        ASSERT_TRUE(history::MigrateSchema(raw.db(), history::Driver::Sqlite, 1, &failure));
    }
    ReadOnlyFolder read_only(database_.folder());
    if (!read_only.ok()) GTEST_SKIP() << read_only.reason();
    std::string error;
    EXPECT_FALSE(ResultsDatabase::Open(database_.address_text(), &error));
    EXPECT_NE(error.find("is read-only (bringing the schema to version 2)"), std::string::npos)
        << error;
}

// No database yet in a folder that cannot be written, or none in a folder still to be
// made there: the database is read-only, and nothing is left behind.
TEST_F(SqliteConditions, AReadOnlyFolderWithNoDatabaseYetIsSaidToBeReadOnly) {
    ReadOnlyFolder read_only(database_.folder());
    if (!read_only.ok()) GTEST_SKIP() << read_only.reason();
    // The two cases fail at different steps, making the file and making its folder, and the
    // message must name the right one.
    const struct {
        fs::path path;
        const char* said;
    } cases[] = {
        {file(), "is read-only (creating it)"},
        {database_.folder() / "kestrix" / "results.sqlite", "is read-only (creating its folder)"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ResultsDatabase::Open(c.path.string(), &error));
        EXPECT_NE(error.find(c.said), std::string::npos) << error;
        EXPECT_NE(error.find(database_.folder().string()), std::string::npos) << error;
        // A read-only place must not be mistaken for one that cannot be reached.
        EXPECT_EQ(error.find("cannot be reached"), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_empty(database_.folder()));
}

// A disk that fills while the schema is made: the database has no room left, and the
// file it was to be in goes again rather than stay behind empty.
TEST_F(SqliteConditions, ADiskThatFillsWhileTheSchemaIsMadeLeavesNoFile) {
    // A filesystem of 4 KiB has room to begin the file but not to hold the tables, so the very
    // first schema step fails, hence version 1 in the message.
    kxtest::ScopedMount tiny(database_.folder() / "tiny", "tmpfs", "size=4k");
    if (!tiny.ok()) GTEST_SKIP() << tiny.reason();
    const fs::path path = database_.folder() / "tiny" / "results.sqlite";
    std::string error;
    EXPECT_FALSE(ResultsDatabase::Open(path.string(), &error));
    EXPECT_NE(error.find("has no room left (bringing the schema to version 1)"), std::string::npos)
        << error;
    // The folder is the mount itself, so anything found is a leftover. The iterator in the message
    // is evaluated only on failure, when there is an entry for it to point at.
    EXPECT_TRUE(fs::is_empty(path.parent_path()))
        << fs::directory_iterator(path.parent_path())->path();
}

TEST_F(SqliteConditions, ADamagedFileIsReportedAsSuch) {
    // A file of other bytes, and a database whose first page was overwritten after its
    // header (the header still says SQLite).
    std::string garbage;
    // The bytes follow a fixed pattern (0, 138, 25 and so on), so each run tests the same content,
    // and it does not begin with SQLite's header.
    for (int i = 0; i < 8192; ++i) garbage.push_back(char((i * 7919) % 251));
    {
        std::ofstream(file(), std::ios::binary) << garbage;
        std::string error;
        EXPECT_FALSE(ResultsDatabase::Open(database_.address_text(), &error));
        EXPECT_NE(error.find("is damaged or is not a database"), std::string::npos) << error;
    }
    // The garbage has to go first, or opening would meet it again instead of making a real
    // database.
    fs::remove(file());
    {
        auto db = database_.Open();
        ASSERT_TRUE(db);
        std::string error;
        ASSERT_TRUE(db->Store(SampleRun("h", 1), &error)) << error;
    }
    {
        // Opening for both reading and writing keeps the existing content; output alone would cut
        // the file to nothing.
        std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
        // SQLite's header takes up the first 100 bytes, and 100 + 3996 = 4096 reaches the end of a
        // page of the default size.
        f.seekp(100);
        f << std::string(3996, '\x55');
    }
    std::string error;
    auto db = ResultsDatabase::Open(database_.address_text(), &error);
    std::optional<std::vector<history::RunSummary>> runs;
    // The damage may show on opening or only on the first read, so either may fail, as long as the
    // error names it.
    if (db) runs = db->List("", 0, &error);
    EXPECT_FALSE(db && runs) << "the damaged database was read";
    EXPECT_NE(error.find("is damaged or is not a database"), std::string::npos) << error;
}

TEST_F(SqliteConditions, AWriteLockHeldTooLongIsReported) {
    std::string error;
    const auto address = history::ParseDatabaseAddress(database_.address_text(), "", &error);
    ASSERT_TRUE(address) << error;
    // The short wait keeps the test quick, as the lock below is not released until the store has
    // given up.
    auto db = ResultsDatabase::Open(*address, &error, 200);  // waits 0.2 s for a lock
    ASSERT_TRUE(db) << error;
    RawConnection other(database_);
    ASSERT_TRUE(other.ok()) << other.error();
    QSqlQuery lock(other.db());
    // An exclusive transaction takes its lock at once, without needing a write first.
    ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));

    EXPECT_FALSE(db->Store(SampleRun("h", 1), &error));
    EXPECT_NE(error.find("stayed locked by another program (storing the run)"), std::string::npos)
        << error;
    ASSERT_TRUE(lock.exec("ROLLBACK"));
    // The same connection must work again once the lock is gone, so the failed attempt may not
    // leave it stuck in a transaction.
    EXPECT_TRUE(db->Store(SampleRun("h", 1), &error)) << error;
}

}  // namespace

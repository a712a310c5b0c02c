// A PostgreSQL results database in the conditions a user meets: no server, a server
// that wants a password (given by a password file or the environment, never by the
// address), a database that is read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "history/history_fixture.h"
#include "support/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using history::ResultsDatabase;
using kxtest::Backend;
using kxtest::FreshDatabase;
using kxtest::PostgresEnvironment;
using kxtest::SampleRun;
using kxtest::ScopedEnv;

class PostgresConditions : public ::testing::Test {
  protected:
    void SetUp() override {
        server_ = PostgresEnvironment::server();
        if (server_ == nullptr || !server_->ready())
            GTEST_SKIP() << "the PostgreSQL server could not be started: "
                         << (server_ ? server_->reason() : "not set up");
    }
    std::string Address(const std::string& db, const std::string& user) const {
        return "postgresql://" + user + "@/" + db + "?host=" + server_->socket_dir() +
               "&port=" + std::to_string(server_->port());
    }
    const kxtest::ScratchPostgres* server_ = nullptr;
};

TEST_F(PostgresConditions, AServerThatIsNotThereCannotBeReached) {
    const fs::path empty = fs::temp_directory_path() / ("kx-no-server-" + std::to_string(::getpid()));
    fs::create_directories(empty);
    std::string error;
    EXPECT_FALSE(ResultsDatabase::Open("host=" + empty.string() + " dbname=kestrix", &error));
    EXPECT_NE(error.find("cannot be reached (opening it)"), std::string::npos) << error;
    EXPECT_NE(error.find(empty.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    fs::remove_all(empty);

    EXPECT_FALSE(ResultsDatabase::Open(Address("no_such_database", "kestrix"), &error));
    EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
    EXPECT_NE(error.find("no_such_database"), std::string::npos) << error;
}

TEST_F(PostgresConditions, ThePasswordComesFromThePasswordFileOrTheEnvironment) {
    const std::string user = PostgresEnvironment::kPasswordUser;
    const std::string password = PostgresEnvironment::kPassword;
    ASSERT_EQ(server_->Psql("postgres", "CREATE DATABASE pw OWNER " + user), 0);
    const std::string address = Address("pw", user);
    const fs::path passfile =
        fs::temp_directory_path() / ("kx-pgpass-" + std::to_string(::getpid()));
    std::ofstream(passfile) << "*:*:*:" << user << ":" << password << "\n";
    fs::permissions(passfile, fs::perms::owner_read | fs::perms::owner_write);
    const fs::path nowhere = passfile.string() + ".missing";

    std::string error;
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv no_password("PGPASSWORD", nullptr);
        EXPECT_FALSE(ResultsDatabase::Open(address, &error));
        EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
        EXPECT_NE(error.find("password"), std::string::npos) << error;
    }
    {
        ScopedEnv file("PGPASSFILE", passfile.c_str());
        ScopedEnv no_password("PGPASSWORD", nullptr);
        auto db = ResultsDatabase::Open(address, &error);
        ASSERT_TRUE(db) << error;
        const auto id = db->Store(SampleRun("pw-host", 1), &error);
        ASSERT_TRUE(id) << error;
        EXPECT_EQ(db->Show(*id, &error)->host, "pw-host");
    }
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv env_password("PGPASSWORD", password.c_str());
        auto db = ResultsDatabase::Open(address, &error);
        ASSERT_TRUE(db) << error;
        EXPECT_EQ(db->List("", 0, &error)->size(), 1u);
    }
    {
        ScopedEnv no_password("PGPASSWORD", nullptr);
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        auto db = ResultsDatabase::Open(address + "&passfile=" + passfile.string(), &error);
        EXPECT_TRUE(db) << error;
    }
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv wrong("PGPASSWORD", "wrong-guess-1234");
        EXPECT_FALSE(ResultsDatabase::Open(address, &error));
        EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
        EXPECT_EQ(error.find("wrong-guess-1234"), std::string::npos) << error;
    }
    fs::remove(passfile);
}

TEST_F(PostgresConditions, APasswordInTheAddressIsRefusedBeforeConnecting) {
    std::string error;
    const std::string address = "postgresql://" + std::string(PostgresEnvironment::kPasswordUser) +
                                ":" + PostgresEnvironment::kPassword + "@/postgres?host=" +
                                server_->socket_dir();
    EXPECT_FALSE(ResultsDatabase::Open(address, &error));
    EXPECT_NE(error.find("a password is not accepted"), std::string::npos) << error;
    EXPECT_EQ(error.find(PostgresEnvironment::kPassword), std::string::npos) << error;
}

TEST_F(PostgresConditions, AReadOnlyDatabaseIsReadButNotWritten) {
    FreshDatabase database(Backend::Postgres);
    ASSERT_TRUE(database.usable()) << database.skip_reason();
    std::string error;
    {
        auto db = database.Open();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Store(SampleRun("before", 1), &error)) << error;
    }
    ASSERT_EQ(server_->Psql("postgres", "ALTER DATABASE " + database.database() +
                                            " SET default_transaction_read_only = on"),
              0);
    auto db = ResultsDatabase::Open(database.address_text(), &error);
    ASSERT_TRUE(db) << error;
    EXPECT_EQ(db->List("", 0, &error)->size(), 1u);
    EXPECT_FALSE(db->Store(SampleRun("after", 2), &error));
    EXPECT_NE(error.find("is read-only (storing the run)"), std::string::npos) << error;
}

}  // namespace

// A PostgreSQL results database in the conditions a user meets: no server, a server
// that wants a password (given by a password file or the environment, never by the
// address), a database that is read-only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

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
    // A skip in SetUp also keeps the test body from running, so the bodies use server_ without
    // testing it.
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

// Two causes share one wording: no server listening in the folder, and a running server that lacks
// the named database. The message must also name what was tried, the folder in the first case and
// the database in the second.
TEST_F(PostgresConditions, AServerThatIsNotThereCannotBeReached) {
    const fs::path empty =
        fs::temp_directory_path() / ("kx-no-server-" + std::to_string(::getpid()));
    // The folder exists but holds no socket, so the failure comes from the connection and not from
    // a missing directory.
    fs::create_directories(empty);
    std::string error;
    EXPECT_FALSE(ResultsDatabase::Open("host=" + empty.string() + " dbname=kestrix", &error));
    EXPECT_NE(error.find("cannot be reached (opening it)"), std::string::npos) << error;
    EXPECT_NE(error.find(empty.string()), std::string::npos) << error;
    // The client library's own messages can span lines or end in a line break, so this checks that
    // the text was brought down to one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
    fs::remove_all(empty);

    EXPECT_FALSE(ResultsDatabase::Open(Address("no_such_database", "kestrix"), &error));
    EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
    EXPECT_NE(error.find("no_such_database"), std::string::npos) << error;
}

// Each block opens the same database as the same role and changes only where a password can be
// found. The blocks build on each other: the run stored in the second is the one the third lists.
TEST_F(PostgresConditions, ThePasswordComesFromThePasswordFileOrTheEnvironment) {
    const std::string user = PostgresEnvironment::kPasswordUser;
    const std::string password = PostgresEnvironment::kPassword;
    // The role owns the database, which gives it the right to create the schema's tables when the
    // program first opens it.
    ASSERT_EQ(server_->Psql("postgres", "CREATE DATABASE pw OWNER " + user), 0);
    const std::string address = Address("pw", user);
    const fs::path passfile =
        fs::temp_directory_path() / ("kx-pgpass-" + std::to_string(::getpid()));
    // The fields are host, port, database, user and password, with stars matching anything. This
    // password holds no colon or backslash, so it needs no escaping. The temporary stream closes
    // at the end of the statement, so the file is complete before anything reads it.
    std::ofstream(passfile) << "*:*:*:" << user << ":" << password << "\n";
    // The PostgreSQL client library ignores a password file that group or others can access, so
    // without this step the second and fourth blocks would depend on the umask.
    fs::permissions(passfile, fs::perms::owner_read | fs::perms::owner_write);
    // A path that is not created. Pointing PGPASSFILE at it keeps the client library from reading
    // the password file in the home folder of whoever runs the tests.
    const fs::path nowhere = passfile.string() + ".missing";

    std::string error;
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv no_password("PGPASSWORD", nullptr);
        // With neither source holding the password the open must fail, and the error has to
        // mention a password so that the user knows what is lacking.
        EXPECT_FALSE(ResultsDatabase::Open(address, &error));
        EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
        EXPECT_NE(error.find("password"), std::string::npos) << error;
    }
    {
        ScopedEnv file("PGPASSFILE", passfile.c_str());
        ScopedEnv no_password("PGPASSWORD", nullptr);
        auto db = ResultsDatabase::Open(address, &error);
        ASSERT_TRUE(db) << error;
        // A store and a read back show that the session works with this role's rights, beyond
        // merely having connected.
        const auto id = db->Store(SampleRun("pw-host", 1), &error);
        ASSERT_TRUE(id) << error;
        EXPECT_EQ(db->Show(*id, &error)->host, "pw-host");
    }
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv env_password("PGPASSWORD", password.c_str());
        auto db = ResultsDatabase::Open(address, &error);
        ASSERT_TRUE(db) << error;
        // The one run is pw-host from the block before, so the environment's password leads to the
        // same database.
        EXPECT_EQ(db->List("", 0, &error)->size(), 1u);
    }
    {
        ScopedEnv no_password("PGPASSWORD", nullptr);
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        // The file is named in the address itself while PGPASSFILE points at the missing one, so
        // success means that the address's setting reached the client library and took precedence.
        auto db = ResultsDatabase::Open(address + "&passfile=" + passfile.string(), &error);
        EXPECT_TRUE(db) << error;
    }
    {
        ScopedEnv no_file("PGPASSFILE", nowhere.c_str());
        ScopedEnv wrong("PGPASSWORD", "wrong-guess-1234");
        EXPECT_FALSE(ResultsDatabase::Open(address, &error));
        EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
        // The error tells of the failed login without repeating the password that was tried.
        EXPECT_EQ(error.find("wrong-guess-1234"), std::string::npos) << error;
    }
    fs::remove(passfile);
}

// The server is running and the password is the right one, so a connection attempt could give no
// such wording; the refusal has to come from reading the address.
TEST_F(PostgresConditions, APasswordInTheAddressIsRefusedBeforeConnecting) {
    std::string error;
    // Built by hand because Address() has no place for a password.
    const std::string address = "postgresql://" + std::string(PostgresEnvironment::kPasswordUser) +
                                ":" + PostgresEnvironment::kPassword +
                                "@/postgres?host=" + server_->socket_dir();
    EXPECT_FALSE(ResultsDatabase::Open(address, &error));
    EXPECT_NE(error.find("a password is not accepted"), std::string::npos) << error;
    EXPECT_EQ(error.find(PostgresEnvironment::kPassword), std::string::npos) << error;
}

// Opening has to succeed without writing anything, since the schema is already current; only Store
// needs to write, and its error names that step.
TEST_F(PostgresConditions, AReadOnlyDatabaseIsReadButNotWritten) {
    FreshDatabase database(Backend::Postgres);
    ASSERT_TRUE(database.usable()) << database.skip_reason();
    std::string error;
    {
        // The first open creates the schema and a run while writing is still allowed. The block
        // then closes that connection.
        auto db = database.Open();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Store(SampleRun("before", 1), &error)) << error;
    }
    // A setting made with ALTER DATABASE reaches only sessions that start afterwards, so the
    // database is opened anew below.
    ASSERT_EQ(server_->Psql("postgres", "ALTER DATABASE " + database.database() +
                                            " SET default_transaction_read_only = on"),
              0);
    auto db = ResultsDatabase::Open(database.address_text(), &error);
    ASSERT_TRUE(db) << error;
    // One run is listed, so reading works in the read-only session.
    EXPECT_EQ(db->List("", 0, &error)->size(), 1u);
    EXPECT_FALSE(db->Store(SampleRun("after", 2), &error));
    EXPECT_NE(error.find("is read-only (storing the run)"), std::string::npos) << error;
}

// What this process writes on its standard error while the object lives.
class StandardErrorCapture {
  public:
    // Works on descriptor 2 and not on a C++ stream, so text that the Qt or PostgreSQL libraries
    // write is caught as well. The file name holds only the process id, so one capture may live at
    // a time.
    StandardErrorCapture()
        : path_(fs::temp_directory_path() / ("kx-stderr-" + std::to_string(::getpid()))) {
        // Text still buffered from before belongs on the real standard error; without the flush it
        // would land in the capture file.
        std::fflush(stderr);
        // The copy is the way back to the real standard error, and a value of 0 or more also marks
        // the capture as running.
        saved_ = ::dup(2);
        const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { Stop(); }
    // May be called more than once: the first call restores the descriptor, reads and deletes the
    // file, and later calls return the kept text. The destructor relies on this, so standard error
    // comes back even when a failed ASSERT leaves the test early.
    std::string Stop() {
        if (saved_ >= 0) {
            // Flushed while descriptor 2 still leads to the file, or the last buffered text would
            // escape the capture.
            std::fflush(stderr);
            ::dup2(saved_, 2);
            ::close(saved_);
            saved_ = -1;
            std::ifstream in(path_);
            text_.assign(std::istreambuf_iterator<char>(in), {});
            fs::remove(path_);
        }
        return text_;
    }

  private:
    fs::path path_;
    int saved_ = -1;
    std::string text_;
};

// A server that goes away while the program holds its connection: each later step says
// the database cannot be reached, and nothing else reaches standard error.
TEST_F(PostgresConditions, ALostServerIsToldWithoutWarningsOnStandardError) {
    // A second server, because stopping the shared one would take it away from the tests that
    // follow.
    auto own = std::make_unique<kxtest::ScratchPostgres>();
    if (!own->ready()) GTEST_SKIP() << "a second server could not be started: " << own->reason();
    ASSERT_TRUE(own->CreateDatabase("lost"));
    std::string error;
    auto db = ResultsDatabase::Open(own->Url("lost"), &error);
    ASSERT_TRUE(db) << error;
    ASSERT_TRUE(db->Store(SampleRun("before", 1), &error)) << error;
    own.reset();  // stopped, its sessions ended, its folder and socket gone

    StandardErrorCapture captured;
    std::vector<std::string> errors;
    const std::int64_t stored = 1;
    // The first step meets the broken connection, while later ones face a server that is no longer
    // there to connect to. Two rounds of four steps give eight errors, and each must have the same
    // wording whichever of these it met.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(db->Store(SampleRun("after", 2), &error));
        errors.push_back(error);
        EXPECT_FALSE(db->List("", 0, &error));
        errors.push_back(error);
        EXPECT_FALSE(db->Show(stored, &error));
        errors.push_back(error);
        EXPECT_FALSE(db->Compare(stored, stored, &error));
        errors.push_back(error);
    }
    // Standard error is restored here, before the remaining checks.
    const std::string said = captured.Stop();
    EXPECT_EQ(said, "");
    for (const std::string& e : errors)
        EXPECT_NE(e.find("cannot be reached ("), std::string::npos) << e;
}

// A connection the server ended (the server itself still there): the step that finds it
// gone says so, and the next one connects again, with nothing on standard error.
TEST_F(PostgresConditions, AnEndedConnectionIsMadeAgainAtTheNextStep) {
    FreshDatabase database(Backend::Postgres);
    ASSERT_TRUE(database.usable()) << database.skip_reason();
    auto db = database.Open();
    ASSERT_TRUE(db);
    std::string error;
    ASSERT_TRUE(db->Store(SampleRun("before", 1), &error)) << error;
    // The second argument makes the call wait up to 60000 milliseconds for each session to end;
    // otherwise the next Store could still find the connection alive. The statement runs in the
    // database postgres, so its own session does not match the condition.
    ASSERT_EQ(server_->Psql("postgres",
                            "SELECT pg_terminate_backend(pid, 60000) FROM pg_stat_activity"
                            " WHERE datname = '" +
                                database.database() + "'"),
              0);
    StandardErrorCapture captured;
    // The step that finds the loss fails and is not repeated behind the caller's back, so the run
    // "lost" is not stored.
    EXPECT_FALSE(db->Store(SampleRun("lost", 2), &error));
    EXPECT_NE(error.find("cannot be reached (storing the run)"), std::string::npos) << error;
    EXPECT_TRUE(db->Store(SampleRun("after", 3), &error)) << error;
    const auto runs = db->List("", 0, &error);
    ASSERT_TRUE(runs) << error;
    // Two runs, "before" and "after": the failed store left nothing, and it was not carried out
    // later either.
    ASSERT_EQ(runs->size(), 2u);
    // The listing starts with the newest time, 3, which belongs to "after".
    EXPECT_EQ((*runs)[0].host, "after");
    EXPECT_EQ(captured.Stop(), "");
}

}  // namespace

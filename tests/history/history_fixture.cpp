// The shared server, fresh databases of both drivers, the bypassing connection, and the
// sample runs of the results database's tests.
#include "history/history_fixture.h"

#include <unistd.h>

#include <atomic>
#include <sstream>
#include <system_error>

namespace kxtest {

namespace fs = std::filesystem;

// Owns the one server that the Postgres tests share. It is filled in SetUp and emptied in
// TearDown; others get a const pointer through server().
std::unique_ptr<ScratchPostgres> PostgresEnvironment::server_;

namespace {

// Counted for both drivers together, so a number is used once in a process whichever backend asks
// for it.
std::atomic<int> database_count{0};

// The server of the whole program.
[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new PostgresEnvironment);

}  // namespace

// A server that is not ready makes SetUp return without a failure. The tests that need it then
// skip themselves with the server's reason, while the SQLite tests still run.
void PostgresEnvironment::SetUp() {
    ScratchPostgres::Settings settings;
    // PostgreSQL applies the first hba line that matches a connection, so this one has its effect
    // only where it stands before any broader line for the local socket.
    settings.hba_lines.push_back(std::string("local all ") + kPasswordUser + " scram-sha-256");
    server_ = std::make_unique<ScratchPostgres>(settings);
    if (!server_->ready()) return;
    // The quote in the password is doubled as SQL writes it; this text is the test's own.
    std::string quoted;
    // The password s3cret'pw becomes s3cret''pw inside the SQL literal; a single quote left as it
    // is would end the literal early.
    for (char c : std::string(kPassword)) quoted += c == '\'' ? "''" : std::string(1, c);
    if (server_->Psql("postgres", std::string("CREATE ROLE ") + kPasswordUser +
                                      " LOGIN PASSWORD '" + quoted + "'") != 0)
        ADD_FAILURE() << "cannot create the password role: " << server_->ServerLog();
}

// GoogleTest appends this to the test names, so the results must differ from each other and hold
// only letters, digits and underscores.
std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Failure is recorded, not thrown: usable_ turns true only as the last step of either branch, and
// each early return before that leaves a skip_reason_ for the test to print.
FreshDatabase::FreshDatabase(Backend backend) : backend_(backend) {
    const int n = ++database_count;
    if (backend == Backend::Sqlite) {
        folder_ = fs::temp_directory_path() /
                  ("kx-hist-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        // A process id can come round again, so a folder left by an earlier process may bear this
        // name. It is emptied first, or the database would not be fresh.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        address_text_ = (folder_ / "results.sqlite").string();
        usable_ = true;
        return;
    }
    const ScratchPostgres* server = PostgresEnvironment::server();
    if (server == nullptr || !server->ready()) {
        skip_reason_ = "the PostgreSQL server could not be started: " +
                       (server ? server->reason() : std::string("not set up"));
        return;
    }
    // Lower-case letters and digits, as in t7, need no quoting in SQL. Tests can therefore join
    // the name straight into a statement.
    const std::string name = "t" + std::to_string(n);
    if (!server->CreateDatabase(name)) {
        skip_reason_ = "createdb failed: " + server->ServerLog();
        return;
    }
    address_text_ = server->Url(name);
    database_ = name;
    usable_ = true;
}

// Only a SQLite database has a folder to delete; a PostgreSQL one stays until its server goes.
FreshDatabase::~FreshDatabase() {
    std::error_code ec;
    if (!folder_.empty()) {
        // The owner's rights are added back first, since a folder without write permission cannot
        // be emptied. Both calls take an error code so that the destructor does not throw.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }
}

// Uses EXPECT because the fatal ASSERT works only in functions returning void. The result can be
// null, and callers check it before use.
std::unique_ptr<history::ResultsDatabase> FreshDatabase::Open() const {
    std::string error;
    auto db = history::ResultsDatabase::Open(address_text_, &error);
    EXPECT_TRUE(db) << error;
    return db;
}

// Each connection gets its own name, because Qt replaces an existing connection when another is
// added under the same name. The Postgres branch requires the shared server to be set up.
RawConnection::RawConnection(const FreshDatabase& database) {
    static std::atomic<int> count{0};
    name_ = "kestrix-test-raw-" + QString::number(++count);
    if (database.backend() == Backend::Sqlite) {
        db_ = QSqlDatabase::addDatabase("QSQLITE", name_);
        db_.setDatabaseName(QString::fromStdString(database.address_text()));
    } else {
        const ScratchPostgres* server = PostgresEnvironment::server();
        db_ = QSqlDatabase::addDatabase("QPSQL", name_);
        db_.setHostName(QString::fromStdString(server->socket_dir()));
        db_.setPort(server->port());
        db_.setUserName(QString::fromStdString(ScratchPostgres::superuser()));
        db_.setDatabaseName(QString::fromStdString(database.database()));
    }
    // The result is not looked at here; a caller asks ok() before its first query and prints
    // error() if that is false.
    db_.open();
}

RawConnection::~RawConnection() {
    db_.close();
    // The handle must be dropped before the name is removed, or Qt warns that the connection is
    // still in use. Queries made on it must be gone by then too, so tests declare them after the
    // RawConnection.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

// A count cannot be negative, so -1 stands apart from a real answer. A NULL in the first column
// reads as 0.
std::int64_t RawConnection::Number(const QString& sql) {
    QSqlQuery query(db_);
    if (!query.exec(sql) || !query.next()) return -1;
    return query.value(0).toLongLong();
}

}  // namespace kxtest

namespace history {

// GoogleTest finds these printers through the namespace of the printed type, so they stand in
// history and not with the fixtures.
void PrintTo(const StoredTest& test, std::ostream* os) {
    *os << KindName(test.kind) << " " << test.index << " \"" << test.name << "\" rate " << test.rate
        << " " << test.unit << " score " << test.score << " runs " << test.runs;
}

// Gives the sizes of the tests, messages and report instead of their contents, which keeps a
// failed comparison readable when a report is tens of thousands of bytes long.
void PrintTo(const StoredRun& run, std::ostream* os) {
    *os << "run " << run.id << " at " << run.utc_ms << " host \"" << run.host << "\" version \""
        << run.program_version << "\" " << run.tests.size() << " tests, " << run.messages.size()
        << " messages, report of " << run.report.size() << " bytes";
}

}  // namespace history

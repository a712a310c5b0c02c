// What the results database's tests share: the PostgreSQL server the test program
// starts once, a fresh database of either driver for each test, a connection that
// bypasses the program (to set up old schemas and look at rows), and sample runs.
#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "fixtures/postgres_server.h"
#include "fixtures/sample_runs.h"
#include "main/history/database_address.h"
#include "main/history/results_database.h"
#include "main/history/stored_run.h"

namespace kxtest {

// The server, started before the first test and stopped after the last one.
class PostgresEnvironment : public ::testing::Environment {
  public:
    // A role that must give a password (the others are trusted on the socket).
    static constexpr const char* kPasswordUser = "kx_password_user";
    static constexpr const char* kPassword = "s3cret'pw";

    void SetUp() override;
    void TearDown() override { server_.reset(); }
    // Never null between SetUp and TearDown; ready() tells whether it serves.
    static const ScratchPostgres* server() { return server_.get(); }

  private:
    static std::unique_ptr<ScratchPostgres> server_;
};

enum class Backend { Sqlite, Postgres };
std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

// A fresh, empty database of the test's driver: a file in a new folder, or a new
// database on the server. Skips the test, saying why, where the server did not start.
class FreshDatabase {
  public:
    explicit FreshDatabase(Backend backend);
    ~FreshDatabase();
    bool usable() const { return usable_; }
    const std::string& skip_reason() const { return skip_reason_; }
    Backend backend() const { return backend_; }
    history::Driver driver() const {
        return backend_ == Backend::Sqlite ? history::Driver::Sqlite : history::Driver::Postgres;
    }
    // The text a user would give for it.
    const std::string& address_text() const { return address_text_; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::string& database() const { return database_; }  // PostgreSQL's name
    std::unique_ptr<history::ResultsDatabase> Open() const;

  private:
    Backend backend_;
    bool usable_ = false;
    std::string skip_reason_;
    std::string address_text_;
    std::filesystem::path folder_;
    std::string database_;
};

// A Qt SQL connection of the test's own to the same database.
class RawConnection {
  public:
    explicit RawConnection(const FreshDatabase& database);
    ~RawConnection();
    bool ok() const { return db_.isOpen(); }
    std::string error() const { return db_.lastError().text().toStdString(); }
    QSqlDatabase& db() { return db_; }
    // The first column of the first row of a query without parameters; -1 on failure.
    std::int64_t Number(const QString& sql);

  private:
    QString name_;
    QSqlDatabase db_;
};

}  // namespace kxtest

namespace history {
// Readable failures.
void PrintTo(const StoredRun& run, std::ostream* os);
void PrintTo(const StoredTest& test, std::ostream* os);
}  // namespace history

// The results database: every completed run kept in a SQLite file (the default) or on a
// PostgreSQL server, through Qt SQL. Opening brings the schema up to date; a run is
// stored in one transaction, completely or not at all. Every failure comes back as a
// text for the user; the caller's run is never touched, so a database that cannot be
// reached costs no run. One object is one connection, used from the thread that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/history/database_address.h"
#include "main/history/run_comparison.h"
#include "main/history/stored_run.h"

namespace history {

// The default SQLite file for this user (XDG_DATA_HOME, else HOME); empty when unknown.
std::string DefaultDatabasePathFromEnvironment();

class ResultsDatabase {
  public:
    // How long a SQLite writer waits for another program's write lock.
    static constexpr int kDefaultBusyTimeoutMs = 15000;

    // Whether opening a SQLite file that is not there makes it. Only storing does: a
    // listing of a mistyped path is to say so, not to leave an empty database behind.
    enum class Missing { Create, Refuse };

    // Opens the database and migrates its schema to the current version. A SQLite file
    // and its folder (mode 0700) are created where missing, or refused as "no such
    // results database" with nothing made. Null and the reason in `error` when it cannot
    // be used.
    static std::unique_ptr<ResultsDatabase> Open(const DatabaseAddress& address, std::string* error,
                                                 int busy_timeout_ms = kDefaultBusyTimeoutMs,
                                                 Missing missing = Missing::Create);
    // A SQLite address whose file is not there (a server's address never is).
    static bool IsMissing(const DatabaseAddress& address);
    // The same for an address text (a setting or an option; empty for the default).
    static std::unique_ptr<ResultsDatabase> Open(const std::string& address_text,
                                                 std::string* error);
    ~ResultsDatabase();
    ResultsDatabase(const ResultsDatabase&) = delete;
    ResultsDatabase& operator=(const ResultsDatabase&) = delete;

    const DatabaseAddress& address() const;

    // Stores the run with its tests and messages; the id the database gave it. The run's
    // own id is not looked at.
    std::optional<std::int64_t> Store(const StoredRun& run, std::string* error);
    // The runs of `host` (of every host when empty), newest first, at most `limit` of
    // them (all when 0).
    std::optional<std::vector<RunSummary>> List(const std::string& host, int limit,
                                                std::string* error);
    // The run stored under `id`, as stored.
    std::optional<StoredRun> Show(std::int64_t id, std::string* error);
    // The tests of two stored runs side by side.
    std::optional<std::vector<ComparedTest>> Compare(std::int64_t first, std::int64_t second,
                                                     std::string* error);

  private:
    struct Connection;
    explicit ResultsDatabase(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

}  // namespace history

// The migrations as SQL for each driver, and the version bookkeeping around them.
#include "main/history/schema.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "main/history/sql_transaction.h"

namespace history {

namespace {

// The column types that differ between the two drivers.
struct Dialect {
    QString id;     // a key the database gives, unique across concurrent writers
    QString real;   // an 8-byte floating-point number
    QString bytes;  // bytes kept exactly as given
};

// SQLite numbers rows by itself only for a key declared exactly INTEGER PRIMARY KEY; AUTOINCREMENT
// also keeps it from reusing the id of a deleted run. PostgreSQL's GENERATED ALWAYS refuses an
// ordinary INSERT that names its own id.
Dialect DialectOf(Driver driver) {
    if (driver == Driver::Sqlite) return {"INTEGER PRIMARY KEY AUTOINCREMENT", "REAL", "BLOB"};
    return {"BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY", "DOUBLE PRECISION", "BYTEA"};
}

// The statements run in list order, and runs must come first because run_tests refers to it. The
// four overall figures may be NULL, for a run that did not reach them. The kinds allowed by the
// CHECK are the words KindName gives, so its "?" is refused, and the primary key refuses a second
// test of the same kind and index in one run.
QStringList Version1(const Dialect& d) {
    return {
        "CREATE TABLE runs ("
        " id " +
            d.id +
            ","
            " utc_ms BIGINT NOT NULL,"
            " host TEXT NOT NULL,"
            " program_version TEXT NOT NULL,"
            " manufacturer TEXT NOT NULL,"
            " model TEXT NOT NULL,"
            " speed TEXT NOT NULL,"
            " memory TEXT NOT NULL,"
            " cache TEXT NOT NULL,"
            " os TEXT NOT NULL,"
            " video_adapter TEXT NOT NULL,"
            " video_memory TEXT NOT NULL,"
            " video_memory_kind INTEGER NOT NULL,"
            " disk1_name TEXT NOT NULL,"
            " disk1_kind INTEGER NOT NULL,"
            " disk2_name TEXT NOT NULL,"
            " disk2_kind INTEGER NOT NULL,"
            " test_length TEXT NOT NULL CHECK (test_length IN ('short', 'long')),"
            " threading TEXT NOT NULL CHECK (threading IN ('single', 'multi')),"
            " processor_count INTEGER NOT NULL,"
            " processor_name TEXT NOT NULL,"
            " overall_index " +
            d.real +
            ","
            " integer_index " +
            d.real +
            ","
            " float_index " +
            d.real +
            ","
            " video_total " +
            d.real +
            ","
            " report " +
            d.bytes + " NOT NULL)",
        // rate and score may be NULL: SQLite keeps a NaN as NULL, so NULL stands for one.
        "CREATE TABLE run_tests ("
        " run_id BIGINT NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
        " kind TEXT NOT NULL CHECK (kind IN ('cpu', 'disk', 'video')),"
        " test_index INTEGER NOT NULL,"
        " name TEXT NOT NULL,"
        " rate " +
            d.real +
            ","
            " unit TEXT NOT NULL,"
            " score " +
            d.real +
            ","
            " run_count INTEGER NOT NULL,"
            " cached " +
            d.real +
            ","
            " uncached " +
            d.real +
            ","
            " duration_ms " +
            d.real +
            ","
            " PRIMARY KEY (run_id, kind, test_index))",
    };
}

// No column here differs between the drivers, so the dialect goes unused. Runs stored under
// version 1 simply have no message rows; seq is part of the key, so each place in a run's messages
// is taken once.
QStringList Version2(const Dialect&) {
    return {
        // Newest first, all hosts or one: the listings walk one of these.
        "CREATE INDEX runs_by_time_host ON runs (utc_ms, host)",
        "CREATE INDEX runs_by_host_time ON runs (host, utc_ms)",
        "CREATE TABLE run_messages ("
        " run_id BIGINT NOT NULL REFERENCES runs (id) ON DELETE CASCADE,"
        " seq INTEGER NOT NULL,"
        " caption TEXT NOT NULL,"
        " message_text TEXT NOT NULL,"
        " PRIMARY KEY (run_id, seq))",
    };
}

// Any version but 1 gets the statements of version 2. A version 3 needs its own branch here as
// well as a higher kSchemaVersion, or the indexes would be created a second time and fail.
QStringList Migration(int version, const Dialect& dialect) {
    return version == 1 ? Version1(dialect) : Version2(dialect);
}

// Writes to failure, which must not be null, only when the statement fails.
bool Exec(QSqlDatabase& db, const QString& sql, const char* step, SqlFailure* failure) {
    QSqlQuery query(db);
    if (query.exec(sql)) return true;
    *failure = {step, query.lastError(), {}};
    return false;
}

// Any number that identifies this program's migrations among a server's advisory locks.
constexpr qint64 kMigrationLock = 0x4b58484953540001;  // "KXHIST", 1

}  // namespace

int ReadSchemaVersion(QSqlDatabase& db, Driver driver, SqlFailure* failure) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // The table's name is a bound value too, although it is the program's own.
    const bool prepared =
        query.prepare(driver == Driver::Sqlite
                          ? "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?"
                          : "SELECT count(*) FROM information_schema.tables"
                            " WHERE table_schema = current_schema() AND table_name = ?");
    query.addBindValue(QStringLiteral("schema_version"));
    // A failed prepare is caught here, after the binding, and the short circuit then keeps the
    // query from being run.
    if (!prepared || !query.exec() || !query.next()) {
        *failure = {"reading the schema version", query.lastError(), {}};
        return -1;
    }
    // Without the table the version is 0; selecting from it would be an error instead.
    if (query.value(0).toInt() == 0) return 0;
    QSqlQuery version(db);
    version.setForwardOnly(true);
    if (!version.exec("SELECT max(version) FROM schema_version")) {
        *failure = {"reading the schema version", version.lastError(), {}};
        return -1;
    }
    // Over an empty table max gives one NULL row, which toInt turns into 0. MigrateSchema meets
    // this case just after it has created the table.
    return version.next() ? version.value(0).toInt() : 0;
}

bool MigrateSchema(QSqlDatabase& db, Driver driver, int target, SqlFailure* failure) {
    // Read before any transaction, so a database already at the target never takes the write lock.
    const int found = ReadSchemaVersion(db, driver, failure);
    if (found < 0) return false;
    if (found > target) {
        *failure = {"opening it",
                    {},
                    "its schema version " + std::to_string(found) +
                        " is newer than this program's (" + std::to_string(target) +
                        "); a newer Kestrix made it"};
        return false;
    }
    const Dialect dialect = DialectOf(driver);
    for (int version = found + 1; version <= target; ++version) {
        const std::string step = "bringing the schema to version " + std::to_string(version);
        // Lives for one turn of the loop: each return or continue below rolls back through its
        // destructor. From version 0 to 2, a failure in the second turn leaves the database at
        // version 1.
        WriteTransaction transaction(db, driver);
        if (!transaction.begun()) {
            *failure = {step, transaction.error(), {}};
            return false;
        }
        if (driver == Driver::Postgres) {
            // Waits for another program's migration of this database to end.
            QSqlQuery lock(db);
            // BEGIN takes no lock in PostgreSQL, unlike SQLite's BEGIN IMMEDIATE, so this one
            // makes migrating programs queue. It is held until the transaction ends and needs no
            // unlock. It must come before the CREATE TABLE, since two sessions creating the same
            // table at once can collide despite IF NOT EXISTS.
            const bool prepared = lock.prepare("SELECT pg_advisory_xact_lock(?)");
            lock.addBindValue(kMigrationLock);
            if (!prepared || !lock.exec()) {
                *failure = {step, lock.lastError(), {}};
                return false;
            }
        }
        if (!Exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
                  "creating the schema version table", failure))
            return false;
        // The version found before the lock may be out of date. If two programs both found 0 and
        // the other has since committed version 1, this reads 1, skips that step and goes on to
        // version 2.
        const int now = ReadSchemaVersion(db, driver, failure);
        if (now < 0) return false;
        if (now >= version) continue;  // another program did it meanwhile; rolls back nothing
        for (const QString& statement : Migration(version, dialect))
            if (!Exec(db, statement, step.c_str(), failure)) return false;
        // Clearing the table before the insert keeps it at one row.
        if (!Exec(db, "DELETE FROM schema_version", step.c_str(), failure)) return false;
        QSqlQuery record(db);
        const bool prepared = record.prepare("INSERT INTO schema_version (version) VALUES (?)");
        record.addBindValue(version);
        if (!prepared || !record.exec()) {
            *failure = {step, record.lastError(), {}};
            return false;
        }
        // Both databases can roll back table changes, so the new tables and the version row appear
        // together or not at all.
        if (!transaction.Commit()) {
            *failure = {step, transaction.error(), {}};
            return false;
        }
    }
    return true;
}

}  // namespace history

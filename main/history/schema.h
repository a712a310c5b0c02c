// The schema of the results database and its migrations. Version 1: the runs and their
// test rows. Version 2: the indexes on time and host, and the messages of a run. A
// schema_version table holds the version; each migration runs in one transaction of
// its own, in order, so a database is always at one whole version.
#pragma once

#include <QSqlDatabase>

#include "main/history/database_address.h"
#include "main/history/database_errors.h"

namespace history {

inline constexpr int kSchemaVersion = 2;

// The version the database holds: 0 for a database without the schema; -1 on failure.
int ReadSchemaVersion(QSqlDatabase& db, Driver driver, SqlFailure* failure);

// Brings the database from its version up to `target` (at most kSchemaVersion). Safe
// against other programs migrating the same database at the same time: each migration
// reads the version again under its write lock. A database at a version newer than
// `target` is left alone and reported.
bool MigrateSchema(QSqlDatabase& db, Driver driver, int target, SqlFailure* failure);

}  // namespace history

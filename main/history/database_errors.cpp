// The failure texts of the results database: the driver's error codes (SQLite's result
// codes, PostgreSQL's SQLSTATE) sorted into what the user can do about them.
#include "main/history/database_errors.h"

namespace history {

namespace {

FailureKind ClassifySqlite(int code) {
    switch (code & 0xff) {  // the primary code of an extended one
        case 5:             // SQLITE_BUSY
        case 6:             // SQLITE_LOCKED
            return FailureKind::Locked;
        case 8:  // SQLITE_READONLY
            return FailureKind::ReadOnly;
        case 3:   // SQLITE_PERM
        case 23:  // SQLITE_AUTH
            return FailureKind::NotPermitted;
        case 11:  // SQLITE_CORRUPT
        case 26:  // SQLITE_NOTADB
            return FailureKind::Damaged;
        case 13:  // SQLITE_FULL
            return FailureKind::Full;
        case 14:  // SQLITE_CANTOPEN
            return FailureKind::Unreachable;
        default:
            return FailureKind::Other;
    }
}

FailureKind ClassifyPostgres(const QString& state) {
    if (state == "25006") return FailureKind::ReadOnly;      // read_only_sql_transaction
    if (state == "42501") return FailureKind::NotPermitted;  // insufficient_privilege
    if (state == "53100") return FailureKind::Full;          // disk_full
    if (state == "XX001" || state == "XX002") return FailureKind::Damaged;  // data/index corrupted
    if (state == "55P03" || state == "40P01" || state == "40001") return FailureKind::Locked;
    if (state.startsWith("08") || state.startsWith("57P") || state == "28000" || state == "28P01" ||
        state == "3D000")  // connection, shutdown, authorisation, no such database
        return FailureKind::Unreachable;
    return FailureKind::Other;
}

const char* Phrase(FailureKind kind) {
    switch (kind) {
        case FailureKind::Unreachable:
            return "cannot be reached";
        case FailureKind::ReadOnly:
            return "is read-only";
        case FailureKind::NotPermitted:
            return "may not be changed by this user";
        case FailureKind::Damaged:
            return "is damaged or is not a database";
        case FailureKind::Locked:
            return "stayed locked by another program";
        case FailureKind::Full:
            return "has no room left";
        case FailureKind::Other:
            return "failed";
    }
    return "failed";
}

}  // namespace

FailureKind ClassifyFailure(Driver driver, const QSqlError& error) {
    if (driver == Driver::Postgres) {
        // libpq gives no SQLSTATE when the connection itself fails.
        if (error.type() == QSqlError::ConnectionError && error.nativeErrorCode().isEmpty())
            return FailureKind::Unreachable;
        return ClassifyPostgres(error.nativeErrorCode());
    }
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (ok) return ClassifySqlite(code);
    return error.type() == QSqlError::ConnectionError ? FailureKind::Unreachable
                                                      : FailureKind::Other;
}

FailureKind KindOf(Driver driver, const SqlFailure& failure) {
    if (failure.kind) return *failure.kind;
    if (failure.error.type() == QSqlError::NoError) return FailureKind::Other;
    return ClassifyFailure(driver, failure.error);
}

std::string FailureText(const DatabaseAddress& address, const SqlFailure& failure) {
    std::string text = "The results database " + DescribeAddress(address) + " ";
    const bool has_error = failure.error.type() != QSqlError::NoError;
    text += Phrase(KindOf(address.driver, failure));
    if (!failure.step.empty()) text += " (" + failure.step + ")";
    std::string detail = failure.reason;
    // One line: libpq breaks its texts over lines and indents them.
    if (detail.empty() && has_error) detail = failure.error.text().simplified().toStdString();
    if (!detail.empty()) text += ": " + detail;
    return text;
}

}  // namespace history

// Write transactions as plain statements: BEGIN IMMEDIATE in SQLite, BEGIN in PostgreSQL.
#include "main/history/sql_transaction.h"

#include <QSqlQuery>

namespace history {

WriteTransaction::WriteTransaction(QSqlDatabase& db, Driver driver) : db_(db) {
    QSqlQuery begin(db_);
    open_ = begin.exec(driver == Driver::Sqlite ? "BEGIN IMMEDIATE" : "BEGIN");
    if (!open_) error_ = begin.lastError();
}

WriteTransaction::~WriteTransaction() {
    // A connection that is gone took the transaction with it.
    if (!open_ || !db_.isOpen()) return;
    QSqlQuery rollback(db_);
    rollback.exec("ROLLBACK");
}

bool WriteTransaction::Commit() {
    QSqlQuery commit(db_);
    if (!commit.exec("COMMIT")) {
        error_ = commit.lastError();
        return false;  // the destructor rolls back what is left of it
    }
    open_ = false;
    return true;
}

}  // namespace history

// One write transaction on a database connection: begun on construction (SQLite takes
// its write lock at once, so concurrent writers queue on the busy timeout instead of
// failing at their first write), rolled back on destruction unless committed.
#pragma once

#include <QSqlDatabase>
#include <QSqlError>

#include "main/history/database_address.h"

namespace history {

class WriteTransaction {
  public:
    WriteTransaction(QSqlDatabase& db, Driver driver);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    // False when the transaction could not be begun; error() tells why.
    bool begun() const { return open_; }
    bool Commit();
    const QSqlError& error() const { return error_; }

  private:
    QSqlDatabase& db_;
    bool open_ = false;
    QSqlError error_;
};

}  // namespace history

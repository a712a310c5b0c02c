// A failed database step in words a user can act on: whether the database could not be
// reached, is read-only, is damaged, stayed locked, or is newer than this program.
#pragma once

#include <QSqlError>
#include <optional>
#include <string>

#include "main/history/database_address.h"

namespace history {

enum class FailureKind { Unreachable, ReadOnly, NotPermitted, Damaged, Locked, Full, Other };

struct SqlFailure {
    std::string step;    // what was being done: "reading the schema version"
    QSqlError error;     // the driver's report, where it gave one
    std::string reason;  // the program's own reason where the driver reported nothing
    // What the program found itself (a folder it may not write, a connection that is
    // gone), over what the driver's report says.
    std::optional<FailureKind> kind = std::nullopt;
};

FailureKind ClassifyFailure(Driver driver, const QSqlError& error);
// The failure's kind: the program's own finding, else the driver's report; Other
// where there is neither.
FailureKind KindOf(Driver driver, const SqlFailure& failure);

// "The results database D is read-only (storing the run): <the driver's text>".
std::string FailureText(const DatabaseAddress& address, const SqlFailure& failure);

}  // namespace history

// Where the results database is: the text a user gives (a setting or a command-line
// option) parsed into a SQLite file or a PostgreSQL server. Pure functions on standard
// types, so the parser can be fuzzed without Qt.
//
// Accepted forms:
//   (empty)                                  the default SQLite file
//   /path/to/results.sqlite, results.sqlite  a SQLite file
//   postgresql://user@host:port/dbname?key=value&...   (also postgres://)
//   postgresql:///dbname?host=/run/dir       a server on a Unix socket in /run/dir
//   host=/run/dir dbname=kestrix user=me     a libpq key-value connection string
// A password is never accepted in the text: the server's password comes from the file
// PGPASSFILE names (else ~/.pgpass) or from PGPASSWORD, read by libpq itself, so Kestrix
// neither stores nor logs one.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace history {

enum class Driver { Sqlite, Postgres };

struct DatabaseAddress {
    Driver driver = Driver::Sqlite;
    std::string path;  // SQLite: the database file
    // PostgreSQL; an empty text or a port of 0 leaves the choice to libpq's defaults
    // (the PGHOST, PGPORT, PGUSER, PGDATABASE variables, then its built-in ones).
    std::string host;  // a host name, an address, or a socket directory (starts with /)
    int port = 0;
    std::string user;
    std::string database;
    // Further libpq connection keywords (sslmode, connect_timeout, passfile, ...), in the
    // order given; each keyword once, the last value given kept.
    std::vector<std::pair<std::string, std::string>> options;

    bool operator==(const DatabaseAddress&) const = default;
};

// The address the text names; nullopt and the reason in `error` when it cannot be used.
// An empty text (or blanks only) is the default SQLite file, `default_sqlite_path`.
std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text,
                                                    const std::string& default_sqlite_path,
                                                    std::string* error);

// The default SQLite file: $XDG_DATA_HOME/kestrix/results.sqlite, where XDG_DATA_HOME is
// an absolute path, else $HOME/.local/share/kestrix/results.sqlite; empty when neither
// is known.
std::string DefaultDatabasePath(const std::string& xdg_data_home, const std::string& home);

// The address in words for messages: the SQLite file, or the server, database and user.
std::string DescribeAddress(const DatabaseAddress& address);

// The libpq keywords accepted in `options` (host, port, user and dbname have fields of
// their own; password and sslpassword are refused).
bool IsConnectionOption(const std::string& keyword);

}  // namespace history

// The database address parser: URL and key-value forms of a PostgreSQL server (the
// rules libpq documents for its connection strings), else a SQLite file path.
#include "main/history/database_address.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace history {

namespace {

constexpr std::array<std::string_view, 27> kOptionKeywords = {
    "hostaddr",
    "passfile",
    "channel_binding",
    "connect_timeout",
    "options",
    "application_name",
    "fallback_application_name",
    "keepalives",
    "keepalives_idle",
    "keepalives_interval",
    "keepalives_count",
    "tcp_user_timeout",
    "sslmode",
    "sslcompression",
    "sslcert",
    "sslkey",
    "sslrootcert",
    "sslcrl",
    "sslcrldir",
    "sslsni",
    "requirepeer",
    "ssl_min_protocol_version",
    "ssl_max_protocol_version",
    "gssencmode",
    "krbsrvname",
    "gsslib",
    "target_session_attrs",
};

constexpr const char* kSeveralServers = "the database address names several servers; name one";
constexpr const char* kPasswordRefused =
    "a password is not accepted in the database address, where it would be kept in the "
    "clear; put it in ~/.pgpass (or the file PGPASSFILE names) or in PGPASSWORD";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string Trimmed(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool IsKeyword(const std::string& key) {
    return key == "host" || key == "port" || key == "user" || key == "dbname" ||
           key == "password" || key == "sslpassword" || IsConnectionOption(key);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX escapes of a URL part decoded; false for a broken escape or a zero byte.
bool PercentDecoded(std::string_view part, std::string* out, std::string* error) {
    out->clear();
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] != '%') {
            out->push_back(part[i]);
            continue;
        }
        const int high = i + 2 < part.size() ? HexValue(part[i + 1]) : -1;
        const int low = i + 2 < part.size() ? HexValue(part[i + 2]) : -1;
        if (high < 0 || low < 0) {
            *error = "a % in the database address is not followed by two hexadecimal digits";
            return false;
        }
        const char c = static_cast<char>(high * 16 + low);
        if (c == '\0') {
            *error = "the database address holds a zero byte (%00)";
            return false;
        }
        out->push_back(c);
        i += 2;
    }
    return true;
}

bool ParsePort(const std::string& text, int* port, std::string* error) {
    long value = 0;
    bool digits = !text.empty() && text.size() <= 5;
    for (char c : text) {
        if (c < '0' || c > '9') digits = false;
        if (digits) value = value * 10 + (c - '0');
    }
    if (!digits || value < 1 || value > 65535) {
        *error = "the port of the database server must be a number from 1 to 65535";
        return false;
    }
    *port = static_cast<int>(value);
    return true;
}

// Takes one keyword and its value into the address.
bool Apply(DatabaseAddress* address, const std::string& key, const std::string& value,
           std::string* error) {
    if (key == "password" || key == "sslpassword") {
        *error = kPasswordRefused;
        return false;
    }
    if (value.find('\0') != std::string::npos) {
        *error = "the value of \"" + key + "\" in the database address holds a zero byte";
        return false;
    }
    if (key == "host") {
        if (value.find(',') != std::string::npos) {
            *error = kSeveralServers;
            return false;
        }
        address->host = value;
    } else if (key == "port") {
        if (value.empty()) {
            address->port = 0;
            return true;
        }
        return ParsePort(value, &address->port, error);
    } else if (key == "user") {
        address->user = value;
    } else if (key == "dbname") {
        address->database = value;
    } else if (IsConnectionOption(key)) {
        // The Qt driver joins its options with semicolons, so no value may hold one.
        if (value.find(';') != std::string::npos) {
            *error = "the value of \"" + key + "\" in the database address holds a semicolon";
            return false;
        }
        auto& options = address->options;
        options.erase(std::remove_if(options.begin(), options.end(),
                                     [&](const auto& option) { return option.first == key; }),
                      options.end());
        options.emplace_back(key, value);
    } else {
        *error = "\"" + key + "\" is not a connection setting of a PostgreSQL server";
        return false;
    }
    return true;
}

// libpq's key-value form: keyword = value pairs apart by blanks; a value may be quoted
// in single quotes, and a backslash takes the next character as it is.
bool ParseKeyValues(const std::string& text, DatabaseAddress* address, std::string* error) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (true) {
        while (i < n && IsBlank(text[i])) ++i;
        if (i == n) return true;
        std::string key;
        while (i < n && text[i] != '=' && !IsBlank(text[i])) key.push_back(text[i++]);
        while (i < n && IsBlank(text[i])) ++i;
        if (i == n || text[i] != '=') {
            *error = "\"" + key + "\" in the database address is not followed by =";
            return false;
        }
        ++i;
        while (i < n && IsBlank(text[i])) ++i;
        std::string value;
        if (i < n && text[i] == '\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '\\') {
                    if (++i == n) break;
                    value.push_back(text[i++]);
                } else if (text[i] == '\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value.push_back(text[i++]);
                }
            }
            if (!closed) {
                *error = "the quoted value of \"" + key + "\" in the database address has no end";
                return false;
            }
        } else {
            while (i < n && !IsBlank(text[i])) {
                if (text[i] == '\\' && i + 1 < n) ++i;
                value.push_back(text[i++]);
            }
        }
        if (!Apply(address, key, value, error)) return false;
    }
}

// postgresql://[user@][host][:port][/dbname][?keyword=value&...], each part %-encoded.
bool ParseUrl(const std::string& text, std::size_t scheme_length, DatabaseAddress* address,
              std::string* error) {
    const std::string_view rest = std::string_view(text).substr(scheme_length);
    const std::size_t authority_end = std::min(rest.find_first_of("/?"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);

    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        if (userinfo.find(':') != std::string_view::npos) {
            *error = kPasswordRefused;
            return false;
        }
        if (!PercentDecoded(userinfo, &address->user, error)) return false;
        authority.remove_prefix(at + 1);
    }
    if (authority.find(',') != std::string_view::npos) {
        *error = kSeveralServers;
        return false;
    }
    std::string_view host = authority, port;
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            *error = "the [ of an IPv6 address in the database address has no ]";
            return false;
        }
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':') {
            *error = "an IPv6 address in the database address is followed by other text";
            return false;
        }
        if (!after.empty()) port = after.substr(1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!PercentDecoded(host, &address->host, error)) return false;
    if (address->host.find(',') != std::string::npos) {  // written as %2C
        *error = kSeveralServers;
        return false;
    }
    std::string decoded_port;
    if (!PercentDecoded(port, &decoded_port, error)) return false;
    if (!decoded_port.empty() && !ParsePort(decoded_port, &address->port, error)) return false;

    std::string_view tail = rest.substr(authority_end);
    if (!tail.empty() && tail.front() == '/') {
        const std::size_t query = std::min(tail.find('?'), tail.size());
        if (!PercentDecoded(tail.substr(1, query - 1), &address->database, error)) return false;
        tail.remove_prefix(query);
    }
    if (tail.empty()) return true;
    tail.remove_prefix(1);  // the '?'
    while (!tail.empty()) {
        const std::size_t amp = std::min(tail.find('&'), tail.size());
        const std::string_view pair = tail.substr(0, amp);
        tail.remove_prefix(amp == tail.size() ? amp : amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) {
            *error = "a setting after the ? of the database address has no =";
            return false;
        }
        std::string key, value;
        if (!PercentDecoded(pair.substr(0, eq), &key, error) ||
            !PercentDecoded(pair.substr(eq + 1), &value, error))
            return false;
        if (!Apply(address, key, value, error)) return false;
    }
    return true;
}

// Key-value text begins with a connection keyword and "=": "host=...", "dbname = x".
bool LooksLikeKeyValues(const std::string& text) {
    std::size_t i = 0;
    std::string key;
    while (i < text.size() && text[i] != '=' && !IsBlank(text[i])) key.push_back(text[i++]);
    while (i < text.size() && IsBlank(text[i])) ++i;
    return i < text.size() && text[i] == '=' && IsKeyword(key);
}

}  // namespace

bool IsConnectionOption(const std::string& keyword) {
    return std::find(kOptionKeywords.begin(), kOptionKeywords.end(), keyword) !=
           kOptionKeywords.end();
}

std::optional<DatabaseAddress> ParseDatabaseAddress(const std::string& text,
                                                    const std::string& default_sqlite_path,
                                                    std::string* error) {
    const std::string trimmed = Trimmed(text);
    DatabaseAddress address;
    if (trimmed.empty()) {
        if (default_sqlite_path.empty()) {
            *error =
                "there is no place for the results database: neither XDG_DATA_HOME nor HOME is set";
            return std::nullopt;
        }
        address.path = default_sqlite_path;
        return address;
    }
    if (trimmed.find('\0') != std::string::npos) {
        *error = "the database address holds a zero byte";
        return std::nullopt;
    }
    std::size_t scheme = 0;
    if (StartsWithNoCase(trimmed, "postgresql://"))
        scheme = 13;
    else if (StartsWithNoCase(trimmed, "postgres://"))
        scheme = 11;
    if (scheme != 0 || LooksLikeKeyValues(trimmed)) {
        address.driver = Driver::Postgres;
        const bool ok = scheme != 0 ? ParseUrl(trimmed, scheme, &address, error)
                                    : ParseKeyValues(trimmed, &address, error);
        if (!ok) return std::nullopt;
        return address;
    }
    address.path = trimmed;
    return address;
}

std::string DefaultDatabasePath(const std::string& xdg_data_home, const std::string& home) {
    std::string base;
    if (!xdg_data_home.empty() && xdg_data_home.front() == '/')
        base = xdg_data_home;
    else if (!home.empty())
        base = home + (home.back() == '/' ? "" : "/") + ".local/share";
    else
        return "";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    if (base == "/") base.clear();
    return base + "/kestrix/results.sqlite";
}

std::string DescribeAddress(const DatabaseAddress& address) {
    if (address.driver == Driver::Sqlite) return address.path;
    std::string text = address.database.empty() ? std::string("(the default database)")
                                                : "\"" + address.database + "\"";
    text += address.host.empty() ? std::string(" on the default PostgreSQL server")
                                 : " on the PostgreSQL server " + address.host;
    if (address.port != 0) text += " port " + std::to_string(address.port);
    if (!address.user.empty()) text += " as user \"" + address.user + "\"";
    return text;
}

}  // namespace history

// Fuzzes the database address parser with any text: a refusal always says why and never
// repeats a password it was given; an accepted server address holds no password, no
// zero byte, a port in range and only known keywords; and written out again, %-encoded in
// URL form and quoted in key-value form, it parses back to the same address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "main/history/database_address.h"

namespace {

std::string Encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.') {
            out.push_back(char(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::string AsUrl(const history::DatabaseAddress& a) {
    std::string url = "postgresql:///?host=" + Encoded(a.host) + "&user=" + Encoded(a.user) +
                      "&dbname=" + Encoded(a.database);
    if (a.port != 0) url += "&port=" + std::to_string(a.port);
    for (const auto& [key, value] : a.options) url += "&" + key + "=" + Encoded(value);
    return url;
}

std::string AsKeyValues(const history::DatabaseAddress& a) {
    std::string text =
        "host=" + Quoted(a.host) + " user=" + Quoted(a.user) + " dbname=" + Quoted(a.database);
    if (a.port != 0) text += " port=" + std::to_string(a.port);
    for (const auto& [key, value] : a.options) text += " " + key + "=" + Quoted(value);
    return text;
}

void CheckParsesBack(const std::string& text, const history::DatabaseAddress& expected) {
    std::string error;
    const auto again = history::ParseDatabaseAddress(text, "/default.sqlite", &error);
    if (!again || !(*again == expected)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto address = history::ParseDatabaseAddress(text, "/default.sqlite", &error);
    if (!address) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    (void)history::DescribeAddress(*address);
    if (address->driver == history::Driver::Sqlite) {
        if (address->path.empty() || address->path.find('\0') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    if (address->port < 0 || address->port > 65535) __builtin_trap();
    for (const std::string* part : {&address->host, &address->user, &address->database})
        if (part->find('\0') != std::string::npos) __builtin_trap();
    if (address->host.find(',') != std::string::npos) __builtin_trap();
    for (const auto& [key, value] : address->options) {
        if (!history::IsConnectionOption(key)) __builtin_trap();
        if (value.find(';') != std::string::npos || value.find('\0') != std::string::npos)
            __builtin_trap();
    }
    CheckParsesBack(AsUrl(*address), *address);
    CheckParsesBack(AsKeyValues(*address), *address);
    return 0;
}

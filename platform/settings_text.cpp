/*
 * Turns the text of an INI file into a map of values and back. Reading moves one position through
 * the text: a section line sets the current group, and an entry's key comes from its line while
 * its value is read on from the whole text, since it may run over several lines. The unescaped
 * text then decides whether the value is a plain text or an object. Writing sorts the keys into
 * sections, marks texts that would be misread, and escapes them. The escaping and unescaping
 * functions are pairs, so a change to one needs its match in the other.
 */
#include "platform/settings_text.h"

#include <cstddef>

namespace platform::settings {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}
bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsKeyCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Gives a view into the caller's text, not a copy. "\r" goes too, but a "\n" stays.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (IsSpace(s.front()) || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

void AppendUtf8(std::string& out, std::uint32_t code) {
    // Surrogates and codes above 0x10FFFF have no UTF-8 form, so U+FFFD is written in their place.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // U+20AC takes this branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give the bytes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Key and section names: "\" stands for "/", %XX and %UXXXX for one character.
std::string UnescapeKey(std::string_view key) {
    std::string out;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        if (c == '\\') {
            out.push_back('/');
        } else if (c == '%' && i + 5 < key.size() && key[i + 1] == 'U' &&
                   HexValue(key[i + 2]) >= 0 && HexValue(key[i + 3]) >= 0 &&
                   HexValue(key[i + 4]) >= 0 && HexValue(key[i + 5]) >= 0) {
            // "%U00E9" gives 0xE9, which is written as the two bytes C3 A9. A sequence that is cut
            // short or has a wrong digit reaches the last branch, where its "%" stays an ordinary
            // character.
            std::uint32_t code = 0;
            for (int d = 2; d <= 5; ++d)
                code = code * 16 + static_cast<std::uint32_t>(HexValue(key[i + d]));
            AppendUtf8(out, code);
            i += 5;
        } else if (c == '%' && i + 2 < key.size() && HexValue(key[i + 1]) >= 0 &&
                   HexValue(key[i + 2]) >= 0) {
            // This is one raw byte, not a code point: "%20" is a space, and a character beyond
            // ASCII needs one such group for each of its UTF-8 bytes.
            out.push_back(static_cast<char>(HexValue(key[i + 1]) * 16 + HexValue(key[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Appends to `out`. "=", "]", "%", spaces and a real backslash all become %XX, so a name can
// neither end its key or section early nor lose its outer spaces when it is read back.
void EscapeKey(const std::string& key, std::string& out) {
    for (char ch : key) {
        // Unsigned, because a negative char would give the digit table a negative index and fail
        // the 0x80 test.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/') {
            out.push_back('\\');
        } else if (IsKeyCharacter(c) || c >= 0x80) {
            out.push_back(ch);  // UTF-8 sequences stay as they are
        } else {
            out.push_back('%');
            out.push_back(kHexDigits[c / 16]);
            out.push_back(kHexDigits[c % 16]);
        }
    }
}

// The section a group is written to, and back: the top group is "General", so a group
// of that name is written "%General".
std::string SectionName(std::string_view raw) {
    const std::string_view name = Trim(raw);
    if (name == "General") return "";
    // This needs its own case: "G" is no hex digit, so UnescapeKey would leave the "%" in the
    // name.
    if (name == "%General") return "General";
    return UnescapeKey(name);
}

void EscapeSection(const std::string& group, std::string& out) {
    if (group.empty())
        out += "General";
    else if (group == "General")
        out += "%General";
    else
        EscapeKey(group, out);
}

// Reads a value from `at` to its line's end (a backslash before the line end continues
// it): quotes group text, escapes stand for characters, an unquoted ";" starts a comment,
// unquoted spaces around the text are dropped. `source` gets the value as it stands.
std::string UnescapeValue(std::string_view text, std::size_t& at, std::string& source) {
    std::string out;
    // Spaces are appended as they come, and this mark moves past them once something that must
    // stay follows. For `"a " ; note` it stands at 2 after the closing quote, the space before the
    // ";" does not move it, and the result is "a" with its one quoted space.
    std::size_t keep = 0;  // out's length without trailing unquoted spaces
    bool quoted = false;
    bool comment = false;
    while (at < text.size() && IsSpace(text[at])) ++at;
    const std::size_t start = at;
    std::size_t source_end = at;
    while (at < text.size()) {
        const char c = text[at];
        if (IsLineEnd(c)) break;
        // Tested before the backslash, so a comment that ends in one does not run on into the next
        // line.
        if (comment) {
            ++at;
            continue;
        }
        if (c == '\\' &&
            at + 1 >= text.size()) {  // a backslash that ends the text continues nothing
            ++at;
            continue;
        }
        if (c == '\\') {
            const char e = text[at + 1];
            at += 2;
            if (IsLineEnd(e)) {  // continued on the next line
                // "\r\n" counts as one line end; otherwise the "\n" would end the value right
                // after the continuation.
                if (e == '\r' && at < text.size() && text[at] == '\n') ++at;
                // The source takes the continuation only with what follows it, so a value
                // kept as it stands never ends in a backslash that would continue it again.
                continue;
            }
            switch (e) {
                case 'a':
                    out.push_back('\a');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'v':
                    out.push_back('\v');
                    break;
                case 'x': {
                    std::uint32_t code = 0;
                    while (at < text.size() && HexValue(text[at]) >= 0) {
                        // The code stops growing once it is past 0x10FFFF, so a long run of digits
                        // cannot wrap around to a valid character. The digits are still consumed,
                        // and AppendUtf8 writes U+FFFD.
                        if (code <= 0x10FFFF)
                            code = code * 16 + static_cast<std::uint32_t>(HexValue(text[at]));
                        ++at;
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    if (IsOctal(e)) {
                        std::uint32_t code = static_cast<std::uint32_t>(e - '0');
                        // Takes as many octal digits as follow, not just three, which is why
                        // EscapeValue must guard a digit after "\0".
                        while (at < text.size() && IsOctal(text[at])) {
                            if (code <= 0x10FFFF)
                                code = code * 8 + static_cast<std::uint32_t>(text[at] - '0');
                            ++at;
                        }
                        AppendUtf8(out, code);
                    } else {
                        out.push_back(e);  // \" \\ \' \? and any other: the character itself
                    }
            }
            // An escaped character counts as text even when it is a space or tab, so it is not
            // dropped at the end.
            keep = out.size();
            source_end = at;
            continue;
        }
        ++at;
        source_end = at;
        if (c == '"') {
            quoted = !quoted;
            // A closing quote protects the spaces before it, and an empty pair of quotes gives an
            // empty text.
            keep = out.size();
            continue;
        }
        if (!quoted && c == ';') {
            comment = true;
            // `at` is already past the ";", so one step back leaves it out of the source.
            source_end = at - 1;
            continue;
        }
        out.push_back(c);
        if (quoted || !IsSpace(c)) keep = out.size();
    }
    out.resize(keep);
    source = std::string(Trim(text.substr(start, source_end - start)));
    return out;
}

// Appends to `out`, which already holds the key and "=". UnescapeValue gives the same text back.
void EscapeValue(const std::string& text, std::string& out) {
    const std::size_t start = out.size();
    bool needs_quotes = false;
    bool escape_next_if_digit = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ';' || c == ',' || c == '=') needs_quotes = true;
        // The reader takes hex and octal digits greedily, so a digit after such an escape has to
        // be escaped as well. A zero followed by "12" becomes \0\x31\x32; written plainly as \012
        // it would read as a single line feed. The flag stays set here because the new \x escape
        // is just as greedy.
        if (escape_next_if_digit && HexValue(ch) >= 0) {
            out += "\\x";
            out.push_back(kHexDigits[c / 16]);
            out.push_back(kHexDigits[c % 16]);
            continue;
        }
        escape_next_if_digit = false;
        switch (c) {
            case '\0':
                out += "\\0";
                escape_next_if_digit = true;
                break;
            case '\a':
                out += "\\a";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\v':
                out += "\\v";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c <= 0x1F) {
                    out += "\\x";
                    out.push_back(kHexDigits[c / 16]);
                    out.push_back(kHexDigits[c % 16]);
                    escape_next_if_digit = true;
                } else {
                    out.push_back(ch);
                }
        }
    }
    // An unquoted ";" would start a comment and outer spaces would be dropped. Tabs need no
    // quotes, as they were written as \t. The size test keeps an empty text from looking at the
    // key's characters; it is stored as nothing after the "=".
    if (needs_quotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, 1, '"');
        out.push_back('"');
    }
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

// "@Name(...)": the form a serialised object is written in.
bool IsSerialisedObject(const std::string& s) {
    // Goes by the form alone: "@", at least one ASCII letter, "(" and a final ")". What lies
    // between the brackets is not looked at.
    if (s.size() < 3 || s[0] != '@' || s.back() != ')') return false;
    std::size_t i = 1;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) ++i;
    return i > 1 && i < s.size() && s[i] == '(';
}

// What an unescaped value holds: "@@" starts a text beginning with "@", "@String(...)"
// holds a text with a zero in it, other "@Name(...)" forms are objects and not read.
StoredValue Interpret(std::string text, std::string source) {
    // Must come before the other forms: a plain text "@String(x)" is stored as "@@String(x)" and
    // would otherwise lose its wrapping or pass for an object.
    if (StartsWith(text, "@@")) return {text.substr(1), true};
    if (StartsWith(text, "@String(") && text.back() == ')')
        return {text.substr(8, text.size() - 9), true};
    // The source is kept rather than the unescaped text, so that FormatStoreText can write it back
    // without escaping it again.
    if (IsSerialisedObject(text)) return {std::move(source), false};
    return {std::move(text), true};
}

std::size_t SkipLine(std::string_view text, std::size_t at) {
    while (at < text.size() && !IsLineEnd(text[at])) ++at;
    return at;
}

}  // namespace

// Keys before the first section belong to the top group. When a key occurs twice, the later value
// replaces the earlier one.
StoreValues ParseStoreText(std::string_view text) {
    StoreValues values;
    std::string group;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (IsSpace(text[at]) || IsLineEnd(text[at]))) ++at;
        if (at >= text.size()) break;
        const std::size_t line_end = SkipLine(text, at);
        // Never empty, since the blanks and line ends before it were skipped; line[0] below relies
        // on that.
        const std::string_view line = text.substr(at, line_end - at);
        if (line[0] == ';' || line[0] == '#') {
            at = line_end;
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // A section line without "]" leaves the group before it in force.
            if (close != std::string_view::npos) group = SectionName(line.substr(1, close - 1));
            at = line_end;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            at = line_end;
            continue;
        }
        const std::string name = UnescapeKey(Trim(line.substr(0, equals)));
        // Moves on in `text`, not in `line`, so that UnescapeValue can follow a continued value
        // past this line's end.
        at += equals + 1;
        std::string source;
        std::string value = UnescapeValue(text, at, source);
        // Checked after the value is read, so that the continued lines of a nameless entry are not
        // taken for entries of their own.
        if (name.empty()) continue;
        // Section "[a\b]" with name "c" gives "a/b/c". FormatStoreText splits at the first "/" and
        // writes it as "b\c" under "[a]", which reads back as the same key.
        const std::string key = group.empty() ? name : group + "/" + name;
        values[key] = Interpret(std::move(value), std::move(source));
    }
    return values;
}

std::string FormatStoreText(const StoreValues& values) {
    // Group the keys by their section: everything before the first "/".
    std::map<std::string, std::map<std::string, const StoredValue*>> sections;
    // The sections hold pointers into `values`, which must stay unchanged until the text is built.
    // The top group's empty name sorts first, so "[General]" leads the file.
    for (const auto& [key, value] : values) {
        // A name that would be empty in the section (a key ending in "/") stays whole.
        const std::size_t slash = key.find('/');
        if (slash == std::string::npos || slash == 0 || slash + 1 == key.size())
            sections[""][key] = &value;
        else
            sections[key.substr(0, slash)][key.substr(slash + 1)] = &value;
    }
    std::string out;
    for (const auto& [group, entries] : sections) {
        if (!out.empty()) out.push_back('\n');
        out.push_back('[');
        EscapeSection(group, out);
        out += "]\n";
        for (const auto& [name, value] : entries) {
            EscapeKey(name, out);
            out.push_back('=');
            if (!value->readable) {
                // Already in the file's escaped form; a second escaping would change the object.
                out += value->text;
            } else if (value->text.find('\0') != std::string::npos) {
                // The zero is tested before the "@", so a text with both is wrapped once and
                // Interpret takes off just that wrapping.
                EscapeValue("@String(" + value->text + ")", out);
            } else if (StartsWith(value->text, "@")) {
                EscapeValue("@" + value->text, out);
            } else {
                EscapeValue(value->text, out);
            }
            out.push_back('\n');
        }
    }
    return out;
}

std::optional<std::int32_t> ParseStoredNumber(const std::string& text) {
    std::string_view digits = Trim(text);
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return 0;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;  // no number
        value = value * 10 + (c - '0');
        // 2147483648 may pass here because it is valid with a minus sign; the test after the loop
        // refuses it without one. Stopping at once also keeps the 64-bit sum from overflowing on
        // long digit runs.
        if (value > 2147483648LL) return std::nullopt;  // beyond 32 bits
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace platform::settings

/*
 * Turns mail settings and texts into the strings an SMTP dialogue sends, and reply characters into
 * a line and a code. Only ReplyLine keeps state between calls; the other functions work from their
 * arguments, and LocalDateLine also asks the system for the time zone. MailHeader closes with an
 * empty line, and TransformMessage searches for that CR LF CR LF to tell header from body, so the
 * two must agree on line ends. MailHeader copies its fields unchecked, so line breaks have to be
 * caught with HasLineBreak or FirstWithLineBreak beforehand.
 */
#include "main/mail/smtp_text.h"

#include <climits>
#include <cstdio>

#include "platform/terminal.h"

namespace kx {

SmtpServer ParseSmtpServer(const std::string& field) {
    // These are the defaults: a field that fits none of the forms below comes back whole as the
    // host, with the service "smtp".
    SmtpServer server{field, "smtp"};
    if (!field.empty() && field.front() == '[') {
        const auto close = field.find(']');
        if (close != std::string::npos) {
            // The brackets are cut off: "[::1]:2525" has its close at 4, so the host is the 3
            // characters "::1" and the service starts at 6 with "2525".
            server.host = field.substr(1, close - 1);
            if (close + 1 < field.size() && field[close + 1] == ':' && close + 2 < field.size())
                server.service = field.substr(close + 2);
        }
        // Returning here keeps a bracketed literal away from the colon test below, which is meant
        // for plain names.
        return server;
    }
    // One colon is a port; more than one is an IPv6 literal without brackets.
    const auto colon = field.find(':');
    if (colon != std::string::npos && field.find(':', colon + 1) == std::string::npos &&
        colon + 1 < field.size()) {
        server.host = field.substr(0, colon);
        server.service = field.substr(colon + 1);
    }
    return server;
}

std::vector<std::string> RecipientAddresses(const std::string& list) {
    const char* separators = " ,\n\t\r";
    std::vector<std::string> addresses;
    std::size_t at = 0;
    while (at < list.size()) {
        const std::size_t end = list.find_first_of(separators, at);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        addresses.push_back(list.substr(at, stop - at));
        // Skipping the whole run of separators keeps "a@x, b@y" from yielding an empty address
        // between the comma and the blank.
        at = list.find_first_not_of(separators, stop);
        if (at == std::string::npos) break;
    }
    return addresses;
}

bool HasLineBreak(const std::string& field) {
    return field.find_first_of("\r\n") != std::string::npos;
}

// The result points into `texts`, so the caller must keep that vector alive and unchanged while
// using it.
const NamedText* FirstWithLineBreak(const std::vector<NamedText>& texts) {
    for (const NamedText& t : texts)
        if (HasLineBreak(t.text)) return &t;
    return nullptr;
}

namespace {

// Explicit ranges do not depend on the locale and also take negative char values, for which
// std::isalnum is undefined.
bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Keeps empty labels, so IsHostName can reject them: "a..b" gives "a", "", "b", and "a." gives
// "a", "". The result holds at least one label, even for an empty name, which makes back() valid
// for the caller.
std::vector<std::string> Labels(const std::string& name) {
    std::vector<std::string> labels;
    std::size_t at = 0;
    for (;;) {
        const std::size_t dot = name.find('.', at);
        labels.push_back(name.substr(at, dot == std::string::npos ? std::string::npos : dot - at));
        if (dot == std::string::npos) return labels;
        at = dot + 1;
    }
}

}  // namespace

bool IsHostName(const std::string& name) {
    if (name.empty() || name.size() > 253) return false;
    for (const std::string& label : Labels(name)) {
        // The test for an empty label has to come first, because front() and back() are undefined
        // on an empty string.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!IsAsciiLetterOrDigit(c) && c != '-') return false;
    }
    return true;
}

bool IsFullyQualifiedName(const std::string& name) {
    if (!IsHostName(name)) return false;
    const std::vector<std::string> labels = Labels(name);
    if (labels.size() < 2) return false;
    const std::string& last = labels.back();
    return last.find_first_not_of("0123456789") != std::string::npos;
}

// The literal is the last resort and is returned unchecked, so the caller must pass it in the form
// HELO needs.
std::string HeloName(const std::string& host_name, const std::string& canonical,
                     const std::string& local_literal) {
    if (IsFullyQualifiedName(canonical)) return canonical;
    if (IsFullyQualifiedName(host_name)) return host_name;
    return local_literal;
}

std::string DateLine(const std::tm& local, long offset_seconds, const std::string& zone) {
    static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char sign = offset_seconds < 0 ? '-' : '+';
    // The sign is taken off before dividing, so hours and minutes both come out positive: -12600
    // seconds give '-', 210 minutes and the text "-0330".
    const long minutes = (offset_seconds < 0 ? -offset_seconds : offset_seconds) / 60;
    char line[128];
    // The double remainder brings a day or month number outside its range, even a negative one,
    // back into the table: weekday -1 gives 6, "Sat".
    std::snprintf(line, sizeof(line), "Date: %s, %.2d %s %.2d %.2d:%.2d:%.2d %c%.2ld%.2ld",
                  days[((local.tm_wday % 7) + 7) % 7], local.tm_mday,
                  months[((local.tm_mon % 12) + 12) % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec, sign, (minutes / 60) % 100, minutes % 60);
    // The comment holds printable characters only, and none that would end it early or
    // quote the next one.
    std::string comment;
    for (char c : zone.substr(0, 32))
        if (c > 0x20 && c < 0x7F && c != '(' && c != ')' && c != '\\') comment.push_back(c);
    return comment.empty() ? line : line + (" (" + comment + ")");
}

std::string LocalDateLine(std::time_t when) {
    std::tm local{};
    ::localtime_r(&when, &local);
    char zone[64] = {};
    // strftime returns 0 both for an empty result and for one that does not fit, and then the
    // buffer's content is unspecified. Emptying it makes DateLine leave the comment out.
    if (std::strftime(zone, sizeof(zone), "%Z", &local) == 0) zone[0] = '\0';
    return DateLine(local, local.tm_gmtoff, zone);
}

// Subject and Cc are left out when empty, while the other lines are written even with an empty
// value.
std::string MailHeader(const MailHeaderFields& f) {
    std::string header = f.date_line + "\r\n";
    header += "From: " + f.senderid + "\r\n";
    header += "Sender: " + f.loginname + "\r\n";
    if (!f.subject.empty()) header += "Subject: " + f.subject + "\r\n";
    header += "To: " + f.destination + "\r\n";
    if (!f.cc_list.empty()) header += "Cc: " + f.cc_list + "\r\n";
    header += "X-Mailer: <Kestrix version 1.0 beta 3> \r\n";
    header += "\r\n";
    return header;
}

// A carriage return is kept like any other character, so "250 OK\r\n" leaves "250 OK\r" in the
// text. The line feed is not stored, and the text stays until Clear is called, which must happen
// before the next line is read.
bool ReplyLine::Add(char c) {
    if (c == '\n') return true;
    if (text_.size() < kKept) text_.push_back(c);
    return false;
}

// The length test guards the index: "250-SIZE" continues, while "250 OK" and a bare "250" do not.
bool IsContinuation(const std::string& line) {
    return line.size() >= 4 && line[3] == '-';
}

// Reading stops at the first character that is not a digit, so "250-SIZE" and "250 OK" both give
// 250.
int ReplyCode(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos) return 0;
    long code = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
        code = code * 10 + (line[at] - '0');
        if (code > INT_MAX / 10) break;  // a reply code has three digits
    }
    return static_cast<int>(code);
}

std::string ShownReply(const std::string& line) {
    return platform::EscapedControlBytes(line, false);
}

// Makes one pass over the message and builds a new string; `line_start` carries from one character
// to the next whether a full stop would open a line. For example, a body "a\n.b" is sent as
// "a\r\n..b\r\n.\r\n".
std::string TransformMessage(const std::string& message) {
    std::string out;
    out.reserve(message.size() + message.size() / 16 + 8);
    const std::size_t header_end = message.find("\r\n\r\n");
    bool line_start = false;  // the message starts with its header, not a line of its own
    auto line_end = [&] {
        out += "\r\n";
        line_start = true;
    };
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i < header_end && message.compare(i, 3, "\r\r\n") == 0) {
            // The three bytes CR CR LF in the header are dropped.
            line_start = true;
            i += 2;
            continue;
        }
        // The index moves over the whole run and one line feed after it, so CR CR LF in the body
        // becomes a single CR LF instead of adding an empty line.
        if (c == '\r') {
            while (i + 1 < message.size() && message[i + 1] == '\r') ++i;
            if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
            line_end();
            continue;
        }
        if (c == '\n') {
            line_end();
            continue;
        }
        // Without the extra full stop, a body line holding only "." would read as the end mark,
        // and the server would take the rest of the mail as commands.
        if (c == '.' && line_start) out.push_back('.');
        out.push_back(c);
        line_start = false;
    }
    // Looks at `out`, not at the message, because its line ends are already CR LF: "Hi\n" has
    // become "Hi\r\n" and needs only ".\r\n". An empty message gets the full "\r\n.\r\n".
    const bool ends_with_line_end = out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0;
    out += ends_with_line_end ? ".\r\n" : "\r\n.\r\n";
    return out;
}

}  // namespace kx

#include "main/mail/smtp_text.h"

#include <climits>
#include <cstdio>

namespace kx {

SmtpServer ParseSmtpServer(const std::string& field) {
    SmtpServer server{field, "smtp"};
    if (!field.empty() && field.front() == '[') {
        const auto close = field.find(']');
        if (close != std::string::npos) {
            server.host = field.substr(1, close - 1);
            if (close + 1 < field.size() && field[close + 1] == ':' && close + 2 < field.size())
                server.service = field.substr(close + 2);
        }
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
        at = list.find_first_not_of(separators, stop);
        if (at == std::string::npos) break;
    }
    return addresses;
}

bool HasLineBreak(const std::string& field) {
    return field.find_first_of("\r\n") != std::string::npos;
}

std::string DateLine(const std::tm& local, const std::string& zone) {
    static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char line[96];
    std::snprintf(line, sizeof(line), "Date: %s, %.2d %s %.2d %.2d:%.2d:%.2d ",
                  days[((local.tm_wday % 7) + 7) % 7], local.tm_mday,
                  months[((local.tm_mon % 12) + 12) % 12], local.tm_year + 1900, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return line + zone.substr(0, 32);
}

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

bool ReplyLine::Add(char c) {
    if (c == '\n') return true;
    if (text_.size() < kKept) text_.push_back(c);
    return false;
}

bool IsContinuation(const std::string& line) {
    return line.size() >= 4 && line[3] == '-';
}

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

std::string TransformMessage(const std::string& message) {
    std::string out;
    out.reserve(message.size() + message.size() / 16 + 8);
    const std::size_t header_end = message.find("\r\n\r\n");
    char previous = 'a';  // the previous byte starts as a letter
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i < header_end && message.compare(i, 3, "\r\r\n") == 0) {
            // The three bytes CR CR LF in the header are dropped.
            previous = '\n';
            i += 2;
            continue;
        }
        if (c == '\r') {
            if (previous != '\r') out.push_back(c);
        } else if (c == '.' && previous == '\n') {
            out += "..";
        } else {
            out.push_back(c);
        }
        previous = c;
    }
    // The end mark is a line of one full stop: it needs CR LF before it. A text sent that
    // ends without them (a bare line feed, a dropped carriage return) gets them added, or
    // the server would never see the end of the message.
    const bool ends_with_crlf = out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0;
    out += ends_with_crlf ? ".\r\n" : "\r\n.\r\n";
    return out;
}

}  // namespace kx

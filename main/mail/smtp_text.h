// The text side of the SMTP sender, free of sockets: the server field with an optional
// port, the recipient list's addresses, the header lines, the reading of a reply line
// and its code, and the transformation of the message for the DATA phase (the header
// end, dot-stuffing, the end mark).
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace kx {

// "host", "host:port", "[v6 literal]" or "[v6 literal]:port": the host to connect to
// and the service ("smtp" when no port is given).
struct SmtpServer {
    std::string host, service;
};
SmtpServer ParseSmtpServer(const std::string& field);

// The addresses of a recipient list, split at runs of " ,\n\t\r"; a list that starts
// with a separator yields an empty first address; trailing separators yield none.
std::vector<std::string> RecipientAddresses(const std::string& list);

// True when a field holds a carriage return or a line feed (which would add header
// lines or commands).
bool HasLineBreak(const std::string& field);

// "Date: Tue, 22 Dec 2026 08:15:00 " followed by the time zone's name, without CR LF.
std::string DateLine(const std::tm& local, const std::string& zone);

struct MailHeaderFields {
    std::string date_line, senderid, loginname, subject, destination, cc_list;
};
// The header lines in order, each ended by CR LF, and the empty line after them.
std::string MailHeader(const MailHeaderFields& fields);

// Reads one reply line a character at a time: at most 255 characters are kept, the
// rest of a longer line is dropped; the line ends at a line feed.
class ReplyLine {
  public:
    static constexpr std::size_t kKept = 255;
    // Takes the next character; true when it ended the line.
    bool Add(char c);
    const std::string& text() const { return text_; }
    void Clear() { text_.clear(); }

  private:
    std::string text_;
};

// A continuation line has a hyphen as its fourth character.
bool IsContinuation(const std::string& line);
// The decimal number at the start of the line after leading blanks; 0 without a digit.
int ReplyCode(const std::string& line);

// The bytes sent for the message in the DATA phase, its end mark included: ".\r\n"
// after a text that ends with CR LF, else "\r\n.\r\n".
std::string TransformMessage(const std::string& message);

}  // namespace kx

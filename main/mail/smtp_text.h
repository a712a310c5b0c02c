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

// A text that goes into a command or a header, with what the user calls it ("To field").
struct NamedText {
    std::string name, text;
};
// The first of `texts` that holds a line break; null when none does.
const NamedText* FirstWithLineBreak(const std::vector<NamedText>& texts);

// True for a name made only of letters, digits, '-' and '.' in labels of 1 to 63
// characters that neither start nor end with '-', at most 253 characters.
bool IsHostName(const std::string& name);
// A host name with at least two labels whose last one is not all digits (so an IPv4
// address is not taken for a name).
bool IsFullyQualifiedName(const std::string& name);
// The name HELO gives: the canonical name when it is fully qualified, else the host
// name when it is, else the address literal of the connection's local end.
std::string HeloName(const std::string& host_name, const std::string& canonical,
                     const std::string& local_literal);

// "Date: Fri, 25 Dec 2026 15:05:25 +0100 (CET)": English day and month names, the
// offset from UTC in `offset_seconds`, the zone's name as a comment (left out when
// empty; at most 32 characters, none that would end the comment or the line).
std::string DateLine(const std::tm& local, long offset_seconds, const std::string& zone);
// The Date line for `when` in the local time zone.
std::string LocalDateLine(std::time_t when);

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

// A server's reply line as a box shows it: control bytes as \xNN, so a reply can
// neither break the box's lines nor act on the terminal that shows the CLI's messages.
std::string ShownReply(const std::string& line);

// The bytes sent for the message in the DATA phase, its end mark included. Every line
// end is sent as CR LF: a line feed, a carriage return, or a run of carriage returns
// with or without a line feed after it is one line end (a text-mode write doubles the
// carriage return of CR LF). A full stop that starts a line is doubled. The end mark
// is ".\r\n" after a text that ends with a line end, else "\r\n.\r\n".
std::string TransformMessage(const std::string& message);

}  // namespace kx

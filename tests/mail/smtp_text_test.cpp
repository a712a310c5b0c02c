// The sender's text rules: the server field, the recipient walk, the header lines, the
// reply reader and the message transformation for the DATA phase.
#include "main/mail/smtp_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "main/mail/mail_body.h"
#include "support/scoped_env.h"

namespace {

using namespace kx;

// A single colon with text after it splits host from service, and without a port the service falls
// back to "smtp". An IPv6 address has colons of its own, so it needs brackets to carry a port:
// "[::1]:2525" gives "::1" and "2525", while the bare "::1" is taken whole as the host. "host:"
// has nothing after the colon and also stays whole.
TEST(SmtpServerTest, AHostMayCarryAPort) {
    struct Case {
        const char *field, *host, *service;
    };
    for (const Case& c : {Case{"mail.example.org", "mail.example.org", "smtp"},
                          Case{"mail.example.org:2525", "mail.example.org", "2525"},
                          Case{"127.0.0.1:25", "127.0.0.1", "25"},
                          Case{"[::1]:2525", "::1", "2525"}, Case{"[::1]", "::1", "smtp"},
                          Case{"::1", "::1", "smtp"}, Case{"host:", "host:", "smtp"}}) {
        const SmtpServer s = ParseSmtpServer(c.field);
        EXPECT_EQ(s.host, c.host) << c.field;
        EXPECT_EQ(s.service, c.service) << c.field;
    }
}

// The two ends of the list behave differently: separators at the end add nothing, but separators
// at the start yield an empty first address. An empty list yields no address at all, so a caller
// must expect both an empty vector and an empty first element.
TEST(RecipientTest, TheListIsSplitAtRunsOfSeparators) {
    using V = std::vector<std::string>;
    struct Case {
        const char* list;
        V addresses;
    };
    for (const Case& c :
         {Case{"a@x.org", V{"a@x.org"}},
          // To "a, b" and Cc "c" make the list "a, b,c": three RCPTs in order.
          Case{"a@x.org, b@y.org,c@z.org", V{"a@x.org", "b@y.org", "c@z.org"}},
          Case{"a@x.org, \t\r\n", V{"a@x.org"}},  // no empty RCPT at the end
          Case{" a@x.org", V{"", "a@x.org"}},     // a leading separator: an empty first
          Case{"", V{}}, Case{"a\nb\tc\rd", V{"a", "b", "c", "d"}}}) {
        EXPECT_EQ(RecipientAddresses(c.list), c.addresses) << c.list;
    }
}

TEST(HeaderTest, LinesInOrderWithSubjectAndCcOnlyWhenGiven) {
    std::tm t{};
    // std::tm counts months from 0 and years from 1900, so 11 and 126 stand for December 2026, and
    // weekday 2 is Tuesday.
    t.tm_wday = 2, t.tm_mday = 1, t.tm_mon = 11, t.tm_year = 126, t.tm_hour = 8, t.tm_min = 5,
    t.tm_sec = 9;
    const std::string date = DateLine(t, 0, "UTC");
    EXPECT_EQ(date, "Date: Tue, 01 Dec 2026 08:05:09 +0000 (UTC)");
    // The date goes in as a finished line without its line end; MailHeader adds the CR LF. The
    // empty line at the end closes the header, so a body can be appended directly.
    EXPECT_EQ(MailHeader({date, "me@x.org", "me@x.org", "Scores", "a@x.org, b@y.org", "c@z.org"}),
              "Date: Tue, 01 Dec 2026 08:05:09 +0000 (UTC)\r\n"
              "From: me@x.org\r\n"
              "Sender: me@x.org\r\n"
              "Subject: Scores\r\n"
              "To: a@x.org, b@y.org\r\n"
              "Cc: c@z.org\r\n"
              "X-Mailer: <Kestrix version 1.0 beta 3> \r\n"
              "\r\n");
    // An empty subject or Cc drops the whole line instead of leaving a bare field name.
    EXPECT_EQ(MailHeader({"Date: x", "f", "s", "", "a", ""}),
              "Date: x\r\nFrom: f\r\nSender: s\r\nTo: a\r\nX-Mailer: <Kestrix version 1.0 beta 3> "
              "\r\n\r\n");
    // A zone name is cut to 32 characters, here from 40, and the closing parenthesis still
    // follows.
    EXPECT_EQ(DateLine(t, 0, std::string(40, 'Z')),
              "Date: Tue, 01 Dec 2026 08:05:09 +0000 (" + std::string(32, 'Z') + ")");
    // A name that would end the comment or the line early is left out of it.
    EXPECT_EQ(DateLine(t, -3600, "A(B)\\C\r\nD E"),
              "Date: Tue, 01 Dec 2026 08:05:09 -0100 (ABCDE)");
    // 19800 seconds are 5 hours 30 minutes, hence +0530. With no zone name the parentheses go as
    // well.
    EXPECT_EQ(DateLine(t, 19800, ""), "Date: Tue, 01 Dec 2026 08:05:09 +0530");
}

// The offset is the zone's at that moment (summer time included), the zone's name a
// comment after it, the day and month names English whatever the locale.
TEST(HeaderTest, TheDateCarriesTheNumericOffsetAndTheZoneNameAsAComment) {
    struct Case {
        const char* tz;
        std::time_t when;
        const char* line;
    };
    const std::time_t christmas = 1798207525;  // Fri, 25 Dec 2026 14:05:25 UTC
    const std::time_t july = 1782907200;       // Wed, 01 Jul 2026 12:00:00 UTC
    // The rows cover half-hour offsets on both sides of UTC, summer time, and a zone whose local
    // date is already the next day: 14:05 UTC plus 14 hours is 04:05 on Saturday the 26th. That
    // last zone has no letter abbreviation, so its name is "+14".
    for (const Case& c : {
             Case{"UTC", christmas, "Date: Fri, 25 Dec 2026 14:05:25 +0000 (UTC)"},
             Case{"CET", christmas, "Date: Fri, 25 Dec 2026 15:05:25 +0100 (CET)"},
             Case{"Europe/Berlin", july, "Date: Wed, 01 Jul 2026 14:00:00 +0200 (CEST)"},
             Case{"Asia/Kolkata", christmas, "Date: Fri, 25 Dec 2026 19:35:25 +0530 (IST)"},
             Case{"America/New_York", christmas, "Date: Fri, 25 Dec 2026 09:05:25 -0500 (EST)"},
             Case{"America/St_Johns", christmas, "Date: Fri, 25 Dec 2026 10:35:25 -0330 (NST)"},
             Case{"Pacific/Kiritimati", christmas, "Date: Sat, 26 Dec 2026 04:05:25 +1400 (+14)"},
         }) {
        // Without the zone file the C library can quietly fall back to UTC, which would look like
        // a wrong offset; this check stops the test with the real reason.
        ASSERT_TRUE(std::filesystem::exists(std::string("/usr/share/zoneinfo/") + c.tz))
            << c.tz << " (scripts/bootstrap --test installs tzdata)";
        // The C library keeps the zone it last loaded, so tzset must follow each change of TZ. The
        // call after the loop runs once the last tz object is gone.
        kxtest::ScopedEnv tz("TZ", c.tz);
        ::tzset();
        EXPECT_EQ(LocalDateLine(c.when), c.line) << c.tz;
    }
    ::tzset();
}

TEST(HeloNameTest, OnlyAFullyQualifiedNameOrTheAddressLiteral) {
    struct Case {
        const char* name;
        bool host_name, fully_qualified;
    };
    // A line break inside the name would end the greeting early and turn the rest into a command
    // of its own, so such names fail both checks, even with just a final LF.
    for (const Case& c : {
             Case{"mail.example.org", true, true},
             Case{"vm", true, false},
             Case{"a-b.c-d.example", true, true},
             Case{"x1.y2.z3", true, true},
             Case{"127.0.0.1", true, false},  // an address, not a name
             Case{"vm.", false, false},
             Case{".example.org", false, false},
             Case{"vm..example.org", false, false},
             Case{"-vm.example.org", false, false},
             Case{"vm-.example.org", false, false},
             Case{"vm_1.example.org", false, false},
             Case{"vm\r\nRCPT TO:<evil@example.org>", false, false},
             Case{"vm.example.org\n", false, false},
             Case{"vm example.org", false, false},
             Case{"", false, false},
         }) {
        EXPECT_EQ(IsHostName(c.name), c.host_name) << c.name;
        EXPECT_EQ(IsFullyQualifiedName(c.name), c.fully_qualified) << c.name;
    }
    // The whole name is only 68 characters, so it is the 64-character label that makes it fail.
    EXPECT_FALSE(IsHostName(std::string(64, 'a') + ".org")) << "a label is at most 63 long";
    EXPECT_FALSE(IsHostName(
        std::string(250, 'a').replace(60, 1, ".").replace(120, 1, ".").replace(180, 1, ".") +
        ".org"))
        << "a name is at most 253 long";

    struct Choice {
        const char *host_name, *canonical, *helo;
    };
    // Whichever of the two names is fully qualified is used, and the address literal steps in when
    // neither is. "localhost" has no dot, so it is refused from either source.
    for (const Choice& c : {
             Choice{"vm", "vm.example.org", "vm.example.org"},
             Choice{"vm.example.org", "", "vm.example.org"},
             Choice{"vm", "", "[127.0.0.1]"},
             Choice{"vm", "localhost", "[127.0.0.1]"},
             Choice{"vm\r\nRCPT TO:<evil@example.org>", "", "[127.0.0.1]"},
             Choice{"localhost", "localhost", "[127.0.0.1]"},
         }) {
        EXPECT_EQ(HeloName(c.host_name, c.canonical, "[127.0.0.1]"), c.helo) << c.host_name;
    }
}

TEST(HeaderTest, FieldsWithLineBreaksAreFound) {
    // A lone CR or a lone LF counts as much as the pair, wherever it stands in the field.
    for (const char* field : {"a@x.org\r\nBcc: b@y.org", "x\n", "\rDATA"})
        EXPECT_TRUE(HasLineBreak(field)) << field;
    for (const char* field : {"a@x.org, b@y.org", "", "Scores of the day"})
        EXPECT_FALSE(HasLineBreak(field)) << field;
}

TEST(ReplyTest, CodesContinuationsAndLongLines) {
    struct Case {
        const char* line;
        int code;
        bool continuation;
    };
    // Leading spaces are skipped and a line without digits gives 0. The twenty nines stop at
    // 999999999, which still fits a 32-bit int. Only a hyphen right after the code marks a
    // continuation, so a bare "220" is a final line.
    for (const Case& c :
         {Case{"250 OK\r", 250, false}, Case{"250-first\r", 250, true},
          Case{"  354 go", 354, false}, Case{"hello", 0, false}, Case{"", 0, false},
          Case{"220", 220, false}, Case{"99999999999999999999 x", 999999999, false}}) {
        EXPECT_EQ(ReplyCode(c.line), c.code) << c.line;
        EXPECT_EQ(IsContinuation(c.line), c.continuation) << c.line;
    }
    ReplyLine line;
    const std::string longline = std::string(10000, '2') + "\n";
    bool ended = false;
    // Each call overwrites the flag, so what is checked afterwards is the answer to the LF. The
    // line end must still be noticed long after the kept text is full.
    for (char ch : longline) ended = line.Add(ch);
    EXPECT_TRUE(ended);
    EXPECT_EQ(line.text().size(), ReplyLine::kKept) << "the rest of a long line is dropped";
}

TEST(TransformTest, DotStuffingEndMarkAndCarriageReturns) {
    struct Case {
        const char *message, *sent;
    };
    // The receiver ends the message at a line holding one full stop and strips a leading one from
    // other lines, so ".line" travels as "..line" while "not. here" is untouched. Line feeds and
    // carriage returns differ in runs: "a\n\nb" keeps its empty line, but "b\r\rc" becomes a
    // single line end.
    for (const Case& c : {
             Case{"H: v\r\n\r\nbody\r\n", "H: v\r\n\r\nbody\r\n.\r\n"},  // ends with LF: ".\r\n"
             Case{"H: v\r\n\r\nbody", "H: v\r\n\r\nbody\r\n.\r\n"},      // else "\r\n.\r\n"
             Case{"H: v\r\n\r\n.line\r\n..two\r\n",
                  "H: v\r\n\r\n..line\r\n...two\r\n.\r\n"},  // dot-stuffing
             Case{"H: v\r\n\r\nnot. here\r\n", "H: v\r\n\r\nnot. here\r\n.\r\n"},
             Case{"A: 1\r\r\nB: 2\r\n\r\nx\r\n",
                  "A: 1B: 2\r\n\r\nx\r\n.\r\n"},  // CR CR LF in the header: gone
             Case{"H\r\n\r\nx\r\r\ny\r\n", "H\r\n\r\nx\r\ny\r\n.\r\n"},  // CR CR LF is one line end
             Case{"", "\r\n.\r\n"},
             // A signature file's bare line feeds and lone carriage returns go as CR LF,
             // and a full stop after either is doubled.
             Case{"H\r\n\r\n-- \nA. User\n", "H\r\n\r\n-- \r\nA. User\r\n.\r\n"},
             Case{"H\r\n\r\na\n.\nb\r.c", "H\r\n\r\na\r\n..\r\nb\r\n..c\r\n.\r\n"},
             Case{"H\r\n\r\na\n\nb\r\rc\r", "H\r\n\r\na\r\n\r\nb\r\nc\r\n.\r\n"},
             Case{"H\r\n\r\n\n.\n", "H\r\n\r\n\r\n..\r\n.\r\n"},
             Case{"A: 1.\n\r\r\r\n", "A: 1.\r\n\r\n.\r\n"},
         }) {
        EXPECT_EQ(TransformMessage(c.message), c.sent) << c.message;
    }
}

TEST(ReplyTest, ControlBytesOfAReplyAreShownEscaped) {
    // Escape sequences in a server's reply could otherwise act on a terminal that prints it. Each
    // control byte, tab and DEL included, becomes \x and two uppercase hex digits; spaces and
    // ordinary text stay.
    EXPECT_EQ(ShownReply("550 no\x1b]0;T\x07 \x7f\t"), "550 no\\x1B]0;T\\x07 \\x7F\\x09");
    EXPECT_EQ(ShownReply("250 2.0.0 Ok: queued"), "250 2.0.0 Ok: queued");
}

TEST(MailBodyTest, ResultLinesWithCrLfThenTheSignatureAsItIs) {
    const std::string signature = testing::TempDir() + "/kx-signature.txt";
    {
        // Binary mode keeps the bytes exactly as written, and the file is closed before
        // BuildMailBody reads it.
        std::FILE* f = std::fopen(signature.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("-- \nA. User", f);  // no final line break
        std::fclose(f);
    }
    // An empty result line still gets its CR LF, so it shows as a blank line in the mail.
    MailBody body = BuildMailBody({"line 1", "", "line 3"}, "");
    EXPECT_EQ(body.sendtext, "line 1\r\n\r\nline 3\r\n");
    EXPECT_FALSE(body.cut);
    body = BuildMailBody({"line 1"}, signature);
    // The signature's bare LF is kept at this stage; TransformMessage turns it into CR LF when the
    // message is sent.
    EXPECT_EQ(body.sendtext, "line 1\r\n-- \nA. User");
    EXPECT_TRUE(body.signature_read);
    // An unreadable signature does not spoil the body: the result lines are all there and only the
    // flag tells of it.
    body = BuildMailBody({"line 1"}, signature + ".missing");
    EXPECT_FALSE(body.signature_read);
    EXPECT_EQ(body.sendtext, "line 1\r\n");
    std::remove(signature.c_str());
}

TEST(MailBodyTest, ABodyThatDoesNotFitIsCutAfterItsLastWholeLine) {
    // The lines come to 44000 bytes in all, so the test relies on kMailBodyLimit being smaller
    // than that.
    std::vector<std::string> lines(2000, std::string(20, 'x'));  // 22 bytes a line with CR LF
    const MailBody body = BuildMailBody(lines, "");
    EXPECT_TRUE(body.cut);
    EXPECT_LE(body.sendtext.size(), kMailBodyLimit);
    // Integer division counts the whole lines that fit: a limit of 100, for example, would leave 4
    // lines, or 88 bytes.
    EXPECT_EQ(body.sendtext.size(), (kMailBodyLimit / 22) * 22);
    EXPECT_EQ(body.sendtext.substr(body.sendtext.size() - 2), "\r\n");
    std::string one_line(30000, 'y');
    // The string is shortened in place, and the return value says whether anything was cut. With
    // no line end to fall back to, the limit itself is the cut.
    EXPECT_TRUE(CutAtLineBoundary(one_line, 100));
    EXPECT_EQ(one_line.size(), 100u) << "a first line longer than the limit is cut at the limit";
}

}  // namespace

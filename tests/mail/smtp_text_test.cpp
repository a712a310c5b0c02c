// The sender's text rules: the server field, the recipient walk, the header lines, the
// reply reader and the message transformation for the DATA phase.
#include "main/mail/smtp_text.h"

#include <gtest/gtest.h>

#include "main/mail/mail_body.h"

namespace {

using namespace kx;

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
    t.tm_wday = 2, t.tm_mday = 1, t.tm_mon = 11, t.tm_year = 126, t.tm_hour = 8, t.tm_min = 5,
    t.tm_sec = 9;
    const std::string date = DateLine(t, "UTC");
    EXPECT_EQ(date, "Date: Tue, 01 Dec 2026 08:05:09 UTC");
    EXPECT_EQ(MailHeader({date, "me@x.org", "me@x.org", "Scores", "a@x.org, b@y.org", "c@z.org"}),
              "Date: Tue, 01 Dec 2026 08:05:09 UTC\r\n"
              "From: me@x.org\r\n"
              "Sender: me@x.org\r\n"
              "Subject: Scores\r\n"
              "To: a@x.org, b@y.org\r\n"
              "Cc: c@z.org\r\n"
              "X-Mailer: <Kestrix version 1.0 beta 3> \r\n"
              "\r\n");
    EXPECT_EQ(MailHeader({"Date: x", "f", "s", "", "a", ""}),
              "Date: x\r\nFrom: f\r\nSender: s\r\nTo: a\r\nX-Mailer: <Kestrix version 1.0 beta 3> "
              "\r\n\r\n");
    EXPECT_EQ(DateLine(t, std::string(40, 'Z')).size(),
              std::string("Date: Tue, 01 Dec 2026 08:05:09 ").size() + 32);
}

TEST(HeaderTest, FieldsWithLineBreaksAreFound) {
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
    for (char ch : longline) ended = line.Add(ch);
    EXPECT_TRUE(ended);
    EXPECT_EQ(line.text().size(), ReplyLine::kKept) << "the rest of a long line is dropped";
}

TEST(TransformTest, DotStuffingEndMarkAndCarriageReturns) {
    struct Case {
        const char *message, *sent;
    };
    for (const Case& c : {
             Case{"H: v\r\n\r\nbody\r\n", "H: v\r\n\r\nbody\r\n.\r\n"},  // ends with LF: ".\r\n"
             Case{"H: v\r\n\r\nbody", "H: v\r\n\r\nbody\r\n.\r\n"},      // else "\r\n.\r\n"
             Case{"H: v\r\n\r\n.line\r\n..two\r\n",
                  "H: v\r\n\r\n..line\r\n...two\r\n.\r\n"},  // dot-stuffing
             Case{"H: v\r\n\r\nnot. here\r\n", "H: v\r\n\r\nnot. here\r\n.\r\n"},
             Case{"A: 1\r\r\nB: 2\r\n\r\nx\r\n",
                  "A: 1B: 2\r\n\r\nx\r\n.\r\n"},  // CR CR LF in the header: gone
             Case{"H\r\n\r\nx\r\r\ny\r\n",
                  "H\r\n\r\nx\r\ny\r\n.\r\n"},  // a second CR in the body is dropped
             Case{"", "\r\n.\r\n"},
             // A bare line feed at the end (a signature file's) still gets the whole end
             // mark, as does a text whose last carriage return was dropped.
             Case{"H\r\n\r\n-- \nA. User\n", "H\r\n\r\n-- \nA. User\n\r\n.\r\n"},
             Case{"A: 1.\n\r\r\r\n", "A: 1.\n\r\r\n.\r\n"},
         }) {
        EXPECT_EQ(TransformMessage(c.message), c.sent) << c.message;
    }
}

TEST(MailBodyTest, ResultLinesWithCrLfThenTheSignatureAsItIs) {
    const std::string signature = testing::TempDir() + "/kx-signature.txt";
    {
        std::FILE* f = std::fopen(signature.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("-- \nA. User", f);  // no final line break
        std::fclose(f);
    }
    MailBody body = BuildMailBody({"line 1", "", "line 3"}, "");
    EXPECT_EQ(body.sendtext, "line 1\r\n\r\nline 3\r\n");
    EXPECT_FALSE(body.cut);
    body = BuildMailBody({"line 1"}, signature);
    EXPECT_EQ(body.sendtext, "line 1\r\n-- \nA. User");
    EXPECT_TRUE(body.signature_read);
    body = BuildMailBody({"line 1"}, signature + ".missing");
    EXPECT_FALSE(body.signature_read);
    EXPECT_EQ(body.sendtext, "line 1\r\n");
    std::remove(signature.c_str());
}

TEST(MailBodyTest, ABodyThatDoesNotFitIsCutAfterItsLastWholeLine) {
    std::vector<std::string> lines(2000, std::string(20, 'x'));  // 22 bytes a line with CR LF
    const MailBody body = BuildMailBody(lines, "");
    EXPECT_TRUE(body.cut);
    EXPECT_LE(body.sendtext.size(), kMailBodyLimit);
    EXPECT_EQ(body.sendtext.size(), (kMailBodyLimit / 22) * 22);
    EXPECT_EQ(body.sendtext.substr(body.sendtext.size() - 2), "\r\n");
    std::string one_line(30000, 'y');
    EXPECT_TRUE(CutAtLineBoundary(one_line, 100));
    EXPECT_EQ(one_line.size(), 100u) << "a first line longer than the limit is cut at the limit";
}

}  // namespace

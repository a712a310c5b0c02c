// The sender through the real socket library: against a real SMTP server (aiosmtpd)
// started on 127.0.0.1 for the test, and against a scripted server that provokes the
// faults: each gives its box, the connection is closed and nothing hangs.
#include "main/mail/smtp_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "main/mail/mail_body.h"
#include "main/settings/preferences.h"
#include "platform/message_sink.h"
#include "support/postfix_server.h"
#include "support/smtp_server.h"
#include "support/store_fixture.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kxtest::SmtpServerProcess;

// A server that answers from a script: the greeting, then one reply per line received.
// A reply "<close>" closes the connection, "<silent>" sends nothing and waits, "<half>"
// sends half a reply and closes; "<endless>" sends "250-" lines as fast as they are
// taken and "<trickle>" one every 100 ms, both until the client goes.
class ScriptedServer {
  public:
    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once; the kernel holds the connection until Serve accepts it.
    explicit ScriptedServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof(a);
        // The port was left at zero, so bind picks a free one, and getsockname reads back which it
        // was.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            ADD_FAILURE() << "the scripted server cannot listen on 127.0.0.1";
        port_ = ntohs(a.sin_port);
        // Started last, when the listener is ready and the members that Serve uses, also those
        // declared after thread_, have been initialised.
        thread_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer() {
        // Set first to end the loops in Send and Serve; the shutdown then wakes an accept that no
        // client ever answered. Neither wakes a recv on the accepted socket, so the client must
        // have let go of its connection or the join waits for it.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        if (thread_.joinable()) thread_.join();
    }
    int port() const { return port_; }
    // The command lines received, in order.
    std::vector<std::string> received() {
        // Serve appends from its own thread, so the caller gets a copy made under the lock.
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    // Returns whether the connection stays open. The special replies end in false, upon which
    // Serve leaves its loop and closes the socket.
    bool Send(int c, const std::string& reply) {
        if (reply == "<close>" || reply == "<half>") {
            // Two digits without the third and without a line end: the client has read something
            // when the connection ends, but not a usable reply.
            if (reply == "<half>") ::send(c, "25", 2, MSG_NOSIGNAL);
            return false;
        }
        // Nothing is sent and the socket stays open, so the client has just its own time-out to
        // end the wait. The short sleeps let the destructor stop the loop.
        if (reply == "<silent>") {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        }
        if (reply == "<endless>" || reply == "<trickle>") {
            const std::string line = "250-this reply has no end\r\n";
            // Once the client has closed, send fails and ends the loop. MSG_NOSIGNAL makes that an
            // error return, where SIGPIPE would end the whole test program.
            while (!stop_ && ::send(c, line.data(), line.size(), MSG_NOSIGNAL) > 0)
                if (reply == "<trickle>")
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return false;
        }
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        return true;
    }
    // Serves one client and returns, so a test needs a new server for each connection.
    void Serve() {
        const int c = ::accept(listener_, nullptr, nullptr);
        // The accept also fails when the destructor shuts the listener down, which is how a server
        // that nobody contacted ends.
        if (c < 0) return;
        std::size_t next = 0;
        // The greeting goes out before anything is read. With an empty script the connection is
        // closed at once.
        bool open = next < replies_.size() && Send(c, replies_[next++]);
        std::string line;
        bool in_data = false;
        char ch;
        // Read byte by byte, so that lines come out whole however the client's writes are split or
        // joined on the way.
        while (open && !stop_ && ::recv(c, &ch, 1, 0) == 1) {
            line.push_back(ch);
            if (ch != '\n') continue;
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            // Both flags are worked out before the line is cleared and before in_data changes,
            // because they depend on the state in which the line arrived.
            const bool end_of_data = in_data && line == ".\r\n";
            const bool is_data = !in_data && line == "DATA\r\n";
            line.clear();
            // Lines of the mail get no reply of their own. The next one in the script waits for
            // the lone dot that ends the mail.
            if (in_data && !end_of_data) continue;
            if (end_of_data) in_data = false;
            // The line is already recorded here, so a QUIT after the last scripted reply is seen
            // by received() although it gets no answer but the closed connection.
            if (next >= replies_.size()) break;
            open = Send(c, replies_[next++]);
            // Set after the reply to DATA has gone out, so the lines that follow are taken as mail
            // and not answered.
            if (is_data && open) in_data = true;
        }
        ::close(c);
    }

    std::vector<std::string> replies_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Gives the bytes of a file as they are, or an empty string when it cannot be opened.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the sender against stored preferences and records the message boxes and posted commands
// that it causes, so a test can check what the user would be told.
class SmtpClientTest : public kxtest::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        UseSettings();
    }
    // The real library, short time-outs (the receive time-out also bounds a whole reply)
    // and, when given, the host name the sender is to take for this machine's.
    void UseSettings(int receive_timeout_ms = 1500, const std::string& host_name = {},
                     std::string library = GENSOCK_PATH) {
        kx::MailSettings settings;
        settings.library = std::move(library);
        settings.connect_timeout_ms = 3000;
        settings.receive_timeout_ms = receive_timeout_ms;
        // The name is captured by value, because the function is kept in the settings and called
        // after this parameter is gone. Without a name the sender asks for the machine's own.
        if (!host_name.empty()) settings.host_name = [host_name] { return host_name; };
        settings.send_command = [this](int command) { commands_.push_back(command); };
        kx::SetMailSettings(settings);
    }
    void TearDown() override {
        // The stored send_command refers to this fixture, so the settings are reset before the
        // fixture goes away.
        kx::SetMailSettings({});
        StoreTest::TearDown();
    }
    // A failed ASSERT leaves just this helper, not the test that called it; the failure is still
    // counted.
    void StorePreferences(const std::string& host, const std::string& sender) {
        kx::Preferences p;
        p.SMTPHost = host;
        p.Sender = sender;
        kx::SetPreferences(p);
        ASSERT_EQ(kx::CreateRegEntry(), 0);
    }
    static kx::MailRequest Request(std::string to, std::string cc, std::string sub,
                                   std::string body) {
        kx::MailRequest r;
        r.to = std::move(to);
        r.cc = std::move(cc);
        r.sub = std::move(sub);
        r.sendtext = std::move(body);
        return r;
    }
    // Sends on a thread of its own and waits at most `bound`: a send that hangs fails.
    bool SendWithin(const kx::MailRequest& request,
                    std::chrono::seconds bound = std::chrono::seconds(30)) {
        std::atomic<bool> done{false};
        std::thread sender([&] {
            // The result is written before done is set, and the thread is joined before the caller
            // goes on, so sent() reads a finished value.
            last_ = kx::mainmail(request);
            done = true;
        });
        const auto deadline = Clock::now() + bound;
        while (!done && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool finished = done;
        if (!finished) ADD_FAILURE() << "the send did not end within the bound";
        // Joined even after the bound has passed, as the thread uses locals of this function, and
        // destroying a joinable thread would end the program. A send that is merely late is thus
        // reported and then waited for.
        sender.join();
        return finished;
    }

    bool sent() const { return last_ == kx::MailResult::Sent; }

    struct CliRun {
        int status;
        std::string out, err;
    };
    // kestrix-cli with settings whose [General] section holds `settings` (INI lines),
    // running test 7 short and single-threaded and then what `options` add.
    CliRun RunCliWithSettings(const std::string& settings, const std::string& options) {
        const fs::path config = dir_ / "config";
        fs::create_directories(config / "Shareware");
        std::ofstream(config / "Shareware" / "Kestrix.ini")
            << "[General]\n"
            << settings << "YesNoValue=0\nLongTestValue=0\n";
        // XDG_CONFIG_HOME leads the program to the settings written above and away from those of
        // the user who runs the tests.
        const std::string command = "env XDG_CONFIG_HOME='" + config.string() +
                                    "' '" KESTRIX_CLI_PATH "' --cpu --tests 7 --short --single " +
                                    options + " >'" + (dir_ / "out.txt").string() + "' 2>'" +
                                    (dir_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        // system() returns a wait status, from which WEXITSTATUS takes the exit code that the
        // tests compare.
        return {WEXITSTATUS(status), FileText(dir_ / "out.txt"), FileText(dir_ / "err.txt")};
    }

    platform::MessageRecorder messages_;
    std::vector<int> commands_;
    // Starts as Refused, so sent() is false until a send has really succeeded.
    kx::MailResult last_ = kx::MailResult::Refused;  // how the last SendWithin ended
};

std::vector<std::string> HeaderNames(const std::string& mail) {
    std::vector<std::string> names;
    std::istringstream in(mail);
    // Stops at the first empty line, which ends the headers, with or without a carriage return. A
    // colon in the body is therefore not taken for a header.
    for (std::string line; std::getline(in, line) && line != "" && line != "\r";) {
        const auto colon = line.find(':');
        // A line that begins with a blank or a tab continues the header above it and has no name,
        // even if it holds a colon.
        if (colon != std::string::npos && line[0] != ' ' && line[0] != '\t')
            names.push_back(line.substr(0, colon));
    }
    return names;
}

TEST_F(SmtpClientTest, AMailArrivesAtARealServerWithTheHeaderLinesInOrder) {
    const fs::path maildir = dir_ / "maildir";
    SmtpServerProcess server(maildir);
    ASSERT_TRUE(server.ready())
        << "aiosmtpd did not start (scripts/bootstrap --test installs python3-aiosmtpd)";
    StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
    // The body holds what SMTP can damage: a line with a leading dot, which must be doubled on the
    // way, and a signature mark that ends in a blank.
    const std::string body =
        "Kestrix System-Level Benchmark\r\n.a line that starts with a dot\r\n-- \r\nA. User\r\n";
    ASSERT_TRUE(
        SendWithin(Request("a@example.org, b@example.org", "c@example.org", "Scores", body)));
    // What is streamed into a check is evaluated only when the check fails, so element 0 is not
    // read from an empty list.
    EXPECT_TRUE(messages_.messages().empty())
        << messages_.messages()[0].caption << ": " << messages_.messages()[0].text;
    EXPECT_TRUE(sent());
    const auto mails = kxtest::ReadMaildir(maildir);
    ASSERT_EQ(mails.size(), 1u);
    const std::string& mail = mails[0];
    auto names = HeaderNames(mail);
    const std::vector<std::string> ours = {"Date", "From", "Sender",  "Subject",
                                           "To",   "Cc",   "X-Mailer"};
    // Guards the range of seven names taken next.
    ASSERT_GE(names.size(), ours.size());
    // Just the first seven names are compared, because the server adds headers of its own to the
    // stored mail, such as the X-RcptTo looked for below.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 7), ours);
    EXPECT_NE(mail.find("From: bench@example.org\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("To: a@example.org, b@example.org\n"), std::string::npos);
    EXPECT_NE(mail.find("Cc: c@example.org\n"), std::string::npos);
    EXPECT_NE(mail.find("X-Mailer: <Kestrix version 1.0 beta 3> \n"), std::string::npos);
    // Three RCPT commands, one per address.
    EXPECT_NE(mail.find("X-RcptTo: a@example.org, b@example.org, c@example.org"), std::string::npos)
        << mail;
    // The server undid the dot-stuffing; the signature ends the body.
    EXPECT_NE(mail.find("\n.a line that starts with a dot\n"), std::string::npos) << mail;
    EXPECT_NE(mail.find("-- \nA. User\n"), std::string::npos);
    // A dot still doubled would show here. The check covers the whole mail, so no header or
    // address of this test may hold two dots in a row.
    EXPECT_EQ(mail.find(".."), std::string::npos);
}

TEST_F(SmtpClientTest, EmptySubjectAndCcLeaveTheirHeadersOut) {
    const fs::path maildir = dir_ / "maildir";
    SmtpServerProcess server(maildir);
    ASSERT_TRUE(server.ready());
    StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "body\r\n")));
    const auto mails = kxtest::ReadMaildir(maildir);
    ASSERT_EQ(mails.size(), 1u);
    const auto names = HeaderNames(mails[0]);
    // Five names remain of the seven in the test above, without Subject and Cc. The order of the
    // rest does not change.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 5),
              (std::vector<std::string>{"Date", "From", "Sender", "To", "X-Mailer"}));
    EXPECT_NE(mails[0].find("X-RcptTo: a@example.org\n"), std::string::npos)
        << "no comma, one recipient";
}

// The refusals a server can give, each with its box and the server's answer as the
// box's detail; the connection is closed (QUIT sent) and nothing hangs.
TEST_F(SmtpClientTest, EachServerRefusalEndsWithItsBoxAndTheAnswer) {
    const std::string ok = "250 OK\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::string text, detail;
    };
    // Begins with 5, so it counts as a refusal, and is far longer than the 255 characters that the
    // box shows of an answer.
    const std::string long_reply = std::string(10000, '5') + "\r\n";
    // Replies are used up in the order greeting, HELO, MAIL, one RCPT for each of the two
    // recipients, DATA, lone dot. In "recipient" the fourth reply thus meets the first RCPT, and
    // in "message" the seventh meets the dot. That last reply has two lines: the box quotes the
    // second and shows its escape byte as \x1B.
    const std::vector<Case> cases = {
        {"greeting",
         {"554 go away\r\n", "221 bye\r\n"},
         "SMTP server error 1",
         "the server answered \"554 go away\""},
        {"helo",
         {"220 hi\r\n", "500 no\r\n"},
         "SMTP server error 2",
         "the server answered \"500 no\""},
        {"sender",
         {"220 hi\r\n", ok, "550 no\r\n"},
         "The mail server doesn't like the sender name,\nhave you set your mail address correctly?",
         "the server answered \"550 no\""},
        {"recipient",
         {"220 hi\r\n", ok, ok, "550 no such user\r\n"},
         "The mail server doesn't like the name a@example.org.\nHave you set the 'To: ' field "
         "correctly?",
         "the server answered \"550 no such user\""},
        {"data",
         {"220 hi\r\n", ok, ok, ok, ok, "451 later\r\n"},
         "Mail server error in accepting the mail message",
         "the server answered \"451 later\""},
        {"message",
         {"220 hi\r\n", ok, ok, ok, ok, "354 go\r\n", "552-too\r\n552 big\x1b[2J\r\n"},
         "Message not accepted by the SMTP server!",
         "the server answered \"552 big\\x1B[2J\""},
        {"long reply",
         {long_reply},
         "SMTP server error 1",
         "the server answered \"" + std::string(255, '5') + "\""},
    };
    for (const Case& c : cases) {
        // The recorder is shared by the cases, so without this the count of one box would fail
        // from the second case on.
        messages_.clear();
        ScriptedServer server(c.replies);
        StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
        ASSERT_TRUE(SendWithin(Request("a@example.org, b@example.org", "", "s", "body\r\n")))
            << c.name;
        EXPECT_FALSE(sent()) << c.name;
        const auto got = messages_.messages();
        ASSERT_EQ(got.size(), 1u) << c.name;
        EXPECT_EQ(got[0].text, c.text) << c.name;
        EXPECT_EQ(got[0].caption, "SMTP Exception") << c.name;
        EXPECT_EQ(got[0].detail, c.detail) << c.name;
        EXPECT_EQ(got[0].icon, platform::MessageIcon::Warning) << c.name;
        // Even a refused greeting is followed by QUIT, the one command sent in that case.
        EXPECT_EQ(server.received().back(), "QUIT\r\n") << c.name;
        if (std::string(c.name) == "recipient") {
            // The second recipient is never tried.
            for (const auto& line : server.received())
                EXPECT_EQ(line.find("b@example.org"), std::string::npos);
        }
    }
}

// The QUIT is the last write and can fail like any other: after a mail the server took,
// the send is still a success and the failed QUIT has its one box; after a refusal, its
// cause joins the refusal's box.
TEST_F(SmtpClientTest, AQuitThatCannotBeSentIsToldOnceAndDecidesNothing) {
    // This library passes everything but the QUIT line on to the real one, so the mail itself
    // takes its normal way to a real server.
    UseSettings(1500, {}, QUIT_REFUSING_GENSOCK_PATH);
    const fs::path maildir = dir_ / "maildir";
    SmtpServerProcess real(maildir);
    ASSERT_TRUE(real.ready());
    StorePreferences("127.0.0.1:" + std::to_string(real.port()), "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "after the message", "body\r\n")));
    // The server's answer to the message has decided the result before the QUIT is tried, so the
    // box that follows does not turn it into a failure.
    EXPECT_TRUE(sent());
    EXPECT_EQ(kxtest::ReadMaildir(maildir).size(), 1u);
    auto got = messages_.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].caption, "Sockets Exception");
    // 4016 is the number behind GENSOCK_CONNECTION_CLOSED, which the test library returns for the
    // QUIT. The box names the call that failed.
    EXPECT_EQ(got[0].text, "Error 4016 in the socket library call gensock_put_data.");
    EXPECT_EQ(got[0].detail, "the server closed the connection");

    messages_.clear();
    // The fourth reply answers RCPT, so the send is refused there and goes straight to its QUIT.
    ScriptedServer refusing({"220 hi\r\n", "250 OK\r\n", "250 OK\r\n", "550 no such user\r\n"});
    StorePreferences("127.0.0.1:" + std::to_string(refusing.port()), "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "refused", "body\r\n")));
    EXPECT_FALSE(sent());
    got = messages_.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].caption, "SMTP Exception");
    // One box carries both causes, the refusal first, and its caption is that of the refusal.
    EXPECT_EQ(got[0].detail,
              "the server answered \"550 no such user\"; the QUIT that followed was not sent: "
              "the server closed the connection");
    // The test library kept the QUIT back, so the last line that came through is a different one.
    // This proves that the fault was really in effect.
    EXPECT_NE(refusing.received().back(), "QUIT\r\n");
}

// A server that falls silent or closes the connection at any step ends the send with one
// socket box that says so in words, never with a box that blames a field.
TEST_F(SmtpClientTest, ASocketFaultAtAnyStepIsToldAsSuchAndBlamesNoField) {
    const std::string ok = "250 OK\r\n";
    // Each entry holds the good replies that lead up to a step, and the fault is added after them.
    // For RCPT these are the greeting and the answers to HELO and MAIL, so the fault meets the
    // RCPT line.
    const std::vector<std::pair<const char*, std::vector<std::string>>> before = {
        {"greeting", {}},
        {"HELO", {"220 hi\r\n"}},
        {"MAIL", {"220 hi\r\n", ok}},
        {"RCPT", {"220 hi\r\n", ok, ok}},
        {"DATA", {"220 hi\r\n", ok, ok, ok}},
        {"message", {"220 hi\r\n", ok, ok, ok, "354 go\r\n"}},
    };
    struct Fault {
        const char* reply;
        const char* error;
        const char* detail;
    };
    for (const auto& [step, replies] : before) {
        // Silence ends in the time-out error 4003. A plain close and a close after half a reply
        // both give 4016, so the two stray digits are not taken for an answer. Six steps with
        // three faults make 18 sends, and the six silent ones last 1.5 s apiece.
        for (const Fault& fault :
             {Fault{"<silent>", "4003", "the server did not answer within 1.5 s"},
              Fault{"<close>", "4016", "the server closed the connection"},
              Fault{"<half>", "4016", "the server closed the connection"}}) {
            messages_.clear();
            std::vector<std::string> script = replies;
            script.push_back(fault.reply);
            // A new server for each pair, since one serves a single connection.
            ScriptedServer server(script);
            StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
            const std::string where = std::string(step) + " " + fault.reply;
            ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "x\r\n"))) << where;
            EXPECT_FALSE(sent()) << where;
            const auto got = messages_.messages();
            ASSERT_EQ(got.size(), 1u)
                << where << ": " << got.back().caption << ": " << got.back().text;
            EXPECT_EQ(got[0].caption, "Sockets Exception") << where;
            EXPECT_NE(got[0].text.find(std::string("Error ") + fault.error), std::string::npos)
                << where << ": " << got[0].text;
            EXPECT_EQ(got[0].detail, fault.detail) << where;
        }
    }
}

// A reply of continuation lines that never ends is cut off by its line limit when it
// comes fast, and by the receive time-out for the whole reply when it trickles in.
TEST_F(SmtpClientTest, AReplyThatNeverEndsEndsTheSendWithATimeOut) {
    struct Case {
        const char* reply;
        int receive_timeout_ms;  // long, so that only the line limit can end the fast one
        const char* detail;
    };
    // The fast reply gets 60 s, longer than the 30 s that SendWithin allows, so without the line
    // limit this case would fail. The slow one sends a line every 100 ms: no single wait reaches
    // 1.5 s, and some 15 lines are far from 512, so just the limit on the whole reply can end it.
    for (const Case& c :
         {Case{"<endless>", 60000, "the server's reply went on past 512 lines without ending"},
          Case{"<trickle>", 1500, "the server's reply did not end within 1.5 s"}}) {
        messages_.clear();
        UseSettings(c.receive_timeout_ms);
        // The greeting is normal, and the reply without an end answers HELO.
        ScriptedServer server({"220 hi\r\n", c.reply});
        StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
        ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "x\r\n"))) << c.reply;
        const auto got = messages_.messages();
        ASSERT_EQ(got.size(), 1u) << c.reply;
        EXPECT_EQ(got[0].caption, "Sockets Exception") << c.reply;
        // Both limits are reported as the same error in the same call. The detail alone tells
        // which of them was reached.
        EXPECT_EQ(got[0].text, "Error 4003 in the socket library call gensock_getchar.") << c.reply;
        EXPECT_EQ(got[0].detail, c.detail) << c.reply;
    }
}

// A strict real server (Postfix refusing bare line feeds and names that are not fully
// qualified) takes a body whose signature has Linux line ends, from a machine whose
// host name is bare, or holds a line break, or is fully qualified.
TEST_F(SmtpClientTest, AStrictRealServerTakesBareLineEndsAndEveryHostName) {
    kxtest::PostfixServer postfix;
    // A reason to skip means that the server cannot be used on this machine. Once there is none, a
    // server that fails to start is a failure of the test.
    if (!postfix.skip_reason().empty()) GTEST_SKIP() << postfix.skip_reason();
    ASSERT_TRUE(postfix.ready()) << postfix.reason();
    StorePreferences("127.0.0.1:" + std::to_string(postfix.port()), "bench@example.org");
    const fs::path signature = dir_ / "signature.txt";
    // Holds a bare LF, a lone CR and a last line without an end. All three must arrive as proper
    // line ends, and the line that starts with a dot must be doubled although a bare LF comes
    // before it.
    const std::string signature_bytes = "-- \nA. User\n.a line after a bare LF\rold Mac\nlast";
    std::ofstream(signature, std::ios::binary) << signature_bytes;
    const kx::MailBody body =
        kx::BuildMailBody({"Kestrix System-Level Benchmark", ".dot"}, signature.string());
    struct Case {
        const char *host_name, *helo;
    };
    // A name that is not fully qualified is replaced by the address of the local end in brackets.
    // The second name would slip in a recipient if it were sent as it stands, so it is replaced in
    // the same way.
    for (const Case& c :
         {Case{"vm", "[127.0.0.1]"}, Case{"vm\r\nRCPT TO:<evil@example.org>", "[127.0.0.1]"},
          Case{"bench.example.org", "bench.example.org"}}) {
        messages_.clear();
        UseSettings(30000, c.host_name);
        // One server takes all three mails and keeps them queued, so the count is compared with
        // the one before the send.
        const auto before = postfix.QueuedMails().size();
        ASSERT_TRUE(SendWithin(Request("a@example.org", "", "Scores", body.sendtext)))
            << c.host_name;
        EXPECT_TRUE(messages_.messages().empty())
            << c.host_name << ": " << messages_.messages()[0].text << " / "
            << messages_.messages()[0].detail << "\n"
            << postfix.Log();
        EXPECT_TRUE(sent()) << c.host_name;
        const auto mails = postfix.QueuedMails();
        ASSERT_EQ(mails.size(), before + 1) << c.host_name << "\n" << postfix.Log();
        bool found = false;
        for (const std::string& mail : mails) {
            // Picks the mails by the name in the server's Received line. The first two cases greet
            // alike, so the second looks at both mails, and a mail with the wrong greeting is
            // passed over here and caught by the check on found.
            if (mail.find(std::string("Received: from ") + c.helo + " (") == std::string::npos)
                continue;
            found = true;
            EXPECT_EQ(mail.find("evil"), std::string::npos) << mail;
            EXPECT_NE(mail.find("recipient: a@example.org"), std::string::npos) << mail;
            // The server undid the dot-stuffing: each line arrived whole, once.
            EXPECT_NE(mail.find("\nKestrix System-Level Benchmark\n.dot\n-- \nA. User\n"
                                ".a line after a bare LF\nold Mac\nlast\n"),
                      std::string::npos)
                << mail;
        }
        EXPECT_TRUE(found) << "no mail greeted with " << c.helo;
    }
    std::ifstream in(signature, std::ios::binary);
    // Building the body changes line ends in its own text, and the user's file must keep its
    // bytes.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), signature_bytes)
        << "the signature file stays as it was";
}

// Over IPv6 the address literal of the local end is an IPv6 one.
TEST_F(SmtpClientTest, OverIPv6ABareHostNameGreetsWithTheIPv6Literal) {
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    // Binding ::1 with port zero shows whether the machine has an IPv6 loopback address, without
    // taking a port that something else may need.
    const bool has_ipv6 =
        probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof(loopback)) == 0;
    if (probe >= 0) ::close(probe);
    if (!has_ipv6) GTEST_SKIP() << "::1 cannot be bound here";
    kxtest::PostfixServer postfix(true);
    if (!postfix.skip_reason().empty()) GTEST_SKIP() << postfix.skip_reason();
    ASSERT_TRUE(postfix.ready()) << postfix.reason();
    UseSettings(30000, "vm");
    // The brackets part the address from the port, as the address itself is made of colons.
    StorePreferences("[::1]:" + std::to_string(postfix.port6()), "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "x\n")));
    EXPECT_TRUE(messages_.messages().empty())
        << messages_.messages()[0].text << " / " << messages_.messages()[0].detail;
    const auto mails = postfix.QueuedMails();
    ASSERT_EQ(mails.size(), 1u) << postfix.Log();
    // The literal is the tag "IPv6:" followed by the address "::1", which gives three colons in a
    // row.
    EXPECT_NE(mails[0].find("Received: from [IPv6:::1] ("), std::string::npos) << mails[0];
}

TEST_F(SmtpClientTest, AMultiLineReplyCountsAsOneWithTheCodeOfItsLastLine) {
    // The first two replies have two lines each. If a line counted as a reply, the client would
    // take "250-hello" or "250 OK" for the answer to a later command and fall out of step with the
    // script.
    ScriptedServer server({"220-welcome to the test\r\n220 ready\r\n", "250-hello\r\n250 OK\r\n",
                           "250 OK\r\n", "250 OK\r\n", "354 go\r\n", "250 queued\r\n"});
    StorePreferences("127.0.0.1:" + std::to_string(server.port()), "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "x\r\n")));
    EXPECT_TRUE(messages_.messages().empty()) << messages_.messages()[0].text;
    EXPECT_TRUE(sent());
    const auto lines = server.received();
    ASSERT_GE(lines.size(), 4u);
    // Just the start is compared, since the name after HELO depends on the machine.
    EXPECT_EQ(lines[0].rfind("HELO ", 0), 0u);
    EXPECT_EQ(lines[1], "MAIL From:<bench@example.org>\r\n");
    EXPECT_EQ(lines[2], "RCPT To: <a@example.org>\r\n");
    EXPECT_EQ(lines[3], "DATA\r\n");
    ASSERT_GE(lines.size(), 6u);
    // Counted from the end, because the number of mail lines between DATA and the dot is not fixed
    // here.
    EXPECT_EQ(lines[lines.size() - 2], ".\r\n");
    EXPECT_EQ(lines.back(), "QUIT\r\n") << "QUIT follows the accepted message";
}

TEST_F(SmtpClientTest, PreferencesAndFieldsAreCheckedBeforeAnythingIsSent) {
    // No server stored: the box and the Preferences command.
    StorePreferences("", "bench@example.org");
    // Called directly and not through SendWithin, as the refusal comes before there is a
    // connection that could hang.
    EXPECT_EQ(kx::mainmail(Request("a@example.org", "", "", "x")), kx::MailResult::Refused);
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, "SMTP Host server is not set.  Mail not sent!");
    EXPECT_EQ(messages_.messages()[0].caption, "Mail Exception");
    EXPECT_EQ(commands_, (std::vector<int>{109}));
    // A line break in a field would add header lines or commands: refused.
    messages_.clear();
    // An address is stored so that the check for a missing server passes and the fields are what
    // stops the send.
    StorePreferences("127.0.0.1:1", "bench@example.org");
    for (const char* to :
         {"a@example.org\r\nBcc: x@example.org", "a@example.org\nRCPT To:<x@example.org>"}) {
        EXPECT_EQ(kx::mainmail(Request(to, "", "", "x")), kx::MailResult::Refused);
    }
    EXPECT_EQ(kx::mainmail(Request("a@example.org", "", "Hi\r\nBcc: x@example.org", "x")),
              kx::MailResult::Refused);
    ASSERT_EQ(messages_.messages().size(), 3u);
    // The caption shows where the send stopped: a connection attempt that failed would have been
    // told as a "Sockets Exception".
    for (const auto& m : messages_.messages()) EXPECT_EQ(m.caption, "Mail Exception");
    EXPECT_EQ(messages_.messages()[0].text,
              "The To field may not hold line breaks.  Mail not sent!");
    // The boxes come in the order of the calls, two for the To field and then the one for the
    // Subject.
    EXPECT_EQ(messages_.messages()[2].text,
              "The Subject field may not hold line breaks.  Mail not sent!");
}

// The stored sender goes into MAIL From and the From and Sender headers: one with a line
// break is refused before the first byte is sent.
TEST_F(SmtpClientTest, AStoredSenderWithALineBreakIsRefusedBeforeAnythingIsSent) {
    // The script would carry a whole mail through, so a sender address that slipped past the check
    // would show up in received().
    ScriptedServer server(
        {"220 hi\r\n", "250 OK\r\n", "250 OK\r\n", "250 OK\r\n", "354 go\r\n", "250 ok\r\n"});
    // The second address has nothing after its line break, which shows that a break at the very
    // end is refused as well.
    for (const char* sender : {"me@example.org\r\nBcc: evil@example.org", "me@example.org\n"}) {
        messages_.clear();
        StorePreferences("127.0.0.1:" + std::to_string(server.port()), sender);
        EXPECT_EQ(kx::mainmail(Request("a@example.org", "", "", "x\r\n")), kx::MailResult::Refused)
            << sender;
        ASSERT_EQ(messages_.messages().size(), 1u) << sender;
        EXPECT_EQ(messages_.messages()[0].text,
                  "The stored Sender address may not hold line breaks.  Mail not sent!");
        EXPECT_EQ(messages_.messages()[0].caption, "Mail Exception");
    }
    EXPECT_TRUE(server.received().empty()) << server.received()[0];
}

TEST_F(SmtpClientTest, TypedFromIsStoredOnlyWhenNoSenderIs) {
    ScriptedServer server(
        {"220 hi\r\n", "250 OK\r\n", "250 OK\r\n", "250 OK\r\n", "354 go\r\n", "250 ok\r\n"});
    StorePreferences("127.0.0.1:" + std::to_string(server.port()), "");
    kx::MailRequest r = Request("a@example.org", "", "", "x\r\n");
    // With no sender stored, the typed address has to serve both for this mail and as the new
    // stored value.
    r.from = "typed@example.org";
    ASSERT_TRUE(SendWithin(r));
    EXPECT_EQ(server.received()[1], "MAIL From:<typed@example.org>\r\n");
    // Reads the stored preferences back first, so the check is on what was stored and not on a
    // value left in memory.
    kx::GetRegEntry();
    EXPECT_EQ(kx::CurrentPreferences().Sender, "typed@example.org")
        << "the typed address became the stored one";
}

TEST_F(SmtpClientTest, AMissingLibraryIsSaid) {
    kx::MailSettings settings;
    // A path in the test's own directory, where no such library exists, so the load fails the same
    // way on each machine.
    settings.library = (dir_ / "libnosuchgensock.so").string();
    kx::SetMailSettings(settings);
    StorePreferences("127.0.0.1:1", "bench@example.org");
    ASSERT_TRUE(SendWithin(Request("a@example.org", "", "", "x")));
    ASSERT_EQ(messages_.messages().size(), 1u);
    EXPECT_EQ(messages_.messages()[0].text, "Could not load Gensock.dll");
    EXPECT_EQ(messages_.messages()[0].caption, "Library Exception");
}

// kestrix-cli --mail as a user runs it: the report of a short run, as the mail dialog
// builds the body, arrives at the real server through the library beside the program.
TEST_F(SmtpClientTest, KestrixCliMailsTheReport) {
    const fs::path maildir = dir_ / "cli-maildir";
    SmtpServerProcess server(maildir);
    ASSERT_TRUE(server.ready());
    // The keys are written as the INI format needs them, with %20 for the blank in a name. The
    // signature file is empty, so the body is the report alone.
    const CliRun cli =
        RunCliWithSettings("SMTP%20server=127.0.0.1:" + std::to_string(server.port()) +
                               "\nSender=bench@example.org\nSigniature%20File=\n",
                           "--mail a@example.org --subject 'Kestrix scores'");
    ASSERT_EQ(cli.status, 0) << cli.err;
    const auto mails = kxtest::ReadMaildir(maildir);
    ASSERT_EQ(mails.size(), 1u) << cli.err;
    EXPECT_NE(mails[0].find("Subject: Kestrix scores\n"), std::string::npos);
    EXPECT_NE(mails[0].find("Kestrix System-Level Benchmark"), std::string::npos) << mails[0];
    // This line belongs to the results, so the mail carries the outcome of the run and not just
    // the title of the report.
    EXPECT_NE(mails[0].find("Modulation Iterations per second"), std::string::npos) << mails[0];
}

// A stored Sender with a line break is refused before the first test, not after the run.
TEST_F(SmtpClientTest, KestrixCliRefusesAStoredSenderWithALineBreakBeforeTheRun) {
    // The doubled backslash puts the two characters \n into the INI file, where they stand for a
    // line break inside the value. A real line feed would end the entry and leave a harmless
    // address.
    const CliRun cli = RunCliWithSettings(
        "SMTP%20server=127.0.0.1:1\nSender=bench@example.org\\nRCPT TO:<evil@example.org>\n",
        "--mail a@example.org");
    EXPECT_EQ(cli.status, 1) << cli.err;
    EXPECT_NE(cli.err.find("The stored Sender address may not hold line breaks.  Mail not sent!"),
              std::string::npos)
        << cli.err;
    // The report of a run goes to standard output, so an empty one shows that the refusal came
    // first.
    EXPECT_EQ(cli.out, "") << "no test ran";
}

TEST_F(SmtpClientTest, KestrixCliSaysWhenTheMailCouldNotBeSent) {
    // Relies on nothing listening on port 1 of the loopback address, so the connection is refused
    // at once.
    const CliRun cli = RunCliWithSettings("SMTP%20server=127.0.0.1:1\nSender=bench@example.org\n",
                                          "--mail a@example.org");
    // The tests themselves ran, but a mail that was asked for and not sent still makes the program
    // fail.
    EXPECT_EQ(cli.status, 1);
    // Without a window the box goes to standard error, its caption before its text, and the text
    // names the call that failed.
    EXPECT_NE(cli.err.find("Sockets Exception: "), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find("gensock_connect"), std::string::npos) << cli.err;
}

}  // namespace

// The sender's steps run on one thread per mail. The socket library is loaded by name
// from the program's own directory, never from the current directory or a search path.
#include "main/mail/smtp_client.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "main/mail/smtp_text.h"
#include "main/mail/socket_fault_text.h"
#include "main/settings/preferences.h"
#include "platform/child_process.h"
#include "platform/message_sink.h"
#include "platform/shared_library.h"
#include "platform/thread_guard.h"

namespace kx {
namespace {

using platform::MessageIcon;

using socket_error::kConnectionClosed;
using socket_error::kServiceUnknown;
using socket_error::kTimedOut;
constexpr int kPreferencesCommand = 109;
// The most lines one reply may have. Replies to HELO, MAIL, RCPT and DATA are one line;
// the longest real ones (greeting banners, EHLO lists) are a few dozen. 512 is far above
// those and ends a reply that never ends after some tens of kilobytes.
constexpr int kReplyLineLimit = 512;

// The seven entry points, and the time-outs the library offers besides.
struct Gensock {
    int (*connect)(const char*, const char*, void**);
    int (*getchar)(void*, int, char*);
    int (*put_data)(void*, const char*, unsigned long);
    int (*close)(void*);
    int (*gethostname)(char*, int);
    int (*put_data_buffered)(void*, const char*, unsigned long);
    int (*put_data_flush)(void*);
    int (*set_timeouts)(int, int, int);
    int (*local_address)(void*, char*, int);
    int (*canonical_name)(const char*, char*, int);
};

// While waiting for the server, the sender looks this often whether it is to stop.
constexpr int kStopLookMs = 50;

std::mutex g_settings_mutex;
MailSettings g_settings;
std::atomic<bool> g_sending{false};

MailSettings Settings() {
    std::lock_guard lock(g_settings_mutex);
    return g_settings;
}

void SendCommand(const MailSettings& settings, int command) {
    if (settings.send_command) settings.send_command(command);
}

// The box for the first of `texts` that holds a line break; true when one does.
bool RefuseFirstWithLineBreak(const std::vector<NamedText>& texts) {
    const NamedText* broken = FirstWithLineBreak(texts);
    if (!broken) return false;
    platform::ShowMessage("The " + broken->name + " may not hold line breaks.  Mail not sent!",
                          "Mail Exception", MessageIcon::Error);
    return true;
}

// One send: the library, the connection and the texts of this mail.
class SmtpSession {
  public:
    SmtpSession(MailSettings settings, const std::atomic<bool>* stop)
        : settings_(std::move(settings)), stop_(stop) {
        if (settings_.connect_timeout_ms > 0) waits_.connect_ms = settings_.connect_timeout_ms;
        if (settings_.receive_timeout_ms > 0)
            waits_.receive_ms = waits_.send_ms = settings_.receive_timeout_ms;
    }

    int load_gensock();
    int open_smtp_socket(const SmtpServer& server);
    int close_smtp_socket();
    int get_smtp_line();
    int put_smtp_line(const std::string& text);
    int putline_internal(const std::string& text);
    int smtp_error(const std::string& message);
    void gensock_error(const std::string& entry_point, int error, const std::string& detail = {});
    // Ends the step after a socket fault, whose box has been shown: the connection is
    // closed without QUIT (a server that took no data would hold the QUIT as well).
    int socket_fault();
    // Reads the reply; a socket fault ends the step, any code but `expected` fails it
    // with `message` and the server's reply as the detail.
    int expect_reply(int expected, const std::string& message);
    int prepare_smtp_message(const SmtpServer& server, const std::string& sender,
                             const std::string& recipients);
    int transform_and_send_edit_data(const std::string& message);
    int send_smtp_edit_data(const std::string& message);
    int finish_smtp_message() { return put_smtp_line("QUIT\r\n"); }
    // The owner has asked the send to end: it ends at the next wait, without boxes.
    bool stopped() const { return stop_ && *stop_; }

  private:
    MailSettings settings_;
    const std::atomic<bool>* stop_;
    std::unique_ptr<platform::SharedLibrary> gensock_lib;
    Gensock api_{};
    void* SMTPSock = nullptr;
    int find_helo_name();

    SocketWaits waits_;
    std::string my_hostname;
    std::string tempt;
    std::string last_reply_;  // the last line of the last reply read
};

int SmtpSession::load_gensock() {
    const std::string path = settings_.library.empty()
                                 ? platform::OwnExecutableDirectory() + "/libgensock.so"
                                 : settings_.library;
    std::string error;
    gensock_lib = platform::SharedLibrary::Open(path, &error);
    if (!gensock_lib) {
        platform::ShowMessage("Could not load Gensock.dll", "Library Exception",
                              MessageIcon::Warning);
        return -1;
    }
    auto resolve = [this](const char* name, auto& fn) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(gensock_lib->Symbol(name));
        return fn != nullptr;
    };
    if (!resolve("gensock_connect", api_.connect) || !resolve("gensock_getchar", api_.getchar) ||
        !resolve("gensock_put_data", api_.put_data) || !resolve("gensock_close", api_.close) ||
        !resolve("gensock_gethostname", api_.gethostname) ||
        !resolve("gensock_put_data_buffered", api_.put_data_buffered) ||
        !resolve("gensock_put_data_flush", api_.put_data_flush)) {
        platform::ShowMessage("Address Error", "Library Exception", MessageIcon::Warning);
        return -1;
    }
    // The address literal and the canonical name give HELO a name that servers take.
    if (!resolve("gensock_local_address", api_.local_address) ||
        !resolve("gensock_canonical_name", api_.canonical_name)) {
        platform::ShowMessage("Address Error", "Library Exception", MessageIcon::Warning);
        return -1;
    }
    resolve("gensock_set_timeouts", api_.set_timeouts);
    return 0;
}

void SmtpSession::gensock_error(const std::string& entry_point, int error,
                                const std::string& detail) {
    if (stopped()) return;
    tempt = "Error " + std::to_string(error) + " in the socket library call " + entry_point + ".";
    platform::ShowMessage(tempt, "Sockets Exception", MessageIcon::Warning,
                          platform::MessageButtons::Ok,
                          detail.empty() ? SocketFaultInWords(entry_point, error, waits_) : detail);
}

int SmtpSession::socket_fault() {
    close_smtp_socket();
    return -1;
}

int SmtpSession::open_smtp_socket(const SmtpServer& server) {
    if (load_gensock() != 0) return -1;
    if (api_.set_timeouts && (settings_.connect_timeout_ms > 0 || settings_.receive_timeout_ms > 0))
        api_.set_timeouts(waits_.connect_ms, waits_.receive_ms, waits_.send_ms);
    int result = api_.connect(server.host.c_str(), server.service.c_str(), &SMTPSock);
    if (result == kServiceUnknown) result = api_.connect(server.host.c_str(), "25", &SMTPSock);
    if (result != 0) {
        SMTPSock = nullptr;
        gensock_error("gensock_connect", result);
        return -1;
    }
    return find_helo_name();
}

// The host name as the system (or the test) gives it is only a start: a bare name, or
// one with line breaks or other bytes, would be refused by the server or read as more
// commands. The canonical name is asked of the resolver only for a well-formed name.
int SmtpSession::find_helo_name() {
    std::string host_name;
    if (settings_.host_name) {
        host_name = settings_.host_name();
    } else {
        char name[1024] = {};
        const int result = api_.gethostname(name, sizeof(name));
        if (result != 0) {
            gensock_error("gensock_gethostname", result);
            return -1;
        }
        name[sizeof(name) - 1] = '\0';
        host_name = name;
    }
    std::string canonical;
    if (IsHostName(host_name)) {
        char name[1024] = {};
        if (api_.canonical_name(host_name.c_str(), name, sizeof(name)) == 0) canonical = name;
    }
    char literal[64] = {};
    if (!IsFullyQualifiedName(canonical) && !IsFullyQualifiedName(host_name)) {
        const int result = api_.local_address(SMTPSock, literal, sizeof(literal));
        if (result != 0) {
            gensock_error("gensock_local_address", result);
            return -1;
        }
    }
    my_hostname = HeloName(host_name, canonical, literal);
    return 0;
}

int SmtpSession::close_smtp_socket() {
    if (!SMTPSock) return 0;  // a connection is closed once per send
    const int result = api_.close(SMTPSock);
    SMTPSock = nullptr;
    if (result != 0) {
        gensock_error("gensock_close", result);
        return -1;
    }
    gensock_lib.reset();
    return 0;
}

// A whole reply, however many lines it has, must come within the receive time-out:
// each character is waited for only as long as the reply has left.
int SmtpSession::get_smtp_line() {
    if (!SMTPSock) return -1;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waits_.receive_ms);
    bool answered = false;
    for (int lines = 0;; ++lines) {
        if (lines == kReplyLineLimit) {
            gensock_error("gensock_getchar", kTimedOut,
                          "the server's reply went on past " + std::to_string(kReplyLineLimit) +
                              " lines without ending");
            return -1;
        }
        ReplyLine line;
        for (;;) {
            if (stopped()) return -1;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            const int wait = static_cast<int>(std::min<long long>(left.count(), kStopLookMs));
            char c = 0;
            int result = left.count() > 0 ? api_.getchar(SMTPSock, wait, &c) : kTimedOut;
            // A slice that ran out is no time-out while the reply still has time.
            if (result == kTimedOut && left.count() > kStopLookMs) continue;
            if (result == kTimedOut && answered) {
                gensock_error(
                    "gensock_getchar", result,
                    "the server's reply did not end within " + SecondsText(waits_.receive_ms));
                return -1;
            }
            if (result != 0) {
                gensock_error("gensock_getchar", result);
                return -1;
            }
            answered = true;
            if (line.Add(c)) break;
        }
        if (!IsContinuation(line.text())) {
            last_reply_ = line.text();
            return ReplyCode(line.text());
        }
    }
}

int SmtpSession::put_smtp_line(const std::string& text) {
    if (!SMTPSock || stopped()) return -1;
    const int result = api_.put_data(SMTPSock, text.data(), text.size());
    if (result != 0) {
        gensock_error("gensock_put_data", result);
        return -1;
    }
    return 0;
}

int SmtpSession::putline_internal(const std::string& text) {
    if (!SMTPSock || stopped()) return -1;
    const int result = api_.put_data(SMTPSock, text.data(), text.size());
    if (result != 0) {
        gensock_error(result == kConnectionClosed ? "SMTP server has closed the current connection"
                                                  : "gensock_put_data",
                      result, SocketFaultInWords("gensock_put_data", result, waits_));
        return -1;
    }
    return 0;
}

int SmtpSession::expect_reply(int expected, const std::string& message) {
    const int code = get_smtp_line();
    if (code < 0) return socket_fault();
    if (code != expected) return smtp_error(message);
    return 0;
}

int SmtpSession::smtp_error(const std::string& message) {
    std::string reply = last_reply_;
    while (!reply.empty() && (reply.back() == '\r' || reply.back() == ' ')) reply.pop_back();
    std::string detail = "the server answered \"" + ShownReply(reply) + "\"";
    // The server's reply to QUIT is not read. A QUIT that cannot be sent adds its cause
    // to the one box of this failure.
    const int quit = SMTPSock ? api_.put_data(SMTPSock, "QUIT\r\n", 6) : 0;
    if (quit != 0)
        detail += "; the QUIT that followed was not sent: " +
                  SocketFaultInWords("gensock_put_data", quit, waits_);
    if (!stopped())
        platform::ShowMessage(message, "SMTP Exception", MessageIcon::Warning,
                              platform::MessageButtons::Ok, detail);
    close_smtp_socket();
    return -1;
}

int SmtpSession::prepare_smtp_message(const SmtpServer& server, const std::string& sender,
                                      const std::string& recipients) {
    if (open_smtp_socket(server) != 0) {
        close_smtp_socket();
        return -1;
    }
    // The HELO name is checked as the fields were, before the first byte goes out.
    if (RefuseFirstWithLineBreak({{"host name given in HELO", my_hostname}})) return socket_fault();
    if (expect_reply(220, "SMTP server error 1") != 0) return -1;
    if (put_smtp_line("HELO " + my_hostname + "\r\n") != 0) return socket_fault();
    if (expect_reply(250, "SMTP server error 2") != 0) return -1;
    if (put_smtp_line("MAIL From:<" + sender + ">\r\n") != 0) return socket_fault();
    if (expect_reply(250,
                     "The mail server doesn't like the sender name,\nhave you set your mail "
                     "address correctly?") != 0)
        return -1;
    for (const std::string& address : RecipientAddresses(recipients)) {
        if (putline_internal("RCPT To: <" + address + ">\r\n") != 0) return socket_fault();
        if (expect_reply(250, "The mail server doesn't like the name " + address +
                                  ".\nHave you set the 'To: ' field correctly?") != 0)
            return -1;
    }
    if (put_smtp_line("DATA\r\n") != 0) return socket_fault();
    if (expect_reply(354, "Mail server error in accepting the mail message") != 0) return -1;
    return 0;
}

int SmtpSession::transform_and_send_edit_data(const std::string& message) {
    if (!SMTPSock || stopped()) return -1;
    const std::string text = TransformMessage(message);
    int result = api_.put_data_buffered(SMTPSock, text.data(), text.size());
    if (result != 0) {
        gensock_error(result == kConnectionClosed ? "SMTP server has closed the current connection"
                                                  : "gensock_put_data_buffered",
                      result, SocketFaultInWords("gensock_put_data_buffered", result, waits_));
        return result;
    }
    result = api_.put_data_flush(SMTPSock);
    if (result != 0) {
        gensock_error(result == kConnectionClosed ? "SMTP server has closed the current connection"
                                                  : "gensock_put_data_flush",
                      result, SocketFaultInWords("gensock_put_data_flush", result, waits_));
        return result;
    }
    return 1;
}

int SmtpSession::send_smtp_edit_data(const std::string& message) {
    if (transform_and_send_edit_data(message) != 1) return socket_fault();
    return expect_reply(250, "Message not accepted by the SMTP server!");
}

// Clears the running flag when a send ends, however it ends.
struct SendingGuard {
    ~SendingGuard() { g_sending = false; }
};

}  // namespace

bool RefuseLineBreaks(const MailRequest& request) {
    return RefuseFirstWithLineBreak({{"To field", request.to},
                                     {"Cc field", request.cc},
                                     {"From field", request.from},
                                     {"Subject field", request.sub}});
}

bool RefuseStoredSenderLineBreaks(const std::string& sender) {
    return RefuseFirstWithLineBreak({{"stored Sender address", sender}});
}

namespace {

MailResult SendOne(const MailRequest& request, const std::atomic<bool>* stop) {
    const MailSettings settings = Settings();
    const std::string subject = request.sub, cc_list = request.cc, destination = request.to;
    if (RefuseLineBreaks(request)) return MailResult::Refused;
    Preferences stored = CurrentPreferences();
    stored.Sender.clear();
    stored.SMTPHost.clear();
    SetPreferences(stored);
    const int read = GetRegEntry();
    if (read != 0 && read != 4 && read != 5 && read != 6) {
        platform::ShowMessage("Failed to read registry, set preferences.  Mail not sent!",
                              "Registry Exception", MessageIcon::Warning);
        SendCommand(settings, kPreferencesCommand);
        return MailResult::Refused;
    }
    Preferences preferences = CurrentPreferences();
    std::string senderid, loginname;
    if (!preferences.Sender.empty()) {
        if (RefuseStoredSenderLineBreaks(preferences.Sender)) return MailResult::Refused;
        senderid = loginname = preferences.Sender;
    } else {
        senderid = loginname = request.from;
        preferences.Sender = request.from;
        SetPreferences(preferences);
        CreateRegEntry();
    }
    if (preferences.SMTPHost.empty()) {
        platform::ShowMessage("SMTP Host server is not set.  Mail not sent!", "Mail Exception",
                              MessageIcon::Error);
        SendCommand(settings, kPreferencesCommand);
        return MailResult::Refused;
    }
    const std::string Recipients = cc_list.empty() ? destination : destination + "," + cc_list;

    const std::string message = MailHeader({LocalDateLine(std::time(nullptr)), senderid, loginname,
                                            subject, destination, cc_list}) +
                                request.sendtext;

    SmtpSession session(settings, stop);
    const auto failed = [&] {
        return session.stopped() ? MailResult::Stopped : MailResult::Failed;
    };
    if (session.prepare_smtp_message(ParseSmtpServer(preferences.SMTPHost), loginname,
                                     Recipients) != 0)
        return failed();
    if (session.send_smtp_edit_data(message) != 0) return failed();
    // The server has taken the message; a QUIT that cannot be sent has its box, and the
    // mail has gone all the same.
    if (session.finish_smtp_message() != 0) {
        session.socket_fault();
        return MailResult::Sent;
    }
    session.close_smtp_socket();
    return MailResult::Sent;
}

}  // namespace

void SetMailSettings(MailSettings settings) {
    std::lock_guard lock(g_settings_mutex);
    g_settings = std::move(settings);
}

MailResult mainmail(const MailRequest& request, const std::atomic<bool>* stop) {
    if (g_sending.exchange(true)) {
        platform::ShowMessage(
            "A mail is being sent.  Wait until it is done before sending another.",
            "Mail Exception", MessageIcon::Warning);
        return MailResult::Refused;
    }
    SendingGuard guard;
    return SendOne(request, stop);
}

MailSender::MailSender(std::function<void()> ended) : ended_(std::move(ended)) {}

MailSender::~MailSender() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

bool MailSender::Start(const MailRequest& request) {
    if (busy() || g_sending) {
        platform::ShowMessage(
            "A mail is being sent.  Wait until it is done before sending another.",
            "Mail Exception", MessageIcon::Warning);
        return false;
    }
    if (thread_.joinable()) thread_.join();  // the last send has ended
    stop_ = false;
    busy_ = true;
    try {
        thread_ = std::thread([this, request] {
            MailResult result = MailResult::Failed;
            platform::RunGuarded([&] { result = mainmail(request, &stop_); });
            last_ = result;
            busy_ = false;
            if (ended_) ended_();
        });
    } catch (...) {
        busy_ = false;
        throw;
    }
    return true;
}

void MailSender::Stop() {
    stop_ = true;
}

}  // namespace kx

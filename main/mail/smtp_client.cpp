// The sender's steps run on one thread per mail. The socket library is loaded by name
// from the program's own directory, never from the current directory or a search path.
#include "main/mail/smtp_client.h"

#include <atomic>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>

#include "main/mail/smtp_text.h"
#include "main/settings/preferences.h"
#include "platform/child_process.h"
#include "platform/message_sink.h"
#include "platform/shared_library.h"

namespace kx {
namespace {

using platform::MessageIcon;

constexpr int kServiceUnknown = 4014;
constexpr int kConnectionClosed = 4016;
constexpr int kPreferencesCommand = 109;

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
};

std::mutex g_settings_mutex;
MailSettings g_settings;
std::atomic<bool> g_sending{false};
std::atomic<bool> g_last_sent{false};

MailSettings Settings() {
    std::lock_guard lock(g_settings_mutex);
    return g_settings;
}

void SendCommand(const MailSettings& settings, int command) {
    if (settings.send_command) settings.send_command(command);
}

// One send: the library, the connection and the texts of this mail.
class SmtpSession {
  public:
    explicit SmtpSession(MailSettings settings) : settings_(std::move(settings)) {}

    int load_gensock();
    int open_smtp_socket(const SmtpServer& server);
    int close_smtp_socket();
    int get_smtp_line();
    int put_smtp_line(const std::string& text);
    int putline_internal(const std::string& text);
    int smtp_error(const std::string& message);
    void gensock_error(const std::string& entry_point, int error);
    int prepare_smtp_message(const SmtpServer& server, const std::string& sender,
                             const std::string& recipients);
    int transform_and_send_edit_data(const std::string& message);
    int send_smtp_edit_data(const std::string& message);
    int finish_smtp_message() { return put_smtp_line("QUIT\r\n"); }

  private:
    MailSettings settings_;
    std::unique_ptr<platform::SharedLibrary> gensock_lib;
    Gensock api_{};
    void* SMTPSock = nullptr;
    std::string my_hostname;
    std::string tempt;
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
    resolve("gensock_set_timeouts", api_.set_timeouts);
    return 0;
}

void SmtpSession::gensock_error(const std::string& entry_point, int error) {
    tempt = "Error " + std::to_string(error) + " in the socket library call " + entry_point + ".";
    platform::ShowMessage(tempt, "Sockets Exception", MessageIcon::Warning);
}

int SmtpSession::open_smtp_socket(const SmtpServer& server) {
    if (load_gensock() != 0) return -1;
    if (api_.set_timeouts &&
        (settings_.connect_timeout_ms > 0 || settings_.receive_timeout_ms > 0)) {
        const int connect = settings_.connect_timeout_ms > 0 ? settings_.connect_timeout_ms : 10000;
        const int receive = settings_.receive_timeout_ms > 0 ? settings_.receive_timeout_ms : 30000;
        api_.set_timeouts(connect, receive, receive);
    }
    int result = api_.connect(server.host.c_str(), server.service.c_str(), &SMTPSock);
    if (result == kServiceUnknown) result = api_.connect(server.host.c_str(), "25", &SMTPSock);
    if (result != 0) {
        SMTPSock = nullptr;
        gensock_error("gensock_connect", result);
        return -1;
    }
    char name[1024] = {};
    result = api_.gethostname(name, sizeof(name));
    if (result != 0) {
        gensock_error("gensock_gethostname", result);
        return -1;
    }
    name[sizeof(name) - 1] = '\0';
    my_hostname = name;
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

int SmtpSession::get_smtp_line() {
    if (!SMTPSock) return -1;
    for (;;) {
        ReplyLine line;
        for (;;) {
            char c = 0;
            const int result = api_.getchar(SMTPSock, 0, &c);
            if (result != 0) {
                gensock_error("gensock_getchar", result);
                return -1;
            }
            if (line.Add(c)) break;
        }
        if (!IsContinuation(line.text())) return ReplyCode(line.text());
    }
}

int SmtpSession::put_smtp_line(const std::string& text) {
    if (!SMTPSock) return -1;
    const int result = api_.put_data(SMTPSock, text.data(), text.size());
    if (result != 0) {
        gensock_error("gensock_put_data", result);
        return -1;
    }
    return 0;
}

int SmtpSession::putline_internal(const std::string& text) {
    if (!SMTPSock) return -1;
    const int result = api_.put_data(SMTPSock, text.data(), text.size());
    if (result != 0) {
        gensock_error(result == kConnectionClosed ? "SMTP server has closed the current connection"
                                                  : "gensock_put_data",
                      result);
        return -1;
    }
    return 0;
}

int SmtpSession::smtp_error(const std::string& message) {
    platform::ShowMessage(message, "SMTP Exception", MessageIcon::Warning);
    if (SMTPSock) {
        // The server's reply to QUIT is not read.
        api_.put_data(SMTPSock, "QUIT\r\n", 6);
    }
    close_smtp_socket();
    return -1;
}

int SmtpSession::prepare_smtp_message(const SmtpServer& server, const std::string& sender,
                                      const std::string& recipients) {
    if (open_smtp_socket(server) != 0) {
        close_smtp_socket();
        return -1;
    }
    if (get_smtp_line() != 220) return smtp_error("SMTP server error 1");
    put_smtp_line("HELO " + my_hostname + "\r\n");
    if (get_smtp_line() != 250) return smtp_error("SMTP server error 2");
    put_smtp_line("MAIL From:<" + sender + ">\r\n");
    if (get_smtp_line() != 250)
        return smtp_error(
            "The mail server doesn't like the sender name,\nhave you set your mail address "
            "correctly?");
    for (const std::string& address : RecipientAddresses(recipients)) {
        putline_internal("RCPT To: <" + address + ">\r\n");
        if (get_smtp_line() != 250)
            return smtp_error("The mail server doesn't like the name " + address +
                              ".\nHave you set the 'To: ' field correctly?");
    }
    put_smtp_line("DATA\r\n");
    if (get_smtp_line() != 354)
        return smtp_error("Mail server error in accepting the mail message");
    return 0;
}

int SmtpSession::transform_and_send_edit_data(const std::string& message) {
    if (!SMTPSock) return -1;
    const std::string text = TransformMessage(message);
    int result = api_.put_data_buffered(SMTPSock, text.data(), text.size());
    if (result == 0) result = api_.put_data_flush(SMTPSock);
    return result == 0 ? 1 : result;
}

int SmtpSession::send_smtp_edit_data(const std::string& message) {
    transform_and_send_edit_data(message);
    if (get_smtp_line() != 250) return smtp_error("Message not accepted by the SMTP server!");
    return 0;
}

// The local time zone's name at `now`: its standard or daylight name as in effect.
std::string ZoneName(const std::tm& local) {
    char name[64] = {};
    return std::strftime(name, sizeof(name), "%Z", &local) > 0 ? name : "";
}

// Clears the running flag when a send ends, however it ends.
struct SendingGuard {
    ~SendingGuard() { g_sending = false; }
};

int SendOne(const MailRequest& request) {
    const MailSettings settings = Settings();
    g_last_sent = false;
    const std::string subject = request.sub, cc_list = request.cc, destination = request.to;
    for (const std::string* field : {&request.to, &request.cc, &request.from, &request.sub}) {
        if (HasLineBreak(*field)) {
            platform::ShowMessage(
                "The To, Cc, From and Subject fields may not hold line breaks.  Mail not sent!",
                "Mail Exception", MessageIcon::Error);
            return -1;
        }
    }
    Preferences stored = CurrentPreferences();
    stored.Sender.clear();
    stored.SMTPHost.clear();
    SetPreferences(stored);
    const int read = GetRegEntry();
    if (read != 0 && read != 4 && read != 5 && read != 6) {
        platform::ShowMessage("Failed to read registry, set preferences.  Mail not sent!",
                              "Registry Exception", MessageIcon::Warning);
        SendCommand(settings, kPreferencesCommand);
        return -1;
    }
    Preferences preferences = CurrentPreferences();
    std::string senderid, loginname;
    if (!preferences.Sender.empty()) {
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
        return -1;
    }
    const std::string Recipients = cc_list.empty() ? destination : destination + "," + cc_list;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string message = MailHeader({DateLine(local, ZoneName(local)), senderid, loginname,
                                            subject, destination, cc_list}) +
                                request.sendtext;

    SmtpSession session(settings);
    if (session.prepare_smtp_message(ParseSmtpServer(preferences.SMTPHost), loginname,
                                     Recipients) != 0)
        return 0;
    if (session.send_smtp_edit_data(message) != 0) return 0;
    session.finish_smtp_message();
    session.close_smtp_socket();
    g_last_sent = true;
    return 0;
}

}  // namespace

void SetMailSettings(MailSettings settings) {
    std::lock_guard lock(g_settings_mutex);
    g_settings = std::move(settings);
}

int mainmail(const MailRequest& request) {
    if (g_sending.exchange(true)) {
        platform::ShowMessage(
            "A mail is being sent.  Wait until it is done before sending another.",
            "Mail Exception", MessageIcon::Warning);
        return -1;
    }
    SendingGuard guard;
    return SendOne(request);
}

bool LastMailSent() {
    return g_last_sent;
}

bool MailInProgress() {
    return g_sending;
}

bool StartMail(const MailRequest& request) {
    if (g_sending) {
        platform::ShowMessage(
            "A mail is being sent.  Wait until it is done before sending another.",
            "Mail Exception", MessageIcon::Warning);
        return false;
    }
    std::thread([request] { mainmail(request); }).detach();
    return true;
}

}  // namespace kx

// The SMTP sender: one mail per run of `mainmail`, through the socket library loaded by
// name from the program's own directory for every send. It completes the settings from
// the preferences, builds the header, speaks the SMTP dialogue, reports every failure
// in a message box and returns how the send ended. Only one send runs at a time.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace kx {

// What the mail dialog (or kestrix-cli --mail) leaves for the sender.
struct MailRequest {
    std::string to, from, cc, sub;  // 100 bytes each
    std::string sendtext;           // the body, at most 19,600 bytes
};

struct MailSettings {
    // The socket library; empty: "libgensock.so" in the running program's directory.
    std::string library;
    // Connect and receive time-outs given to the library (milliseconds; 0 keeps its own).
    // The receive time-out also bounds each whole reply of the server.
    int connect_timeout_ms = 0;
    int receive_timeout_ms = 0;
    // This machine's host name; empty: the socket library's gensock_gethostname.
    std::function<std::string()> host_name;
    // Sends the main window a command (109 opens Preferences); may be empty.
    std::function<void(int)> send_command;
};
void SetMailSettings(MailSettings settings);

// How a send ended.
enum class MailResult {
    Refused,  // not tried: preferences unreadable, no server, a line break, another send
    Failed,   // the server or the connection failed; the box has told why
    Sent,     // the server accepted the message
    Stopped,  // ended early because its owner asked, without boxes
};

// Sends one mail on the calling thread. A set `*stop` ends the send at its next wait for
// the server (each wait is looked at every few tens of milliseconds; a connect in
// progress runs to its time-out).
MailResult mainmail(const MailRequest& request, const std::atomic<bool>* stop = nullptr);

// Every text of the request that goes into a command or a header (To, Cc, From, Subject)
// and the stored Sender address are checked before the first byte is sent: a line break
// would end the line and start another header or command. True (after the box that
// names the field) when one holds a line break. The mail dialog asks before it lets the
// sender start, so the box comes up while the typed fields are still there.
bool RefuseLineBreaks(const MailRequest& request);
bool RefuseStoredSenderLineBreaks(const std::string& sender);

// The window's sender: one send at a time on a thread of its own, which the sender's
// owner outlives. Destroying it asks a running send to stop and waits for its thread.
class MailSender {
  public:
    // `ended` runs on the sender's thread after each send.
    explicit MailSender(std::function<void()> ended = {});
    ~MailSender();
    MailSender(const MailSender&) = delete;
    MailSender& operator=(const MailSender&) = delete;

    // Starts mainmail on the sender's thread. False (with a box) when a send is running;
    // throws std::system_error when no thread can be had.
    bool Start(const MailRequest& request);
    // Asks the running send to end; does not wait.
    void Stop();
    bool busy() const { return busy_; }
    // How the last send ended; Refused before the first.
    MailResult last_result() const { return last_; }

  private:
    std::function<void()> ended_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::atomic<MailResult> last_{MailResult::Refused};
    std::thread thread_;
};

}  // namespace kx

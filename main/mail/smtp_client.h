// The SMTP sender: one mail per run of `mainmail`, through the socket library loaded by
// name from the program's own directory for every send. It completes the settings from
// the preferences, builds the header, speaks the SMTP dialogue and reports every
// failure in a message box. Only one send runs at a time.
#pragma once

#include <functional>
#include <string>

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

// Sends one mail on the calling thread: -1 when the preferences cannot be read, no
// server is set, a field or the stored sender holds a line break or another send is
// running; otherwise 0
// (whether the mail went is told by the boxes; see LastMailSent).
int mainmail(const MailRequest& request);
// True when the last send ended with the server accepting the message.
bool LastMailSent();
// Starts mainmail on a thread of its own that nobody waits for. False (with a box) when
// a send is already running.
bool StartMail(const MailRequest& request);
// True while a send runs.
bool MailInProgress();

}  // namespace kx

// The user's preferences, kept at the top of the settings store: mail server, sender,
// signature file, and the multi-thread and long-test switches (valueyesno, valuelongtest).
#pragma once

#include <string>

namespace kx {

struct Preferences {
    std::string SMTPHost;     // 256 bytes
    std::string Sender;       // 256 bytes
    std::string endmailfile;  // 512 bytes, at most 256 read back
};

Preferences CurrentPreferences();
void SetPreferences(const Preferences& preferences);

// Reads the preferences: 0 all read; 1 no key; 2 "SMTP server" missing; 3 "Sender"
// missing; 4 "YesNoValue", 5 "LongTestValue", 6 "Signiature File" missing (the last
// noted of these three is returned). A value not read leaves its variable as it was.
int GetRegEntry();
// Writes the preferences: 0 written; 10 key not created; 11 a value not written. A
// failed signature path is reported and the write goes on.
int CreateRegEntry();

}  // namespace kx

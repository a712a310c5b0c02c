// The user's preferences, kept at the top of the settings store: mail server, sender,
// signature file, and the multi-thread and long-test switches a run's mode starts from;
// and, beside them, where the results database is and whether the window stores every
// run it completes there.
#pragma once

#include <cstddef>
#include <string>

#include "main/engine/run_context.h"

namespace kx {

struct Preferences {
    std::string SMTPHost;     // 256 bytes
    std::string Sender;       // 256 bytes
    std::string endmailfile;  // 512 bytes, at most 256 read back
    // "YesNoValue" and "LongTestValue": 1 on, 0 off (main/engine/run_context.h, RunMode).
    int multi_thread_switch = 0;
    int long_test_switch = 0;
};

Preferences CurrentPreferences();
void SetPreferences(const Preferences& preferences);

// Reads the preferences: 0 all read; 1 no key; 2 "SMTP server" missing; 3 "Sender"
// missing; 4 "YesNoValue", 5 "LongTestValue", 6 "Signiature File" missing (the last
// noted of these three is returned). A value not read leaves its preference as it was.
int GetRegEntry();
// Writes the preferences: 0 written; 10 key not created; 11 a value not written. A
// failed signature path is reported and the write goes on.
int CreateRegEntry();

// Detects the processors (DetectProcessors) and makes the multi-thread switch what they
// suggest until the store says otherwise: on with more than one.
void DetectProcessorsForPreferences();
// The mode a new run starts in: the stored switches (a test length the store does not
// hold means the short test, which the preferences then keep), on the processors found
// at start-up.
RunMode RunModeForNewTest();

// The results database's address ("Results Database", a text of up to 1023 bytes): a
// SQLite file or a PostgreSQL server, as main/history/database_address.h reads it. Empty
// (also when nothing is stored, or what is stored does not fit) means the default SQLite
// file. kestrix-cli uses it when no --database is given.
constexpr std::size_t kResultsDatabaseWidth = 1024;
std::string ResultsDatabaseAddress();
// Stores the address; false, after the "Registry Exception" warning, when it could not
// be written.
bool SetResultsDatabaseAddress(const std::string& address);

// Whether kestrix stores every run it completes in the results database ("Store
// Completed Runs", 0 or 1). On (true) when nothing is stored or the value is neither.
// kestrix-cli stores only when --store asks it to.
bool StoreCompletedRuns();
// Stores the switch; false, after the "Registry Exception" warning, when it could not be
// written.
bool SetStoreCompletedRuns(bool on);

}  // namespace kx

// The main program's end of the video test: it offers the pipe, starts the video
// program, sends it the test length and receives its timing record. The exchange never
// waits for ever: while it waits for the connection or the record it watches the video
// program, and a bound (ten minutes by default) ends a video program that hangs. No
// video program is left running when StartProcess returns.
#pragma once

#include <string>

#include "main/videolink/times_record.h"

namespace kx {

// The main program's string table entries of the exchange.
extern const char* const szPipeName;      // string 40, "\\.\pipe\kxmpipe"
extern const char* const szVideoProgram;  // string 30, "kxscope.exe"

// The last timing record received; kept between video tests.
extern TIMES times;

struct ExchangeSettings {
    std::string program;  // the video program's path
    std::string pipe_name = szPipeName;
    int bound_ms = 10 * 60 * 1000;  // for the connection and for the record
    int end_grace_ms = 15 * 1000;   // for the program's end after its record
    int long_test_switch = 0;       // the command sent: the run's long-test switch
};

// True when the last exchange received a whole record (`times` then holds it; after a
// failed exchange `times` still holds the record of the last successful one).
bool RecordReceived();

// The video program from the running executable's directory and the default bounds.
ExchangeSettings DefaultExchangeSettings();

// One whole exchange with the default settings for a run whose long-test switch is
// given; the caller reads `times` afterwards.
void StartProcess(int long_test_switch);
void StartProcessWith(const ExchangeSettings& settings);

// Writes the command holding the exchange's long-test switch; non-zero on success.
int SendCommand();
// Reads toward one timing record; 0 asks the caller to read again, non-zero means the
// reading is over (whether it succeeded or failed).
int DoRead();
// Shows the system's text for the last error ("Operation Failed", warning icon).
void ShowErrorMsg();

}  // namespace kx

// The command numbers of the main program's menu, also the internal command channel:
// any part of the program may send the main window one of them.
#pragma once

namespace kx::cmd {

constexpr int NewTest = 100;
constexpr int Open = 101;
constexpr int Save = 102;
constexpr int SaveAs = 103;
constexpr int ExportJson = 104;
// Ends the run in progress at its next safe point; the one item that takes input
// during a run.
constexpr int StopTest = 105;
constexpr int Close = 107;
constexpr int Mail = 108;
constexpr int Preferences = 109;
constexpr int Exit = 110;
constexpr int ResultComparisons = 111;
constexpr int RunAllTests = 112;
constexpr int RunCpuTest = 113;
constexpr int RunDiskTest = 114;
constexpr int RunVideoTest = 115;
constexpr int FirstDrive = 116;  // 116..126: the Test Drives items
constexpr int LastDrive = 126;
constexpr int Configuration = 137;
// The two stored runs picked in Other Results, side by side.
constexpr int CompareRuns = 138;
constexpr int Print = 24335;
constexpr int PrinterSetup = 24337;
constexpr int HelpIndex = 24341;
constexpr int UsingHelp = 24345;
constexpr int About = 24346;

}  // namespace kx::cmd

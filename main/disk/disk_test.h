// The disk test: on every chosen fixed drive, a cached and an uncached pass over a
// 409,600-byte test file (sequential write and read, random write and read, timed on
// the millisecond tick), the throughput of each pass, and their mean scored against the
// reference drive. Lines go to the results text, faults to message boxes.
#pragma once

#include <string>

#include "main/engine/run_context.h"

namespace kx {

// Bytes per transfer, the file's length in blocks and the byte the blocks are filled with.
constexpr unsigned blocksize = 4096;
constexpr int filesize = 100;
constexpr char fillchar = 100;

// The drive the passes below run on: its root path. DoDiskTest sets it for each chosen
// drive; a test of the passes sets it itself.
void SetDriveUnderTest(const std::string& root);
// The full name of the current test file (empty when there is none), and the error
// state of the current pass (0 none; codes 1, 2, 3, 5, 7, 9, 12).
std::string TestFileName();
int PassErrorCode();

// With 0: finds the fixed drives (EnumerateDrives). Otherwise runs DoDiskTest on the
// drives chosen with this many loops per pass. Always returns 0.
long DoDiskBench(int nloops, const DriveChoice& drives = kFirstDriveOnly);
// Tests every chosen drive in table order: 0 when each was measured, -1 when a pass
// could not be measured (the remaining drives are then skipped), 1 when a stop ended it
// (main/engine/run_stop.h).
long DoDiskTest(const DriveChoice& drives, int nloops);

// Set-up of the cached and of the uncached pass; failures are told through filerror.
void diskio0();
void diskionocache();
// One timed operation over the whole file: sequential write, sequential read, random
// write, random read. The elapsed milliseconds, or all ones at once when filerror is set.
unsigned long diskio1();
unsigned long diskio2();
unsigned long diskio3();
unsigned long diskio4();
// Closes and removes the test file.
void endtest();

}  // namespace kx

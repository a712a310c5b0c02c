// The bodies of the video program's threads.
#pragma once

namespace kxscope {

// The pipe end: connects, reads the command and starts test 1; the writer sends the
// record and ends the program.
void PipeThread();
int DoRead();
void DoWrite();
void ShowErrorMsg();

// Test 1, figure drawing: the thread of figure window i and one group of figures.
void StartThread(int i);
void DrawProc(int i);

// Test 3, line and arc drawing: the thread of pattern i and one call of the pattern.
void DrawCurves(int i);
void DrawTheCurves(int i);
// Forgets the meetings of test 3's rounds (a fresh program).
void ResetCurveRounds();

// Test 2, font scrolling; test 4, bitmap drawing; test 5, window invocation: one
// thread each.
void DrawTFonts();
void DrawBMP();
void WindwDraw();

// Test 6, 3-D rendering: the wave on two threads per frame, then the city.
void Do3D();

// A test thread's end: true once the size handler has ended the threads of `test`.
bool TestEnded(int test);
// True once the program is ending or the threads of `test` have been ended: every test
// loop and spin-wait gives up.
bool TestStopping(int test);
void EndTest(int test);
void ResetTestEnds();
// Counts the threads of a four-thread test that are done; true for the fourth.
bool LastThreadDone();

}  // namespace kxscope

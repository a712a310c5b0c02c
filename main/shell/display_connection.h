// The application object of kestrix, which connects to the display. Where no display can
// be reached the Qt toolkit gives up with a fatal message about reinstalling; kestrix
// says instead that it needs a display and that kestrix-cli runs without one.
#pragma once

#include <QApplication>
#include <memory>

namespace kx {

// The application. Where no display could be used the program ends with status 1 after
// saying so (with the toolkit's own lines on why, where a display was named). What the
// toolkit writes while it connects is passed on once it has connected.
std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv);

}  // namespace kx

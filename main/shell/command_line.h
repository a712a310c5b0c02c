// What kestrix answers on its command line without opening a window or needing a display:
// --help (-h) and --version (-V). Every other argument is left to the Qt toolkit.
#pragma once

#include <optional>
#include <string>

namespace kx {

// The text to print and exit with, when the arguments ask for help or the version.
std::optional<std::string> InformationRequested(int argc, char** argv);

std::string GuiHelpText();
std::string GuiVersionText();

}  // namespace kx

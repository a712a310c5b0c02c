/*
 * Answers help and version requests on the command line with a ready text and leaves the printing
 * to the caller. The arguments are compared whole and in order, so the first match decides: with
 * -V before --help the version text comes back.
 */
#include "main/shell/command_line.h"

#include <cstring>

#include "main/resources/program_version.h"

namespace kx {

std::optional<std::string> InformationRequested(int argc, char** argv) {
    // Starts at 1 because argv[0] is by convention the program's name.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // What follows -- is not looked at, so a --help there gives no text.
        if (std::strcmp(arg, "--") == 0) break;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) return GuiHelpText();
        if (std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0)
            return GuiVersionText();
    }
    return std::nullopt;
}

std::string GuiHelpText() {
    return "Usage: kestrix [-h | --help] [-V | --version] [Qt options]\n"
           "The Kestrix system benchmark in its window: processor, drive and video tests.\n"
           "\n"
           "  -h, --help     print this help and exit\n"
           "  -V, --version  print the version and exit\n"
           "\n"
           "The Qt toolkit's options apply, such as -platform NAME and -display DISPLAY.\n"
           "kestrix needs a display; kestrix-cli runs the tests without one.\n";
}

std::string GuiVersionText() {
    return std::string("kestrix ") + kProgramVersion + " (Kestrix System-Level Benchmark)\n";
}

}  // namespace kx

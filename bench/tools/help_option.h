// The bench programs' answer to --help (or -h): the usage on standard output and
// status 0, before anything else starts (no display, no other process, no files).
#pragma once

#include <cstdio>
#include <cstring>

namespace bench {

// True, once the usage is printed, when an argument asks for it.
inline bool AnswerHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

}  // namespace bench

// The texts made from the option table: kestrix-cli's --help, and the option list of its
// man page. `test_names` are the CPU tests by index (the engine's test table).
#pragma once

#include <string>
#include <vector>

namespace kx::cli {

std::string UsageText(const std::vector<std::string>& test_names);

// The man page's OPTIONS entries in scdoc markup, a head and an indented paragraph each.
std::string ManualOptionList(const std::vector<std::string>& test_names);

// The two lines of a usage error: the reason, then where to read more.
std::string UsageErrorText(const std::string& reason);

}  // namespace kx::cli

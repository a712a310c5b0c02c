// Result files (.BMF): the results text, each line followed by CR LF, nothing else.
#pragma once

#include <string>
#include <vector>

namespace kx {

std::string ResultFileContents(const std::vector<std::string>& lines);
// Saves the lines; false (and the reason in `error`) when the file could not be written,
// in which case an existing file of that name is left as it was.
bool SaveResultFile(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error);

}  // namespace kx

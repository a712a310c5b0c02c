// Result files (.BMF): the results text, each line followed by CR LF, nothing else.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The lines of a result file's bytes: each line ends at a line feed, the byte before it
// (normally the carriage return) becomes a space, and bytes after the last line feed
// are dropped. A zero byte ends the line's text, as the text is kept zero-terminated.
std::vector<std::string> ParseResultFile(const std::string& bytes);

std::string ResultFileContents(const std::vector<std::string>& lines);
// Saves the lines; false (and the reason in `error`) when the file could not be written,
// in which case an existing file of that name is left as it was.
bool SaveResultFile(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error);

}  // namespace kx

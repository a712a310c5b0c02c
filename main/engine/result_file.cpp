/*
 * Converts the results text to and from the bytes of a result file, and saves it through the
 * platform's file replacement.
 */
#include "main/engine/result_file.h"

#include "platform/file_replace.h"

namespace kx {

std::vector<std::string> ParseResultFile(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', start)) {
        std::string line = bytes.substr(start, lf - start);
        // With CR LF, "abc" reads back as "abc "; with a bare line feed it becomes "ab ". The zero
        // search comes after, so a zero in this last place counts as a space.
        if (!line.empty()) line.back() = ' ';
        auto zero = line.find('\0');
        if (zero != std::string::npos) line.resize(zero);
        lines.push_back(std::move(line));
        start = lf + 1;
    }
    return lines;
}

std::string ResultFileContents(const std::vector<std::string>& lines) {
    std::string contents;
    for (const std::string& line : lines) {
        contents += line;
        contents += "\r\n";
    }
    return contents;
}

bool SaveResultFile(const std::string& path, const std::vector<std::string>& lines,
                    std::string* error) {
    return platform::ReplaceFileContents(path, ResultFileContents(lines), error);
}

}  // namespace kx

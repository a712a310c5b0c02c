#include "main/engine/result_file.h"

#include "platform/file_replace.h"

namespace kx {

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

// The body of a results mail: every line of the results text followed by CR LF, then the
// signature file's whole content. The body holds at most 19,599 characters; a longer
// one is cut after its last whole line that fits.
#pragma once

#include <string>
#include <vector>

namespace kx {

inline constexpr std::size_t kMailBodyLimit = 19599;

struct MailBody {
    std::string sendtext;
    bool cut = false;            // lines were left out to fit the limit
    bool signature_read = true;  // false: the signature file could not be opened
};

// `signature` is the signature file's path (empty: none).
MailBody BuildMailBody(const std::vector<std::string>& lines, const std::string& signature);

// Cuts `text` after its last line feed within `limit` characters (at `limit` when the
// first line is longer); true when anything was cut.
bool CutAtLineBoundary(std::string& text, std::size_t limit);

}  // namespace kx

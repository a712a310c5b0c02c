/*
 * Joins the results lines and the signature file into one mail body, then cuts it to the limit, at
 * a line end where there is one.
 */
#include "main/mail/mail_body.h"

#include <fstream>
#include <iterator>

namespace kx {

bool CutAtLineBoundary(std::string& text, std::size_t limit) {
    if (text.size() <= limit) return false;
    // With limit 5, "ab\ncdef" is cut to "ab\n" and "abcdefg" to "abcde"; a limit of 0 must not
    // reach limit - 1, which would wrap.
    const std::size_t last = limit > 0 ? text.rfind('\n', limit - 1) : std::string::npos;
    text.resize(last == std::string::npos ? limit : last + 1);
    return true;
}

MailBody BuildMailBody(const std::vector<std::string>& lines, const std::string& signature) {
    MailBody body;
    for (const std::string& line : lines) body.sendtext += line + "\r\n";
    if (!signature.empty()) {
        std::ifstream file(signature, std::ios::binary);
        if (!file) {
            body.signature_read = false;
        } else {
            body.sendtext.append(std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>());
        }
    }
    body.cut = CutAtLineBoundary(body.sendtext, kMailBodyLimit);
    return body;
}

}  // namespace kx

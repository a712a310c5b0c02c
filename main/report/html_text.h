// Stored text as the results page gives it: texts of a shared database come from other
// machines, so markup, script and control bytes in them must show as text and never
// act on the page.
#pragma once

#include <string>

namespace kx {

// The text as HTML character data or a quoted attribute value: & < > " ' as character
// references, control bytes as \xNN (as the tables show them), bytes that are no UTF-8
// and the Unicode noncharacters as U+FFFD; the result is UTF-8 free of every character
// an HTML parser takes as an error.
std::string HtmlText(const std::string& text);

}  // namespace kx

// Fuzzes the results page with any stored text: the input, cut at its zero bytes, is
// the host, the machine description's fields, the processor and a test's name of a
// stored run. Each text escaped holds no character that could open or close markup or a
// quoted attribute, and no byte that is no UTF-8 or no character a parser takes as an
// error; and the whole page holds exactly the markup of the same page made of harmless
// texts, so no '<' of the input reaches it.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "main/history/stored_run.h"
#include "main/report/history_html.h"
#include "main/report/html_text.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckEscaped(const std::string& escaped) {
    for (char c : {'<', '>', '"', '\''}) Check(escaped.find(c) == std::string::npos);
    for (std::size_t at = escaped.find('&'); at != std::string::npos;
         at = escaped.find('&', at + 1)) {
        bool entity = false;
        for (const char* e : {"&amp;", "&lt;", "&gt;", "&quot;", "&#39;"})
            entity = entity || escaped.compare(at, std::char_traits<char>::length(e), e) == 0;
        Check(entity);
    }
    const QString decoded = QString::fromUtf8(escaped.data(), qsizetype(escaped.size()));
    Check(decoded.toUtf8().toStdString() == escaped);  // UTF-8 throughout
    for (char32_t c : decoded.toStdU32String()) {
        Check(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0));
        Check(!(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE);
    }
}

history::StoredRun RunOf(const std::vector<std::string>& texts) {
    auto text = [&](std::size_t i) { return i < texts.size() ? texts[i] : std::string("x"); };
    history::StoredRun run;
    run.id = 1;
    run.host = text(0);
    run.machine.manufacturer = text(1);
    run.machine.model = text(2);
    run.machine.speed = text(3);
    run.machine.memory = text(4);
    run.machine.os = text(5);
    run.processor_name = text(6);
    run.overall_index = 100;
    history::StoredTest test;
    test.name = text(7);
    test.score = 120;
    run.tests.push_back(test);
    return run;
}

std::size_t Count(const std::string& text, char c) {
    std::size_t n = 0;
    for (char t : text) n += t == c;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (std::size_t end; (end = input.find('\0', start)) != std::string::npos; start = end + 1)
        texts.push_back(input.substr(start, end - start));
    texts.push_back(input.substr(start));
    for (const std::string& text : texts) CheckEscaped(kx::HtmlText(text));

    // Harmless texts: one letter each, never empty (an empty field is left out).
    std::vector<std::string> plain(texts.size(), "x");
    const history::StoredRun run = RunOf(texts), plain_run = RunOf(plain);
    const kx::HistoryPageSource source{texts.back(), texts.front(), 0};
    const kx::HistoryPageSource plain_source{"x", "x", 0};
    const std::string page = kx::HistoryPage(source, {run}, {&run}, {});
    const std::string plain_page = kx::HistoryPage(plain_source, {plain_run}, {&plain_run}, {});
    for (char c : {'<', '>', '"'}) Check(Count(page, c) == Count(plain_page, c));
    return 0;
}

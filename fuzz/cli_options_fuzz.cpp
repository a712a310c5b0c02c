// Fuzzes kestrix-cli's command line with any arguments (the input cut at zero bytes):
// the parser either names an error or gives options within their ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "main/cli/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty()) args.push_back(current);
    const kx::cli::ParseResult result = kx::cli::ParseArguments(args);
    if (result.error.empty()) {
        const auto& o = result.options;
        if (static_cast<std::uint32_t>(o.kind) >
            static_cast<std::uint32_t>(kx::RunKind::VideoTests))
            __builtin_trap();
        if (o.longtest && *o.longtest != 0 && *o.longtest != 1) __builtin_trap();
        if (o.multithread && *o.multithread != 0 && *o.multithread != 1) __builtin_trap();
        if (o.json && o.json->empty()) __builtin_trap();
        // The database's listings: ids and limits from 1, one listing at a time, none
        // beside a run.
        if ((o.show && *o.show < 1) || (o.compare_first && *o.compare_first < 1) ||
            (o.compare_second && *o.compare_second < 1) || (o.limit && *o.limit < 1))
            __builtin_trap();
        if (o.compare_second && !o.compare_first) __builtin_trap();
        if ((o.history ? 1 : 0) + (o.show ? 1 : 0) + (o.compare_first ? 1 : 0) > 1)
            __builtin_trap();
        if (kx::cli::IsQuery(o) && (o.store || o.save || o.mail_to || o.repeat != 1 || o.tests))
            __builtin_trap();
        if (o.host && o.host->empty()) __builtin_trap();
    }
    return 0;
}

// Stored rates printed with the digits of their report lines.
#include "main/report/stored_rate_text.h"

#include "main/engine/report_lines.h"
#include "main/engine/test_table.h"
#include "main/history/whole_number.h"

namespace kx {
namespace {

// The decimals of the test's report line; missing for an index outside the tables.
std::optional<int> LineDecimals(const history::StoredTest& test) {
    switch (test.kind) {
        case history::TestKind::Cpu:
            if (test.index < 0 || test.index >= kNumTests) return std::nullopt;
            return kCpuTests[test.index].decimals;
        case history::TestKind::Video:
            if (test.index < 1 || test.index > 6) return std::nullopt;
            return VideoRateDecimals(test.index - 1);
        case history::TestKind::Disk:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> StoredRateText(const history::StoredTest& test) {
    if (!history::WholeNumber<long long>(test.rate)) return std::nullopt;
    if (test.kind == history::TestKind::Disk) return Format("%.3g", test.rate);
    const auto decimals = LineDecimals(test);
    if (!decimals) return Format("%.6g", test.rate);
    return ReportedFigureText({"", test.rate, *decimals});
}

}  // namespace kx

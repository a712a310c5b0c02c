// The names of the test kinds as the database holds them, and a run's disk total.
#include "main/history/stored_run.h"

#include <cmath>

namespace history {

const char* KindName(TestKind kind) {
    switch (kind) {
        case TestKind::Cpu:
            return "cpu";
        case TestKind::Disk:
            return "disk";
        case TestKind::Video:
            return "video";
    }
    return "?";
}

std::optional<TestKind> KindFromName(const std::string& name) {
    if (name == "cpu") return TestKind::Cpu;
    if (name == "disk") return TestKind::Disk;
    if (name == "video") return TestKind::Video;
    return std::nullopt;
}

std::optional<double> DiskScoreOf(const std::vector<StoredTest>& tests) {
    for (const StoredTest& t : tests)
        if (t.kind == TestKind::Disk && std::isfinite(t.score)) return t.score;
    return std::nullopt;
}

}  // namespace history

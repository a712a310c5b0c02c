/*
 * Lists the CPUs the process may run on and finds the processor's model name in /proc/cpuinfo. The
 * CPU list is built on the first call and shared by later ones, so a change of affinity after that
 * is not seen. ProcessorCount follows from the same list.
 */
#include "platform/processor_info.h"

#include <sched.h>

#include <fstream>
#include <sstream>

namespace platform {

const std::vector<int>& AllowedCpus() {
    static const std::vector<int> cpus = [] {
        std::vector<int> result;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &set)) result.push_back(cpu);
        }
        // Also covers a failed sched_getaffinity, as when the kernel's CPU mask is larger than
        // cpu_set_t.
        if (result.empty()) result.push_back(0);
        return result;
    }();
    return cpus;
}

// `k` counts positions in the list, not system CPU numbers: with {2, 3, 6}, k = 3 gives CPU 6,
// while 0 and 4 give nothing.
std::optional<int> CpuForProcessorNumber(const std::vector<int>& allowed, int k) {
    if (k < 1 || k > static_cast<int>(allowed.size())) return std::nullopt;
    return allowed[static_cast<std::size_t>(k - 1)];
}

int ProcessorCount() {
    return static_cast<int>(AllowedCpus().size());
}

int ProcessorType() {
#if defined(__x86_64__) || defined(_M_X64)
    return 8664;
#elif defined(__i386__) || defined(_M_IX86)
    return 586;
#else
    return 0;
#endif
}

std::string ModelNameFromCpuinfo(const std::string& cpuinfo) {
    std::istringstream in(cpuinfo);
    std::string line;
    // The first known key with a non-blank value wins: "model name\t: Foo 100" gives "Foo 100",
    // while a blank value lets the search go on.
    while (std::getline(in, line)) {
        auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
        if (key != "model name" && key != "Model" && key != "cpu model") continue;
        std::string value = line.substr(colon + 1);
        auto first = value.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        value = value.substr(first);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
        if (!value.empty()) return value;
    }
    return "";
}

std::string ProcessorModelName() {
    std::ifstream file("/proc/cpuinfo");
    if (!file) return "";
    std::stringstream text;
    text << file.rdbuf();
    return ModelNameFromCpuinfo(text.str());
}

}  // namespace platform

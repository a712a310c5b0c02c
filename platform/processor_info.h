// What the system says of its processors: which CPUs this process may run on, the
// processor type number and the model name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The system CPU numbers of the process's affinity set at program start, ascending.
const std::vector<int>& AllowedCpus();
// The k-th CPU (k = 1..N) of `allowed`, or nothing when k is outside 1..N.
std::optional<int> CpuForProcessorNumber(const std::vector<int>& allowed, int k);
// Number of processors the process may run on (at least 1).
int ProcessorCount();
// The type number the platform reports: 586 for 32-bit x86, 8664 for x86-64, 0 otherwise.
int ProcessorType();
// The model name the operating system reports ("" when it reports none).
std::string ProcessorModelName();
// The model name as found in a /proc/cpuinfo text ("" when absent).
std::string ModelNameFromCpuinfo(const std::string& cpuinfo);

}  // namespace platform

/*
 * Turns what the platform layer reports about the processors into display text and keeps it for
 * later readers. DetectProcessors queries the platform, has DescribeProcessors build the strings,
 * appends three lines to the results text and stores the count and processor text in globals.
 * DescribeProcessors touches no shared state, so it can be called with made-up values. The
 * accessors return defaults, a count of 1 and an empty text, until detection has run.
 */
#include "main/engine/processor_detection.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "main/engine/results_text.h"
#include "platform/processor_info.h"

namespace kx {

namespace {

std::mutex g_mutex;
std::string g_processor;
// Atomic, so it is read without g_mutex, which guards only g_processor.
std::atomic<int> g_processor_count{1};

// Counts a terminating null, so the kept text has at most 119 characters.
constexpr std::size_t kProcessorWidth = 120;

}  // namespace

std::string ProcessorTypeName(int type, const std::string& model_name) {
    switch (type) {
        case 386:
            return "386 Microprocessor";
        case 486:
            return "486 Microprocessor";
        case 586:
            return "Intel Pentium Microprocessor";
        case 860:
            return "Intel I860 Microprocessor";
        case 2000:
            return "Mips R2000 Microprocesso";
        case 3000:
            return "Mips R3000 Microprocessor";
        case 4000:
            return "Mips R4000 Microprocessor";
        case 21064:
            return "Alpha AXP 21064 Microprocessor";
        default:
            break;
    }
    return model_name.empty() ? "Unknown Microprocessor" : model_name;
}

ProcessorDetection DescribeProcessors(int count, int type, const std::string& model_name) {
    ProcessorDetection d;
    // A count below 1 is raised to 1, so callers may divide by it or loop over it.
    d.count = count < 1 ? 1 : count;
    d.name = ProcessorTypeName(type, model_name);
    char line[512];
    if (d.count > 1) {
        std::snprintf(line, sizeof line, "Detected: %d Genuine %ss", d.count, d.name.c_str());
        d.detected_line = line;
        std::snprintf(line, sizeof line, "%d %ss", d.count, d.name.c_str());
        d.multi_thread_default = 1;
    } else {
        std::snprintf(line, sizeof line, "Detected: 1 %s", d.name.c_str());
        d.detected_line = line;
        std::snprintf(line, sizeof line, "%d %s", d.count, d.name.c_str());
        d.multi_thread_default = 0;
    }
    // By now line holds the second text written in either branch, for example "2 Intel Pentium
    // Microprocessors", not the "Detected" one.
    d.processor = std::string(line).substr(0, kProcessorWidth - 1);
    return d;
}

ProcessorDetection DetectProcessors() {
    ProcessorDetection d = DescribeProcessors(platform::ProcessorCount(), platform::ProcessorType(),
                                              platform::ProcessorModelName());
    output_string(kBanner);
    output_string("");
    g_processor_count = d.count;
    output_string(d.detected_line);
    SetProcessorText(d.processor);
    return d;
}

int DetectedProcessorCount() {
    return g_processor_count;
}

std::string ProcessorText() {
    std::lock_guard lock(g_mutex);
    return g_processor;
}

void SetProcessorText(const std::string& text) {
    std::lock_guard lock(g_mutex);
    g_processor = text.substr(0, kProcessorWidth - 1);
}

}  // namespace kx

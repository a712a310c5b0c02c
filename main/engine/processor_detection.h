// Naming the processors at start-up: the count, the type name, the processor text of
// the report header, the default of the multi-thread switch and the "Detected" line. The
// results window and kestrix-cli both perform it before any run.
#pragma once

#include <string>

#include "main/engine/report_lines.h"  // kBanner

namespace kx {

// The name for a processor type number; an unknown type takes the model name the
// system reports, and "Unknown Microprocessor" when there is none.
std::string ProcessorTypeName(int type, const std::string& model_name);

struct ProcessorDetection {
    int count = 1;
    std::string name;
    std::string detected_line;     // "Detected: ..."
    std::string processor;         // the header's processor text (at most 119 characters)
    int multi_thread_default = 0;  // the multi-thread switch's default: 1 with more than one
};

ProcessorDetection DescribeProcessors(int count, int type, const std::string& model_name);

// Asks the system, keeps the count and the processor text, and appends the banner, an
// empty line and the "Detected" line to the results text. The host takes the switch's
// default from what it returns.
ProcessorDetection DetectProcessors();

// The processors the process may run on, as DetectProcessors found them (1 before).
int DetectedProcessorCount();

// The processor text filled at start-up (shown by the Configuration dialog).
std::string ProcessorText();
void SetProcessorText(const std::string& text);

}  // namespace kx

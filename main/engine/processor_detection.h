// Naming the processors at start-up: the count, the type name, numprocessors, the
// processor text of the report header, the default of valueyesno and the "Detected"
// line. The results window and kestrix-cli both perform it before any run.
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
    std::string detected_line;  // "Detected: ..."
    std::string processor;      // the header's processor text (at most 119 characters)
    int valueyesno = 0;         // 1 with more than one processor
};

ProcessorDetection DescribeProcessors(int count, int type, const std::string& model_name);

// Asks the system, sets numprocessors, processor and valueyesno, and appends the banner,
// an empty line and the "Detected" line to the results text.
void DetectProcessors();

// The processor text filled at start-up (shown by the Configuration dialog).
std::string ProcessorText();
void SetProcessorText(const std::string& text);

}  // namespace kx

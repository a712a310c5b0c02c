// Compares a run of a results document (docs/results-format.md) with the report lines
// of the same run, figure by figure: each figure's text is found in its line, and the
// untruncated number prints as that text in the line's format. Free of any test
// framework: it returns what differs, one entry each, empty when all agree.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace kxtest {

namespace report_json_detail {

// A value that is missing or not a JSON string gives empty text, so a lost field surfaces as a
// report line that cannot be found.
inline std::string S(const QJsonValue& v) {
    return v.toString().toStdString();
}

// The format must take exactly one double. Text beyond 127 characters is cut off, not overrun.
inline std::string Printf(const char* format, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The int feeds the "*" of a "%.*f" format: 2 decimals and 3.14159 give "3.14".
inline std::string Printf(const char* format, int decimals, double value) {
    char text[128];
    std::snprintf(text, sizeof text, format, decimals, value);
    return text;
}

// A CPU or video rate as its line prints it: truncated, or with its decimals.
inline std::string RateAsPrinted(const QJsonObject& figure) {
    const double rate = figure["rate"].toDouble();
    const int decimals = figure["rate_decimals"].toInt();
    // The cast drops the fraction where "%.0f" would round: 1234.9 must read "1234", not "1235".
    return decimals == 0 ? std::to_string(static_cast<long>(rate)) : Printf("%.*f", decimals, rate);
}

// Gathers differences instead of stopping at the first, so one run shows them all. It holds the
// report by reference, so the report must outlive it.
struct Checker {
    const std::vector<std::string>& report;
    std::vector<std::string> differences;

    bool Has(const std::string& line) const {
        // The whole line must match, spaces included. Where it stands in the report and how often
        // it occurs are not checked.
        return std::find(report.begin(), report.end(), line) != report.end();
    }
    void ExpectLine(const std::string& line) {
        if (!Has(line)) differences.push_back("no report line \"" + line + "\"");
    }
    void ExpectEqual(const std::string& what, const std::string& got, const std::string& expected) {
        if (got != expected)
            differences.push_back(what + ": \"" + got + "\", expected \"" + expected + "\"");
    }
    // A whole figure truncated from an extended-precision value, which the document gives
    // as a double: a value just below a whole number may round up to it in double, so the
    // whole figure is the exact one's whole part or one less than an exact whole number.
    void ExpectTruncationOf(const std::string& what, const QJsonValue& whole,
                            const QJsonValue& exact) {
        // The range test matches truncation for figures of zero or more. With a whole of 41, an
        // exact 41.7 passes as truncated and 42.0 passes as rounded up in double, while 42.5 is
        // reported.
        const long w = static_cast<long>(whole.toInteger());
        const double x = exact.toDouble();
        const bool truncated = static_cast<double>(w) <= x && x < static_cast<double>(w) + 1.0;
        const bool rounded_up_to_next = x == static_cast<double>(w) + 1.0;
        // Seventeen significant digits identify a double uniquely, so a value a hair off a whole
        // number shows as such in the message.
        if (!truncated && !rounded_up_to_next)
            differences.push_back(what + ": " + std::to_string(w) + " is not the whole part of " +
                                  Printf("%.17g", x));
    }
    void ExpectComparison(const std::string& what, const QJsonObject& c,
                          const std::string& line_start, const std::string& line_end) {
        // The number is tied to its text here and the text to the report below, so together the
        // two checks tie the number to the printed line: 12.34 must give "12.3", then "12.3%
        // faster" or "12.3% slower".
        ExpectEqual(what + " percent", Printf("%.1f", c["percent"].toDouble()),
                    S(c["percent_text"]));
        ExpectLine(line_start + S(c["percent_text"]) +
                   (c["faster"].toBool() ? "% faster" : "% slower") + line_end);
    }
};

}  // namespace report_json_detail

// Works from the document towards the report: every expected line is rebuilt from the run's fields
// and looked up. A report line that no field accounts for goes unnoticed, apart from the count of
// physical disks. The cpu, disk and video sections, and the optional objects inside them, are
// checked only when present.
inline std::vector<std::string> ReportMismatches(const QJsonObject& run,
                                                 const std::vector<std::string>& report) {
    using namespace report_json_detail;
    Checker c{report, {}};
    const QJsonObject m = run["machine"].toObject();
    const QJsonObject processors = run["processors"].toObject();
    c.ExpectLine("Computer Manufacturer: " + S(m["manufacturer"]) + "; Model: " + S(m["model"]));
    // The machine's figures, speed and memory sizes included, are read as strings; a JSON number
    // here would turn into empty text and fail the lookup.
    c.ExpectLine("Microprocessor:  " + S(processors["text"]) + " running at " +
                 S(m["processor_speed_mhz"]) + " MHz");
    c.ExpectLine("OS Info:  " + S(m["os"]));
    c.ExpectLine("Memory/Cache: " + S(m["memory_mb"]) + " MBs of RAM; " + S(m["cache_kb"]) +
                 " KBs CPU Cache");
    const long disks = std::count_if(report.begin(), report.end(), [](const std::string& line) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test.
        return line.rfind("Hard Drive Info Physical Disk ", 0) == 0;
    });
    c.ExpectEqual("fixed drives", std::to_string(run["fixed_drives"].toInt()),
                  std::to_string(disks));

    if (run["cpu"].isObject()) {
        const QJsonObject mode = run["mode"].toObject();
        // Any value but "multi" expects the single-threaded heading, and any but "long" the short
        // one.
        c.ExpectLine(
            std::string(S(mode["threads"]) == "multi" ? "Multi-Threaded" : "Single Threaded") +
            (S(mode["length"]) == "long" ? " Long Test On:" : " Short Test On:"));
        const QJsonObject cpu = run["cpu"].toObject();
        for (const QJsonValue& value : cpu["tests"].toArray()) {
            const QJsonObject t = value.toObject();
            const std::string name = S(t["name"]);
            c.ExpectEqual(name + " rate", RateAsPrinted(t), S(t["rate_text"]));
            // The score is recomputed in float because the precision decides the truncated result:
            // a ratio of 0.29 times 100 gives 29 in float, but 28.999999999999996 in double, which
            // would truncate to 28.
            c.ExpectEqual(name + " score", std::to_string(t["score"].toInteger()),
                          std::to_string(static_cast<long>(
                              static_cast<float>(t["ratio"].toDouble()) * 100.0f)));
            // The rate and score of these tests have been checked by now; only the search for a
            // line of their own is skipped.
            if (t["line"].toInt() == 1) continue;  // the sorts' line is the sort line's
            c.ExpectLine("test " + std::to_string(t["line"].toInt()) + ".) " + S(t["unit"]) +
                         ":  " + S(t["rate_text"]) +
                         ";  Score:  " + std::to_string(t["score"].toInteger()));
        }
        // The combined line always carries one decimal, whereas each test's rate follows its own
        // rate_decimals.
        if (cpu["sort_line"].isObject()) {
            const QJsonObject sort = cpu["sort_line"].toObject();
            c.ExpectEqual("sort line rate", Printf("%.1f", sort["rate"].toDouble()),
                          S(sort["rate_text"]));
            c.ExpectLine("test 1.) Sorts/Hashes per second:  " + S(sort["rate_text"]) +
                         ";  Score:  " + std::to_string(sort["score"].toInteger()));
        }
        if (cpu["overall"].isObject()) {
            const QJsonObject o = cpu["overall"].toObject();
            // Only this mark comes with an exact value to check against; the other two on the line
            // are just compared with the report.
            c.ExpectTruncationOf("KXMMarks", o["kxmmarks"], o["kxmmarks_exact"]);
            c.ExpectLine(
                "OVERALL SCORE: " + std::to_string(o["kxmmarks"].toInteger()) +
                " KXMMarks  RidavovIdar:  " + std::to_string(o["ridavovidar"].toInteger()) +
                "  VERArar:  " + std::to_string(o["verarar"].toInteger()));
            c.ExpectComparison("CPU", o["comparison"].toObject(), "This CPU is ",
                               " than a Micron P90 PowerStation.");
        }
    }

    if (run["disk"].isObject()) {
        for (const QJsonValue& value : run["disk"]["drives"].toArray()) {
            const QJsonObject d = value.toObject();
            const std::string root = S(d["root"]);
            if (d["cached"].isObject()) {
                const QJsonObject pass = d["cached"].toObject();
                // Three significant digits, not three decimals: 8.254 gives "8.25" and 1234.5
                // gives "1.23e+03".
                c.ExpectEqual(root + " cached", Printf("%.3g", pass["mb_per_s"].toDouble()),
                              S(pass["text"]));
                c.ExpectLine("Cached I/O performance is: " + S(pass["text"]) +
                             " Megabytes/sec for drive " + root);
            }
            if (d["uncached"].isObject()) {
                const QJsonObject pass = d["uncached"].toObject();
                // Uncached rates keep two significant digits, one fewer than cached and total
                // ones: 8.254 gives "8.3".
                c.ExpectEqual(root + " uncached", Printf("%.2g", pass["mb_per_s"].toDouble()),
                              S(pass["text"]));
                c.ExpectLine("Uncached I/O performance is: " + S(pass["text"]) +
                             " Megabytes/sec for drive " + root);
            }
            if (d["pages_dropped"].toBool())
                c.ExpectLine("Drive " + root +
                             " refuses uncached file access: the file's cached pages are written "
                             "back and dropped "
                             "before each operation instead.");
            if (d["total"].isObject()) {
                const QJsonObject t = d["total"].toObject();
                c.ExpectEqual(root + " total", Printf("%.3g", t["mb_per_s"].toDouble()),
                              S(t["text"]));
                c.ExpectLine("Total Disk I/O performance for drive " + root +
                             " is: " + S(t["text"]) + " Megabytes/sec.");
                c.ExpectTruncationOf(root + " score", t["score"], t["score_exact"]);
                c.ExpectLine("Total Disk Score:  " + std::to_string(t["score"].toInteger()) +
                             " DizaVidur");
                c.ExpectComparison(root, t["comparison"].toObject(), "This drive is ",
                                   " than a Seagate Mode 3 EIDE Decathalon");
            }
            // The error text must itself be a complete report line. It is checked alongside
            // whatever passes the drive has, not instead of them.
            if (d["error"].isString()) c.ExpectLine(S(d["error"]));
        }
    }

    if (run["video"].isObject()) {
        const QJsonObject video = run["video"].toObject();
        c.ExpectLine(S(video["length"]) == "long" ? "Performing Long Video Test..."
                                                  : "Performing Short Video Test...");
        for (const QJsonValue& value : video["tests"].toArray()) {
            const QJsonObject t = value.toObject();
            c.ExpectEqual(S(t["name"]) + " rate", RateAsPrinted(t), S(t["rate_text"]));
            // Video lines have no leading "test " and a single space on either side of "Score:",
            // unlike the CPU lines' two, so the two layouts cannot share a builder as they are.
            c.ExpectLine(std::to_string(t["test"].toInt()) + ".) " + S(t["name"]) + ":  " +
                         S(t["rate_text"]) + " " + S(t["unit"]) +
                         "; Score:  " + std::to_string(t["score"].toInteger()));
        }
        if (video["total"].isObject()) {
            const QJsonObject t = video["total"].toObject();
            // The sum is added up again from the tests' own scores, so a test missing from the
            // array shows up as a wrong total.
            long sum = 0;
            for (const QJsonValue& value : video["tests"].toArray())
                sum += value["score"].toInteger();
            c.ExpectEqual("video sum", std::to_string(t["sum"].toInteger()), std::to_string(sum));
            c.ExpectTruncationOf("VideoMarks", t["videomarks"], t["videomarks_exact"]);
            c.ExpectLine("Total Video Score:  " + std::to_string(t["videomarks"].toInteger()) +
                         " VideoMarks");
            c.ExpectComparison("video", t["comparison"].toObject(), "This Video Card is ",
                               " than a Matrox Impression Plus/220 4 MB VRAM");
        }
        // Other reasons for an early end are passed over without expecting a line. The spelling is
        // matched literally in both the document and the report.
        if (video["ended_early"].isString() &&
            video["ended_early"].toString().contains("Test aboarted!"))
            c.ExpectLine("Test aboarted!");
    }
    return c.differences;
}

// Each line, the last included, ends in a newline; an empty list gives empty text.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

}  // namespace kxtest

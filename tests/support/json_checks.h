// Checks of a JSON document by the real outside tools, as a consumer of the results
// would read them: Python's json.tool parses it, python3-jsonschema validates it against
// docs/results-format.schema.json (the test's KESTRIX_RESULTS_SCHEMA). Free of any test
// framework, so GoogleTest and Qt Test programs share it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace kxtest {

// The Debian interpreter, whose modules scripts/bootstrap --test installs.
inline constexpr const char* kPython = "/usr/bin/python3";

struct ToolResult {
    bool ok = false;
    std::string output;  // what the tool said (its error when not ok)
};

inline ToolResult RunPython(const QStringList& args, const std::string& input) {
    QProcess python;
    python.setProcessChannelMode(QProcess::MergedChannels);
    python.start(kPython, args);
    ToolResult result;
    if (!python.waitForStarted(10000)) {
        result.output = std::string(kPython) + " could not be started";
        return result;
    }
    python.write(input.data(), static_cast<qint64>(input.size()));
    python.closeWriteChannel();
    python.waitForFinished(60000);
    result.output = python.readAll().toStdString();
    result.ok = python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    return result;
}

// `python3 -m json.tool` over the document: ok when it is one well-formed JSON text.
inline ToolResult ParsesAsJson(const std::string& document) {
    return RunPython({"-m", "json.tool"}, document);
}

// Validates the document against the schema file with python3-jsonschema (draft 7);
// the output names the first error.
inline ToolResult ValidatesAgainstSchema(const std::string& document,
                                         const std::string& schema_path) {
    static const char* const kValidate =
        "import json, sys, jsonschema\n"
        "schema = json.load(open(sys.argv[1]))\n"
        "jsonschema.Draft7Validator.check_schema(schema)\n"
        "errors = sorted(jsonschema.Draft7Validator(schema).iter_errors(json.load(sys.stdin)), "
        "key=str)\n"
        "for e in errors[:3]: print(list(e.absolute_path), e.message)\n"
        "sys.exit(1 if errors else 0)\n";
    return RunPython({"-c", kValidate, QString::fromStdString(schema_path)}, document);
}

}  // namespace kxtest

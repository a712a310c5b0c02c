// What the JSON documents of main/report share: texts and numbers as JSON values, the
// machine description's object, a document's text. For the units of main/report only
// (WriteJsonDocument, declared in json_report.h, is defined beside them).
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <cstdint>
#include <string>

#include "main/engine/machine_description.h"

namespace kx::json {

QJsonValue Text(const std::string& text);
// A text that may be absent: null when empty.
QJsonValue TextOrNull(const std::string& text);
// A number; one that is not finite (which JSON cannot hold) is null.
QJsonValue Number(double value);
QJsonValue Whole(long long value);

// The machine description as the documents give it ("machine" in docs/results-format.md).
QJsonObject MachineObject(const MachineDescription& m);

// The document's text, indented, ending with a line feed.
std::string DocumentText(const QJsonObject& document);

}  // namespace kx::json

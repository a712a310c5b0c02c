// Fuzzes what the program makes of the results database's rows: a shared database holds
// whatever other machines (or other programs) wrote into it. The input is turned into
// rows of any SQLite type (NULL, integers, reals of every bit pattern, texts, blobs)
// written into a real SQLite file of the current schema past the program's own code;
// the program then lists, shows and compares them as it does, and builds every text
// and document from them: the history and comparison tables, the --show text for a
// terminal, the JSON listings, the comparison view's list entry, sheet and chart.
// Checks: no crash or undefined behaviour, the tables and the terminal text hold no
// control byte, every JSON document parses.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "main/history/results_database.h"
#include "main/history/run_comparison.h"
#include "main/report/history_json.h"
#include "main/report/history_text.h"
#include "main/shell/score_chart_data.h"
#include "main/shell/stored_run_sheet.h"

namespace {

// The input read a piece at a time; past its end every piece is zero.
class Input {
  public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    template <typename T>
    T Raw() {
        unsigned char bytes[sizeof(T)] = {};
        for (unsigned char& b : bytes) b = Byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    QByteArray Bytes() {
        const std::size_t length = Byte() % 48;
        QByteArray bytes;
        for (std::size_t i = 0; i < length; ++i) bytes.append(char(Byte()));
        return bytes;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The words the schema's checks and the program's readers look for.
const char* const kWords[] = {"short", "long",  "single", "multi", "cpu",
                              "disk",  "video", "0",      "1e34"};

// One column value of any type SQLite keeps.
QVariant Value(Input& in) {
    switch (in.Byte() % 8) {
        case 0:
            return QVariant(QMetaType::fromType<double>());  // NULL
        case 1:
            return qint64(static_cast<std::int8_t>(in.Byte()));
        case 2:
            return in.Raw<qint64>();
        case 3:
            return in.Raw<double>();  // any bit pattern: NaN, infinities, 1e308
        case 4: {                     // never a null QString, which would go in as NULL
            const QString text = QString::fromUtf8(in.Bytes());
            return text.isNull() ? QStringLiteral("") : text;
        }
        case 5:
            return in.Bytes();  // a blob
        case 6:
            return QString(kWords[in.Byte() % std::size(kWords)]);
        default:
            return double(static_cast<std::int16_t>(in.Raw<std::int16_t>())) / 4.0;
    }
}

struct Files {
    QTemporaryDir folder;
    QString path;
    std::unique_ptr<history::ResultsDatabase> db;  // the program's connection
    QSqlDatabase raw;                              // the other machines' writes
};

Files* files = nullptr;

void Exec(QSqlQuery& query, const QString& sql) {
    if (!query.exec(sql)) __builtin_trap();
}

// Rows of three runs at most, their tests and messages, from the input; a row the
// schema refuses (a NOT NULL column given NULL, a kind it does not know) is left out.
std::vector<qint64> WriteRows(Input& in, QSqlDatabase& raw) {
    QSqlQuery query(raw);
    Exec(query, "BEGIN");
    for (const char* table : {"run_messages", "run_tests", "runs", "sqlite_sequence"})
        Exec(query, QString("DELETE FROM ") + table);
    std::vector<qint64> ids;
    const int runs = 1 + in.Byte() % 3;
    for (int r = 0; r < runs; ++r) {
        QString marks = "?";
        for (int c = 0; c < 25; ++c) marks += ", ?";
        query.prepare(
            "INSERT INTO runs (id, utc_ms, host, program_version, manufacturer, model, speed,"
            " memory, cache, os, video_adapter, video_memory, video_memory_kind, disk1_name,"
            " disk1_kind, disk2_name, disk2_kind, test_length, threading, processor_count,"
            " processor_name, overall_index, integer_index, float_index, video_total, report)"
            " VALUES (" +
            marks + ") RETURNING id");
        // Small ids mostly, so the tests below find their run.
        query.addBindValue(in.Byte() % 4 == 0 ? QVariant(in.Raw<qint64>())
                                              : QVariant(qint64(r + 1)));
        for (int c = 0; c < 25; ++c) query.addBindValue(Value(in));
        if (query.exec() && query.next()) ids.push_back(query.value(0).toLongLong());
        query.finish();
    }
    const int tests = in.Byte() % 16;
    for (int t = 0; t < tests; ++t) {
        query.prepare(
            "INSERT INTO run_tests (run_id, kind, test_index, name, rate, unit, score,"
            " run_count, cached, uncached, duration_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        query.addBindValue(ids.empty() ? qint64(1) : ids[in.Byte() % ids.size()]);
        for (int c = 0; c < 10; ++c) query.addBindValue(Value(in));
        query.exec();
    }
    const int messages = in.Byte() % 4;
    for (int m = 0; m < messages; ++m) {
        query.prepare(
            "INSERT INTO run_messages (run_id, seq, caption, message_text) VALUES (?, ?, ?, ?)");
        query.addBindValue(ids.empty() ? qint64(1) : ids[in.Byte() % ids.size()]);
        for (int c = 0; c < 3; ++c) query.addBindValue(Value(in));
        query.exec();
    }
    Exec(query, "COMMIT");
    return ids;
}

void NoControlBytes(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
}

// The --show text for a terminal: control bytes only as line ends.
void OnlyLineEnds(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool line_end =
            byte == '\n' || (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        if ((byte < 0x20 || byte == 0x7F) && !line_end) __builtin_trap();
    }
}

void ParsesAsJson(const std::string& document) {
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray::fromStdString(document), &error);
    if (error.error != QJsonParseError::NoError) __builtin_trap();
}

// The comparison view's chart with the stored run chosen, as the window builds it.
void Chart(const history::StoredRun& run) {
    const auto figures = kx::StoredOverallFigures(run);
    kx::ScoreChartData data = kx::MakeScoreChartData(figures, 7, 1);
    if (figures) data = kx::WithChosenMachine(std::move(data), {"Run", 7, *figures});
    const kx::ScoreAxisRange range = kx::ScoreAxisRangeFor(data);
    kx::ScoreAxisBaseFor(240.0, range);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    files = new Files;
    if (!files->folder.isValid()) __builtin_trap();
    files->path = files->folder.filePath("results.sqlite");
    std::string error;
    files->db = history::ResultsDatabase::Open(files->path.toStdString(), &error);
    if (!files->db) __builtin_trap();
    files->raw = QSqlDatabase::addDatabase("QSQLITE", "other-machines");
    files->raw.setDatabaseName(files->path);
    if (!files->raw.open()) __builtin_trap();
    QSqlQuery quick(files->raw);
    Exec(quick, "PRAGMA synchronous = OFF");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    WriteRows(in, files->raw);
    history::ResultsDatabase& db = *files->db;
    const std::string where = history::DescribeAddress(db.address());
    std::string error;
    const auto listed = db.List("", 0, &error);
    if (!listed) return 0;
    NoControlBytes(kx::HistoryTable(*listed));
    ParsesAsJson(kx::HistoryJson(where, "", 0, *listed));
    std::vector<history::StoredRun> shown;
    for (const history::RunSummary& summary : *listed) {
        kx::StoredRunEntry(summary);
        if (const auto of_host = db.List(summary.host, 1, &error))
            NoControlBytes(kx::HistoryTable(*of_host));
        auto run = db.Show(summary.id, &error);
        if (!run) continue;
        OnlyLineEnds(kx::ShownReport(run->report));
        ParsesAsJson(kx::StoredRunJson(where, *run));
        kx::StoredRunSheet(*run, std::nullopt);
        if (!shown.empty()) kx::StoredRunSheet(*run, shown.front());
        Chart(*run);
        shown.push_back(std::move(*run));
    }
    for (std::size_t a = 0; a < shown.size(); ++a) {
        const history::StoredRun& first = shown[a];
        const history::StoredRun& second = shown[(a + 1) % shown.size()];
        const auto compared = db.Compare(first.id, second.id, &error);
        if (!compared) continue;
        const auto overall = history::CompareOverallFigures(first, second);
        NoControlBytes(kx::ComparisonTable(first, second, *compared, overall));
        ParsesAsJson(kx::ComparisonJson(where, first, second, *compared, overall));
    }
    return 0;
}

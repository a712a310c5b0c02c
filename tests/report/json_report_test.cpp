// The JSON reporter on hand-made results: every field where the format puts it, absent
// parts as null, texts of any kind back as they were, the document valid against the
// schema (and the schema refusing what the format does not allow), and the file written
// whole or not at all.
#include "main/report/json_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "report/sample_results.h"
#include "support/json_checks.h"
#include "support/scoped_mount.h"

namespace {

namespace fs = std::filesystem;

using kxtest::FullRun;

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. Text that
// does not parse gives a null document, whose object() is empty; the lookups that follow then find
// undefined values and fail as plain mismatches, without a crash.
QJsonObject Parse(const std::string& document) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(document), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// Unwraps a document that must hold exactly one run. toInt() gives 0 for a missing "format", so
// its absence fails too. With no runs the result is an empty object, because runs[0] would index
// past the end of the array.
QJsonObject OnlyRun(const std::string& document) {
    const QJsonObject top = Parse(document);
    EXPECT_EQ(top["format"].toInt(), 1);
    const QJsonArray runs = top["runs"].toArray();
    EXPECT_EQ(runs.size(), 1);
    return runs.isEmpty() ? QJsonObject() : runs[0].toObject();
}

// toString() gives an empty string for whatever is not a JSON string, numbers and null included.
// Expecting "412" through S thus also shows that the member is a string and not the number 412.
// Null cannot be told from an empty text here, so the tests ask isNull() for that.
std::string S(const QJsonValue& v) {
    return v.toString().toStdString();
}

TEST(JsonReport, TheHeaderMachineModeAndStatusAreWhereTheFormatPutsThem) {
    const QJsonObject run = OnlyRun(kx::JsonReport({FullRun()}));
    EXPECT_EQ(S(run["program"]["name"]), "Kestrix");
    EXPECT_EQ(S(run["program"]["version"]), "1.0 beta 3");
    EXPECT_EQ(S(run["started_utc"]), "2026-12-22T12:01:30Z");
    EXPECT_EQ(S(run["host"]), "bench-7");
    // The machine's figures are texts in the record, and they are read through S because they stay
    // texts in the document: "90" and not 90.
    const QJsonObject m = run["machine"].toObject();
    EXPECT_EQ(S(m["manufacturer"]), "Micron");
    EXPECT_EQ(S(m["model"]), "P90");
    EXPECT_EQ(S(m["processor_speed_mhz"]), "90");
    EXPECT_EQ(S(m["memory_mb"]), "16");
    EXPECT_EQ(S(m["cache_kb"]), "256");
    EXPECT_EQ(S(m["os"]), "Windows 95");
    EXPECT_EQ(S(m["video_adapter"]), "Matrox");
    EXPECT_EQ(S(m["video_memory_mb"]), "4");
    // The record holds a number here: ramvalue 2 comes out as "VRAM".
    EXPECT_EQ(S(m["video_memory_kind"]), "VRAM");
    const QJsonArray disks = m["disks"].toArray();
    // ASSERT, since the lines below index the array: a missing second disk must end the test
    // before disks[1] is read.
    ASSERT_EQ(disks.size(), 2);
    EXPECT_EQ(S(disks[0]["name"]), "Quantum");
    // Interface names also come from numbers in the record: disk1value 4 gives "IDE", and
    // disk2value 6 gives "EIDE/ATA-2" for the second disk.
    EXPECT_EQ(S(disks[0]["interface"]), "IDE");
    EXPECT_EQ(S(disks[1]["name"]), "Seagate");
    EXPECT_EQ(S(disks[1]["interface"]), "EIDE/ATA-2");
    EXPECT_EQ(run["processors"]["count"].toInt(), 2);
    EXPECT_EQ(S(run["processors"]["text"]), "2 Pentiums");
    EXPECT_EQ(run["fixed_drives"].toInt(), 2);
    // The mode is spelled out from three fields: kind 0 is "all", long_test true is "long",
    // multi_threaded true is "multi".
    EXPECT_EQ(S(run["mode"]["kind"]), "all");
    EXPECT_EQ(S(run["mode"]["length"]), "long");
    EXPECT_EQ(S(run["mode"]["threads"]), "multi");
    EXPECT_TRUE(run["status"]["finished"].toBool());
    EXPECT_FALSE(run["status"]["test_aborted"].toBool());
    EXPECT_FALSE(run["status"]["fatal_shutdown"].toBool());
}

TEST(JsonReport, CpuTestsCarryTheirFiguresAndTheOverallScores) {
    const QJsonObject cpu = OnlyRun(kx::JsonReport({FullRun()}))["cpu"].toObject();
    const QJsonArray tests = cpu["tests"].toArray();
    ASSERT_EQ(tests.size(), 2);
    const QJsonObject sort = tests[0].toObject();
    EXPECT_EQ(sort["index"].toInt(), 0);
    EXPECT_EQ(S(sort["name"]), "numeric sort");
    EXPECT_EQ(sort["line"].toInt(), 1);
    EXPECT_EQ(S(sort["unit"]), "Sorts/Hashes per second");
    // Compared for exact equality, here and with the other doubles, so a writer that cut digits
    // from a number would fail.
    EXPECT_EQ(sort["mean"].toDouble(), 75.25);
    EXPECT_EQ(sort["stdev"].toDouble(), 0.5);
    EXPECT_EQ(sort["runs"].toInt(), 7);
    EXPECT_TRUE(sort["confident"].toBool());
    EXPECT_EQ(sort["reference"].toDouble(), 70.533);
    // Numbers come back as the same double.
    EXPECT_EQ(sort["ratio"].toDouble(), 1.0668766498565674);
    EXPECT_EQ(sort["duration_s"].toDouble(), 5.012345);
    // The record keeps one timer resolution for the whole run; the document repeats it beside the
    // durations, for CPU tests, disk passes and video tests alike.
    EXPECT_EQ(sort["timer_resolution_s"].toDouble(), 1e-6);
    EXPECT_EQ(sort["rate"].toDouble(), 75.25);
    EXPECT_EQ(sort["rate_decimals"].toInt(), 1);
    EXPECT_EQ(S(sort["rate_text"]), "75.2");
    // toInt() gives 0 for a number with a fraction, so this also shows that the score is written
    // whole: 106.7 would be read as 0.
    EXPECT_EQ(sort["score"].toInt(), 106);
    const QJsonObject flops = tests[1].toObject();
    // The index is the test's own number and not its place in the array: flops stands second, at
    // position 1, but has index 3.
    EXPECT_EQ(flops["index"].toInt(), 3);
    EXPECT_EQ(flops["runs"].toInt(), 10);
    EXPECT_FALSE(flops["confident"].toBool());
    // The text is the record's own and is not made again from the rate: 1500.75 rounded to 0
    // decimals would read "1501".
    EXPECT_EQ(S(flops["rate_text"]), "1500");
    EXPECT_EQ(flops["rate_decimals"].toInt(), 0);

    EXPECT_EQ(cpu["sort_line"]["rate"].toDouble(), 75.25);
    EXPECT_EQ(S(cpu["sort_line"]["rate_text"]), "75.2");
    EXPECT_EQ(cpu["sort_line"]["score"].toInt(), 106);
    const QJsonObject o = cpu["overall"].toObject();
    // The whole marks stand beside the exact figure below, 107.758..., which is cut and not
    // rounded to 107.
    EXPECT_EQ(o["kxmmarks"].toInt(), 107);
    EXPECT_EQ(o["ridavovidar"].toInt(), 106);
    EXPECT_EQ(o["verarar"].toInt(), 108);
    EXPECT_EQ(o["kxmmarks_exact"].toDouble(), 107.75826573371887);
    EXPECT_EQ(o["tests_counted"]["all"].toInt(), 2);
    EXPECT_EQ(o["tests_counted"]["integer"].toInt(), 1);
    EXPECT_EQ(o["tests_counted"]["floating_point"].toInt(), 1);
    // Both sums count a reference machine's ratio as 1, so the sum over two tests, 2.155...,
    // halved and times 100 is the exact mark 107.758...
    EXPECT_EQ(o["index_sums"]["all"].toDouble(), 2.1551653146743774);
    EXPECT_EQ(o["index_sums"]["floating_point"].toDouble(), 1.0882886648178101);
    EXPECT_TRUE(o["comparison"]["faster"].toBool());
    // The percentage is the distance of the exact mark from 100: 107.758... less 100 is 7.758...,
    // shown as "7.8".
    EXPECT_EQ(o["comparison"]["percent"].toDouble(), 7.758265733718872);
    EXPECT_EQ(S(o["comparison"]["percent_text"]), "7.8");
}

TEST(JsonReport, DrivesAreGivenAsFarAsTheyWereMeasured) {
    const QJsonObject disk = OnlyRun(kx::JsonReport({FullRun()}))["disk"].toObject();
    EXPECT_EQ(disk["passes"].toInt(), 50);
    const QJsonArray drives = disk["drives"].toArray();
    ASSERT_EQ(drives.size(), 2);
    const QJsonObject home = drives[0].toObject();
    EXPECT_EQ(S(home["root"]), "/home");
    EXPECT_EQ(home["cached"]["mb_per_s"].toDouble(), 412.3456);
    EXPECT_EQ(S(home["cached"]["text"]), "412");
    // One record figure, 497.125 ms, appears twice: cut to whole milliseconds here and in full as
    // 0.497125 seconds in the next line. A fraction left in total_ms would make toInt() give 0.
    EXPECT_EQ(home["cached"]["total_ms"].toInt(), 497);
    EXPECT_EQ(home["cached"]["duration_s"].toDouble(), 0.497125);
    EXPECT_EQ(home["cached"]["timer_resolution_s"].toDouble(), 1e-6);
    EXPECT_EQ(home["uncached"]["mb_per_s"].toDouble(), 3.125);
    EXPECT_EQ(S(home["uncached"]["text"]), "3.1");
    EXPECT_EQ(home["uncached"]["total_ms"].toInt(), 65536);
    EXPECT_TRUE(home["pages_dropped"].toBool());
    EXPECT_EQ(home["total"]["mb_per_s"].toDouble(), 207.7353);
    EXPECT_EQ(S(home["total"]["text"]), "208");
    EXPECT_EQ(home["total"]["score"].toInt(), 6074);
    EXPECT_EQ(home["total"]["score_exact"].toDouble(), 6074.1315789);
    EXPECT_EQ(S(home["total"]["comparison"]["percent_text"]), "5974.1");
    // isNull() is true for a JSON null but false for a member that is not there, so this and the
    // similar checks demand that the key be present with null as its value.
    EXPECT_TRUE(home["error"].isNull());
    // The second drive has a cached pass and an error but no uncached pass and no total. What was
    // measured must still appear, with null for the rest.
    const QJsonObject srv = drives[1].toObject();
    EXPECT_EQ(S(srv["cached"]["text"]), "12.5");
    EXPECT_TRUE(srv["uncached"].isNull());
    EXPECT_TRUE(srv["total"].isNull());
    EXPECT_FALSE(srv["pages_dropped"].toBool());
    EXPECT_EQ(S(srv["error"]), "Error Measuring Disk I/O");
}

TEST(JsonReport, VideoTestsAndTheirTotal) {
    const QJsonObject video = OnlyRun(kx::JsonReport({FullRun()}))["video"].toObject();
    EXPECT_EQ(S(video["length"]), "long");
    EXPECT_TRUE(video["ended_early"].isNull());
    const QJsonArray tests = video["tests"].toArray();
    ASSERT_EQ(tests.size(), 2);
    const QJsonObject bitmaps = tests[1].toObject();
    EXPECT_EQ(bitmaps["test"].toInt(), 4);
    EXPECT_EQ(S(bitmaps["name"]), "BMP Drawing Test");
    EXPECT_EQ(S(bitmaps["unit"]), "BMPs drawn per second");
    EXPECT_EQ(bitmaps["duration_ms"].toInt(), 3000);  // whole milliseconds, as always
    // The same 3000.25 ms in seconds, with the fraction that the whole milliseconds above lose.
    EXPECT_EQ(bitmaps["duration_s"].toDouble(), 3.00025);
    EXPECT_EQ(bitmaps["timer_resolution_s"].toDouble(), 1e-6);
    EXPECT_EQ(bitmaps["items"].toInt(), 2000);
    EXPECT_EQ(bitmaps["rate"].toDouble(), 666.6666666666666);
    EXPECT_EQ(bitmaps["rate_decimals"].toInt(), 1);
    EXPECT_EQ(S(bitmaps["rate_text"]), "666.7");
    EXPECT_EQ(bitmaps["score"].toInt(), 804);
    EXPECT_EQ(S(tests[0]["rate_text"]), "2400");
    // The sum is that of the two scores, 397 + 804 = 1201. The exact mark below is 1201 / 6 =
    // 200.1666..., and videomarks is its whole part.
    EXPECT_EQ(video["total"]["sum"].toInt(), 1201);
    EXPECT_EQ(video["total"]["videomarks"].toInt(), 200);
    EXPECT_EQ(video["total"]["videomarks_exact"].toDouble(), 200.16666666666666);
    EXPECT_TRUE(video["total"]["comparison"]["faster"].toBool());
    EXPECT_EQ(S(video["total"]["comparison"]["percent_text"]), "100.2");
}

TEST(JsonReport, MessagesKeepTheirCaptionTextDetailAndIcon) {
    const QJsonArray messages = OnlyRun(kx::JsonReport({FullRun()}))["messages"].toArray();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(S(messages[0]["caption"]), "Disk Exception!");
    EXPECT_EQ(S(messages[0]["text"]), "Not even disk space to complete test!");
    // An empty detail in the record becomes null in the document, not an empty string.
    EXPECT_TRUE(messages[0]["detail"].isNull());
    EXPECT_EQ(S(messages[0]["icon"]), "error");
    EXPECT_EQ(S(messages[1]["caption"]), "Memory Exception");
    EXPECT_EQ(S(messages[1]["detail"]), "1001 arrays were sorted within 60 ms");
    EXPECT_EQ(S(messages[1]["icon"]), "warning");
}

// A run that performed only the disk test, with nothing chosen in the description.
TEST(JsonReport, PartsARunDidNotPerformAreNull) {
    kx::RunResults r;
    // Kind 2 is the disk test alone and must come out as "disk" below.
    r.kind = 2;
    // An engaged disk part without drives differs from a part that was not performed: it is an
    // object with an empty drives array, while cpu and video, never engaged here, are null.
    r.disk.emplace();
    r.disk->passes = 25;
    const QJsonObject run = OnlyRun(kx::JsonReport({r}));
    EXPECT_TRUE(run["cpu"].isNull());
    EXPECT_TRUE(run["video"].isNull());
    EXPECT_TRUE(run["disk"]["drives"].toArray().isEmpty());
    EXPECT_EQ(S(run["mode"]["kind"]), "disk");
    EXPECT_EQ(S(run["mode"]["length"]), "short");
    EXPECT_EQ(S(run["mode"]["threads"]), "single");
    EXPECT_TRUE(run["machine"]["video_memory_kind"].isNull());
    // The first disk must still be listed although nothing describes it. If the array were empty,
    // the lookup would give an undefined value, for which isNull() is false.
    EXPECT_TRUE(run["machine"]["disks"][0]["interface"].isNull());
    EXPECT_TRUE(run["messages"].toArray().isEmpty());
    EXPECT_FALSE(run["status"]["finished"].toBool());

    // A CPU run stopped by a fatal shutdown has tests but no overall line; a video test
    // that ended early has no lines and says why.
    kx::RunResults stopped;
    // Engaged but left empty, so "cpu" is an object whose overall and sort_line are null, and not
    // null itself.
    stopped.cpu.emplace();
    stopped.fatal_shutdown = true;
    stopped.video.emplace();
    stopped.video->ended_early = "the screen is 800x600, smaller than 1024x768";
    const QJsonObject s = OnlyRun(kx::JsonReport({stopped}));
    EXPECT_TRUE(s["cpu"]["overall"].isNull());
    EXPECT_TRUE(s["cpu"]["sort_line"].isNull());
    EXPECT_TRUE(s["video"]["total"].isNull());
    EXPECT_EQ(S(s["video"]["ended_early"]), "the screen is 800x600, smaller than 1024x768");
    EXPECT_TRUE(s["status"]["fatal_shutdown"].toBool());
}

TEST(JsonReport, EveryRunInTheOrderGiven) {
    // Two copies of the same run, told apart by their start times and by one text deep in the
    // second. Swapped runs, or one run written twice, would show.
    kx::RunResults first = FullRun(), second = FullRun();
    first.started_utc = "2026-12-22T12:00:00Z";
    second.started_utc = "2026-12-22T12:05:00Z";
    second.cpu->tests[1].rate_text = "1499";
    const QJsonObject top = Parse(kx::JsonReport({first, second}));
    const QJsonArray runs = top["runs"].toArray();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(S(runs[0]["started_utc"]), "2026-12-22T12:00:00Z");
    EXPECT_EQ(S(runs[1]["started_utc"]), "2026-12-22T12:05:00Z");
    EXPECT_EQ(S(runs[1]["cpu"]["tests"][1]["rate_text"]), "1499");
    // An empty list of runs still has to make a document that parses as a JSON object.
    EXPECT_TRUE(Parse(kx::JsonReport({}))["runs"].toArray().isEmpty());
}

// Texts from outside (the description, paths, host names) come back as they were.
TEST(JsonReport, TextsOfAnyKindComeBackAsTheyWere) {
    // Literals are split where a hex escape is followed by a letter that is itself a hex digit: an
    // escape takes in all the hex digits after it, so \x9f followed directly by e would be read as
    // one longer escape.
    const std::string texts[] = {
        "quote \" and backslash \\ and slash /",
        "line\nfeed, tab\t, return\r and a control \x01 byte",
        "Gr\xc3\xb6\xc3\x9f"
        "e 10\xe2\x80\xaf"
        "GB, \xe2\x82\xac",
        "",
    };
    for (const std::string& text : texts) {
        kx::RunResults r;
        r.machine.manufacturer = text;
        r.host = text;
        // The prefix keeps the detail from being empty for the last text; an empty detail would be
        // written as null, which is tested with the messages above.
        r.messages.push_back({text, text, "detail: " + text, platform::MessageIcon::Question});
        const QJsonObject run = OnlyRun(kx::JsonReport({r}));
        EXPECT_EQ(S(run["machine"]["manufacturer"]), text);
        EXPECT_EQ(S(run["host"]), text);
        EXPECT_EQ(S(run["messages"][0]["caption"]), text);
        EXPECT_EQ(S(run["messages"][0]["detail"]), "detail: " + text);
        EXPECT_EQ(S(run["messages"][0]["icon"]), "question");
    }
    // Bytes that are no UTF-8 become the replacement character; the rest stays.
    kx::RunResults odd;
    // The byte 0xff cannot occur in UTF-8. Three bytes go in and five come out, since the
    // replacement character takes three bytes in UTF-8. The literal is split because b is a hex
    // digit.
    odd.host = std::string(
        "a\xff"
        "b");
    EXPECT_EQ(S(OnlyRun(kx::JsonReport({odd}))["host"]),
              "a\xef\xbf\xbd"
              "b");
}

TEST(JsonReport, TheDocumentIsValidAgainstTheSchema) {
    // Every run has a start; the rest of these two is as little as a run can have.
    kx::RunResults bare;
    bare.started_utc = "2026-12-22T12:01:30Z";
    kx::RunResults stopped = bare;
    stopped.cpu.emplace();
    stopped.video.emplace();
    stopped.video->ended_early = "no timing record was received";
    // Three documents: a full run alone, the barest run alone, and full, stopped and bare runs
    // together, so the schema meets filled parts, engaged but empty parts and null parts.
    for (const auto& runs :
         {std::vector<kx::RunResults>{FullRun()}, std::vector<kx::RunResults>{bare},
          std::vector<kx::RunResults>{FullRun(), stopped, bare}}) {
        const std::string document = kx::JsonReport(runs);
        // Parsing is checked apart from the schema, so a failure tells broken JSON from JSON of
        // the wrong shape.
        const auto parsed = kxtest::ParsesAsJson(document);
        EXPECT_TRUE(parsed.ok) << parsed.output;
        const auto valid = kxtest::ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA);
        EXPECT_TRUE(valid.ok) << valid.output;
    }
}

// The schema is no formality: documents the format does not allow are refused.
TEST(JsonReport, TheSchemaRefusesWhatTheFormatDoesNotAllow) {
    const std::string good = kx::JsonReport({FullRun()});
    // Changes the first place where the text occurs in a copy of the good document. The search
    // depends on the reporter's exact spacing, such as one space after the colon. A text that is
    // not found is reported here, since the unchanged document would otherwise be blamed on the
    // schema.
    auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string document = good;
        const auto at = document.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) document.replace(at, from.size(), to);
        return document;
    };
    const std::pair<const char*, std::string> bad[] = {
        {"another format version", replaced("\"format\": 1", "\"format\": 2")},
        {"a run without its status", replaced("\"status\": {", "\"state\": {")},
        {"a score that is no whole number", replaced("\"score\": 106", "\"score\": 106.5")},
        {"an unknown mode", replaced("\"kind\": \"all\"", "\"kind\": \"everything\"")},
        {"a rate text that is no number",
         replaced("\"rate_text\": \"1500\"", "\"rate_text\": \"1,500\"")},
        {"an unknown icon", replaced("\"icon\": \"warning\"", "\"icon\": \"skull\"")},
    };
    // The unchanged document must pass first. A validator that refused everything, or could not
    // run, would make the refusals below mean nothing.
    ASSERT_TRUE(kxtest::ValidatesAgainstSchema(good, KESTRIX_RESULTS_SCHEMA).ok);
    for (const auto& [what, document] : bad)
        EXPECT_FALSE(kxtest::ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA).ok) << what;
}

// Reads in binary so that line ends are compared as stored. A file that cannot be opened gives an
// empty string, not an error.
std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Gives each test an empty folder of its own, named by the process id so that test processes
// running side by side do not share it.
class JsonReportFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("kx-json-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left; a folder that is not
        // there is no error.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // Runs after a failed ASSERT or a skip as well, so the folder goes in those cases too.
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(JsonReportFileTest, TheFileHoldsTheDocumentAndReplacesAnOldOne) {
    const fs::path path = dir_ / "results.json";
    // The temporary stream is closed at the end of this statement, so the old text is on disk
    // before the report is written.
    std::ofstream(path) << "an older, longer file that the document replaces entirely";
    std::string error;
    ASSERT_TRUE(kx::WriteJsonReport(path.string(), {FullRun()}, &error)) << error;
    // Also needs two reports of the same results to be byte for byte alike: nothing such as the
    // time of writing may enter the document.
    EXPECT_EQ(FileBytes(path), kx::JsonReport({FullRun()}));
    EXPECT_EQ(FileBytes(path).back(), '\n');
    // Nothing is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(JsonReportFileTest, AFileThatCannotBeWrittenSaysWhyAndLeavesTheOldOne) {
    std::string error;
    // The parent folders do not exist, and the writer must fail without making them.
    const fs::path missing = dir_ / "no" / "such" / "dir" / "results.json";
    EXPECT_FALSE(kx::WriteJsonReport(missing.string(), {FullRun()}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(missing.parent_path()));

    // A file on a read-only filesystem stays as it was (permissions do not stop root).
    fs::create_directories(dir_ / "source");
    std::ofstream(dir_ / "source" / "results.json") << "the old results";
    auto read_only = kxtest::ScopedMount::ReadOnlyBind(dir_ / "source", dir_ / "ro");
    // Where the bind mount cannot be made, the test is skipped at this point; the missing folder
    // case above has already been checked.
    if (!read_only.ok()) GTEST_SKIP() << read_only.reason();
    // Still holds the message of the first failure, which would satisfy the check below even if
    // this write gave no reason.
    error.clear();
    EXPECT_FALSE(kx::WriteJsonReport((dir_ / "ro" / "results.json").string(), {FullRun()}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FileBytes(dir_ / "ro" / "results.json"), "the old results");
}

}  // namespace

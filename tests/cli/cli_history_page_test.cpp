// kestrix-cli --history --html as a user meets it: a small fleet's runs stored in a
// SQLite file and in the PostgreSQL server the program starts, the page written by a
// real kestrix-cli process, then parsed by html5lib as a browser parses it (every parse
// error a failure) and opened by headless Chromium, which takes a screenshot and gives
// the page's DOM after its scripts would have run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <regex>
#include <set>

#include "cli_process.h"
#include "history/history_fixture.h"
#include "main/charts/score_series.h"
#include "support/json_checks.h"

namespace {

namespace fs = std::filesystem;
using kxtest::Backend;
using kxtest::CliResult;
using kxtest::FileBytes;
using kxtest::FreshDatabase;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

struct Ran {
    int status = -1;
    std::string out, err;
};

Ran RunProgram(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    Ran ran;
    if (!process.waitForStarted()) {
        ran.err = process.errorString().toStdString();
        return ran;
    }
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(5 * 60 * 1000));
    ran.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput().toStdString();
    ran.err = process.readAllStandardError().toStdString();
    return ran;
}

// html5lib's strict parser: the first parse error ends it with its message.
Ran ParseAsHtml5(const fs::path& page) {
    return RunProgram(kxtest::kPython, {"-c",
                                        "import sys, html5lib\n"
                                        "with open(sys.argv[1], 'rb') as f:\n"
                                        "    html5lib.HTMLParser(strict=True).parse(f)\n",
                                        Q(page)});
}

// Headless Chromium on the page, in a profile of its own, with every host name
// resolving nowhere (the page must need no network).
Ran Chromium(const QString& chromium, const fs::path& profile, const fs::path& page,
             const QStringList& what) {
    QStringList args = {"--headless", "--disable-gpu", "--user-data-dir=" + Q(profile),
                        "--host-resolver-rules=MAP * ~NOTFOUND", "--hide-scrollbars"};
    if (::geteuid() == 0) args << "--no-sandbox";
    args << what << "file://" + Q(page);
    return RunProgram(chromium, args);
}

std::set<QRgb> Colours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y) | 0xff000000u);
    return colours;
}

class CliHistoryPage : public kxtest::CliProcessTest,
                       public ::testing::WithParamInterface<Backend> {
  protected:
    void SetUp() override {
        CliProcessTest::SetUp();
        database_ = std::make_unique<FreshDatabase>(GetParam());
        if (!database_->usable()) GTEST_SKIP() << database_->skip_reason();
        auto db = database_->Open();
        ASSERT_NE(db, nullptr);
        std::string error;
        for (const history::StoredRun& run : kxtest::SampleFleet())
            ASSERT_TRUE(db->Store(run, &error)) << error;
        database_args_ = {"--database", Q(database_->address_text())};
    }
    std::unique_ptr<FreshDatabase> database_;
    QStringList database_args_;
};

// The fleet's page is one valid HTML5 document that needs nothing from outside, shows
// its stored markup and script as text, and renders in a browser with its charts.
TEST_P(CliHistoryPage, PageParsesRendersInChromiumAndShowsStoredScriptAsText) {
    const fs::path page = home_ / "fleet.html";
    const CliResult written = Start(QStringList{"--history", "--html", Q(page)} + database_args_);
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.err, "");          // no Qt message reaches the terminal
    EXPECT_EQ(written.out.size(), 13u);  // the table is printed as without --html
    const std::string html = FileBytes(page);
    ASSERT_FALSE(html.empty());

    const Ran parsed = ParseAsHtml5(page);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    for (const char* outside : {"http:", "https:", "//"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    // The stored markup is text, in the table and in the charts' legends.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b>7</b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;document.title"), std::string::npos);
    EXPECT_EQ(std::count(html.begin(), html.end(), '\0'), 0);
    EXPECT_EQ(std::regex_search(html, std::regex("<svg[ >]")), true);
    // ws-emma's later runs ran two CPU tests: its KXMMarks and the latest runs differ.
    EXPECT_NE(html.find("The KXMMarks of host ws-emma come from runs with different test "
                        "selections: cpu 11/11 in 2 runs; cpu 2/11 (0, 1) in 2 runs."),
              std::string::npos);
    EXPECT_NE(html.find("These runs ran different tests"), std::string::npos);

    const QString chromium = QStandardPaths::findExecutable("chromium");
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/bootstrap --test)";
    const fs::path screenshot = home_ / "fleet.png";
    const Ran shot = Chromium(chromium, home_ / "chromium-shot", page,
                              {"--window-size=1280,2600", "--screenshot=" + Q(screenshot)});
    ASSERT_EQ(shot.status, 0) << shot.err;
    QImage image;
    ASSERT_TRUE(image.load(Q(screenshot))) << shot.err;
    EXPECT_EQ(image.size(), QSize(1280, 2600));
    // The charts were drawn: the first two hosts' colours and the reference line, which
    // the page's own style does not use, are there among many others (text,
    // antialiasing) on the page's white.
    const std::set<QRgb> colours = Colours(image);
    EXPECT_GT(colours.size(), 50u);
    for (QColor c : {kx::kRunScoreColour, kx::kChosenScoreColour, kx::kReferenceLineColour})
        EXPECT_EQ(colours.count(c.rgb()), 1u) << c.name().toStdString();

    const Ran dom = Chromium(chromium, home_ / "chromium-dom", page, {"--dump-dom"});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("<title>Kestrix results: 12 runs of 3 hosts</title>"), std::string::npos)
        << dom.out.substr(0, 400);
    EXPECT_EQ(dom.out.find(kxtest::kInjectedTitle + std::string("</title>")), std::string::npos);
    EXPECT_EQ(dom.out.find("<script"), std::string::npos);
    EXPECT_NE(dom.out.find("Acme &lt;i&gt;Labs&lt;/i&gt; &lt;script&gt;document.title = '" +
                           std::string(kxtest::kInjectedTitle) + "'&lt;/script&gt;"),
              std::string::npos);
}

// --host and --limit choose the page's runs as they choose the table's; "-" writes the
// page to standard output and the table to standard error.
TEST_P(CliHistoryPage, HostAndLimitChooseThePageWrittenToStandardOutput) {
    const CliResult written =
        Start(QStringList{"--history", "--html", "-", "--host", "ws-emma", "--limit", "3"} +
              database_args_);
    ASSERT_EQ(written.status, 0) << written.err;
    const std::string& html = written.out_bytes;
    EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u) << html.substr(0, 200);
    EXPECT_NE(html.find("<title>Kestrix results: 3 runs of 1 host</title>"), std::string::npos);
    EXPECT_EQ(html.find("build-01"), std::string::npos);
    // The table went to standard error: its heading and three rows.
    EXPECT_EQ(std::count(written.err.begin(), written.err.end(), '\n'), 4) << written.err;
    const fs::path page = home_ / "emma.html";
    { std::ofstream(page, std::ios::binary) << html; }
    const Ran parsed = ParseAsHtml5(page);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
}

INSTANTIATE_TEST_SUITE_P(Drivers, CliHistoryPage,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         kxtest::BackendName);

}  // namespace

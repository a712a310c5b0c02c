// Completed runs kept in the results database from the window, and the stored runs in
// the comparison view: a completed run is stored once with the report shown, nothing is
// stored with the preference off or for a run that ended early, a database that cannot
// take the run is told while the run stays and can be saved, and "Other Results" lists
// the stored runs below the reference machines with their sheets and chart figures.
#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "main/engine/result_file.h"
#include "main/history/results_database.h"
#include "main/report/stored_run_rows.h"
#include "main/settings/preferences.h"
#include "main/settings/preferences_dialog.h"
#include "main/shell/run_archive.h"
#include "main/shell/score_chart.h"
#include "main/shell/stored_run_sheet.h"
#include "shell_fixture.h"
#include "shell_tests.h"
#include "support/preference_switches.h"
#include "support/read_only_folder.h"

namespace kxtest {
namespace {

QStringList Texts(const kx::ResultSheet& sheet) {
    QStringList rows;
    for (const std::string& row : sheet) rows << QString::fromStdString(row);
    return rows;
}

// A stored run of a made-up machine: every CPU test, one drive, every video test.
history::StoredRun SeededRun(const std::string& host, std::int64_t utc_ms, double scale) {
    history::StoredRun run;
    run.utc_ms = utc_ms;
    run.host = host;
    run.program_version = "test";
    run.machine.manufacturer = "Maker";
    run.machine.os = "Linux";
    run.machine.memory = "64";
    run.processor_count = 2;
    run.processor_name = "2 Test CPUs";  // the header's text, the count in it
    run.multi_threaded = true;
    run.overall_index = 1000 * scale;
    run.integer_index = 900 * scale;
    run.float_index = 1100 * scale;
    run.video_total = 150 * scale;
    for (int k = 0; k <= 10; ++k)
        run.tests.push_back({history::TestKind::Cpu, k, "cpu test", 10.5 * scale * (k + 1),
                             "units per second", std::trunc(100 * scale + k), 1, std::nullopt,
                             std::nullopt, std::nullopt});
    run.tests.push_back({history::TestKind::Disk, 0, "/", 40 * scale, "Megabytes/sec",
                         std::trunc(500 * scale), 0, 50 * scale, 30 * scale, std::nullopt});
    for (int t = 1; t <= 6; ++t)
        run.tests.push_back({history::TestKind::Video, t, "video test", 20.5 * scale * t,
                             "per second", std::trunc(120 * scale + t), 0, std::nullopt,
                             std::nullopt, 1000.0 * t});
    run.report = "Report of " + host + "\r\n";
    return run;
}

}  // namespace

class RunHistoryTest : public QObject, ShellFixture {
    Q_OBJECT

    QString DatabasePath() const { return store->path() + "/data/kestrix/results.sqlite"; }
    std::unique_ptr<history::ResultsDatabase> Database() {
        std::string error;
        auto db = history::ResultsDatabase::Open(DatabasePath().toStdString(), &error);
        if (!db) qWarning("%s", error.c_str());
        return db;
    }
    std::vector<history::RunSummary> Listed() {
        auto db = Database();
        std::string error;
        auto runs = db ? db->List("", 0, &error) : std::nullopt;
        return runs ? *runs : std::vector<history::RunSummary>{};
    }
    // The database requests the window made have all been answered.
    bool Settled() {
        return WaitUntil([&] { return window->archive()->pending() == 0; }, 60000);
    }
    void CompleteARun() {
        RunOnlyCpuTests({7});
        QVERIFY(RunNewTest());
        QVERIFY(window->shown_run() && kx::RunCompleted(*window->shown_run()));
    }
    QListWidget* list() const { return window->findChild<QListWidget*>("Other Results"); }
    QWidget* sheet() const { return window->findChild<QWidget*>("ScrollClass"); }
    kx::ScoreChart* chart() const { return window->findChild<kx::ScoreChart*>("ScoreChart"); }
    QStringList ListTexts() const {
        QStringList texts;
        for (int i = 0; i < list()->count(); ++i) texts << list()->item(i)->text();
        return texts;
    }
    QStringList SheetLines() const {
        sheet()->update();
        return sheet()->property("lines").toStringList();
    }
    // The bars drawn in the chosen machine's colour: their label and values.
    std::pair<QString, QList<double>> ChosenBars() const {
        for (QAbstractSeries* s : chart()->chart()->series())
            if (auto* bars = qobject_cast<QBarSeries*>(s))
                for (QBarSet* set : bars->barSets())
                    if (set->color() == kx::ScoreChart::kChosenColour) {
                        QList<double> values;
                        for (int i = 0; i < set->count(); ++i) values << set->at(i);
                        return {set->label(), values};
                    }
        return {};
    }

  private slots:
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void aCompletedRunIsStoredOnceWithTheReportShown() {
        CompleteARun();
        QVERIFY(Settled());
        const std::vector<history::RunSummary> runs = Listed();
        QCOMPARE(runs.size(), std::size_t{1});
        auto db = Database();
        std::string error;
        const auto stored = db->Show(runs[0].id, &error);
        QVERIFY2(stored, error.c_str());
        history::StoredRun expected =
            kx::StoredRunOf(*window->shown_run(), kx::ResultFileContents(lines()));
        expected.id = stored->id;
        QCOMPARE(stored->report, expected.report);
        QVERIFY(*stored == expected);
        QVERIFY(stored->overall_index.has_value());
        // Rebuilding the comparison view stores nothing again.
        window->Command(kx::cmd::ResultComparisons);
        QVERIFY(Settled());
        QCOMPARE(Listed().size(), std::size_t{1});
        // The next completed run is a second row.
        window->isnew = 0;
        CompleteARun();
        QVERIFY(Settled());
        QCOMPARE(Listed().size(), std::size_t{2});
    }

    void withThePreferenceOffNothingIsStored() {
        QVERIFY(kx::SetStoreCompletedRuns(false));
        CompleteARun();
        QVERIFY(Settled());
        QVERIFY(!QFile::exists(DatabasePath()));
    }

    void aRunThatEndedEarlyIsNotStored() {
        // The video test refuses a screen below 1024 x 768: two boxes, and the run ends.
        kx::SetScreenSizeSource([] { return kx::ScreenSize{800, 600}; });
        window->Command(kx::cmd::RunVideoTest);
        QString first, second;
        AnswerBox("OK", nullptr, &first);
        AnswerBox("OK", nullptr, &second);
        QVERIFY(RunNewTest());
        QVERIFY((first + second).contains("1024x768"));
        QVERIFY(window->shown_run() && !window->shown_run()->finished);
        QVERIFY(!kx::RunCompleted(*window->shown_run()));
        QVERIFY(Settled());
        QVERIFY(!QFile::exists(DatabasePath()));
    }

    void aDatabaseThatCannotTakeTheRunIsToldAndTheRunStaysSavable_data() {
        QTest::addColumn<QString>("condition");
        QTest::newRow("damaged file") << "damaged";
        QTest::newRow("read-only folder") << "read-only";
    }
    void aDatabaseThatCannotTakeTheRunIsToldAndTheRunStaysSavable() {
        QFETCH(QString, condition);
        QDir().mkpath(QFileInfo(DatabasePath()).path());
        std::unique_ptr<ReadOnlyFolder> read_only;
        if (condition == "damaged") {
            QFile f(DatabasePath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        } else {
            history::StoredRun seeded = SeededRun("other", 1000, 1.0);
            std::string error;
            QVERIFY2(Database()->Store(seeded, &error).has_value(), error.c_str());
            read_only =
                std::make_unique<ReadOnlyFolder>(QFileInfo(DatabasePath()).path().toStdString());
            if (!read_only->ok()) QSKIP(read_only->reason().c_str());
        }
        const QByteArray before = [&] {
            QFile f(DatabasePath());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        QString title, text;
        AnswerBox("OK", &title, &text);
        CompleteARun();
        QVERIFY(WaitUntil([&] { return !text.isEmpty(); }, 60000));
        QCOMPARE(title, QString("Database Exception"));
        QVERIFY2(text.contains("could not be kept in the results database") &&
                     text.contains(DatabasePath()),
                 qPrintable(text));
        QVERIFY2(text.contains("File > Save"), qPrintable(text));
        // The database is as it was; the run is in the window and saves as a result file.
        QFile f(DatabasePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        const std::vector<std::string> shown = lines();
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const std::string& l) { return l.starts_with("test 7.)"); }));
        const QString saved = store->filePath("kept.bmf");
        ChooseFile(saved);
        window->Command(kx::cmd::Save);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().toStdString(), kx::ResultFileContents(shown));
    }

    // A PostgreSQL server that takes the connection and never answers: the run is
    // complete and the window goes on while the store waits, and when the connection
    // times out the user is told where the run could not be kept.
    void aServerThatNeverAnswersIsToldWithoutHoldingUpTheWindow() {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        std::vector<QTcpSocket*> held;  // kept open and unanswered
        connect(&silent, &QTcpServer::newConnection, [&] {
            while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
        });
        const std::string address =
            "postgresql://127.0.0.1:" + std::to_string(silent.serverPort()) +
            "/kestrix?connect_timeout=3";
        QVERIFY(kx::SetResultsDatabaseAddress(address));
        CompleteARun();
        // The store is under way on its own thread; the window shows no box yet and still
        // runs its event loop (this test runs on it).
        QVERIFY(WaitUntil([&] { return !held.empty(); }, 30000));
        QVERIFY(window->archive()->pending() > 0);
        QVERIFY(!QApplication::activeModalWidget());
        QString title, text;
        AnswerBox("OK", &title, &text);
        QVERIFY(WaitUntil([&] { return !text.isEmpty(); }, 60000));
        QCOMPARE(title, QString("Database Exception"));
        QVERIFY2(text.contains("could not be kept in the results database") &&
                     text.contains("127.0.0.1"),
                 qPrintable(text));
        QVERIFY2(text.contains("File > Save"), qPrintable(text));
        QVERIFY(Settled());
    }

    void otherResultsListsStoredRunsBelowTheReferenceMachines() {
        std::vector<history::StoredRun> seeded = {SeededRun("alpha", 1'700'000'000'000, 1.0),
                                                  SeededRun("beta", 1'700'000'600'000, 2.0)};
        {
            auto db = Database();
            QVERIFY(db);
            std::string error;
            for (history::StoredRun& run : seeded) {
                const auto id = db->Store(run, &error);
                QVERIFY2(id, error.c_str());
                run.id = *id;
            }
        }
        CompleteARun();
        QVERIFY(Settled());
        // The reference machines, then the stored runs newest first: this run, beta, alpha.
        const std::vector<history::RunSummary> runs = Listed();
        QCOMPARE(runs.size(), std::size_t{3});
        QStringList expected;
        for (const std::string& line : kx::scores()) expected << QString::fromStdString(line);
        for (const history::RunSummary& run : runs)
            expected << QString::fromStdString(kx::StoredRunEntry(run));
        QVERIFY(WaitUntil([&] { return ListTexts() == expected; }, 10000));
        QCOMPARE(runs[1].host, std::string("beta"));
        QVERIFY(expected[8].startsWith(QString("Run %1 - beta - ").arg(seeded[1].id)));
        QVERIFY2(expected[8].endsWith(" - 2000 KXMMarks, 1000 DizaVidur, 300 VideoMarks"),
                 qPrintable(expected[8]));

        // Choosing alpha shows its sheet against this run and its figures in the chart.
        const int alpha = 9;
        list()->setCurrentRow(alpha);
        const history::StoredRun this_run =
            kx::StoredRunOf(*window->shown_run(), kx::ResultFileContents(lines()));
        const QStringList sheet_rows = Texts(kx::StoredRunSheet(seeded[0], this_run));
        QVERIFY2(WaitUntil([&] { return SheetLines() == sheet_rows; }, 10000),
                 qPrintable(SheetLines().join("\n") + "\n----\n" + sheet_rows.join("\n")));
        QCOMPARE(sheet_rows.size(), kx::kSheetRows);
        QVERIFY2(sheet_rows[2].startsWith("KXMMarks:  1000  (this run:  "),
                 qPrintable(sheet_rows[2]));
        QCOMPARE(sheet_rows[14],
                 QString("test 7.) units per second:  84;  Score:  107  (this run:  %1)")
                     .arg(static_cast<long>(this_run.tests[0].score)));
        QVERIFY(WaitUntil([&] { return !ChosenBars().first.isEmpty(); }, 10000));
        QCOMPARE(ChosenBars().first, QString("Run %1 - alpha").arg(seeded[0].id));
        QCOMPARE(ChosenBars().second, (QList<double>{1000, 900, 1100}));

        // A reference machine again: its own sheet, and the chart's chosen bars are its own.
        list()->setCurrentRow(3);
        QVERIFY(WaitUntil(
            [&] {
                return SheetLines() == Texts(*kx::SheetForEntry(3, kxtest::MultiThreadSwitch()));
            },
            10000));
        QCOMPARE(ChosenBars().first, QString::fromStdString(kx::scores()[3]));
    }

    void theSheetGivesWhatTheStoredRunDidNotMeasure() {
        history::StoredRun disk_only;
        disk_only.processor_count = 1;
        disk_only.processor_name = "Test CPU";
        disk_only.tests.push_back({history::TestKind::Disk, 0, "/data", 40, "Megabytes/sec", 500, 0,
                                   50, 30, std::nullopt});
        const kx::ResultSheet sheet = kx::StoredRunSheet(disk_only, std::nullopt);
        QCOMPARE(QString::fromStdString(sheet[2]), QString("KXMMarks:  not measured"));
        QCOMPARE(QString::fromStdString(sheet[3]), QString("DizaVidur:  500"));
        QCOMPARE(QString::fromStdString(sheet[8]),
                 QString("test 1.) Sorts/Hashes per second:  not measured"));
        QCOMPARE(QString::fromStdString(sheet[19]),
                 QString("Cached Disk I/O performance:  50 MB/s"));
        QCOMPARE(QString::fromStdString(sheet[21]),
                 QString("Total Disk I/O performance:  40 MB/s  (drive /data)"));
        QCOMPARE(QString::fromStdString(sheet[23]),
                 QString("1.) Figures drawn per second: not measured"));
        QVERIFY(!kx::StoredOverallFigures(disk_only));
        history::RunSummary summary;
        summary.id = 4;
        summary.host = "h";
        summary.video_total = 151.9;
        QVERIFY(kx::StoredRunEntry(summary).ends_with(" - 151 VideoMarks"));
        summary.video_total.reset();
        QVERIFY(kx::StoredRunEntry(summary).ends_with(" - no overall figures"));
        // A disk-only run's total is its DizaVidur, as in its report.
        summary.drives = 1;
        summary.disk_score = 10175.0;
        QVERIFY(kx::StoredRunEntry(summary).ends_with(" - 10175 DizaVidur"));
    }

    // The sheet gives a stored run's figures as its report did: the processor as the
    // header names it (its count once) and each video rate truncated or with the one
    // decimal of its report line.
    void theSheetGivesTheProcessorAndTheRatesAsTheReport() {
        history::StoredRun run = SeededRun("five", 1000, 1.0);
        run.processor_count = 5;
        run.processor_name = "5 AMD EPYCs";
        run.machine.speed = "2596";
        const double video_rates[] = {1234.9, 228.84, 61.5, 9.96, 100.04, 0.25};
        const char* const shown[] = {"1234", "228.8", "61", "10.0", "100.0", "0.2"};
        for (history::StoredTest& t : run.tests)
            if (t.kind == history::TestKind::Video)
                t.rate = video_rates[static_cast<std::size_t>(t.index - 1)];
        const QStringList sheet = Texts(kx::StoredRunSheet(run, std::nullopt));
        for (int test = 1; test <= 6; ++test) {
            const QString& row = sheet[22 + test];
            QVERIFY2(row.startsWith(QString("%1.) ").arg(test)) &&
                         row.contains(QString(": %1; Score ").arg(shown[test - 1])),
                     qPrintable(row));
        }
        QCOMPARE(sheet[32], QString("Processor:  5 AMD EPYCs 2596 MHz"));
    }

    // A shared database holds what other machines wrote: a rate stored as NULL (a NaN),
    // a score of 1e34, an infinite throughput. Read back, each is "not measured" in the
    // list, the sheet and the chart, never a number made up by the conversion.
    void storedFiguresThatAreNoWholeNumbersReadNotMeasured() {
        history::StoredRun odd = SeededRun("odd", 1'700'000'000'000, 1.0);
        odd.overall_index = 1e34;
        odd.video_total = std::numeric_limits<double>::quiet_NaN();
        odd.tests[7].rate = std::numeric_limits<double>::quiet_NaN();    // test 7
        odd.tests[11].cached = std::numeric_limits<double>::infinity();  // the drive
        odd.tests[14].score = 1e34;                                      // video test 3
        std::int64_t id = 0;
        {
            auto db = Database();
            QVERIFY(db);
            std::string error;
            id = db->Store(odd, &error).value_or(0);
            QVERIFY2(id > 0, error.c_str());
        }
        auto db = Database();
        std::string error;
        const auto stored = db->Show(id, &error);
        QVERIFY2(stored, error.c_str());
        QVERIFY(!stored->video_total);  // NULL: not measured
        const QStringList sheet = Texts(kx::StoredRunSheet(*stored, std::nullopt));
        QCOMPARE(sheet[2], QString("KXMMarks:  not measured"));
        QCOMPARE(sheet[4], QString("VideoMarks:  not measured"));
        QCOMPARE(sheet[14], QString("test 7.) units per second:  not measured;  Score:  107"));
        QCOMPARE(sheet[19], QString("Cached Disk I/O performance:  not measured"));
        QCOMPARE(sheet[25], QString("3.) lines drawn per second: 61; Score not measured"));
        QVERIFY(!kx::StoredOverallFigures(*stored));
        const auto listed = db->List("odd", 0, &error);
        QVERIFY2(listed && listed->size() == 1, error.c_str());
        const QString entry = QString::fromStdString(kx::StoredRunEntry(listed->front()));
        QVERIFY2(entry.endsWith(" - 500 DizaVidur"), qPrintable(entry));

        // The window's list and sheet say the same.
        CompleteARun();
        QVERIFY(Settled());
        QVERIFY(WaitUntil([&] { return ListTexts().contains(entry); }, 10000));
        list()->setCurrentRow(ListTexts().indexOf(entry));
        QVERIFY2(
            WaitUntil([&] { return SheetLines().value(2).startsWith("KXMMarks:  not measured"); },
                      10000),
            qPrintable(SheetLines().join("\n")));
        for (const QString& line : SheetLines() + ListTexts())
            QVERIFY2(!line.contains("9223372036854775"), qPrintable(line));
    }

    void thePreferencesDialogKeepsTheSwitchAndTheAddress() {
        window->Command(kx::cmd::Preferences);
        auto* dialog = window->findChild<kx::PreferencesDialog*>("PREFERENCES");
        QVERIFY(dialog);
        auto* keep = dialog->findChild<QCheckBox*>("KeepRuns");
        auto* address = dialog->findChild<QLineEdit*>("Database");
        QVERIFY(keep && address);
        QVERIFY(keep->isChecked());  // on unless stored off
        QCOMPARE(address->text(), QString());
        QCOMPARE(address->placeholderText(), DatabasePath());
        keep->setChecked(false);
        const QString elsewhere = store->filePath("elsewhere.sqlite");
        address->setText(elsewhere);
        dialog->findChild<QPushButton*>("1")->click();
        QVERIFY(!kx::StoreCompletedRuns());
        QCOMPARE(QString::fromStdString(kx::ResultsDatabaseAddress()), elsewhere);

        // An address that cannot be used is refused and the dialog stays open.
        window->Command(kx::cmd::Preferences);
        dialog = window->findChild<kx::PreferencesDialog*>("PREFERENCES");
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!dialog->findChild<QCheckBox*>("KeepRuns")->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>("Database")->text(), elsewhere);
        dialog->findChild<QCheckBox*>("KeepRuns")->setChecked(true);
        dialog->findChild<QLineEdit*>("Database")->setText("postgresql://me:secret@host/db");
        QString title, text;
        AnswerBox("OK", &title, &text);
        dialog->findChild<QPushButton*>("1")->click();
        QVERIFY(WaitUntil([&] { return !text.isEmpty(); }, 5000));
        QVERIFY2(text.startsWith("The results database address cannot be used"), qPrintable(text));
        QVERIFY(dialog->isVisible());
        QCOMPARE(QString::fromStdString(kx::ResultsDatabaseAddress()), elsewhere);
        QVERIFY(!kx::StoreCompletedRuns());

        // A run then goes to the address chosen.
        dialog->close();
        window->isnew = 0;
        QVERIFY(kx::SetStoreCompletedRuns(true));
        CompleteARun();
        QVERIFY(Settled());
        std::string error;
        auto db = history::ResultsDatabase::Open(elsewhere.toStdString(), &error);
        QVERIFY2(db, error.c_str());
        QCOMPARE(db->List("", 0, &error)->size(), std::size_t{1});
        QVERIFY(!QFile::exists(DatabasePath()));
    }
};

static RegisterShellTest<RunHistoryTest> registered;

}  // namespace kxtest

#include "run_history_test.moc"

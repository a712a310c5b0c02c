// Two stored runs compared in the window: picked together in Other Results, they show side
// by side test by test with the change in percent, the figures those kestrix-cli --compare
// prints for the same database, tests that only one run has marked as such, and overall
// figures over different tests not compared; Swap Runs turns the comparison round; a pick
// of anything but two stored runs says how to pick them.
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "fixtures/sample_runs.h"
#include "main/history/results_database.h"
#include "main/shell/comparison_sheets.h"
#include "main/shell/run_comparison_window.h"
#include "shell_fixture.h"
#include "shell_tests.h"

namespace kxtest {
namespace {

// A line's words, so cells and a text table's columns compare whatever the padding.
QStringList Words(const QString& text) {
    return text.split(' ', Qt::SkipEmptyParts);
}

}  // namespace

class RunComparisonTest : public QObject, ShellFixture {
    Q_OBJECT

    std::int64_t first_ = 0, second_ = 0;

    QString DatabasePath() const { return store->path() + "/data/kestrix/results.sqlite"; }
    QListWidget* list() const { return window->findChild<QListWidget*>("Other Results"); }
    kx::RunComparisonWindow* compared() const {
        return window->findChild<kx::RunComparisonWindow*>("Compare Runs");
    }
    // The list entry of a stored run, once the list shows it.
    int EntryOf(std::int64_t id) const {
        const QString start = QString("Run %1 - ").arg(id);
        for (int i = 0; i < list()->count(); ++i)
            if (list()->item(i)->text().startsWith(start)) return i;
        return -1;
    }
    void Pick(std::initializer_list<int> entries) {
        list()->clearSelection();
        for (int entry : entries) list()->item(entry)->setSelected(true);
    }
    // What kestrix-cli --compare prints for the same database.
    QStringList CliComparison(std::int64_t first, std::int64_t second) {
        QProcess cli;
        cli.start(KESTRIX_CLI_PATH, {"--compare", QString::number(first), QString::number(second),
                                     "--database", DatabasePath()});
        if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
            qWarning("kestrix-cli: %s", cli.readAllStandardError().constData());
        return QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // The window's table as rows of cells, the heading first.
    QList<QStringList> TableRows() const {
        auto* table = compared()->findChild<QTableWidget*>("Comparison");
        QList<QStringList> rows;
        QStringList heading;
        for (int c = 0; c < table->columnCount(); ++c)
            heading << table->horizontalHeaderItem(c)->text();
        rows << heading;
        for (int r = 0; r < table->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
            rows << cells;
        }
        return rows;
    }
    QStringList LabelLines(const char* name) const {
        return compared()->findChild<QLabel*>(name)->text().split('\n', Qt::SkipEmptyParts);
    }
    // The window shows what kestrix-cli prints: the runs' lines, every row of the table
    // (cell by cell against the columns) and the lines on figures not compared.
    void ExpectTheCliFigures(std::int64_t first, std::int64_t second) {
        QVERIFY(WaitUntil([&] { return compared() && compared()->settled(); }, 30000));
        QCOMPARE(compared()->first(), first);
        QCOMPARE(compared()->second(), second);
        const QStringList cli = CliComparison(first, second);
        const QList<QStringList> rows = TableRows();
        const QStringList runs = LabelLines("Runs");
        const QStringList notes = LabelLines("Notes");
        QCOMPARE(cli.size(), runs.size() + rows.size() + notes.size());
        QCOMPARE(runs, cli.mid(0, 2));
        for (int r = 0; r < rows.size(); ++r)
            QVERIFY2(Words(rows[r].join(' ')) == Words(cli[2 + r]),
                     qPrintable(rows[r].join(" | ") + "\n" + cli[2 + r]));
        QCOMPARE(notes, cli.mid(2 + static_cast<int>(rows.size())));
    }
    // The row of a test by its kind and name.
    QStringList RowOf(const QString& kind, const QString& name) const {
        for (const QStringList& row : TableRows())
            if (row[0] == kind && row[2] == name) return row;
        return {};
    }

  private slots:
    void init() {
        MakeWindow();
        // Run A: the whole suite. Run B, a quarter faster: four CPU tests fewer, the
        // drive /home left out and a drive /data that A does not have.
        history::StoredRun a = SampleRun("alpha", 1'700'000'000'000, 1.0);
        history::StoredRun b = SampleRun("beta", 1'700'000'600'000, 1.25);
        b.tests.erase(
            std::remove_if(b.tests.begin(), b.tests.end(),
                           [](const history::StoredTest& t) {
                               return (t.kind == history::TestKind::Cpu && t.index >= 7) ||
                                      (t.kind == history::TestKind::Disk && t.name == "/home");
                           }),
            b.tests.end());
        for (history::StoredTest& t : b.tests)
            if (t.kind == history::TestKind::Disk) t.name = "/data";
        b.tests.push_back(a.tests[11]);  // the drive "/" as A measured it, second in B
        b.tests.back().index = 1;
        std::string error;
        auto db = history::ResultsDatabase::Open(DatabasePath().toStdString(), &error);
        QVERIFY2(db, error.c_str());
        first_ = db->Store(a, &error).value_or(0);
        second_ = db->Store(b, &error).value_or(0);
        QVERIFY2(first_ > 0 && second_ > 0, error.c_str());
        window->Command(kx::cmd::ResultComparisons);
        QVERIFY(WaitUntil([&] { return EntryOf(first_) >= 0 && EntryOf(second_) >= 0; }, 30000));
    }
    void cleanup() { DropWindow(); }

    void twoPickedRunsShowSideBySideWithTheFiguresOfTheCli() {
        // Picked newest first, the older run still comes first.
        Pick({EntryOf(second_), EntryOf(first_)});
        window->Command(kx::cmd::CompareRuns);
        ExpectTheCliFigures(first_, second_);
        QVERIFY(compared()->isVisible());
        QCOMPARE(TableRows().front(),
                 (QStringList{"Kind", "Test", "Name", QString("Run %1").arg(first_),
                              QString("Run %1").arg(second_), "Change", "Unit"}));
        // A test both ran, with its change; tests only one ran; the CPU figures over
        // different tests not compared, and the line that says why.
        QCOMPARE(RowOf("cpu", "numeric sort").value(5), QString("+25.00%"));
        QCOMPARE(RowOf("cpu", "compression").value(4), QString("-"));
        QCOMPARE(RowOf("cpu", "compression").value(5), QString("only Run %1").arg(first_));
        QCOMPARE(RowOf("disk", "/home").value(5), QString("only Run %1").arg(first_));
        QCOMPARE(RowOf("disk", "/data").value(3), QString("-"));
        QCOMPARE(RowOf("disk", "/data").value(5), QString("only Run %1").arg(second_));
        QCOMPARE(RowOf("disk", "/").value(5), QString("+0.00%"));
        QCOMPARE(RowOf("overall", "KXMMarks").value(5), QString("not compared"));
        QVERIFY2(RowOf("overall", "VideoMarks").value(5).startsWith("+"),
                 qPrintable(RowOf("overall", "VideoMarks").join(" | ")));
        QCOMPARE(LabelLines("Notes"),
                 QStringList{QString("KXMMarks, RidavovIdar and VERArar not compared: run %1 ran "
                                     "11 of 11 CPU tests, run %2 ran 7.")
                                 .arg(first_)
                                 .arg(second_)});

        // Swapped, it is the other comparison kestrix-cli makes.
        compared()->findChild<QPushButton*>("Swap")->click();
        ExpectTheCliFigures(second_, first_);
        QCOMPARE(RowOf("cpu", "numeric sort").value(5), QString("-20.00%"));
        QCOMPARE(RowOf("disk", "/data").value(5), QString("only Run %1").arg(second_));
    }

    void aPickOfOtherThanTwoStoredRunsSaysHowToPick_data() {
        QTest::addColumn<QString>("pick");
        QTest::newRow("one stored run") << "one";
        QTest::newRow("a stored run and a reference machine") << "reference";
        QTest::newRow("nothing") << "none";
    }
    void aPickOfOtherThanTwoStoredRunsSaysHowToPick() {
        QFETCH(QString, pick);
        if (pick == "one") Pick({EntryOf(first_)});
        if (pick == "reference") Pick({EntryOf(first_), 3});
        if (pick == "none") list()->clearSelection();
        QString title, text;
        AnswerBox("OK", &title, &text);
        window->Command(kx::cmd::CompareRuns);
        QVERIFY(WaitUntil([&] { return !text.isEmpty(); }, 10000));
        QCOMPARE(title, QString("Compare Two Stored Runs"));
        QVERIFY2(text.startsWith("Pick two stored runs in Other Results"), qPrintable(text));
        QVERIFY(!compared());
    }
};

static RegisterShellTest<RunComparisonTest> registered;

}  // namespace kxtest

#include "run_comparison_test.moc"

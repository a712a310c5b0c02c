// File > Export JSON... through the menu: offered once a run has completed in the
// window, refused during a run and while a result file is shown; the file it writes is
// the run's results document, with the figures of the lines the window shows.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "main/engine/run_results.h"
#include "main/report/json_report.h"
#include "shell_fixture.h"
#include "shell_tests.h"
#include "support/json_checks.h"
#include "support/report_json.h"
#include "support/scoped_mount.h"

namespace kxtest {

class ExportJsonTest : public QObject, ShellFixture {
    Q_OBJECT

    bool Enabled() { return item(kx::cmd::ExportJson)->isEnabled(); }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    // Records the next file dialog's title and the file name it starts with, then
    // chooses `path` in it.
    static void ChooseFileNoting(const QString& path, QString* title, QString* offered) {
        WhenModal([=](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) return false;
            *title = dialog->windowTitle();
            if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) {
                *offered = edit->text();
                edit->setText(path);
            }
            QMetaObject::invokeMethod(dialog, "accept");
            return true;
        });
    }
    // A run of modular arithmetic, completed.
    void CompleteARun() {
        RunOnlyCpuTests({7});
        QVERIFY(RunNewTest());
    }
    // The "no run to export" box of the command, with its title.
    void ExpectRefusalBox() {
        QString title, text;
        AnswerBox("OK", &title, &text);
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(title, QString("Export JSON"));
        QVERIFY2(text.contains("no run to export"), qPrintable(text));
    }

  private slots:
    void init() { MakeWindow(); }
    void cleanup() { DropWindow(); }

    void beforeAnyRunThereIsNothingToExport() {
        QVERIFY(!Enabled());
        ExpectRefusalBox();
    }

    void aCompletedRunIsExportedWithTheFiguresOfItsLines() {
        CompleteARun();
        QVERIFY(Enabled());
        const QString path = store->filePath("run.json");
        QString title, offered;
        ChooseFileNoting(path, &title, &offered);
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(title, QString("Export JSON"));
        QCOMPARE(offered, QString("kestrix.json"));
        const std::string document = Read(path).toStdString();
        QCOMPARE(document, kx::JsonReport({kx::CurrentRunResults()}));
        const ToolResult valid = ValidatesAgainstSchema(document, KESTRIX_RESULTS_SCHEMA);
        QVERIFY2(valid.ok, valid.output.c_str());
        const QJsonArray runs =
            QJsonDocument::fromJson(QByteArray::fromStdString(document)).object()["runs"].toArray();
        QCOMPARE(runs.size(), 1);
        const QJsonObject run = runs[0].toObject();
        QCOMPARE(Joined(ReportMismatches(run, lines())), std::string());
        QCOMPARE(run["cpu"]["tests"].toArray().size(), 1);
        QCOMPARE(run["cpu"]["tests"][0]["index"].toInt(), 7);
        QCOMPARE(run["mode"]["kind"].toString(), QString("cpu"));
        QCOMPARE(run["machine"]["manufacturer"].toString(),
                 QString("Test"));  // the stored description
        QVERIFY(run["status"]["finished"].toBool());
        // The document is of the run shown, not of what the record holds later.
        kx::StartRunResults({});
        const QString again = store->filePath("again.json");
        ChooseFile(again);
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(Read(again).toStdString(), document);
    }

    // A name typed without an extension is written as a .json file; one with an
    // extension keeps it.
    void aNameTypedWithoutAnExtensionIsWrittenAsAJsonFile() {
        CompleteARun();
        const std::pair<QString, QString> cases[] = {{"run1", "run1.json"},
                                                     {"run1.txt", "run1.txt"}};
        for (const auto& [typed, written] : cases) {
            ChooseFile(store->filePath(typed));
            window->Command(kx::cmd::ExportJson);
            QCOMPARE(Read(store->filePath(written)).toStdString(),
                     kx::JsonReport({*window->shown_run()}));
        }
        QVERIFY(!QFile::exists(store->filePath("run1")));
    }

    void anExistingFileIsReplacedOnlyWhenTheUserAgrees() {
        CompleteARun();
        const QString path = store->filePath("kept.json");
        Write(path, "old contents");
        QString title, question;
        ChooseFile(path);
        AnswerBox("No", &title, &question);
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(question, QString("File Already Exists!  Overwrite?"));
        QCOMPARE(title, QString("File Exception"));
        QCOMPARE(Read(path), QByteArray("old contents"));

        ChooseFile(path);
        AnswerBox("Yes");
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(Read(path).toStdString(), kx::JsonReport({*window->shown_run()}));

        // A cancelled dialog writes nothing.
        ChooseFile("");
        window->Command(kx::cmd::ExportJson);
        QVERIFY(!QFile::exists(store->filePath("kestrix.json")));
    }

    void aFileThatCannotBeWrittenIsTold() {
        CompleteARun();
        // Root is not stopped by file modes: the folder is a read-only mount.
        if (::geteuid() != 0) QSKIP("needs root for a read-only mount");
        const QString source = store->filePath("source");
        QDir().mkpath(source);
        Write(source + "/old.json", "old");
        ScopedMount mount =
            ScopedMount::ReadOnlyBind(source.toStdString(), store->filePath("ro").toStdString());
        if (!mount.ok()) QSKIP(mount.reason().c_str());
        QString title, text;
        ChooseFile(store->filePath("ro") + "/new.json");
        AnswerBox("OK", &title, &text);
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(title, QString("File Exception"));
        QCOMPARE(text, QString("Error Writing file!"));
        QVERIFY(!QFile::exists(store->filePath("ro") + "/new.json"));

        // Over a file that is there: Yes to the question, then the failure; the old file stays.
        const QString path = store->filePath("ro") + "/old.json";
        title.clear();
        text.clear();
        ChooseFile(path);
        WhenModal([&title, &text](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box || box->text() != "File Already Exists!  Overwrite?") return false;
            AnswerBox("OK", &title, &text);  // the failure box that follows
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        window->Command(kx::cmd::ExportJson);
        QCOMPARE(text, QString("Error Writing file!"));
        QCOMPARE(Read(path), QByteArray("old"));
    }

    void duringARunTheCommandIsOffAndRefused() {
        CompleteARun();
        QVERIFY(Enabled());
        window->isnew = 0;  // no save question before the next run
        RunOnlyCpuTests({7});
        window->Command(kx::cmd::NewTest);
        QVERIFY(window->running());
        QVERIFY(!Enabled());
        ActedSinceLastAsked();
        WhenModal(
            [](QWidget* modal) {
                modal->close();
                return true;
            },
            500);
        window->Command(kx::cmd::ExportJson);
        QTest::qWait(700);
        QVERIFY(!ActedSinceLastAsked());
        QVERIFY(WaitUntil([&] { return !window->running(); }, 120000));
        QApplication::processEvents();
        QVERIFY(Enabled());
    }

    void aResultFileShownHasNoRunToExport() {
        CompleteARun();
        const QString bmf = store->filePath("old.bmf");
        Write(bmf, "an old report\r\n");
        window->isnew = 0;
        ChooseFile(bmf);
        window->Command(kx::cmd::Open);
        QCOMPARE(lines(), std::vector<std::string>{"an old report "});
        QVERIFY(!Enabled());
        ExpectRefusalBox();

        // A dropped file, and a run's text closed after saving it, show no run either.
        CompleteARun();
        window->isnew = 0;
        window->HandleDrop({QUrl::fromLocalFile(bmf)});
        QVERIFY(!Enabled());
        CompleteARun();
        ChooseFile(store->filePath("saved.bmf"));
        window->Command(kx::cmd::Save);
        QVERIFY(Enabled());  // saving keeps the run on show
        window->Command(kx::cmd::Close);
        QVERIFY(!Enabled());
        ExpectRefusalBox();
    }
};

static RegisterShellTest<ExportJsonTest> registered;

}  // namespace kxtest

#include "export_json_test.moc"

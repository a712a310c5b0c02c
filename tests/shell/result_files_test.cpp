// Result files through the menu: Save with its overwrite question, Close, Open and
// drops, and the menu states each leaves.
#include <unistd.h>

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <memory>
#include <optional>

#include "main/engine/result_file.h"
#include "main/shell/typed_file_name.h"
#include "shell_fixture.h"
#include "shell_tests.h"
#include "support/scoped_mount.h"

namespace kxtest {

// Takes result files through the window's commands and drop handling, then compares the bytes on
// disk, the lines shown, the caption, isnew and the enabled commands. Before each test init makes
// a window and completes a run, so tests begin with unsaved results and isnew at 1. A test that
// wants to open or drop a file without the save question first sets isnew to 0. File names and box
// answers are set up before the command that asks for them, and files are created inside the
// fixture's store directory.
class ResultFilesTest : public QObject, ShellFixture {
    Q_OBJECT

    QByteArray Read(const QString& path) {
        // A file that cannot be opened reads as empty, so a missing file shows up as a failed
        // comparison in the caller.
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    bool Enabled(int c) { return item(c)->isEnabled(); }
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QString path = store->filePath(name);
        // The file object closes when the function returns, so the bytes are written out by the
        // time the caller uses the path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Drags a file onto `target` as a file manager would, proposing a move (Shift held)
    // while offering a copy too; records whether each event was accepted, and how.
    struct DragOutcome {
        // proposed is the action the event suggested on entering; action is the one in force after
        // the drop was handled. Comparing them shows whether the target overrode the suggestion.
        Qt::DropAction proposed;
        bool enter, move, drop;
        Qt::DropAction action;
    };
    static DragOutcome DragFileOnto(QWidget* target, const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const QPointF at(20, 20);
        QDragEnterEvent enter(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QDragMoveEvent move(at.toPoint(), offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QDropEvent drop(at, offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        // sendEvent returns after the event is handled, so the mime data can live on the stack and
        // the accepted flags can be read directly. The order is that of a real drag, and all three
        // events are sent even when the first is refused, so a refusal is checked at each stage.
        QApplication::sendEvent(target, &enter);
        QApplication::sendEvent(target, &move);
        QApplication::sendEvent(target, &drop);
        return {enter.proposedAction(), enter.isAccepted(), move.isAccepted(), drop.isAccepted(),
                drop.dropAction()};
    }

  private slots:
    void init() {
        MakeWindow();
        // A failed run here makes Qt Test skip the test slot, which could not rely on having
        // results.
        QVERIFY(RunNewTest());
    }
    void cleanup() { DropWindow(); }

    void saveWritesTheTextAndAsksBeforeOverwriting() {
        const QString path = store->filePath("run.bmf");
        ChooseFile(path);
        window->Command(kx::cmd::Save);
        const std::vector<std::string> text = lines();
        QCOMPARE(Read(path).toStdString(), kx::ResultFileContents(text));
        QCOMPARE(caption(), path);
        QCOMPARE(window->isnew, 0);
        QVERIFY(!Enabled(kx::cmd::Save));
        QVERIFY(Enabled(kx::cmd::Close));

        // Saving again onto it asks; No leaves the file as it was.
        kx::output_string("a later line");
        QString title, question;
        ChooseFile(path);
        AnswerBox("No", &title, &question);
        // Save is gray once the results are saved, so the second attempt goes through Save As.
        window->Command(kx::cmd::SaveAs);
        QCOMPARE(question, QString("File Already Exists!  Overwrite?"));
        QCOMPARE(title, QString("File Exception"));
        // After No the file must equal the older copy in text; after Yes, further down, it must
        // equal the current lines.
        QCOMPARE(Read(path).toStdString(), kx::ResultFileContents(text));

        ChooseFile(path);
        AnswerBox("Yes");
        window->Command(kx::cmd::SaveAs);
        QCOMPARE(Read(path).toStdString(), kx::ResultFileContents(lines()));
    }

    // A name typed without an extension is saved as a .BMF file, which the Open dialog's
    // filter lists; a name with an extension keeps it.
    void aNameTypedWithoutAnExtensionIsSavedAsABenchmarkFile() {
        const std::pair<QString, QString> cases[] = {{"run1", "run1.BMF"},
                                                     {"run1.txt", "run1.txt"}};
        for (const auto& [typed, saved] : cases) {
            ChooseFile(store->filePath(typed));
            window->Command(kx::cmd::SaveAs);
            QCOMPARE(Read(store->filePath(saved)).toStdString(), kx::ResultFileContents(lines()));
            QCOMPARE(caption(), store->filePath(saved));
        }
        // The extension must replace the typed name rather than produce a second file, and the
        // listing must show run1.BMF alone, without run1.txt.
        QVERIFY(!QFile::exists(store->filePath("run1")));
        QCOMPARE(QDir(store->path()).entryList({"*.BMF"}, QDir::Files), QStringList{"run1.BMF"});
    }

    void theDefaultExtensionGoesOnlyOnANameWithoutOne() {
        // Only the last part of the path counts: the dot in /d.x is ignored, and a leading dot, as
        // in .hidden, does not start an extension. A trailing dot, as in run1., counts as one
        // already given, and an empty name stays empty, so a cancelled dialog does not turn into a
        // file called .BMF.
        const std::pair<QString, QString> cases[] = {
            {"/d/run1", "/d/run1.BMF"},
            {"/d/run1.txt", "/d/run1.txt"},
            {"/d/run1.bmf", "/d/run1.bmf"},
            {"/d/a.b.c", "/d/a.b.c"},
            {"/d/run1.", "/d/run1."},
            {"/d/.hidden", "/d/.hidden.BMF"},
            {"/d.x/run1", "/d.x/run1.BMF"},
            {"run1", "run1.BMF"},
            {"", ""},
        };
        for (const auto& [typed, completed] : cases)
            QCOMPARE(kx::WithDefaultExtension(typed, ".BMF"), completed);
    }

    void aCancelledSaveChangesNothing() {
        const QString before = caption();
        ChooseFile("");
        window->Command(kx::cmd::Save);
        // A cancelled dialog must leave no trace of a file: isnew stays 1, Save stays available
        // and Close stays gray.
        QCOMPARE(window->files()->filetest(), 0);
        QCOMPARE(window->isnew, 1);
        QVERIFY(Enabled(kx::cmd::Save));
        QVERIFY(!Enabled(kx::cmd::Close));
        QCOMPARE(caption(), before);
    }

    void closeBlanksTheTextAndGraysTheFileCommands() {
        QString text;
        // The results from init have never been saved, so Close has no file to act on and says so.
        AnswerBox("OK", nullptr, &text);
        window->Command(kx::cmd::Close);
        QCOMPARE(text, QString("No opened file handles."));

        const QString path = store->filePath("run.bmf");
        ChooseFile(path);
        window->Command(kx::cmd::Save);
        const std::size_t count = lines().size();
        window->Command(kx::cmd::Close);
        // Close empties the lines but keeps their number, so code that counts lines sees the same
        // count before and after.
        QCOMPARE(lines().size(), count);
        for (const std::string& line : lines()) QVERIFY(line.empty());
        QCOMPARE(caption(), QString("KESTRIX"));
        for (int c :
             {kx::cmd::Save, kx::cmd::SaveAs, kx::cmd::Print, kx::cmd::Mail, kx::cmd::Close})
            QVERIFY(!Enabled(c));
    }

    void openAndDropLoadTheFileWithASpacePerLine() {
        const QString path = store->filePath("three.bmf");
        {
            // The inner block closes the file before Open reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("a\r\nbc\r\n\r\nno break at the end");
        }
        // Each CRLF ends one line, which is loaded with a space appended: "a" becomes "a ", and
        // the empty third line becomes " ". The last piece has no line break and is not loaded, so
        // four pieces in the file give three lines.
        const std::vector<std::string> expected{"a ", "bc ", " "};
        window->isnew = 0;
        ChooseFile(path);
        window->Command(kx::cmd::Open);
        QCOMPARE(lines(), expected);
        QCOMPARE(caption(), path);
        QVERIFY(!Enabled(kx::cmd::Save));
        for (int c : {kx::cmd::SaveAs, kx::cmd::Print, kx::cmd::Mail, kx::cmd::Close})
            QVERIFY(Enabled(c));

        // Emptied first, so that the lines compared next come from the drop and not from the Open
        // before it.
        kx::szGreeting().Clear();
        window->HandleDrop({QUrl::fromLocalFile(path)});
        QCOMPARE(lines(), expected);
        QCOMPARE(window->isnew, 0);
    }

    void openingWithUnsavedResultsAsksFirst() {
        AnswerBoxThenChooseFile("Yes", "");
        window->Command(kx::cmd::Open);  // Yes goes to Save as and ends Open
        QCOMPARE(window->isnew, 1);

        const QString path = store->filePath("x.bmf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x\r\n");
        // Closed by hand because f stays in scope while Open reads the file.
        f.close();
        AnswerBox("No");
        ChooseFile(path);
        window->Command(kx::cmd::Open);
        QCOMPARE(lines(), std::vector<std::string>{"x "});
    }

    void aDropIsTakenAsACopyAndRefusedEverywhereDuringARun() {
        const QString path = WriteFile("dropped.bmf", "dropped line\r\n");
        const std::vector<std::string> expected{"dropped line "};
        // The results area's viewport is a widget of its own lying over the window, so a drop
        // there must work as well as one on the window itself.
        QWidget* targets[] = {window.get(), window->results()->viewport()};
        for (QWidget* target : targets) {
            window->isnew = 0;
            kx::szGreeting().Clear();
            const DragOutcome outcome = DragFileOnto(target, path);
            QCOMPARE(outcome.proposed, Qt::MoveAction);
            QVERIFY(outcome.enter && outcome.move && outcome.drop);
            // The move is turned into a copy because a drag source commonly deletes its original
            // after a move, and the user's file must survive being opened.
            QCOMPARE(outcome.action, Qt::CopyAction);
            QCOMPARE(lines(), expected);
        }

        RunOnlyCpuTests({7});
        window->Command(kx::cmd::NewTest);
        QVERIFY(window->running());
        for (QWidget* target : targets) {
            const DragOutcome outcome = DragFileOnto(target, path);
            QVERIFY(!outcome.enter && !outcome.move && !outcome.drop);
        }
        // The run is seen through to its end to show that the refused drops were not merely put
        // off: after pending events are processed, the caption and lines belong to the run and not
        // to the file.
        QVERIFY(WaitUntil([&] { return !window->running(); }, 120000));
        QApplication::processEvents();
        QCOMPARE(caption(), QString("Kestrix"));
        QVERIFY(lines() != expected);
    }

    void aFileTheUserMayOnlyReadOpensAndSavingOverItFailsAsAnySaveDoes() {
        // Root is not stopped by file modes: there the file sits on a read-only mount.
        const QString source = store->filePath("source");
        QDir().mkpath(source);
        const QByteArray bytes = "kept line\r\n";
        {
            QFile f(source + "/kept.bmf");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        QString dir = source;
        // Declared at function level so that the mount outlasts the branch that creates it and is
        // still there for the save attempt.
        std::optional<ScopedMount> mount;
        if (::geteuid() == 0) {
            const QString where = store->filePath("read-only");
            mount.emplace(ScopedMount::ReadOnlyBind(source.toStdString(), where.toStdString()));
            if (!mount->ok()) QSKIP(mount->reason().c_str());
            dir = where;
        } else {
            QVERIFY(
                QFile::setPermissions(source + "/kept.bmf", QFile::ReadOwner | QFile::ReadGroup));
        }
        const QString path = dir + "/kept.bmf";
        QFile probe(path);
        // Confirms that the file really refuses writing. If it could be opened for both, the rest
        // of the test would prove nothing.
        QVERIFY(!probe.open(QIODevice::ReadWrite));

        window->isnew = 0;
        auto refused = std::make_shared<QString>();
        // This handler is expected not to fire, so it may still be waiting after Open returns. It
        // therefore shares ownership of its two values instead of referring to locals, and the
        // flag, cleared after Open, makes it decline any later box.
        auto during_open = std::make_shared<bool>(true);
        WhenModal([refused, during_open](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!*during_open || !box || box->text() != "Could not open the file.") return false;
            *refused = box->text();
            box->accept();
            return true;
        });
        ChooseFile(path);
        window->Command(kx::cmd::Open);
        *during_open = false;
        // Still empty, so no box refused the file: Open must ask for read access only.
        QCOMPARE(*refused, QString());
        QCOMPARE(lines(), std::vector<std::string>{"kept line "});
        QCOMPARE(caption(), path);
        QCOMPARE(window->isnew, 0);

        QString question, failure;
        ChooseFile(path);
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) return false;
            question = box->text();
            // Prepared before the click, because clicking Yes leads straight to the failure box,
            // which needs its answer waiting.
            AnswerBox("OK", nullptr, &failure);  // the box that follows Yes
            box->button(QMessageBox::Yes)->click();
            return true;
        });
        window->Command(kx::cmd::SaveAs);
        QCOMPARE(question, QString("File Already Exists!  Overwrite?"));
        QCOMPARE(failure, QString("Error Writing file!"));
        // The failed save must not have truncated or altered the file.
        QCOMPARE(Read(path), bytes);
    }

    void aFileThatCannotBeOpenedLeavesTheResultsAlone() {
        const auto before = lines();
        // With nothing unsaved there is no save question, so the single prepared answer goes to
        // the failure box.
        window->isnew = 0;
        QString title, text;
        AnswerBox("OK", &title, &text);
        window->HandleDrop({QUrl::fromLocalFile(store->filePath("missing.bmf"))});
        QCOMPARE(text, QString("Could not open the file."));
        QCOMPARE(title, QString("File Exception"));
        QCOMPARE(lines(), before);
    }
};

static RegisterShellTest<ResultFilesTest> registered;

}  // namespace kxtest

#include "result_files_test.moc"

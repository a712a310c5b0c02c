// The main window: menu 10, the results window in the left half, the comparison view
// in the right half on demand, the half-second housekeeping timer, dropped files and
// the command dispatcher that every menu command and every internal command goes to.
#pragma once

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "main/engine/run_context.h"
#include "main/engine/run_results.h"

class QAction;
class QDropEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;

namespace kx {

class ComparisonView;
class HelpViewer;
class MailSender;
class ProgressWindow;
class ResultFiles;
class ResultsWindow;
class RunArchive;
class RunController;

class MainWindow : public QMainWindow {
    Q_OBJECT

  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Carries out one command (a menu command or an internal one).
    void Command(int command);
    // Delivers a command later from any thread, as a message posted to this window.
    void PostCommand(int command);

    // Menu states and check marks by command number.
    QAction* action(int command) const;
    void SetItemEnabled(int command, bool enabled);
    void SetItemChecked(int command, bool checked);
    // Adds a Test Drives item (the disk module's enumeration).
    QAction* AddDriveItem(int command, const QString& text, bool before_placeholder);

    ResultsWindow* results() const { return results_; }
    ResultFiles* files() const { return files_.get(); }
    ComparisonView* comparison() const { return comparison_.get(); }
    // The results database, served on a thread of its own.
    RunArchive* archive() const { return archive_.get(); }
    HelpViewer* help();
    // The mail sender, whose thread this window outlives.
    MailSender* mail() const { return mail_.get(); }
    // The printer and page set-up chosen in Printer setup and Print, kept for the next print.
    QPrinter* printer();
    bool running() const;
    // Client size of the main window's work area (nXClnt, nYClnt).
    QSize clientSize() const;
    // What New Test runs: the kind the Run menu checks and the drives Test Drives checks.
    RunKind chosen_run_kind() const { return run_kind_; }
    const DriveChoice& chosen_drives() const { return drives_; }
    // The CPU tests New Test runs: all of them, unless a caller (a test) chooses fewer.
    void ChooseCpuTests(const std::array<bool, kNumTests>& tests) { cpu_tests_ = tests; }

    // 1 while the shown results come from a run that has not been saved.
    int isnew = 0;

    // A drop on the main or the results window: the save question, then the first file.
    void HandleDrop(const QList<QUrl>& urls);
    // Drag enter, move and drop on the main or the results window: accepts the drag as
    // a copy of files, or refuses it (during a run, or without a copy of files offered).
    bool AcceptDrag(QDropEvent* event) const;

    // Asks "Do you want to save this test?"; true for Yes.
    bool AskToSave(const QString& caption);

    // The results of the run the window shows, kept when a run completes for Export
    // JSON; a result file that is opened or closed shows no run, so they are forgotten.
    const std::optional<RunResults>& shown_run() const { return shown_run_; }
    void ForgetShownRun();

  signals:
    void runFinished();

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void BuildMenu();
    void LayOut();
    void NewTest();
    void Exit();
    void ChooseRun(int command);
    void ToggleDrive(int command);
    void About();
    void ExportShownRun();
    // Off during a run: every menu item but Stop Test is held disabled, and what the
    // items were is given back at the run's end.
    void SetInputEnabled(bool enabled);
    // Stop Test: asks the run to end at its next safe point.
    void StopRun();
    void OnRunFinished();
    // A completed run into the results database, when the preferences say so; a
    // database that cannot take it is told in a box, and the run stays in the window.
    void KeepInDatabase(const RunResults& results);
    // A close during a run: says why it waits and, if the user agrees, closes at its end.
    void AskToCloseAfterRun();

    QMdiArea* mdi_ = nullptr;
    QMdiSubWindow* results_frame_ = nullptr;
    ResultsWindow* results_ = nullptr;
    QMap<int, QAction*> actions_;
    QMenu* drives_menu_ = nullptr;
    QMenu* file_menu_ = nullptr;
    // During a run: each held item's state, which SetItemEnabled changes meanwhile.
    std::optional<QMap<int, bool>> held_;
    std::unique_ptr<RunArchive> archive_;
    std::unique_ptr<ResultFiles> files_;
    std::unique_ptr<ComparisonView> comparison_;
    std::unique_ptr<ProgressWindow> progress_;
    std::unique_ptr<RunController> run_;
    std::unique_ptr<HelpViewer> help_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<MailSender> mail_;
    int timer_id_ = 0;
    bool exiting_ = false;
    bool close_question_open_ = false;
    bool close_after_run_ = false;
    bool close_after_mail_ = false;
    std::optional<RunResults> shown_run_;
    RunKind run_kind_ = RunKind::AllTests;
    DriveChoice drives_ = kFirstDriveOnly;
    std::array<bool, kNumTests> cpu_tests_ = RunContext::AllCpuTests();
};

// The main window, for the parts of the shell that issue commands.
MainWindow* TheMainWindow();

}  // namespace kx

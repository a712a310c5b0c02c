// The main window and the command dispatcher.
#include "main/shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrinter>
#include <QScreen>
#include <QTimerEvent>
#include <QUrl>
#include <utility>

#include "main/disk/drive_table.h"
#include "main/engine/result_file.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/mail/smtp_client.h"
#include "main/report/stored_run_rows.h"
#include "main/resources/command_ids.h"
#include "main/resources/menu_table.h"
#include "main/settings/machine_description.h"
#include "main/settings/preferences.h"
#include "main/shell/gui_message_sink.h"
#include "main/shell/results_window.h"
#include "main/shell/run_archive.h"
#include "main/shell/run_controller.h"
#include "main/shell/shell_parts.h"
#include "main/shell/shell_state.h"
#include "platform/stop_request.h"
#include "ui/message_box.h"

namespace kx {
// The work area's size as LayOut last measured it, in pixels; both are 0 until the first layout.
int nXClnt = 0;
int nYClnt = 0;
}  // namespace kx

// The resources live in a static library, whose unreferenced objects the linker would
// drop: they are registered by name instead.
static void RegisterResources() {
    // The macro declares a function of the global namespace, so this call has to stay outside
    // namespace kx.
    Q_INIT_RESOURCE(kestrix);
}

namespace kx {
namespace {

// Set first thing in the constructor, so code called while the window is being built can already
// reach it; null again once the destructor has run.
MainWindow* g_main_window = nullptr;

constexpr const char* kSaveQuestion = "Do you want to save this test?";
constexpr const char* kCloseDuringRun =
    "A test is running.\nStop it at the end of the current pass and close Kestrix?";

}  // namespace

MainWindow* TheMainWindow() {
    return g_main_window;
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    g_main_window = this;
    RegisterResources();
    InstallGuiMessageSink(this);  // the engine's boxes are owned by this window
    // A window closed during a send closes once the send has stopped.
    mail_ = std::make_unique<MailSender>([this] {
        // Queued, so close() runs later from this window's event loop and not inside the sender's
        // callback, whichever thread that comes on.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (close_after_mail_) close();
            },
            Qt::QueuedConnection);
    });
    setObjectName(szAppName);
    setWindowTitle(szTitle);
    setAcceptDrops(true);
    BuildMenu();

    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("client");
    setCentralWidget(mdi_);

    // The results text starts empty; the results window writes the banner lines.
    szGreeting().Clear();
    results_ = new ResultsWindow(this);
    results_frame_ = mdi_->addSubWindow(results_, Qt::SubWindow | Qt::WindowTitleHint);
    results_frame_->setObjectName("NewClass");
    results_frame_->setWindowIcon(QIcon(":/kestrix.png"));
    results_frame_->setWindowTitle("Choose Menu Item 'New Test' to Begin");
    results_frame_->setAcceptDrops(true);
    results_frame_->show();

    archive_ = std::make_unique<RunArchive>();
    files_ = std::make_unique<ResultFiles>(this);
    comparison_ = std::make_unique<ComparisonView>(this, mdi_);
    progress_ = std::make_unique<ProgressWindow>(this);
    run_ = std::make_unique<RunController>(this);
    connect(run_.get(), &RunController::finished, this, &MainWindow::OnRunFinished);

    QScreen* screen = QGuiApplication::primaryScreen();
    QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // move() places the frame, so the caption bar sits at the corner and stays on the
    // screen; setGeometry() would put the client area there and the frame above it.
    move(available.topLeft());
    resize(available.width() * 3 / 4, available.height() * 3 / 4);

    // Without a stored machine description the Configuration dialog opens by itself.
    if (GetRegEntry2() == 1) PostCommand(cmd::Configuration);

    // Twice a second timerEvent calls into comparison_, which therefore has to exist before the
    // timer starts.
    timer_id_ = startTimer(500);
    SetItemChecked(cmd::RunAllTests, true);
}

MainWindow::~MainWindow() {
    // The run and the send are ended while the window is still whole, since the mail callback and
    // the run's boxes refer to it; only then do the sink and the global pointer go.
    if (run_) run_->Wait();
    mail_.reset();  // stops a send still running and waits for its thread
    platform::InstallMessageSink(nullptr);
    g_main_window = nullptr;
}

void MainWindow::BuildMenu() {
    QMap<QString, QMenu*> popups;
    QMenu* target = nullptr;
    // Walks the table in order, making a popup the first time its name appears; the first one made
    // is kept as file_menu_, the popup that stays usable during a run. Between SubmenuStart and
    // SubmenuEnd, `target` sends the items into the submenu instead of the popup.
    for (const MenuItem& item : MainMenuTable()) {
        QString popup = QString::fromStdString(item.popup);
        if (!popups.contains(popup)) popups[popup] = menuBar()->addMenu(popup);
        if (!file_menu_) file_menu_ = popups[popup];
        QMenu* menu = target ? target : popups[popup];
        switch (item.kind) {
            case MenuItemKind::Separator:
                menu->addSeparator();
                break;
            case MenuItemKind::SubmenuStart:
                target = menu->addMenu(QString::fromStdString(item.text));
                // Where AddDriveItem later inserts its items.
                drives_menu_ = target;
                break;
            case MenuItemKind::SubmenuEnd:
                target = nullptr;
                break;
            case MenuItemKind::Command: {
                QString text = QString::fromStdString(item.text);
                // A tab parts the label from the shortcut: "Open\tCtrl+O" gives the label "Open"
                // and the key Ctrl+O. Without a tab this section is empty and no shortcut is set.
                QString shortcut = text.section('\t', 1);
                QAction* a = menu->addAction(text.section('\t', 0, 0));
                if (!shortcut.isEmpty()) a->setShortcut(QKeySequence(shortcut));
                a->setData(item.command);
                a->setEnabled(item.enabled);
                // Only the Run choices and the drive items ever carry a check mark.
                const bool checkable =
                    (item.command >= cmd::RunAllTests && item.command <= cmd::LastDrive);
                a->setCheckable(checkable);
                a->setChecked(item.checked);
                const int command = item.command;
                // Qt flips a checkable item before it emits triggered, so the flip is undone
                // first. For a checked drive: the click unchecks it, the handler checks it again,
                // and ToggleDrive then reads "checked" and turns both the mark and the choice off.
                // setChecked does not emit triggered, so nothing loops.
                connect(a, &QAction::triggered, this, [this, a, command] {
                    // Check marks follow the dispatcher, not the click.
                    if (a->isCheckable()) a->setChecked(!a->isChecked());
                    Command(command);
                });
                actions_[command] = a;
                break;
            }
        }
    }
}

QAction* MainWindow::action(int command) const {
    return actions_.value(command, nullptr);
}

// While a run holds the menu, a change goes into the held states and shows only when
// SetInputEnabled(true) gives them back. Stop Test is never held and changes at once. A command
// without a menu item is ignored.
void MainWindow::SetItemEnabled(int command, bool enabled) {
    if (held_ && command != cmd::StopTest && held_->contains(command)) {
        (*held_)[command] = enabled;
        return;
    }
    if (QAction* a = action(command)) a->setEnabled(enabled);
}

void MainWindow::SetItemChecked(int command, bool checked) {
    if (QAction* a = action(command)) a->setChecked(checked);
}

// With before_placeholder false, the item already standing at FirstDrive takes the new text and
// number and is returned. Otherwise, or if there is no such item, a new one is made and put before
// it; with a null placeholder insertAction appends.
QAction* MainWindow::AddDriveItem(int command, const QString& text, bool before_placeholder) {
    QAction* placeholder = action(cmd::FirstDrive);
    if (!before_placeholder && placeholder) {
        placeholder->setText(text);
        placeholder->setData(command);
        return placeholder;
    }
    QAction* a = new QAction(text, drives_menu_);
    a->setCheckable(true);
    a->setData(command);
    drives_menu_->insertAction(placeholder, a);
    // Undoes Qt's own flip, as in BuildMenu, so that ToggleDrive sees the state from before the
    // click.
    connect(a, &QAction::triggered, this, [this, a, command] {
        a->setChecked(!a->isChecked());
        Command(command);
    });
    actions_[command] = a;
    return a;
}

HelpViewer* MainWindow::help() {
    // Built on first use and then kept, so later help commands reach the same viewer.
    if (!help_) help_ = std::make_unique<HelpViewer>(this);
    return help_.get();
}

QPrinter* MainWindow::printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return printer_.get();
}

bool MainWindow::running() const {
    // run_ is null while the constructor is still at work, and events handled then may ask.
    return run_ && run_->running();
}

QSize MainWindow::clientSize() const {
    // Falls back to the whole window for a call that comes before the work area exists.
    return mdi_ ? mdi_->size() : size();
}

bool MainWindow::AskToSave(const QString& caption) {
    QApplication::beep();
    // Only Yes counts as consent to save; closing the box by other means reads as No.
    return QMessageBox::question(results_, caption, kSaveQuestion,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::PostCommand(int command) {
    // Queued even when called on the window's own thread, so the command starts after the present
    // handler has returned. Commands posted one after another from one thread run in that order.
    QMetaObject::invokeMethod(
        this, [this, command] { Command(command); }, Qt::QueuedConnection);
}

void MainWindow::Command(int command) {
    switch (command) {
        case cmd::NewTest:
            NewTest();
            break;
        case cmd::StopTest:
            StopRun();
            break;
        case cmd::Open:
            files_->Open();
            break;
        case cmd::Save:
        case cmd::SaveAs:
            files_->Save();
            break;
        case cmd::ExportJson:
            ExportShownRun();
            break;
        case cmd::Close:
            files_->Close();
            break;
        case cmd::Preferences:
            OpenPreferencesDialog(this);
            break;
        case cmd::Mail:
            OpenMailDialog(this);
            break;
        case cmd::Exit:
            Exit();
            break;
        case cmd::ResultComparisons:
            comparison_->Create();
            LayOut();
            break;
        case cmd::CompareRuns:
            // Goes through the dispatcher rather than calling Create alone, so that a new view is
            // also given its place by LayOut before it is used.
            if (!comparison_->active()) Command(cmd::ResultComparisons);
            comparison_->CompareChosenRuns();
            break;
        case cmd::RunAllTests:
        case cmd::RunCpuTest:
        case cmd::RunDiskTest:
        case cmd::RunVideoTest:
            ChooseRun(command);
            break;
        case cmd::Configuration:
            OpenConfigurationDialog(this);
            break;
        case cmd::Print:
            PrintResults(this);
            break;
        case cmd::PrinterSetup:
            PrinterSetup(this);
            break;
        case cmd::HelpIndex:
            help()->ShowContents();
            break;
        case cmd::UsingHelp:
            help()->ShowUsingHelp();
            break;
        case cmd::About:
            About();
            break;
        default:
            // Numbers outside the drive range that no case names only repaint the results.
            if (command >= cmd::FirstDrive && command <= cmd::LastDrive)
                ToggleDrive(command);
            else
                results_->viewport()->update();
            break;
    }
}

void MainWindow::ChooseRun(int command) {
    // Exactly one of the four Run items ends up checked, which makes them act as a radio group.
    for (int c = cmd::RunAllTests; c <= cmd::RunVideoTest; ++c) SetItemChecked(c, c == command);
    // The kind is the command's distance from RunAllTests, so RunAllTests gives 0. The command
    // numbers have to stay consecutive and RunKind's values in the same order.
    run_kind_ = static_cast<RunKind>(command - cmd::RunAllTests);
}

void MainWindow::ToggleDrive(int command) {
    QAction* a = action(command);
    if (!a) return;
    const bool was_checked = a->isChecked();
    a->setChecked(!was_checked);
    // The mark and the choice change together: FirstDrive maps to index 0, the next number to 1.
    // Command has already checked the range, and a number without an item returned above with the
    // choice unchanged.
    drives_[static_cast<std::size_t>(command - cmd::FirstDrive)] = !was_checked;
}

void MainWindow::About() {
    ShowMessageBox(results_,
                   {"Kestrix 1.0 beta 3", "About Kestrix", platform::MessageIcon::Information},
                   false);
}

void MainWindow::ExportShownRun() {
    // The menu item is disabled during a run, but a posted command can still arrive.
    if (running()) return;
    if (!shown_run_) {
        ShowMessageBox(
            results_,
            {"The results shown are not those of a run made in this window: there is no run to "
             "export. Choose New Test to make one.",
             "Export JSON", platform::MessageIcon::Information},
            false);
        return;
    }
    ExportJson(this, *shown_run_);
}

void MainWindow::ForgetShownRun() {
    shown_run_.reset();
    SetItemEnabled(cmd::ExportJson, false);
}

void MainWindow::NewTest() {
    if (running()) return;
    // Asked before anything is closed or cleared, because saving needs the text and state of the
    // previous run.
    if (isnew == 1 && AskToSave("File Exception")) Command(cmd::Save);
    files_->CloseOpenFiles();
    isnew = 1;
    // The choices are copied into the context here, on the window's thread, as one fixed set for
    // the run.
    RunContext context;
    context.mode = RunModeForNewTest();
    context.kind = run_kind_;
    context.tests = cpu_tests_;
    context.drives = drives_;
    context.fixed_drives = FixedDriveCount();
    if (comparison_->active()) comparison_->Destroy();
    progress_->Forget();
    szGreeting().Clear();
    results_frame_->setWindowTitle(files_->CurrentFile());
    results_->ResetScrolling();
    results_->FollowRun(true);
    results_->viewport()->update();
    // Enabled before the menu is held, so that the held states record them as enabled and they
    // come back usable at the run's end.
    for (int c : {cmd::Save, cmd::SaveAs, cmd::Print, cmd::Mail}) SetItemEnabled(c, true);
    ForgetShownRun();  // until this run completes
    SetInputEnabled(false);
    // A stop request left from an earlier run would end this one early. Clearing it before Start
    // also means that a request made once the run is under way is not wiped.
    platform::ClearStopRequest();
    run_->Start(context);
}

void MainWindow::StopRun() {
    // Nothing to stop, and a request made now would have no run to end.
    if (!running()) return;
    // The engine path of kestrix-cli's first signal: the run ends at the end of the pass
    // in progress, its threads joined, and the unfinished test reads "Test Aborted!".
    platform::RequestStop();
    // One request is enough, so the item goes grey until the next run enables it. If a close is
    // pending, its own caption stays in the title.
    SetItemEnabled(cmd::StopTest, false);
    if (!close_after_run_)
        setWindowTitle(QString("%1 - stops at the end of the current pass").arg(szTitle));
}

void MainWindow::OnRunFinished() {
    results_->FollowRun(false);  // the run's lines were delivered before its end
    // The run's results, as the record holds them now that GoMain has returned.
    shown_run_ = CurrentRunResults();
    // Still held at this point, so this only records "enabled" for Export JSON; the next line
    // applies it together with the other items' states.
    SetItemEnabled(cmd::ExportJson, true);
    SetInputEnabled(true);
    if (!close_after_run_) setWindowTitle(szTitle);
    KeepInDatabase(*shown_run_);
    results_->viewport()->update();
    emit runFinished();
    // Last, so that the run has been handed to the archive and listeners have been told before the
    // window goes. This is the close that AskToCloseAfterRun promised.
    if (FatalShutdownRequested() || close_after_run_) close();
}

void MainWindow::KeepInDatabase(const RunResults& results) {
    // The database keeps whole runs, as kestrix-cli's store does: a stopped run stays in
    // the window, where File > Save keeps it.
    if (results.stopped || !RunCompleted(results) || !StoreCompletedRuns()) return;
    // The report as a result file of it holds it, written now, before anything can
    // change the window's text.
    history::StoredRun run = StoredRunOf(results, ResultFileContents(szGreeting().Lines()));
    // The run is moved into the archive, which reports back through the callback; the window's own
    // copy in shown_run_ is not touched.
    archive_->Store(
        std::move(run), this,
        [this](std::optional<std::int64_t> id, const RunArchive::Outcome& outcome) {
            // An id means the run was stored, and success is silent; without one, the outcome
            // names the database and the error.
            if (id) return;
            ShowMessageBox(
                results_,
                {"This run could not be kept in the results database " + outcome.where + ":\n" +
                     outcome.error +
                     "\n\nThe run stays in the window: File > Save keeps it as a result file.",
                 "Database Exception", platform::MessageIcon::Warning},
                false);
        });
}

void MainWindow::SetInputEnabled(bool enabled) {
    // A second call to disable finds held_ already filled and leaves it alone; taking the states
    // again would record every item as disabled and lose what to restore.
    if (!enabled && !held_) {
        held_.emplace();
        for (auto it = actions_.cbegin(); it != actions_.cend(); ++it) {
            if (it.key() == cmd::StopTest) continue;
            held_->insert(it.key(), it.value()->isEnabled());
            it.value()->setEnabled(false);
        }
    } else if (enabled && held_) {
        // held_ is emptied before the states are applied, so from here on SetItemEnabled acts on
        // the items directly again.
        const QMap<int, bool> states = *std::exchange(held_, std::nullopt);
        for (auto it = states.cbegin(); it != states.cend(); ++it)
            if (QAction* a = action(it.key())) a->setEnabled(it.value());
    }
    SetItemEnabled(cmd::StopTest, !enabled);
    // The popups without Stop Test do not open during a run.
    for (QAction* popup : menuBar()->actions())
        if (popup->menu() != file_menu_) popup->setEnabled(enabled);
    setAcceptDrops(enabled);
    results_frame_->setAcceptDrops(enabled);
    // Reaches dialogs that are direct children of this window, such as an open help window; boxes
    // owned by the results window are left out.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isWindow() && qobject_cast<QDialog*>(w) && w->parentWidget() == this)
            w->setEnabled(enabled);
}

void MainWindow::Exit() {
    if (isnew == 1 && AskToSave("File Exeption")) {
        Command(cmd::SaveAs);
        // Anything but 1 after the save keeps the program open, so the unsaved run is still there.
        if (files_->filetest() != 1) return;
    }
    files_->CloseOpenFiles();
    exiting_ = true;
    close();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayOut();
}

void MainWindow::LayOut() {
    // The frame takes the left half, rounded down: a work area 1001 wide gives it 500. A resize
    // can come before comparison_ is built, hence the check below.
    const QSize client = clientSize();
    nXClnt = client.width();
    nYClnt = client.height();
    results_frame_->setGeometry(0, 0, nXClnt / 2, nYClnt);
    results_->RecomputeLimits(QSize(nXClnt, nYClnt));
    if (comparison_) comparison_->LayOut(client);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A close passes two gates, the run and then the send. Each refuses the event but leaves a
    // flag or question behind that leads to another close() when the work ends, and that call
    // passes through here again from the top.
    if (running()) {
        // A run ends at a safe point, its threads joined, never killed.
        event->ignore();
        AskToCloseAfterRun();
        return;
    }
    if (mail_->busy()) {
        // The send ends at its next wait for the server, without further boxes.
        close_after_mail_ = true;
        mail_->Stop();
        event->ignore();
        return;
    }
    killTimer(timer_id_);
    // No timer has the id 0, so a timer event still on its way is no longer taken for the
    // housekeeping one.
    timer_id_ = 0;
    event->accept();
    // Ends the event loop explicitly, even if other top-level windows are still open.
    QApplication::quit();
}

void MainWindow::AskToCloseAfterRun() {
    // The question runs its own event loop, so another close can arrive while it is open; that
    // one, and any after a Yes, must not open a second box.
    if (close_question_open_ || close_after_run_) return;
    close_question_open_ = true;
    const bool yes = QMessageBox::question(this, szTitle, kCloseDuringRun,
                                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    close_question_open_ = false;
    if (!yes) return;
    // Set before StopRun, which then leaves the caption below in place, and before the run's end,
    // where OnRunFinished reads it.
    close_after_run_ = true;
    setWindowTitle(QString("%1 - closes when the run stops").arg(szTitle));
    StopRun();
    if (!running()) close();  // the run ended while the question was open
}

// Enter, move and drop events share the base QDropEvent, so one test serves all three. A source
// that offers only a move is refused.
bool MainWindow::AcceptDrag(QDropEvent* event) const {
    // Refused during a run, so the cursor tells the user; taken as a copy, never as a
    // move, so the program the file came from keeps it.
    if (running() || !event->mimeData()->hasUrls() ||
        !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    AcceptDrag(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    AcceptDrag(event);
}

void MainWindow::dropEvent(QDropEvent* event) {
    // Tested again at the drop, because a run may have started since the drag entered.
    if (AcceptDrag(event)) HandleDrop(event->mimeData()->urls());
}

void MainWindow::HandleDrop(const QList<QUrl>& urls) {
    if (running()) return;
    // Checked before the save question, so a drop that cannot be opened asks nothing. Only the
    // first of several files is looked at.
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    // A Yes saves the run and ends there, leaving the dropped file unopened; a No goes on to open
    // it.
    if (isnew == 1 && AskToSave("File Exception")) {
        Command(cmd::SaveAs);
        return;
    }
    files_->Drop(urls.first().toLocalFile());
}

void MainWindow::timerEvent(QTimerEvent* event) {
    // Other timer ids belong to the base class and are passed on.
    if (event->timerId() == timer_id_)
        comparison_->CheckListStillOpen();
    else
        QMainWindow::timerEvent(event);
}

}  // namespace kx

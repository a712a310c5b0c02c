// The comparison view: the "Other Results" list of reference machines and, below
// them, the newest runs kept in the results database; the "Specifics" window, which
// paints the chosen machine's or stored run's result sheet and follows the list
// selection and the multi-thread setting every half second; and under it the score
// chart of this run against the reference machines and the chosen stored run, which
// follows the list selection as it changes. The stored runs are listed and read on the
// results database's own thread (RunArchive); the list and the sheet fill in when the
// answers arrive. Two stored runs picked together (Ctrl+click) are compared in a window
// of their own (Options > Compare Two Stored Runs, or the list's context menu).
#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimerEvent>
#include <algorithm>
#include <map>

#include "main/report/stored_run_rows.h"
#include "main/resources/command_ids.h"
#include "main/settings/preferences.h"
#include "main/shell/comparison_layout.h"
#include "main/shell/comparison_sheets.h"
#include "main/shell/main_window.h"
#include "main/shell/run_archive.h"
#include "main/shell/run_comparison_window.h"
#include "main/shell/score_chart.h"
#include "main/shell/scrolled_text.h"
#include "main/shell/shell_parts.h"
#include "main/shell/stored_run_sheet.h"
#include "main/shell/this_run_figures.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

// Which reference figures the sheets and the chart show: the preferences' switch.
int MultiThreadSwitch() {
    return CurrentPreferences().multi_thread_switch;
}

// The "Specifics" window: the sheet of the list's current selection.
class SpecificsWindow : public ScrolledText {
  public:
    SpecificsWindow(std::function<int()> selection,
                    std::function<std::vector<std::string>(int)> sheet)
        : selection_(std::move(selection)), sheet_(std::move(sheet)) {
        setObjectName("ScrollClass");
        timer_ = startTimer(500);
        if (timer_ == 0)
            platform::ShowMessage("Error Setting Timer Object!", "Timer Exception",
                                  platform::MessageIcon::Warning);
        lastbool_ = MultiThreadSwitch();
    }
    int lastm() const { return lastm_; }

  protected:
    std::vector<std::string> Lines() const override {
        lastm_ = selection_();
        const_cast<SpecificsWindow*>(this)->setProperty("lastm", lastm_);
        std::vector<std::string> lines = sheet_(lastm_);
        // What the window paints, for whoever looks at it from outside.
        QStringList painted;
        for (const std::string& line : lines) painted << QString::fromStdString(line);
        const_cast<SpecificsWindow*>(this)->setProperty("lines", painted);
        return lines;
    }
    void resizeEvent(QResizeEvent* event) override {
        ScrolledText::resizeEvent(event);
        const QSize client = viewport()->size();
        SetLimits(VerticalScrollMax(client.height(), metrics().nYChar),
                  HorizontalScrollMax(client.width(), metrics().nMaxWidth, 44));
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_) return;
        if (selection_() != lastm_ || MultiThreadSwitch() != lastbool_) {
            viewport()->repaint();
            lastbool_ = MultiThreadSwitch();
        }
    }

  private:
    std::function<int()> selection_;
    std::function<std::vector<std::string>(int)> sheet_;
    mutable int lastm_ = -1;
    int lastbool_ = 0;
    int timer_ = 0;
};

// Puts a frame back into its slot whenever the user moves or resizes it.
class SlotKeeper : public QObject {
  public:
    SlotKeeper(QMdiSubWindow* frame, std::function<QRect()> slot)
        : QObject(frame), frame_(frame), slot_(std::move(slot)) {
        frame->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && !restoring_) {
            const QRect slot = slot_();
            if (frame_->geometry() != slot) {
                restoring_ = true;
                frame_->setGeometry(slot);
                restoring_ = false;
            }
        }
        return false;
    }

  private:
    QMdiSubWindow* frame_;
    std::function<QRect()> slot_;
    bool restoring_ = false;
};

}  // namespace

// The newest stored runs the list shows.
constexpr int kStoredRunsListed = 50;
// The first list entry after the reference machines.
const int kFirstStoredEntry = static_cast<int>(scores().size());

struct ComparisonView::Impl {
    MainWindow* host;
    QMdiArea* area;
    QPointer<QMdiSubWindow> list_frame;  // hWndList
    QPointer<QListWidget> list;
    QPointer<QMdiSubWindow> sheet_frame;  // hListBox
    QPointer<SpecificsWindow> sheet;
    QPointer<QMdiSubWindow> chart_frame;
    QPointer<ScoreChart> chart;
    QPointer<RunComparisonWindow> compared;
    bool listboxactive = false;
    // This run's figures as they were when the view was created (command 111).
    std::optional<OverallFigures> run;
    // This run in the database's rows, for the stored runs' sheets; none before a run.
    std::optional<history::StoredRun> run_rows;
    // The stored runs as last listed, newest first, or why they could not be listed.
    std::vector<history::RunSummary> stored;
    std::string list_error;
    // Stored runs read back, and the reading that failed, by id; the ids asked for.
    std::map<std::int64_t, history::StoredRun> read;
    std::map<std::int64_t, std::string> read_errors;
    std::map<std::int64_t, bool> asked;
    // The context of the connections and answers that reach this object: they end with
    // it, even when the windows outlive it (the main window deletes its children last).
    QObject connections;

    ComparisonSlots Slots() const {
        return ComparisonSlotsFor(host->clientSize(), chart_frame != nullptr);
    }
    QRect SheetSlot() const { return Slots().sheet; }
    QRect ChartSlot() const { return Slots().chart; }
    int Selection() const { return list ? list->currentRow() : -1; }

    // The stored run a list entry names, or null.
    const history::RunSummary* StoredAt(int entry) const {
        const int i = entry - kFirstStoredEntry;
        return i >= 0 && i < static_cast<int>(stored.size()) ? &stored[static_cast<std::size_t>(i)]
                                                             : nullptr;
    }
    // Reads a stored run once; the sheet and the chart follow when it arrives.
    void Read(std::int64_t id) {
        if (asked[id]) return;
        asked[id] = true;
        host->archive()->Show(id, &connections,
                              [this, id](std::optional<history::StoredRun> stored_run,
                                         const RunArchive::Outcome& outcome) {
                                  if (stored_run)
                                      read[id] = std::move(*stored_run);
                                  else
                                      read_errors[id] = outcome.error;
                                  if (sheet) sheet->viewport()->update();
                                  ShowChart();
                              });
    }
    std::vector<std::string> SheetLines(int entry) {
        if (const ResultSheet* reference = SheetForEntry(entry, MultiThreadSwitch()))
            return {reference->begin(), reference->end()};
        const history::RunSummary* summary = StoredAt(entry);
        if (!summary) return {};
        const std::string name = "Run " + std::to_string(summary->id);
        if (auto found = read.find(summary->id); found != read.end()) {
            const ResultSheet stored_sheet = StoredRunSheet(found->second, run_rows);
            return {stored_sheet.begin(), stored_sheet.end()};
        }
        if (auto failed = read_errors.find(summary->id); failed != read_errors.end())
            return {name + " could not be read from the results database:", failed->second};
        Read(summary->id);
        return {"Reading " + name + " from the results database ..."};
    }
    void ShowChart() {
        if (!chart) return;
        const int entry = Selection();
        ScoreChartData data = MakeScoreChartData(run, entry, MultiThreadSwitch());
        if (const history::RunSummary* summary = StoredAt(entry)) {
            if (auto found = read.find(summary->id); found != read.end()) {
                if (auto figures = StoredOverallFigures(found->second))
                    data = WithChosenMachine(
                        std::move(data),
                        {"Run " + std::to_string(summary->id) + " - " + summary->host, entry,
                         *figures});
            } else {
                Read(summary->id);
            }
        }
        chart->Show(data);
    }
    // The reference machines' lines, then the stored runs (or why there are none).
    void FillList() {
        if (!list) return;
        list->clear();
        for (const std::string& line : scores()) list->addItem(QString::fromStdString(line));
        for (const history::RunSummary& summary : stored)
            list->addItem(QString::fromStdString(StoredRunEntry(summary)));
        if (!list_error.empty()) {
            auto* item = new QListWidgetItem(
                QString::fromStdString("Stored runs cannot be listed: " + list_error));
            item->setFlags(Qt::NoItemFlags);
            list->addItem(item);
        }
    }
    // Lists the stored runs anew; the entry chosen stays chosen.
    void ListStoredRuns() {
        host->archive()->List(
            kStoredRunsListed, &connections,
            [this](std::vector<history::RunSummary> runs, const RunArchive::Outcome& outcome) {
                if (!list) return;
                const int entry = Selection();
                const history::RunSummary* chosen = StoredAt(entry);
                const std::int64_t chosen_id = chosen ? chosen->id : 0;
                stored = std::move(runs);
                list_error = outcome.ok() ? std::string() : outcome.where + ": " + outcome.error;
                const QSignalBlocker quiet(list);
                FillList();
                int again = entry < kFirstStoredEntry ? entry : -1;
                for (std::size_t i = 0; i < stored.size(); ++i)
                    if (chosen_id != 0 && stored[i].id == chosen_id)
                        again = kFirstStoredEntry + static_cast<int>(i);
                list->setCurrentRow(again);
                if (sheet) sheet->viewport()->update();
                ShowChart();
            });
    }
};

ComparisonView::ComparisonView(MainWindow* host, QMdiArea* area) : d_(std::make_unique<Impl>()) {
    d_->host = host;
    d_->area = area;
    Impl* d = d_.get();
    // A run kept after the view was made joins its list.
    QObject::connect(host->archive(), &RunArchive::runStored, &d_->connections, [d] {
        if (d->listboxactive && d->list) d->ListStoredRuns();
    });
}

ComparisonView::~ComparisonView() = default;

bool ComparisonView::active() const {
    return d_->listboxactive;
}

void ComparisonView::Destroy() {
    if (d_->list_frame) delete d_->list_frame;
    if (d_->sheet_frame) delete d_->sheet_frame;
    if (d_->chart_frame) delete d_->chart_frame;
    d_->listboxactive = false;
}

void ComparisonView::Create() {
    Destroy();
    auto* list = new QListWidget;
    list->setObjectName("Other Results");
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    if (QAction* compare = d_->host->action(cmd::CompareRuns)) list->addAction(compare);
    d_->list = list;
    d_->list_frame = d_->area->addSubWindow(list);
    d_->list_frame->setAttribute(Qt::WA_DeleteOnClose);
    d_->list_frame->setWindowTitle("Other Results");
    d_->list_frame->setWindowIcon(QIcon(":/kestrix.png"));
    d_->list_frame->show();
    d_->listboxactive = true;

    Impl* d = d_.get();
    auto* sheet = new SpecificsWindow([d] { return d->Selection(); },
                                      [d](int entry) { return d->SheetLines(entry); });
    d_->sheet = sheet;
    d_->sheet_frame = d_->area->addSubWindow(sheet);
    d_->sheet_frame->setAttribute(Qt::WA_DeleteOnClose);
    d_->sheet_frame->setWindowTitle("Specifics");
    d_->sheet_frame->setWindowIcon(QIcon(":/kestrix.png"));
    d_->sheet_frame->setGeometry(d_->SheetSlot());
    new SlotKeeper(d_->sheet_frame, [d] { return d->SheetSlot(); });
    d_->sheet_frame->show();

    d_->run = ThisRunOverallFigures();
    // This run as the chart takes it: the engine's record (command 111 comes at the
    // run's end, before the window takes the run as the one it shows).
    d_->run_rows.reset();
    if (d_->run) d_->run_rows = StoredRunOf(CurrentRunResults(), std::string());
    // Read again: a run read before may since have been deleted from the database.
    d_->read.clear();
    d_->read_errors.clear();
    d_->asked.clear();
    auto* chart = new ScoreChart;
    d_->chart = chart;
    d_->chart_frame = d_->area->addSubWindow(chart);
    d_->chart_frame->setAttribute(Qt::WA_DeleteOnClose);
    d_->chart_frame->setWindowTitle("Score Chart");
    d_->chart_frame->setWindowIcon(QIcon(":/kestrix.png"));
    d_->chart_frame->setGeometry(d_->ChartSlot());
    new SlotKeeper(d_->chart_frame, [d] { return d->ChartSlot(); });
    // Closed by the user, the chart leaves its place to the sheet.
    QObject::connect(d_->chart_frame, &QObject::destroyed, &d_->connections, [d] {
        d->chart_frame = nullptr;  // the sheet's slot is the one without the chart from now on
        if (d->sheet_frame) d->sheet_frame->setGeometry(d->SheetSlot());
    });
    QObject::connect(list, &QListWidget::currentRowChanged, &d_->connections,
                     [d] { d->ShowChart(); });
    d_->ShowChart();
    d_->chart_frame->show();
    d_->ListStoredRuns();
}

void ComparisonView::LayOut(QSize client) {
    const ComparisonSlots slots_now = ComparisonSlotsFor(client, d_->chart_frame != nullptr);
    if (d_->sheet_frame) d_->sheet_frame->setGeometry(slots_now.sheet);
    if (d_->chart_frame) d_->chart_frame->setGeometry(slots_now.chart);
    if (!d_->listboxactive || !d_->list_frame) return;
    d_->list_frame->setGeometry(slots_now.list);
    d_->FillList();
    d_->list->setCurrentRow(2);
}

void ComparisonView::CompareChosenRuns() {
    std::vector<std::int64_t> ids;
    if (d_->list)
        for (const QModelIndex& index : d_->list->selectionModel()->selectedRows())
            if (const history::RunSummary* summary = d_->StoredAt(index.row()))
                ids.push_back(summary->id);
    if (ids.size() != 2) {
        platform::ShowMessage(
            "Pick two stored runs in Other Results to compare them: click the first and "
            "Ctrl+click the second.",
            "Compare Two Stored Runs", platform::MessageIcon::Information);
        return;
    }
    // The older run first, so the change reads from it to the newer one.
    std::sort(ids.begin(), ids.end());
    if (!d_->compared) {
        d_->compared = new RunComparisonWindow(d_->host, d_->host->archive());
        const QSize screen = d_->host->screen()->availableGeometry().size();
        d_->compared->resize(std::min(760, screen.width() - 40),
                             std::min(560, screen.height() - 60));
    }
    d_->compared->Compare(ids[0], ids[1]);
    d_->compared->show();
    d_->compared->raise();
    d_->compared->activateWindow();
}

void ComparisonView::CheckListStillOpen() {
    if (d_->listboxactive && !d_->list_frame) d_->listboxactive = false;
}

}  // namespace kx

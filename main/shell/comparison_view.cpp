// The comparison view: the "Other Results" list of reference machines, the
// "Specifics" window, which paints the chosen machine's result sheet and follows the
// list selection and the multi-thread setting every half second, and under it the
// score chart of this run against the reference machines, which follows the list
// selection as it changes.
#include <QEvent>
#include <QIcon>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimerEvent>

#include "main/engine/run_mode.h"
#include "main/resources/comparison_sheets.h"
#include "main/shell/comparison_layout.h"
#include "main/shell/main_window.h"
#include "main/shell/score_chart.h"
#include "main/shell/scrolled_text.h"
#include "main/shell/shell_parts.h"
#include "main/shell/this_run_figures.h"
#include "platform/message_sink.h"

namespace kx {
namespace {

// The "Specifics" window: the sheet of the list's current selection.
class SpecificsWindow : public ScrolledText {
public:
    explicit SpecificsWindow(std::function<int()> selection) : selection_(std::move(selection)) {
        setObjectName("ScrollClass");
        timer_ = startTimer(500);
        if (timer_ == 0)
            platform::ShowMessage("Error Setting Timer Object!", "Timer Exception",
                                  platform::MessageIcon::Warning);
        lastbool_ = valueyesno;
    }
    int lastm() const { return lastm_; }

protected:
    std::vector<std::string> Lines() const override {
        lastm_ = selection_();
        const_cast<SpecificsWindow*>(this)->setProperty("lastm", lastm_);
        const ResultSheet* sheet = SheetForEntry(lastm_, valueyesno);
        if (!sheet) return {};
        return {sheet->begin(), sheet->end()};
    }
    void resizeEvent(QResizeEvent* event) override {
        ScrolledText::resizeEvent(event);
        const QSize client = viewport()->size();
        SetLimits(VerticalScrollMax(client.height(), metrics().nYChar),
                  HorizontalScrollMax(client.width(), metrics().nMaxWidth, 44));
    }
    void timerEvent(QTimerEvent* event) override {
        if (event->timerId() != timer_) return;
        if (selection_() != lastm_ || valueyesno != lastbool_) {
            viewport()->repaint();
            lastbool_ = valueyesno;
        }
    }

private:
    std::function<int()> selection_;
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

struct ComparisonView::Impl {
    MainWindow* host;
    QMdiArea* area;
    QPointer<QMdiSubWindow> list_frame;  // hWndList
    QPointer<QListWidget> list;
    QPointer<QMdiSubWindow> sheet_frame;  // hListBox
    QPointer<QMdiSubWindow> chart_frame;
    QPointer<ScoreChart> chart;
    bool listboxactive = false;
    // This run's figures as they were when the view was created (command 111).
    std::optional<OverallFigures> run;
    // The context of the connections that reach this object: they end with it, even
    // when the windows outlive it (the main window deletes its children last).
    QObject connections;

    ComparisonSlots Slots() const { return ComparisonSlotsFor(host->clientSize(), chart_frame != nullptr); }
    QRect SheetSlot() const { return Slots().sheet; }
    QRect ChartSlot() const { return Slots().chart; }
    int Selection() const { return list ? list->currentRow() : -1; }
    void ShowChart() {
        if (chart) chart->Show(MakeScoreChartData(run, Selection(), valueyesno));
    }
};

ComparisonView::ComparisonView(MainWindow* host, QMdiArea* area) : d_(std::make_unique<Impl>()) {
    d_->host = host;
    d_->area = area;
}

ComparisonView::~ComparisonView() = default;

bool ComparisonView::active() const { return d_->listboxactive; }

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
    d_->list = list;
    d_->list_frame = d_->area->addSubWindow(list);
    d_->list_frame->setAttribute(Qt::WA_DeleteOnClose);
    d_->list_frame->setWindowTitle("Other Results");
    d_->list_frame->setWindowIcon(QIcon(":/kestrix.png"));
    d_->list_frame->show();
    d_->listboxactive = true;

    Impl* d = d_.get();
    auto* sheet = new SpecificsWindow([d] { return d->Selection(); });
    d_->sheet_frame = d_->area->addSubWindow(sheet);
    d_->sheet_frame->setAttribute(Qt::WA_DeleteOnClose);
    d_->sheet_frame->setWindowTitle("Specifics");
    d_->sheet_frame->setWindowIcon(QIcon(":/kestrix.png"));
    d_->sheet_frame->setGeometry(d_->SheetSlot());
    new SlotKeeper(d_->sheet_frame, [d] { return d->SheetSlot(); });
    d_->sheet_frame->show();

    d_->run = ThisRunOverallFigures();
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
    QObject::connect(list, &QListWidget::currentRowChanged, &d_->connections, [d] { d->ShowChart(); });
    d_->ShowChart();
    d_->chart_frame->show();
}

void ComparisonView::LayOut(QSize client) {
    const ComparisonSlots slots_now = ComparisonSlotsFor(client, d_->chart_frame != nullptr);
    if (d_->sheet_frame) d_->sheet_frame->setGeometry(slots_now.sheet);
    if (d_->chart_frame) d_->chart_frame->setGeometry(slots_now.chart);
    if (!d_->listboxactive || !d_->list_frame) return;
    d_->list_frame->setGeometry(slots_now.list);
    d_->list->clear();
    for (const std::string& line : scores()) d_->list->addItem(QString::fromStdString(line));
    d_->list->setCurrentRow(2);
}

void ComparisonView::CheckListStillOpen() {
    if (d_->listboxactive && !d_->list_frame) d_->listboxactive = false;
}

}  // namespace kx

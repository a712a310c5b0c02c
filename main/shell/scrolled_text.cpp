/*
 * Paints lines of text and scrolls them by whole lines and columns. Bar actions, thumb releases
 * and wheel notches become a ScrollRequest; Scroll turns it into a step, tests that step and
 * applies it to vpos_ or hpos_. Those members hold the real position and the scroll bars only
 * mirror it, so code that changes a position or limit calls SyncBars afterwards.
 */
#include "main/shell/scrolled_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace kx {

ScrolledText::ScrolledText(QWidget* parent) : QAbstractScrollArea(parent) {
    QFontMetrics fm(font());
    metrics_ = MakeTextMetrics(fm.averageCharWidth(), fm.height() + fm.leading(),
                               !QFontInfo(font()).fixedPitch());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // With tracking off, value() does not follow a dragged thumb, so the view stays put until
        // sliderReleased.
        bar->setTracking(false);
        bar->setSingleStep(1);
    }
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnAction(Qt::Vertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { OnAction(Qt::Horizontal, action); });
    // Reads sliderPosition, where the thumb was dropped, because value() still holds the position
    // from before the drag.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        Scroll(Qt::Vertical, ScrollRequest::ThumbReleased, verticalScrollBar()->sliderPosition());
    });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        Scroll(Qt::Horizontal, ScrollRequest::ThumbReleased,
               horizontalScrollBar()->sliderPosition());
    });
    SyncBars();
}

// Never below 1, so a viewport shorter than one line still has a page step; VisibleLines has no
// such floor.
int ScrolledText::PageLines() const {
    return std::max(1, viewport()->height() / metrics_.nYChar);
}

void ScrolledText::SetLimits(int vmax, int hmax) {
    vmax_ = vmax;
    hmax_ = hmax;
    // Only ever lowers a position: vpos_ 30 with a new limit of 20 becomes 20, while a larger
    // limit leaves it at 30.
    vpos_ = std::min(vpos_, vmax_);
    hpos_ = std::min(hpos_, hmax_);
    SyncBars();
    viewport()->update();
}

void ScrolledText::ResetScrolling() {
    vpos_ = hpos_ = 0;
    SyncBars();
}

void ScrolledText::SyncBars() {
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    // Keeps the bars' own change signals from reaching the scroll area while they are set from the
    // members.
    v->blockSignals(true);
    h->blockSignals(true);
    // The range comes before the position, because setSliderPosition clamps to the range in force
    // at that moment.
    v->setRange(0, vmax_);
    v->setPageStep(PageLines());
    v->setSliderPosition(vpos_);
    h->setRange(0, hmax_);
    h->setPageStep(8);
    h->setSliderPosition(hpos_);
    v->blockSignals(false);
    h->blockSignals(false);
}

void ScrolledText::Scroll(Qt::Orientation orientation, ScrollRequest request, int thumb) {
    const bool vertical = orientation == Qt::Vertical;
    if (!vertical && (request == ScrollRequest::Top || request == ScrollRequest::Bottom)) return;
    int& pos = vertical ? vpos_ : hpos_;
    const int max = vertical ? vmax_ : hmax_;
    const int step = RequestedStep(request, pos, max, vertical ? PageLines() : 8, thumb);
    const bool carried_out = step != 0 && StepAllowed(pos, max, step);
    if (carried_out) {
        pos += step;
        viewport()->update();
    }
    // Needed after a refused step too, since the bar may already show a move that was not made.
    SyncBars();
    // Comes last, so an override finds the position and both bars already in agreement.
    if (carried_out) Stepped(orientation, step);
}

int ScrolledText::VisibleLines() const {
    return viewport()->height() / metrics_.nYChar;
}

bool ScrolledText::LineVisible(int index) const {
    return index + 2 - vpos_ <= VisibleLines();
}

void ScrolledText::KeepLineVisible(int index) {
    const int pos = FollowingPosition(vpos_, vmax_, index, VisibleLines());
    if (pos == vpos_) return;
    vpos_ = pos;
    SyncBars();
    viewport()->update();
}

void ScrolledText::OnAction(Qt::Orientation orientation, int action) {
    ScrollRequest request;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            request = ScrollRequest::LineBack;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            request = ScrollRequest::LineForward;
            break;
        case QAbstractSlider::SliderPageStepSub:
            request = ScrollRequest::PageBack;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            request = ScrollRequest::PageForward;
            break;
        case QAbstractSlider::SliderToMinimum:
            request = ScrollRequest::Top;
            break;
        case QAbstractSlider::SliderToMaximum:
            request = ScrollRequest::Bottom;
            break;
        case QAbstractSlider::SliderMove:
            return;  // dragging the thumb moves nothing yet
        default:
            return;
    }
    // The bar has already moved by its own rule; put it back and apply ours.
    Scroll(orientation, request);
}

void ScrolledText::wheelEvent(QWheelEvent* event) {
    // A common wheel reports 120 per notch, so -240 makes 2 notches and 6 single-line requests
    // forward. Separate requests let the view run right up to its limit, where one larger step
    // would be dropped whole.
    const int notches = event->angleDelta().y() / 120;
    for (int i = 0; i < std::abs(notches) * 3; ++i)
        Scroll(Qt::Vertical, notches > 0 ? ScrollRequest::LineBack : ScrollRequest::LineForward);
    event->accept();
}

void ScrolledText::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().base());
    painter.setPen(palette().text().color());
    const std::vector<std::string> lines = Lines();
    const int ascent = QFontMetrics(font()).ascent();
    const int x = (1 - hpos_) * metrics_.nXChar;
    const int height = viewport()->height();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int y = (static_cast<int>(i) - vpos_ + 1) * metrics_.nYChar;
        if (y + metrics_.nYChar < 0) continue;
        // Lines only go further down from here, so the rest cannot be seen either.
        if (y > height) break;
        painter.drawText(x, y + ascent, QString::fromLocal8Bit(lines[i].c_str()));
    }
}

}  // namespace kx

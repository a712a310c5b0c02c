// A window that paints lines of text one line height apart and scrolls over them by
// the shell's own rules (scroll_rules.h). The results window and the "Specifics" sheet
// are both made of it; each supplies its lines and its limits.
#pragma once

#include <QAbstractScrollArea>
#include <string>
#include <vector>

#include "main/shell/scroll_rules.h"

namespace kx {

class ScrolledText : public QAbstractScrollArea {
    Q_OBJECT

  public:
    explicit ScrolledText(QWidget* parent = nullptr);

    const TextMetrics& metrics() const { return metrics_; }
    int vpos() const { return vpos_; }
    int hpos() const { return hpos_; }
    int vmax() const { return vmax_; }
    int hmax() const { return hmax_; }
    // Sets the limits, clamps the positions and updates both scroll bars.
    void SetLimits(int vmax, int hmax);
    // Both positions back to 0.
    void ResetScrolling();
    // Carries out one scroll request (the step is dropped when it would leave the range).
    void Scroll(Qt::Orientation orientation, ScrollRequest request, int thumb = 0);
    // The vertical page step.
    virtual int PageLines() const;
    // Moves the view forward, if need be, so line `index` is whole in it. Not a user's
    // step, so the step rule does not apply; the position stays within 0..vmax.
    void KeepLineVisible(int index);
    // Whether line `index` is whole in the view.
    bool LineVisible(int index) const;

  protected:
    virtual std::vector<std::string> Lines() const = 0;
    // Called after a step of the user's was carried out.
    virtual void Stepped(Qt::Orientation, int /*step*/) {}
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void OnAction(Qt::Orientation orientation, int action);
    // Whole lines the view shows.
    int VisibleLines() const;
    void SyncBars();

    TextMetrics metrics_;
    int vpos_ = 0, hpos_ = 0, vmax_ = 0, hmax_ = 0;
};

}  // namespace kx

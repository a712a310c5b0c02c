// The results window: paints the results text line by line as it is appended and
// scrolls over it; its limits come from the main window's client size.
#pragma once

#include "main/shell/scrolled_text.h"

namespace kx {

class ResultsWindow : public ScrolledText {
    Q_OBJECT

  public:
    explicit ResultsWindow(QWidget* parent = nullptr);
    ~ResultsWindow() override;
    // Recomputes nVMax and nHMax from the main window's client size W x H.
    void RecomputeLimits(QSize client);
    int PageLines() const override;
    // While a run writes, the view keeps the newest line in sight unless the user
    // scrolls back; scrolling forward to the newest line again resumes following.
    void FollowRun(bool on);

  protected:
    std::vector<std::string> Lines() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void Stepped(Qt::Orientation orientation, int step) override;

  private:
    // A line was appended (delivered on the user-interface thread).
    void LineAppended();

    int client_height_ = 0;
    bool following_ = false;
    bool held_by_user_ = false;
};

}  // namespace kx

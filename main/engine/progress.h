// The progress state that the harness and the disk test set and every progress view
// reads: whether the progress window exists (hWndBar), its caption and the fraction of
// the suite done (globalpercent). The GUI's progress window and the CLI's progress line
// are observers of the same state.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace kx {

extern std::atomic<float> globalpercent;

enum class ProgressEvent { Opened, Retitled, Repainted, Closed };
using ProgressObserver =
    std::function<void(ProgressEvent, const std::string& caption, float percent)>;

void SetProgressObserver(ProgressObserver observer);

// hWndBar is not null.
bool ProgressWindowExists();
std::string ProgressCaption();
// Creates the progress window with this caption unless one exists.
void OpenProgressWindow(const std::string& caption);
void SetProgressCaption(const std::string& caption);
// Asks the window to paint globalpercent again.
void RepaintProgress();
void CloseProgressWindow();
// The window's own destroy step (the user closed it): hWndBar becomes null without an
// event, so the next OpenProgressWindow creates a window again.
void ProgressWindowDestroyed();

}  // namespace kx

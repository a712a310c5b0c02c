// The pieces of the shell that the main window drives, each in a source of its own:
// the comparison view, the progress window, result files, printing, the settings
// dialogs and the help viewer. The main window owns them and calls them from Command.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <memory>

class QMdiArea;
class QWidget;

namespace kx {

class MainWindow;
struct RunResults;

// "Other Results" list and "Specifics" sheet in the right half of the main window.
class ComparisonView {
  public:
    ComparisonView(MainWindow* host, QMdiArea* area);
    ~ComparisonView();
    // Command 111: destroys the two windows if they exist and creates them anew.
    void Create();
    // New Test: destroys them.
    void Destroy();
    // listboxactive: 1 while the view exists.
    bool active() const;
    // The main window's resize: places the two windows, refills the list, selects entry 2.
    void LayOut(QSize client);
    // Timer 100: notices that the user closed the list.
    void CheckListStillOpen();
    // Command 138: the two stored runs picked in the list, side by side in a window of
    // their own, the older one first; a box says how to pick them otherwise.
    void CompareChosenRuns();

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The "Scroller" progress window, driven by the engine's progress state.
class ProgressWindow {
  public:
    explicit ProgressWindow(MainWindow* host);
    ~ProgressWindow();
    // New Test: forget the window (hWndBar becomes null).
    void Forget();

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// Result files: Open, Save/Save as, Close and dropped files.
class ResultFiles {
  public:
    explicit ResultFiles(MainWindow* host);
    ~ResultFiles();
    void Open();   // 101
    void Save();   // 102, 103
    void Close();  // 107
    void Drop(const QString& path);
    // New Test and Exit: closes the open result files; CurrentFile returns to oldfile.
    void CloseOpenFiles();
    QString CurrentFile() const;
    int filetest() const;  // 1 when the last file dialog was confirmed

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// 104 Export JSON: the results of the run the window shows, as a JSON document.
void ExportJson(MainWindow* host, const RunResults& results);

// 24335 Print and 24337 Printer setup.
void PrintResults(MainWindow* host);
void PrinterSetup(MainWindow* host);

// 109 and 137: the modeless Preferences and Configuration dialogs (one of each).
void OpenPreferencesDialog(MainWindow* host);
void OpenConfigurationDialog(MainWindow* host);
void OpenMailDialog(MainWindow* host);

// The help book "KESTRIX.HLP": its contents, "Using help" and the context pages.
class HelpViewer {
  public:
    explicit HelpViewer(QWidget* owner);
    ~HelpViewer();
    void ShowContents();
    void ShowUsingHelp();
    void ShowContext(int context);

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace kx

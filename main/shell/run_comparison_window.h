// Two stored runs side by side in a window of their own: the runs' lines, a table of
// every test with each run's rate as its report printed it and the change in percent,
// the overall figures after the tests, and why a part's overall figures are not
// compared. The figures are those of kestrix-cli --compare (main/report/history_text.h);
// the runs are read on the results database's thread (RunArchive).
#pragma once

#include <QDialog>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "main/history/stored_run.h"

class QLabel;
class QTableWidget;

namespace kx {

class RunArchive;

class RunComparisonWindow : public QDialog {
    Q_OBJECT

  public:
    RunComparisonWindow(QWidget* owner, RunArchive* archive);
    // Compares run `first` with run `second`: the change is from the first to the second.
    void Compare(std::int64_t first, std::int64_t second);
    // The first run's id and the second's, as compared now.
    std::int64_t first() const { return first_; }
    std::int64_t second() const { return second_; }
    // True once both runs are read and the table is filled (or a reading failed).
    bool settled() const { return settled_; }

  private:
    void Read(std::int64_t id);
    void Fill();
    void Swap();

    RunArchive* archive_;
    QLabel* runs_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* notes_ = nullptr;
    std::int64_t first_ = 0;
    std::int64_t second_ = 0;
    bool settled_ = false;
    // The runs read, and the readings that failed, by id; kept until the window closes.
    std::map<std::int64_t, history::StoredRun> read_;
    std::map<std::int64_t, std::string> errors_;
    std::map<std::int64_t, bool> asked_;
};

}  // namespace kx

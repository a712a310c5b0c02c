/*
 * Shows two stored runs side by side, rebuilding the whole display from a few fields whenever one
 * of them changes. Compare sets the two ids and asks the archive for each run; each reply is
 * stored under its run's id and then Fill redraws everything. Because results are looked up by id,
 * the order in which the replies arrive does not matter, and Swap needs only to exchange the ids
 * and redraw.
 */
#include "main/shell/run_comparison_window.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "main/history/run_comparison.h"
#include "main/report/history_text.h"
#include "main/shell/run_archive.h"

namespace kx {
namespace {

QString Joined(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const std::string& line : lines) texts << QString::fromStdString(line);
    return texts.join('\n');
}

}  // namespace

RunComparisonWindow::RunComparisonWindow(QWidget* owner, RunArchive* archive)
    : QDialog(owner), archive_(archive) {
    setObjectName("Compare Runs");
    // The window deletes itself when closed, so it has to be created with new, and a plain pointer
    // to it is dead after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Compare Runs");
    auto* layout = new QVBoxLayout(this);
    // The labels, the table and the button box are made without a parent; adding them to the
    // layout below makes the dialog their owner.
    runs_ = new QLabel;
    runs_->setObjectName("Runs");
    runs_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget;
    table_->setObjectName("Comparison");
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    // Rows as tight as the text, so a whole run's tests fit in the window.
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    table_->setWordWrap(false);
    notes_ = new QLabel;
    notes_->setObjectName("Notes");
    notes_->setWordWrap(true);
    notes_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* swap = buttons->addButton("&Swap Runs", QDialogButtonBox::ActionRole);
    swap->setObjectName("Swap");
    connect(swap, &QPushButton::clicked, this, &RunComparisonWindow::Swap);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(runs_);
    layout->addWidget(table_, 1);
    layout->addWidget(notes_);
    layout->addWidget(buttons);
}

void RunComparisonWindow::Compare(std::int64_t first, std::int64_t second) {
    first_ = first;
    second_ = second;
    // Read again: a run read before may since have been deleted from the database.
    read_.clear();
    errors_.clear();
    // Without this, Read would return at once for an id asked before, and the window would stay on
    // its waiting text.
    asked_.clear();
    // Both maps are empty here, so this removes the old table, shows the waiting text and sets
    // settled_ to false before either request goes out.
    Fill();
    Read(first);
    Read(second);
}

// Nothing is read again. The comparison is recomputed because the change runs from the first run
// to the second, and a swap during reading works too, as a reply finds its place by id.
void RunComparisonWindow::Swap() {
    std::swap(first_, second_);
    Fill();
}

void RunComparisonWindow::Read(std::int64_t id) {
    // Indexing adds a false entry for a new id, so the first call goes on. Compare(7, 7) thus
    // sends one request, and both lookups in Fill find the same run.
    if (asked_[id]) return;
    asked_[id] = true;
    archive_->Show(
        id, this,
        [this, id](std::optional<history::StoredRun> run, const RunArchive::Outcome& outcome) {
            if (run)
                read_[id] = std::move(*run);
            else
                errors_[id] = outcome.error;
            // Called after each reply: when the first of two different runs arrives, Fill still
            // finds the other missing and keeps the waiting text.
            Fill();
        });
}

void RunComparisonWindow::Fill() {
    setWindowTitle(QString("Compare Runs - Run %1 and Run %2").arg(first_).arg(second_));
    // QTableWidget::clear removes the items and headers but keeps the dimensions, so the counts
    // are set to zero separately.
    table_->clear();
    table_->setRowCount(0);
    table_->setColumnCount(0);
    notes_->clear();
    std::vector<std::string> failed;
    for (std::int64_t id : {first_, second_})
        if (auto e = errors_.find(id); e != errors_.end())
            failed.push_back("Run " + std::to_string(id) +
                             " could not be read from the results database: " + e->second);
    const auto a = read_.find(first_);
    const auto b = read_.find(second_);
    // One failure settles the window even while the other run is still being read. Beyond the two
    // returns below, a and b both point at entries and can be dereferenced.
    settled_ = !failed.empty() || (a != read_.end() && b != read_.end());
    if (!failed.empty()) {
        runs_->setText(Joined(failed));
        return;
    }
    if (!settled_) {
        runs_->setText(QString("Reading Run %1 and Run %2 from the results database ...")
                           .arg(first_)
                           .arg(second_));
        return;
    }
    const auto tests = history::CompareTests(a->second.tests, b->second.tests);
    const auto overall = history::CompareOverallFigures(a->second, b->second);
    const ComparisonParts parts = ComparisonPartsOf(a->second, b->second, tests, overall);
    runs_->setText(Joined(parts.runs));
    notes_->setText(Joined(parts.notes));
    notes_->setVisible(!parts.notes.empty());
    // Row 0 holds the headings, so the parts must have at least one row. With 12 rows the table
    // gets 11, and parts row r goes to table row r - 1.
    const std::vector<std::string>& heading = parts.rows.front();
    table_->setColumnCount(static_cast<int>(heading.size()));
    table_->setRowCount(static_cast<int>(parts.rows.size()) - 1);
    QStringList labels;
    for (const std::string& cell : heading) labels << QString::fromStdString(cell);
    table_->setHorizontalHeaderLabels(labels);
    // Figures in the font of the report, so their digits line up.
    const QFont figures = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (std::size_t r = 1; r < parts.rows.size(); ++r) {
        for (std::size_t c = 0; c < parts.rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(parts.rows[r][c]));
            // A column beyond the end of right_aligned counts as left-aligned text.
            const bool right = c < parts.right_aligned.size() && parts.right_aligned[c];
            item->setTextAlignment(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
            if (right) item->setFont(figures);
            // The table takes ownership of the item.
            table_->setItem(static_cast<int>(r) - 1, static_cast<int>(c), item);
        }
    }
    // Widths are measured from the cells, so this comes after they are filled.
    table_->resizeColumnsToContents();
    table_->horizontalHeader()->setStretchLastSection(true);
}

}  // namespace kx

// File > Print and Printer setup: the print dialog, the page set-up dialog (both on the
// main window's kept printer), the cancel dialog "Print File" shown while the job is
// spooled, and the job itself (print_text.h).
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <array>
#include <iterator>
#include <utility>

#include "main/engine/results_text.h"
#include "main/shell/main_window.h"
#include "main/shell/print_text.h"
#include "main/shell/results_window.h"
#include "main/shell/shell_parts.h"

namespace kx {
namespace {

// "ABORTDLG": any command from it cancels the job.
class AbortDialog : public QDialog {
  public:
    AbortDialog(QWidget* owner, const QString& file, bool* abort) : QDialog(owner) {
        setObjectName("ABORTDLG");
        setWindowTitle("Print File");
        auto* layout = new QVBoxLayout(this);
        for (const QString& text :
             {QString("Sending File ..."), file, QString("Spooling Printer ...")}) {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignCenter);
            layout->addWidget(label);
        }
        auto* cancel = new QPushButton("Cancel", this);
        layout->addWidget(cancel, 0, Qt::AlignCenter);
        connect(cancel, &QPushButton::clicked, this, [this, abort] {
            *abort = true;
            close();
        });
        setFocus();
    }
};

// The page set-up of a printer that Qt does not drive as a native one (the PDF file it
// prints to when no printer is installed), which Qt's page set-up dialog refuses with a
// warning on the terminal: the paper, the orientation and the margins, set on the
// printer when accepted.
class PageLayoutDialog : public QDialog {
  public:
    PageLayoutDialog(QPrinter* printer, QWidget* owner) : QDialog(owner), printer_(printer) {
        setObjectName("PageLayout");
        setWindowTitle("Printer setup");
        const QPageLayout layout = printer->pageLayout();
        auto* form = new QFormLayout;
        paper_ = new QComboBox(this);
        paper_->setObjectName("paper");
        for (QPageSize::PageSizeId id :
             {QPageSize::A4, QPageSize::Letter, QPageSize::Legal, QPageSize::A3, QPageSize::A5,
              QPageSize::B5, QPageSize::Executive})
            paper_->addItem(QPageSize::name(id), static_cast<int>(id));
        const int current = paper_->findData(static_cast<int>(layout.pageSize().id()));
        if (current < 0)  // a size set elsewhere stays choosable
            paper_->addItem(layout.pageSize().name(), static_cast<int>(layout.pageSize().id()));
        paper_->setCurrentIndex(current < 0 ? paper_->count() - 1 : current);
        form->addRow("&Paper:", paper_);
        auto* orientation = new QHBoxLayout;
        portrait_ = new QRadioButton("P&ortrait", this);
        portrait_->setObjectName("portrait");
        auto* landscape = new QRadioButton("&Landscape", this);
        landscape->setObjectName("landscape");
        (layout.orientation() == QPageLayout::Landscape ? landscape : portrait_)->setChecked(true);
        orientation->addWidget(portrait_);
        orientation->addWidget(landscape);
        form->addRow("Orientation:", orientation);
        const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
        const std::pair<const char*, qreal> sides[] = {{"&Top", margins.top()},
                                                       {"&Bottom", margins.bottom()},
                                                       {"L&eft", margins.left()},
                                                       {"&Right", margins.right()}};
        for (std::size_t i = 0; i < std::size(sides); ++i) {
            margins_[i] = new QDoubleSpinBox(this);
            margins_[i]->setRange(0, 100);
            margins_[i]->setDecimals(1);
            margins_[i]->setSuffix(" mm");
            margins_[i]->setValue(sides[i].second);
            form->addRow(QString("%1 margin:").arg(sides[i].first), margins_[i]);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* outer = new QVBoxLayout(this);
        outer->addLayout(form);
        outer->addWidget(buttons);
    }

    void accept() override {
        const auto id = static_cast<QPageSize::PageSizeId>(paper_->currentData().toInt());
        const QMarginsF margins(margins_[2]->value(), margins_[0]->value(), margins_[3]->value(),
                                margins_[1]->value());
        printer_->setPageLayout(QPageLayout(
            QPageSize(id), portrait_->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape,
            margins, QPageLayout::Millimeter));
        QDialog::accept();
    }

  private:
    QPrinter* printer_;
    QComboBox* paper_;
    QRadioButton* portrait_;
    std::array<QDoubleSpinBox*, 4> margins_{};  // top, bottom, left, right
};

}  // namespace

void PrintResults(MainWindow* host) {
    QPrinter& printer = *host->printer();
    QPrintDialog dialog(&printer, host->results());
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted) return;

    const QString file = host->files()->CurrentFile();
    printer.setDocName(QString("Print File - %1").arg(file));
    QPainter painter;
    if (!painter.begin(&printer)) {
        QMessageBox::critical(host->results(), "Printer Exception", "Unable to Access printer");
        return;
    }
    bool Abort = false;
    AbortDialog cancel(host, file, &Abort);
    cancel.show();
    host->setEnabled(false);
    std::vector<std::string> lines = szGreeting().Lines();
    PrintTextFile(printer, painter, lines, file, QDateTime::currentDateTime(), [&] {
        QApplication::processEvents();  // keeps the cancel dialog and repaints alive
        if (Abort) printer.abort();
        return !Abort;
    });
    painter.end();
    szGreeting().Replace(std::move(lines));  // the tabs are replaced in the text itself
    host->setEnabled(true);
}

void PrinterSetup(MainWindow* host) {
    // The page set-up (paper, orientation, margins) goes into the printer the next
    // Print starts from; the printer itself is chosen in the print dialog.
    QPrinter* printer = host->printer();
    if (printer->outputFormat() != QPrinter::NativeFormat) {
        PageLayoutDialog dialog(printer, host);
        dialog.exec();
        return;
    }
    QPageSetupDialog dialog(printer, host);
    dialog.setWindowTitle("Printer setup");
    dialog.exec();
}

}  // namespace kx

// File > Print and Printer setup: the print dialog, the page set-up dialog (both on the
// main window's kept printer), the cancel dialog "Print File" shown while the job is
// spooled, and the job itself (print_text.h).
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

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
        for (const QString& text : {QString("Sending File ..."), file, QString("Spooling Printer ...")}) {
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
    QPageSetupDialog dialog(host->printer(), host);
    dialog.setWindowTitle("Printer setup");
    dialog.exec();
}

}  // namespace kx

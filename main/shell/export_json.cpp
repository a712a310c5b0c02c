// File > Export JSON...: the results of the run the window shows, written as a JSON
// document (main/report/json_report) to a file the user chooses, with the overwrite
// question and the failure box of Save.
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "main/engine/run_results.h"
#include "main/report/json_report.h"
#include "main/shell/main_window.h"
#include "main/shell/results_window.h"
#include "main/shell/shell_parts.h"
#include "main/shell/typed_file_name.h"

namespace kx {
namespace {

const QString kFilters = "JSON Files (*.json);;ALL FILES (*.*)";
const QString kDefaultName = "kestrix.json";

// The folder of the last export, where the next one starts.
QString g_last_folder;

}  // namespace

void ExportJson(MainWindow* host, const RunResults& results) {
    QWidget* owner = host->results();
    const QString start =
        g_last_folder.isEmpty() ? kDefaultName : g_last_folder + "/" + kDefaultName;
    const QString path = WithDefaultExtension(
        QFileDialog::getSaveFileName(
            owner, "Export JSON", start, kFilters, nullptr,
            QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog),
        ".json");
    if (path.isEmpty()) return;
    g_last_folder = QFileInfo(path).absolutePath();
    if (QFile::exists(path) &&
        QMessageBox::question(owner, "File Exception", "File Already Exists!  Overwrite?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    std::string error;
    if (!WriteJsonReport(path.toStdString(), {results}, &error)) {
        QMessageBox box(QMessageBox::Warning, "File Exception", "Error Writing file!",
                        QMessageBox::Ok, owner);
        box.setInformativeText(QString::fromStdString(error));
        box.exec();
    }
}

}  // namespace kx

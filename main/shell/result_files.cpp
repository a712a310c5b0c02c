// Result files (.BMF): Open, Save and Save as, Close and dropped files. The results
// text is saved as CR LF-terminated lines and loaded back by the loader's rule.
#include <QFile>
#include <QFileDialog>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "main/engine/result_file.h"
#include "main/engine/results_text.h"
#include "main/resources/command_ids.h"
#include "main/resources/menu_table.h"
#include "main/shell/main_window.h"
#include "main/shell/results_window.h"
#include "main/shell/shell_parts.h"
#include "main/shell/typed_file_name.h"
#include "platform/file_replace.h"

namespace kx {
namespace {

const QString kFilters = "Benchmark Files (*.BMF);;ALL FILES (*.*)";
constexpr int kPathWidth = 512;

QString Clip(const QString& path) {
    return path.left(kPathWidth - 1);
}

}  // namespace

struct ResultFiles::Impl {
    MainWindow* host;
    QString FileName;
    QString FileName2;
    QString CurrentFile = "Kestrix";
    QString oldfile = "Kestrix";
    std::unique_ptr<QFile> theFile;   // opened by Open or a drop
    std::unique_ptr<QFile> theFile2;  // written by the last Save
    int filetest = 0;

    QWidget* owner() const { return host->results(); }
    QMdiSubWindow* frame() const {
        return qobject_cast<QMdiSubWindow*>(host->results()->parentWidget());
    }
    void SetCaption(const QString& caption) {
        if (QMdiSubWindow* f = frame()) {
            f->setWindowTitle(caption);
            f->showNormal();
        }
        host->results()->viewport()->update();
    }

    // Steps 3 to 7 of Open; false when the file could not be opened.
    bool Load(const QString& path) {
        auto file = std::make_unique<QFile>(path);
        // Read and write where the user may write; a file the user may only read (its
        // mode, a read-only mount) opens for reading, and a later Save onto it fails
        // as any failed save does.
        if (!file->open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
            !file->open(QIODevice::ReadOnly | QIODevice::ExistingOnly)) {
            QMessageBox::warning(owner(), "File Exception", "Could not open the file.");
            return false;
        }
        theFile = std::move(file);
        host->ForgetShownRun();  // the window shows the file, not a run
        szGreeting().Clear();
        host->results()->ResetScrolling();
        host->isnew = 0;
        CurrentFile = Clip(path);
        SetCaption(CurrentFile);
        const QByteArray bytes = theFile->readAll();
        for (const std::string& line : ParseResultFile(bytes.toStdString())) output_string(line);
        host->SetItemEnabled(cmd::Save, false);
        for (int c : {cmd::SaveAs, cmd::Print, cmd::Mail, cmd::Close})
            host->SetItemEnabled(c, true);
        host->results()->viewport()->update();
        return true;
    }
};

ResultFiles::ResultFiles(MainWindow* host) : d_(std::make_unique<Impl>()) {
    d_->host = host;
}

ResultFiles::~ResultFiles() = default;

QString ResultFiles::CurrentFile() const {
    return d_->CurrentFile;
}

int ResultFiles::filetest() const {
    return d_->filetest;
}

void ResultFiles::Open() {
    if (d_->host->isnew == 1 && d_->host->AskToSave("File Exception")) {
        d_->host->Command(cmd::SaveAs);
        return;
    }
    QString path =
        QFileDialog::getOpenFileName(d_->owner(), "File Open", d_->FileName, kFilters, nullptr,
                                     QFileDialog::ReadOnly | QFileDialog::DontUseNativeDialog);
    d_->filetest = path.isEmpty() ? 0 : 1;
    if (path.isEmpty()) return;
    d_->FileName = Clip(path);
    d_->Load(d_->FileName);
}

void ResultFiles::Drop(const QString& path) {
    d_->FileName = Clip(path);
    d_->Load(d_->FileName);
}

void ResultFiles::Save() {
    const QString path = WithDefaultExtension(
        QFileDialog::getSaveFileName(
            d_->owner(), "File Save", d_->FileName2, kFilters, nullptr,
            QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog),
        ".BMF");
    d_->filetest = path.isEmpty() ? 0 : 1;
    if (path.isEmpty()) return;
    d_->FileName2 = Clip(path);

    if (QFile::exists(d_->FileName2) &&
        QMessageBox::question(d_->owner(), "File Exception", "File Already Exists!  Overwrite?",
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // The text goes to a fresh file beside the target, which then replaces it: a save
    // that fails never leaves a half-written file in place of a good one.
    std::string error;
    if (!SaveResultFile(d_->FileName2.toStdString(), szGreeting().Lines(), &error)) {
        QMessageBox::warning(d_->owner(), "File Exception", "Error Writing file!");
        return;
    }
    d_->theFile.reset();
    d_->host->isnew = 0;
    d_->theFile2 = std::make_unique<QFile>(d_->FileName2);
    d_->theFile2->open(QIODevice::ReadOnly);
    d_->CurrentFile = d_->FileName2;
    d_->SetCaption(d_->CurrentFile);
    d_->host->SetItemEnabled(cmd::Save, false);
    d_->host->SetItemEnabled(cmd::Close, true);
}

void ResultFiles::CloseOpenFiles() {
    d_->theFile.reset();
    d_->theFile2.reset();
    d_->CurrentFile = d_->oldfile;
}

void ResultFiles::Close() {
    if (!d_->theFile && !d_->theFile2) {
        QMessageBox::warning(d_->owner(), "File Exception", "No opened file handles.");
        return;
    }
    CloseOpenFiles();
    d_->host->ForgetShownRun();  // the blank text is no run's
    std::vector<std::string> blank(szGreeting().num());
    szGreeting().Replace(std::move(blank));
    d_->SetCaption(szTitle);
    for (int c : {cmd::Save, cmd::SaveAs, cmd::Print, cmd::Mail, cmd::Close})
        d_->host->SetItemEnabled(c, false);
}

}  // namespace kx

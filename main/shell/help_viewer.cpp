// The help book "KESTRIX.HLP": HTML pages in the program's resources, shown in a help
// window with a contents page and one page per context number.
#include <QDialog>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "main/shell/shell_parts.h"

namespace kx {

// Closing the window deletes it (WA_DeleteOnClose), which turns both QPointers null, so the next
// Show builds a fresh one; while it stays open, the same window and its page history are reused.
struct HelpViewer::Impl {
    QWidget* owner;
    QPointer<QDialog> window;
    QPointer<QTextBrowser> browser;

    void Show(const QString& page) {
        if (!window) {
            window = new QDialog(owner);
            window->setObjectName("KESTRIX.HLP");
            window->setWindowTitle("Kestrix Help");
            window->setAttribute(Qt::WA_DeleteOnClose);
            auto* layout = new QVBoxLayout(window);
            auto* bar = new QHBoxLayout;
            auto* contents = new QPushButton("Contents", window);
            auto* back = new QPushButton("Back", window);
            auto* forward = new QPushButton("Forward", window);
            bar->addWidget(contents);
            bar->addWidget(back);
            bar->addWidget(forward);
            bar->addStretch();
            layout->addLayout(bar);
            browser = new QTextBrowser(window);
            browser->setSearchPaths({":/help"});
            layout->addWidget(browser);
            // Contents loads its page through setSource, as Show does, so the page joins the
            // history and Back returns to the one left.
            QObject::connect(contents, &QPushButton::clicked, browser,
                             [b = browser] { b->setSource(QUrl("qrc:/help/index.html")); });
            QObject::connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
            QObject::connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
            window->resize(520, 420);
        }
        // Reached for a new window and for one already open; raise and activateWindow bring
        // forward a window that show() alone would leave behind others.
        browser->setSource(QUrl("qrc:/help/" + page));
        window->show();
        window->raise();
        window->activateWindow();
    }
};

HelpViewer::HelpViewer(QWidget* owner) : d_(std::make_unique<Impl>()) {
    d_->owner = owner;
}
// Defaulted here, where Impl is a complete type, as unique_ptr needs in order to delete it.
HelpViewer::~HelpViewer() = default;
void HelpViewer::ShowContents() {
    d_->Show("index.html");
}
void HelpViewer::ShowUsingHelp() {
    d_->Show("using.html");
}
void HelpViewer::ShowContext(int context) {
    // The number goes into the page name unpadded: context 12 shows context_12.html.
    d_->Show(QString("context_%1.html").arg(context));
}

}  // namespace kx

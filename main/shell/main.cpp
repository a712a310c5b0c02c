// kestrix: the benchmark's main program.
#include <QApplication>
#include <QIcon>
#include <QThread>

#include "main/resources/menu_table.h"
#include "main/shell/main_window.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrix");
    QApplication::setOrganizationName("Shareware");
    QApplication::setWindowIcon(QIcon(":/kestrix.png"));

    platform::SingleInstance instance(kx::szClassName);
    if (instance.Claim() != platform::SingleInstance::Outcome::Primary) return 0;
    QThread::currentThread()->setPriority(QThread::HighPriority);

    kx::MainWindow window;
    instance.OnActivationRequest([&window] {
        // Bring the main window, or its last active dialog, to the front.
        QWidget* target = QApplication::activeModalWidget();
        if (!target) target = QApplication::activeWindow();
        if (!target) target = &window;
        if (target->isMinimized()) target->showNormal();
        target->raise();
        target->activateWindow();
    });
    window.show();
    return app.exec();
}

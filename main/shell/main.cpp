// kestrix: the benchmark's main program.
#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QThread>
#include <cstdio>

#include "main/resources/application_id.h"
#include "main/resources/menu_table.h"
#include "main/shell/command_line.h"
#include "main/shell/display_connection.h"
#include "main/shell/main_window.h"
#include "platform/runtime_directory.h"
#include "platform/single_instance.h"

int main(int argc, char** argv) {
    if (auto text = kx::InformationRequested(argc, argv)) {
        std::fputs(text->c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    platform::GiveRuntimeDirectoryToQt();
    const std::unique_ptr<QApplication> application = kx::ConnectToDisplay(argc, argv);
    QApplication& app = *application;
    QApplication::setApplicationName("Kestrix");
    QApplication::setOrganizationName("Shareware");
    // The installed desktop entry's name (without ".desktop"), by which the desktop
    // matches the windows to the entry; the X11 window class is the application name.
    QApplication::setDesktopFileName(kx::kApplicationId);
    QApplication::setWindowIcon(QIcon(":/kestrix.png"));

    platform::SingleInstance instance(kx::szClassName);
    if (instance.Claim() != platform::SingleInstance::Outcome::Primary) return 0;
    QThread::currentThread()->setPriority(QThread::HighPriority);

    kx::MainWindow window;
    // The window that last had the focus: the main window or one of its dialogs.
    QPointer<QWidget> last_active = &window;
    QObject::connect(&app, &QApplication::focusChanged, [&last_active](QWidget*, QWidget* now) {
        if (now && now->window()->isVisible()) last_active = now->window();
    });
    instance.OnActivationRequest([&window, &last_active] {
        // Bring the main window, or its last active dialog, to the front.
        QWidget* target = QApplication::activeModalWidget();
        if (!target) target = last_active ? last_active.data() : &window;
        if (target->isMinimized()) target->showNormal();
        target->raise();
        target->activateWindow();
    });
    window.show();
    return app.exec();
}

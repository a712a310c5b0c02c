// A fresh main window over a fresh settings store, with runs that finish at once (no
// CPU test selected) unless a test selects some. The default results database is a
// file in the store's folder (XDG_DATA_HOME), so runs kept there stay in the test. The screen
// counts as 1280 x 1024, and the real kxscope (beside the test program) draws the video test
// offscreen.
#pragma once

#include <QAction>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>
#include <array>
#include <initializer_list>
#include <memory>

#include "gui_automation.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/suite_runner.h"
#include "main/resources/command_ids.h"
#include "main/shell/main_window.h"
#include "main/shell/results_window.h"
#include "main/shell/shell_parts.h"
#include "main/videolink/video_branch.h"
#include "platform/settings_store.h"

namespace kxtest {

class ShellFixture {
  protected:
    // A configuration is stored so the Configuration dialog stays shut, unless asked.
    void MakeWindow(bool with_configuration = true) {
        window.reset();
        store = std::make_unique<QTemporaryDir>();
        platform::settings::UseDirectory(store->path().toStdString());
        qputenv("XDG_DATA_HOME", (store->path() + "/data").toUtf8());
        if (with_configuration)
            platform::settings::WriteString("Configuration", "Manufacturer", "Test");
        window = std::make_unique<kx::MainWindow>();
        window->ChooseCpuTests({});
        kx::SetScreenSizeSource([] { return kx::ScreenSize{1280, 1024}; });
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
    }
    void DropWindow() {
        // A run a failed test left going ends first: a close during a run asks the user.
        if (window) WaitUntil([&] { return !window->running(); }, 120000);
        if (window) window->close();
        window.reset();
    }
    QAction* item(int command) const { return window->action(command); }
    QString caption() const {
        return qobject_cast<QMdiSubWindow*>(window->results()->parentWidget())->windowTitle();
    }
    // New Test with whatever the boxes are told to answer; waits for the run's end.
    bool RunNewTest() {
        bool finished = false;
        auto connection =
            QObject::connect(window.get(), &kx::MainWindow::runFinished, [&] { finished = true; });
        window->Command(kx::cmd::NewTest);
        bool ok = WaitUntil([&] { return finished; }, 120000);
        QObject::disconnect(connection);
        QApplication::processEvents();
        return ok;
    }
    std::vector<std::string> lines() const { return kx::szGreeting().Lines(); }
    // The next New Test runs only these CPU tests, once each.
    void RunOnlyCpuTests(std::initializer_list<int> tests) {
        std::array<bool, kx::kNumTests> selection{};
        for (int t : tests) selection[static_cast<std::size_t>(t)] = true;
        window->ChooseCpuTests(selection);
        window->Command(kx::cmd::RunCpuTest);
    }
    // The progress window while it is shown, else null.
    static QWidget* progressBar() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Scroller" && w->isVisible()) return w;
        return nullptr;
    }

    std::unique_ptr<QTemporaryDir> store;
    std::unique_ptr<kx::MainWindow> window;
};

}  // namespace kxtest

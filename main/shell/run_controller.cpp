#include "main/shell/run_controller.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QThread>

#include "main/disk/disk_test.h"
#include "main/engine/suite_runner.h"
#include "main/resources/command_ids.h"
#include "main/settings/machine_description.h"
#include "main/shell/main_window.h"
#include "main/shell/results_window.h"
#include "main/videolink/video_branch.h"
#include "platform/thread_guard.h"

namespace kx {

RunController::RunController(MainWindow* host) : QObject(host), host_(host) {
    SuiteHooks hooks;
    hooks.describe_machine = [] { return DescriptionForRun(); };
    hooks.disk_bench = [](const RunContext& run, int passes) { DoDiskBench(passes, run.drives); };
    hooks.rebuild_comparison = [this] { host_->PostCommand(cmd::ResultComparisons); };
    hooks.set_results_window_text = [this](const std::string& text) {
        QString caption = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            host_,
            [this, caption] {
                if (auto* frame = qobject_cast<QMdiSubWindow*>(host_->results()->parentWidget()))
                    frame->setWindowTitle(caption);
            },
            Qt::QueuedConnection);
    };
    hooks.video_branch = [](const RunContext& run, bool whole_suite) {
        return VideoBranch(run.mode, whole_suite);
    };
    InstallSuiteHooks(hooks);
    // The screen is asked on the user-interface thread, where the run thread waits for it.
    SetScreenSizeSource([this] {
        ScreenSize size;
        auto ask = [&size] {
            if (QScreen* screen = QGuiApplication::primaryScreen())
                size = {screen->size().width(), screen->size().height()};
        };
        if (QThread::currentThread() == thread())
            ask();
        else
            QMetaObject::invokeMethod(this, ask, Qt::BlockingQueuedConnection);
        return size;
    });
}

RunController::~RunController() {
    Wait();
    InstallSuiteHooks({});
    SetScreenSizeSource(nullptr);
}

void RunController::Start(RunContext context) {
    if (running_.exchange(true)) return;
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread([this, context]() mutable {
        // A run whose body throws ends like any other, its box shown by the guard.
        platform::RunGuarded([&context] { GoMain(context); });
        // The run counts as going until the window has taken its end, so nothing sees
        // it over while the menus still stand as the run left them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

void RunController::Wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace kx

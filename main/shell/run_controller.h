// Runs GoMain on a thread of its own so the main window keeps painting while the
// benchmark runs. When GoMain returns, `finished` is delivered on the user-interface
// thread; command 111 from the runner reaches the main window the same way.
#pragma once

#include <QObject>
#include <atomic>
#include <thread>

#include "main/engine/run_context.h"

namespace kx {

class MainWindow;

class RunController : public QObject {
    Q_OBJECT

  public:
    explicit RunController(MainWindow* host);
    ~RunController() override;
    // Starts a run with this context, which the run owns until it ends; does nothing
    // while one runs.
    void Start(RunContext context);
    bool running() const { return running_; }
    // Waits for a run in progress to end.
    void Wait();

  signals:
    void finished();

  private:
    MainWindow* host_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

}  // namespace kx

// The results database as the window uses it: storing a completed run, listing the
// stored runs and reading one back, each done on a thread of its own so that a database
// that is slow to answer (a PostgreSQL server that does not respond) never freezes the
// window. Qt SQL connections belong to the thread that opens them, so the thread keeps
// its own connection, opened again when the address in the settings changes or after a
// failure. Requests are served in the order they are made; each answer is delivered on
// the user-interface thread to its receiver, and dropped when the receiver is gone.
#pragma once

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/run_results.h"
#include "main/history/stored_run.h"

namespace kx {

class RunArchive : public QObject {
    Q_OBJECT

  public:
    // Where the answers are: the database described in words, and the failure's text
    // (empty when the request succeeded).
    struct Outcome {
        std::string where;
        std::string error;
        bool ok() const { return error.empty(); }
    };

    // The archive thread's connection (defined with the archive).
    class Worker;

    explicit RunArchive(QObject* parent = nullptr);
    // Waits for the requests made so far, so a run being stored is never cut off.
    ~RunArchive() override;

    // Each reads the database's address from the settings when it is called.
    void Store(history::StoredRun run, QObject* receiver,
               std::function<void(std::optional<std::int64_t> id, Outcome)> done);
    // The newest `limit` runs. A SQLite file that does not exist yet has no runs and is
    // not created by a listing.
    void List(int limit, QObject* receiver,
              std::function<void(std::vector<history::RunSummary>, Outcome)> done);
    void Show(std::int64_t id, QObject* receiver,
              std::function<void(std::optional<history::StoredRun>, Outcome)> done);

    // Requests made and not yet answered.
    int pending() const { return pending_; }

  signals:
    // After every stored run, once the receiver's answer has been delivered.
    void runStored(qint64 id);

  private:
    void OnWorker(std::function<void()> job);

    QThread thread_;
    std::unique_ptr<Worker> worker_;  // lives on thread_; deleted once thread_ has ended
    int pending_ = 0;
};

}  // namespace kx

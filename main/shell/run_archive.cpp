// The window's results database requests, served in order on the archive's own thread.
#include "main/shell/run_archive.h"

#include <QPointer>
#include <memory>

#include "main/history/database_address.h"
#include "main/history/results_database.h"
#include "main/settings/preferences.h"

namespace kx {

// The thread's one connection; touched only on the archive's thread.
class RunArchive::Worker : public QObject {
  public:
    // The database at the address text, opened when none is open for that text. Null
    // and the reason when it cannot be used; `where` names it either way.
    history::ResultsDatabase* Database(const std::string& text, bool create, std::string* where,
                                       std::string* error) {
        std::string reason;
        const auto address = history::ParseDatabaseAddress(
            text, history::DefaultDatabasePathFromEnvironment(), &reason);
        if (!address) {
            *where = text;
            *error = "the results database named in the preferences cannot be used: " + reason;
            return nullptr;
        }
        *where = history::DescribeAddress(*address);
        if (db_ && address == address_) return db_.get();
        db_.reset();
        if (!create && history::ResultsDatabase::IsMissing(*address))
            return nullptr;  // nothing stored yet; no error
        db_ = history::ResultsDatabase::Open(*address, error,
                                             history::ResultsDatabase::kDefaultBusyTimeoutMs,
                                             create ? history::ResultsDatabase::Missing::Create
                                                    : history::ResultsDatabase::Missing::Refuse);
        address_ = address;
        return db_.get();
    }
    // After a failure the next request opens the database anew.
    void Forget() { db_.reset(); }

  private:
    std::optional<history::DatabaseAddress> address_;
    std::unique_ptr<history::ResultsDatabase> db_;
};

namespace {

// A request's database work, on the archive's thread. An exception from below (the
// driver, the memory) fails that request with its text, as any database failure does,
// and the next request opens the database anew; the queue goes on.
template <typename Work>
void Guarded(RunArchive::Worker* worker, RunArchive::Outcome* outcome, Work&& work) {
    try {
        work();
        return;
    } catch (const std::exception& e) {
        outcome->error = std::string("the request ended with an unexpected error: ") + e.what();
    } catch (...) {
        outcome->error = "the request ended with an unexpected error";
    }
    worker->Forget();
}

}  // namespace

RunArchive::RunArchive(QObject* parent) : QObject(parent) {
    thread_.setObjectName("results database");
    worker_ = std::make_unique<Worker>();
    worker_->moveToThread(&thread_);
    thread_.start();
}

RunArchive::~RunArchive() {
    // Earlier requests are served first; then the connection closes on its own thread.
    Worker* worker = worker_.get();
    QMetaObject::invokeMethod(
        worker, [worker] { worker->Forget(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void RunArchive::OnWorker(std::function<void()> job) {
    ++pending_;
    QMetaObject::invokeMethod(worker_.get(), std::move(job), Qt::QueuedConnection);
}

void RunArchive::Store(history::StoredRun run, QObject* receiver,
                       std::function<void(std::optional<std::int64_t>, Outcome)> done) {
    const std::string text = ResultsDatabaseAddress();
    Worker* worker = worker_.get();
    // The guard is made here, on the receiver's thread, while the receiver exists.
    OnWorker([this, worker, text, run = std::move(run), receiver = QPointer<QObject>(receiver),
              done = std::move(done)] {
        Outcome outcome;
        std::optional<std::int64_t> id;
        Guarded(worker, &outcome, [&] {
            if (history::ResultsDatabase* db =
                    worker->Database(text, true, &outcome.where, &outcome.error)) {
                id = db->Store(run, &outcome.error);
                if (!id) worker->Forget();
            }
        });
        // The answer goes to the archive first, which counts it, then to the receiver.
        QMetaObject::invokeMethod(
            this,
            [this, receiver, done, id, outcome] {
                --pending_;
                if (receiver) done(id, outcome);
                if (id) emit runStored(*id);
            },
            Qt::QueuedConnection);
    });
}

void RunArchive::List(int limit, QObject* receiver,
                      std::function<void(std::vector<history::RunSummary>, Outcome)> done) {
    const std::string text = ResultsDatabaseAddress();
    Worker* worker = worker_.get();
    OnWorker([this, worker, text, limit, receiver = QPointer<QObject>(receiver),
              done = std::move(done)] {
        Outcome outcome;
        std::vector<history::RunSummary> runs;
        Guarded(worker, &outcome, [&] {
            if (history::ResultsDatabase* db =
                    worker->Database(text, false, &outcome.where, &outcome.error)) {
                if (auto listed = db->List("", limit, &outcome.error))
                    runs = std::move(*listed);
                else
                    worker->Forget();
            }
        });
        QMetaObject::invokeMethod(
            this,
            [this, receiver, done, runs, outcome] {
                --pending_;
                if (receiver) done(runs, outcome);
            },
            Qt::QueuedConnection);
    });
}

void RunArchive::Show(std::int64_t id, QObject* receiver,
                      std::function<void(std::optional<history::StoredRun>, Outcome)> done) {
    const std::string text = ResultsDatabaseAddress();
    Worker* worker = worker_.get();
    OnWorker(
        [this, worker, text, id, receiver = QPointer<QObject>(receiver), done = std::move(done)] {
            Outcome outcome;
            std::optional<history::StoredRun> run;
            Guarded(worker, &outcome, [&] {
                if (history::ResultsDatabase* db =
                        worker->Database(text, false, &outcome.where, &outcome.error)) {
                    run = db->Show(id, &outcome.error);
                    if (!run) worker->Forget();
                } else if (outcome.error.empty()) {
                    outcome.error = "the results database " + outcome.where + " does not exist";
                }
            });
            QMetaObject::invokeMethod(
                this,
                [this, receiver, done, run, outcome] {
                    --pending_;
                    if (receiver) done(run, outcome);
                },
                Qt::QueuedConnection);
        });
}

}  // namespace kx

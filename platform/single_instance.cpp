#include "platform/single_instance.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/runtime_directory.h"

namespace platform {

struct SingleInstance::Impl {
    QString channel;
    QString lock_path;
    std::unique_ptr<QLocalServer> server;
    std::function<void()> callback;
};

SingleInstance::SingleInstance(const std::string& name) : d_(std::make_unique<Impl>()) {
    // Both live in the user's runtime directory, which only the user can enter and a
    // second copy finds again.
    const QString user = QString::number(::getuid());
    const QString dir = QString::fromStdString(UserRuntimeDirectory());
    if (dir.isEmpty()) return;
    const QString base = dir + "/" + QString::fromStdString(name) + "-" + user;
    d_->channel = base + ".socket";
    d_->lock_path = base + ".lock";
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Outcome SingleInstance::Claim(int lock_timeout_ms) {
    // Without a private directory there is no safe place for the lock: this copy runs.
    if (d_->lock_path.isEmpty()) return Outcome::Primary;
    QLockFile lock(d_->lock_path);
    lock.setStaleLockTime(0);
    if (!lock.tryLock(lock_timeout_ms)) return Outcome::TimedOut;

    QLocalSocket probe;
    probe.connectToServer(d_->channel);
    if (probe.waitForConnected(1000)) {
        probe.write("activate\n");
        probe.waitForBytesWritten(1000);
        probe.disconnectFromServer();
        return Outcome::AnotherRuns;
    }

    QLocalServer::removeServer(d_->channel);  // a server left by a copy that crashed
    d_->server = std::make_unique<QLocalServer>();
    d_->server->setSocketOptions(QLocalServer::UserAccessOption);
    d_->server->listen(d_->channel);
    QObject::connect(d_->server.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = d_->server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (d_->callback) d_->callback();
        }
    });
    return Outcome::Primary;
}

void SingleInstance::OnActivationRequest(std::function<void()> callback) {
    d_->callback = std::move(callback);
}

}  // namespace platform

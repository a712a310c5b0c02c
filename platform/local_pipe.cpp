// The pipe on a local (Unix domain) socket: QLocalServer and its connected QLocalSocket
// on the main program's side; plain socket calls on the video program's side, whose
// pipe is read by one thread and written by another.
#include "platform/local_pipe.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

#include "platform/runtime_directory.h"

namespace platform {
namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// Connects a socket to `path`; the descriptor, or -1 with errno set.
int ConnectTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the copy below takes along: with Linux's
    // 108-byte sun_path, 107 characters fit and 108 are refused rather than cut short.
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may overwrite errno, and both callers choose their next step by the value
        // connect() left.
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Why the pipe's name cannot be used when something of another user is there: such a
// socket is neither connected to nor replaced. "" when the name is free or this user's.
std::string TakenByAnotherUser(const std::string& path) {
    struct stat st {};
    // lstat looks at the entry itself, so another user's symbolic link counts as theirs wherever
    // it leads. A failed lstat is taken as a free name; a real obstacle then shows up when
    // connecting or listening.
    if (::lstat(path.c_str(), &st) != 0 || st.st_uid == ::geteuid()) return "";
    std::string owner = "uid " + std::to_string(st.st_uid);
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // The name is only an addition to the message: when the lookup fails or the entry does not fit
    // the buffer, the bare uid is reported.
    if (::getpwuid_r(st.st_uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        owner = std::string("user ") + found->pw_name + ", " + owner;
    return "The pipe's name " + path + " is held by " +
           (S_ISSOCK(st.st_mode) ? "a socket" : "a file") + " of another user (" + owner +
           "); the video test does not use another user's pipe.";
}

// The server's sockets need an event dispatcher on their thread when the program has an
// application object (the GUI's run thread is a plain thread); making an event loop
// gives the thread one. Without an application object none is needed.
void EnsureEventDispatcher() {
    // The loop is destroyed at once, but the dispatcher it created stays with the thread.
    if (QCoreApplication::instance()) QEventLoop ensure;
}

}  // namespace

std::string LocalPipePath(const std::string& logical_name) {
    std::string leaf = logical_name;
    // Both separators count, so a Windows-style name works too: "\\.\pipe\abc" and "abc" lead to
    // the same file in the runtime directory. Server and client both come through here, which is
    // what makes them meet.
    if (auto slash = leaf.find_last_of("\\/"); slash != std::string::npos)
        leaf = leaf.substr(slash + 1);
    const std::string dir = UserRuntimeDirectory();
    if (dir.empty()) return "";
    return dir + "/" + leaf;
}

// The path is kept beside the server because directory() and the final removal of the socket file
// need it. Qt's sockets belong to the thread that created them, so the server side is to be used
// on the thread that called Create.
struct PipeServer::Impl {
    std::string path;
    QLocalServer server;
    QLocalSocket* socket = nullptr;  // owned by the server
};

PipeServer::PipeServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

PipeServer::~PipeServer() {
    Close();
}

std::unique_ptr<PipeServer> PipeServer::Create(const std::string& logical_name,
                                               PipeStatus* status) {
    EnsureEventDispatcher();
    auto impl = std::make_unique<Impl>();
    impl->path = LocalPipePath(logical_name);
    *status = {};
    if (impl->path.empty()) {
        *status = {PipeError::Other, "There is no private directory for the pipe."};
        return nullptr;
    }
    if (std::string taken = TakenByAnotherUser(impl->path); !taken.empty()) {
        *status = {PipeError::Other, taken};
        return nullptr;
    }
    // A socket file alone does not show whether a server is alive, so a connection is tried:
    // success means somebody listens there, and the name is left to them.
    int probe = ConnectTo(impl->path);
    if (probe >= 0) {
        ::close(probe);
        *status = {PipeError::Busy, "All pipe instances are busy."};
        return nullptr;
    }
    // errno still comes from ConnectTo here. A refused connection means the file is there without
    // a listener, as after a server that died, and such a leftover can make listen() fail. After
    // other errors nothing is deleted, and listen() reports what is wrong.
    if (errno == ECONNREFUSED) QLocalServer::removeServer(QString::fromStdString(impl->path));
    // Must be set before listen(), which creates the socket file with these access rights.
    impl->server.setSocketOptions(QLocalServer::UserAccessOption);
    impl->server.setMaxPendingConnections(1);
    if (!impl->server.listen(QString::fromStdString(impl->path))) {
        *status = {PipeError::Other, impl->server.errorString().toStdString()};
        return nullptr;
    }
    return std::unique_ptr<PipeServer>(new PipeServer(std::move(impl)));
}

// Waits for one slice at most; NoData means no client yet, and the caller may simply call again.
// Once a client is connected, further calls succeed at once.
PipeStatus PipeServer::WaitForConnection(int slice_ms) {
    if (impl_->socket) return {};
    if (!impl_->server.hasPendingConnections()) {
        bool timed_out = false;
        if (!impl_->server.waitForNewConnection(slice_ms, &timed_out)) {
            if (timed_out)
                return {PipeError::NoData, "No process is on the other end of the pipe."};
            return {PipeError::Other, impl_->server.errorString().toStdString()};
        }
    }
    impl_->socket = impl_->server.nextPendingConnection();
    if (!impl_->socket) return {PipeError::NoData, "No process is on the other end of the pipe."};
    // One instance only: nobody else may connect from here on.
    impl_->server.close();
    return {};
}

bool PipeServer::connected() const {
    return impl_->socket != nullptr;
}

// The path was joined with a "/", so rfind always finds one. After Close there is no impl_ and the
// answer is empty; the transfer calls make no such test and need an open server.
std::string PipeServer::directory() const {
    return impl_ ? impl_->path.substr(0, impl_->path.rfind('/')) : "";
}

PipeStatus PipeServer::Write(const void* data, std::size_t size, int slice_ms) {
    QLocalSocket* s = impl_->socket;
    if (!s) return {PipeError::Other, "The pipe is not connected."};
    if (s->state() != QLocalSocket::ConnectedState)
        return {PipeError::BrokenPipe, "The pipe has been ended."};
    if (s->write(static_cast<const char*>(data), static_cast<qint64>(size)) !=
        static_cast<qint64>(size))
        return {PipeError::Other, s->errorString().toStdString()};
    // write() has only queued the bytes in the socket; this loop pushes them out. slice_ms bounds
    // each wait, not the whole transfer. After a timeout the unsent rest stays queued, so
    // repeating the call with the same data would add it a second time.
    while (s->bytesToWrite() > 0) {
        if (!s->waitForBytesWritten(slice_ms)) {
            if (s->state() != QLocalSocket::ConnectedState)
                return {PipeError::BrokenPipe, "The pipe has been ended."};
            return {PipeError::Other, s->errorString().toStdString()};
        }
    }
    return {};
}

// Collects a block over several calls: `*have` is the caller's running count, starts at 0 and must
// never exceed `size`. With size 8 and 3 bytes arrived, the call returns NoData and leaves 3; the
// next one, given the same buffer, continues at offset 3 and asks for 5.
PipeStatus PipeServer::Read(void* data, std::size_t size, std::size_t* have, int slice_ms) {
    QLocalSocket* s = impl_->socket;
    if (!s) return {PipeError::Other, "The pipe is not connected."};
    auto take = [&] {
        qint64 got = s->read(static_cast<char*>(data) + *have, static_cast<qint64>(size - *have));
        if (got > 0) *have += static_cast<std::size_t>(got);
    };
    // Bytes already buffered are taken before waiting, since waitForReadyRead waits for new data
    // and could sit out the slice although the block is complete.
    take();
    if (*have >= size) return {};
    if (s->state() == QLocalSocket::ConnectedState) s->waitForReadyRead(slice_ms);
    take();
    if (*have >= size) return {};
    // A client may send its last bytes and leave, so the end is reported only once the buffer is
    // drained as well.
    if (s->state() != QLocalSocket::ConnectedState && s->bytesAvailable() == 0)
        return {PipeError::BrokenPipe, "The pipe has been ended."};
    return {PipeError::NoData, "The pipe is being closed."};
}

// Safe to repeat: the first call releases impl_, and the destructor's later call returns at once.
void PipeServer::Close() {
    if (!impl_) return;
    if (impl_->socket) {
        if (impl_->socket->state() == QLocalSocket::ConnectedState) {
            impl_->socket->flush();
            impl_->socket->disconnectFromServer();
        }
        // Whatever the flush could not send is dropped here, so closing does not wait for a slow
        // reader. The socket is deleted before its parent, the server, which then no longer
        // deletes it itself.
        impl_->socket->abort();
        delete impl_->socket;
        impl_->socket = nullptr;
    }
    impl_->server.close();
    QLocalServer::removeServer(QString::fromStdString(impl_->path));
    impl_.reset();
}

PipeClient::~PipeClient() {
    if (fd_ >= 0) ::close(fd_);
}

std::unique_ptr<PipeClient> PipeClient::Open(const std::string& logical_name, PipeStatus* status) {
    int fd = ConnectTo(LocalPipePath(logical_name));
    if (fd < 0) {
        int error = errno;
        // ENOENT means no socket file, ECONNREFUSED a file nobody listens on; either way no server
        // offers the pipe at this moment, which callers can tell apart from a real failure.
        if (error == EAGAIN)
            *status = {PipeError::Busy, "All pipe instances are busy."};
        else if (error == ENOENT || error == ECONNREFUSED)
            *status = {PipeError::NotOffered, ErrnoText(error)};
        else
            *status = {PipeError::Other, ErrnoText(error)};
        return nullptr;
    }
    *status = {};
    return std::unique_ptr<PipeClient>(new PipeClient(fd));
}

// Blocks without a time bound until all `size` bytes are there. An end of stream part way through
// is BrokenPipe too, and the bytes read so far are not counted for the caller.
PipeStatus PipeClient::ReadAll(void* data, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        ssize_t got = ::read(fd_, static_cast<char*>(data) + have, size - have);
        if (got == 0) return {PipeError::BrokenPipe, "The pipe has been ended."};
        if (got < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            return {error == ECONNRESET ? PipeError::BrokenPipe : PipeError::Other,
                    ErrnoText(error)};
        }
        have += static_cast<std::size_t>(got);
    }
    return {};
}

PipeStatus PipeClient::Write(const void* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL, sending to a server that has gone would raise SIGPIPE, which ends
        // the process by default; with it the call fails with EPIPE. A send may take only part of
        // the data, hence the loop.
        ssize_t put = ::send(fd_, static_cast<const char*>(data) + done, size - done, MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            if (error == EPIPE || error == ECONNRESET)
                return {PipeError::BrokenPipe, ErrnoText(error)};
            return {PipeError::Other, ErrnoText(error)};
        }
        done += static_cast<std::size_t>(put);
    }
    return {};
}

}  // namespace platform

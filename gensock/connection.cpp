// The connection behind a gensock handle. The socket is non-blocking from the start;
// every wait (connect, receive, send) is a poll bounded by the connection's time-out.
#include "gensock/connection.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gensock/gensock.h"
#include "gensock/resolver.h"

namespace gensock {
namespace {

using Clock = std::chrono::steady_clock;

// unique_ptr skips the deleter for a null pointer, so a failed lookup that left `found` null needs
// no case of its own.
struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { ::freeaddrinfo(list); }
};
using AddrInfoList = std::unique_ptr<addrinfo, AddrInfoDeleter>;

// Waits until `fd` is ready for `events` or `timeout_ms` have passed, resuming after
// signals. 1: ready (or an error or hang-up is pending), 0: timed out, -1: poll failed
// (errno says why).
int WaitFor(int fd, short events, int timeout_ms) {
    // The deadline is fixed once, on a clock that does not jump, so that signals cannot stretch
    // the wait: each round polls for what is left of it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Rounded up: with 0.4 ms left, rounding down would poll with 0 and could report a
        // time-out early. Past the deadline the value is held at 0, because poll takes a negative
        // time-out as "wait for ever".
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const int left_ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, left_ms);
        if (ready > 0) {
            // poll counts a descriptor that is not open as ready. It sets no errno for that, and
            // the callers that read errno after -1 need one.
            if (entry.revents & POLLNVAL) {
                errno = EBADF;
                return -1;
            }
            return 1;
        }
        if (ready == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

// A service of digits only is a port number; glibc would take one above 65535 modulo
// 65536, so such a number counts as no service.
bool IsPortOutOfRange(const char* service) {
    const std::size_t length = std::strlen(service);
    if (length == 0 || std::strspn(service, "0123456789") != length) return false;
    // The length is tested first, so that strtoul sees five digits at most and cannot overflow:
    // 65535 passes, 65536 and 100000 do not.
    return length > 5 || std::strtoul(service, nullptr, 10) > 65535;
}

// Checks the service on its own, with no host, so that an unknown service is told
// apart from an unknown host whatever the host is.
int CheckService(const char* service) {
    if (*service == '\0' || IsPortOutOfRange(service)) return GENSOCK_SERVICE_UNKNOWN;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    // A null host with AI_PASSIVE stands for the wildcard address, so no host name is looked up
    // here.
    const int eai = ::getaddrinfo(nullptr, service, &hints, &found);
    AddrInfoList list(found);
    if (eai == 0) return GENSOCK_OK;
    // Without a host, a name that is no service comes back as "no such name".
    if (eai == EAI_SERVICE || eai == EAI_NONAME) return GENSOCK_SERVICE_UNKNOWN;
    return LookupError(eai);
}

// Starts a connect and waits for it within `timeout_ms`. 0 when connected, otherwise
// the errno that says why not (ETIMEDOUT when the time ran out).
int ConnectWithin(int fd, const sockaddr* address, socklen_t length, int timeout_ms) {
    if (::connect(fd, address, length) == 0) return 0;
    // EINPROGRESS is the usual answer of a non-blocking socket. After EINTR the attempt goes on in
    // the background too, so both wait for its end instead of calling connect again.
    if (errno != EINPROGRESS && errno != EINTR) return errno;
    const int ready = WaitFor(fd, POLLOUT, timeout_ms);
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) return errno;
    int error = 0;
    socklen_t size = sizeof(error);
    // Writable says that the attempt has ended, not how. SO_ERROR holds the outcome: 0 for a
    // connection, otherwise the errno of the failure.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

// What the failures over all addresses add up to.
class ConnectFailures {
  public:
    // Each failure sets a flag instead of replacing the one before, so the result does not depend
    // on the order in which the addresses were tried.
    void Add(int error) {
        switch (error) {
            case ETIMEDOUT:
                timed_out_ = true;
                break;
            case ENOMEM:
            case ENOBUFS:
                out_of_memory_ = true;
                break;
            case ECONNREFUSED:
            case ECONNRESET:
            case ECONNABORTED:
            case ENETUNREACH:
            case ENETDOWN:
            case EHOSTUNREACH:
            case EHOSTDOWN:
            case EADDRNOTAVAIL:
            case EAFNOSUPPORT:
            case EPROTONOSUPPORT:
            case EACCES:
            case EPERM:
                not_connected_ = true;
                break;
            default:
                other_ = true;
                break;
        }
    }

    // The flags are read in order of precedence. If one address times out and another refuses, the
    // answer is GENSOCK_CONNECT_FAILED; GENSOCK_TIMED_OUT needs a time-out and no refused or
    // unreachable address. With no failure added at all, the last line still gives an error.
    int Result() const {
        if (not_connected_) return GENSOCK_CONNECT_FAILED;
        if (timed_out_) return GENSOCK_TIMED_OUT;
        if (out_of_memory_) return GENSOCK_OUT_OF_MEMORY;
        if (other_) return GENSOCK_SYSTEM_ERROR;
        return GENSOCK_CONNECT_FAILED;
    }

  private:
    bool not_connected_ = false;
    bool timed_out_ = false;
    bool out_of_memory_ = false;
    bool other_ = false;
};

}  // namespace

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

// The descriptor held so far is closed before the new one is taken over, and release() leaves
// `other` at -1, so its destructor closes nothing. Without the self check, a self-move would close
// the descriptor and keep its stale number.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

int Connection::Open(const char* host, const char* service, const Timeouts& timeouts,
                     std::unique_ptr<Connection>* out) {
    const int service_check = CheckService(service);
    if (service_check != GENSOCK_OK) return service_check;

    // An IPv6 address may come in square brackets, as in a URL.
    std::string name(host);
    // "[::1]" becomes "::1", the form getaddrinfo reads. "[]" becomes empty and is refused below,
    // although the caller's string was not empty.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    if (name.empty()) return GENSOCK_BAD_ARGUMENT;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int eai = ::getaddrinfo(name.c_str(), service, &hints, &found);
    AddrInfoList list(found);
    // The service has already passed CheckService, so a "no such name" here is put down to the
    // host.
    if (eai != 0) return LookupError(eai);

    ConnectFailures failures;
    for (const addrinfo* address = list.get(); address; address = address->ai_next) {
        // ConnectWithin counts on EINPROGRESS, and GetChar and SendAll on EAGAIN, so the socket
        // has to be non-blocking from its creation. SOCK_CLOEXEC keeps it out of programs the
        // process executes.
        UniqueFd socket(::socket(address->ai_family,
                                 address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                 address->ai_protocol));
        // A family the system does not support fails here, and the next address may be of another
        // family, so the loop goes on.
        if (!socket.valid()) {
            failures.Add(errno);
            continue;
        }
        // The time-out starts afresh for each address: three silent addresses at 10000 ms take
        // about 30 seconds in all.
        const int error =
            ConnectWithin(socket.get(), address->ai_addr, address->ai_addrlen, timeouts.connect_ms);
        if (error != 0) {
            failures.Add(error);
            // Leaving this round destroys `socket`, which closes the failed attempt before the
            // next address is tried.
            continue;
        }
        *out = std::make_unique<Connection>(std::move(socket), timeouts);
        return GENSOCK_OK;
    }
    return failures.Result();
}

Connection::Connection(UniqueFd socket, const Timeouts& timeouts)
    : socket_(std::move(socket)), timeouts_(timeouts) {}

Connection::~Connection() {
    // Runs before the member socket_ is destroyed, which then closes the descriptor. Bytes still
    // in queued_ are not sent.
    if (socket_.valid()) ::shutdown(socket_.get(), SHUT_RDWR);
}

int Connection::GetChar(char* ch, int wait_ms) {
    // Bytes already received are handed out without a system call, and `wait_ms` plays no part.
    if (next_ < end_) {
        *ch = received_[next_++];
        return GENSOCK_OK;
    }
    // The end of the stream is remembered, so that later calls give the same answer without asking
    // the socket again.
    if (peer_closed_) return GENSOCK_CONNECTION_CLOSED;
    for (;;) {
        // Reached only when the buffer is used up, so overwriting it loses nothing. recv comes
        // before any poll, which saves the wait when bytes are already there.
        const ssize_t got = ::recv(socket_.get(), received_.data(), received_.size(), 0);
        if (got > 0) {
            next_ = 0;
            end_ = static_cast<std::size_t>(got);
            *ch = received_[next_++];
            return GENSOCK_OK;
        }
        if (got == 0) {
            peer_closed_ = true;
            return GENSOCK_CONNECTION_CLOSED;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // With a receive time-out of 30000, a `wait_ms` of 500 waits 500 ms, while 60000 and 0
            // both wait 30000.
            const int wait =
                wait_ms > 0 && wait_ms < timeouts_.receive_ms ? wait_ms : timeouts_.receive_ms;
            const int ready = WaitFor(socket_.get(), POLLIN, wait);
            if (ready == 0) return GENSOCK_TIMED_OUT;
            if (ready < 0) return GENSOCK_SYSTEM_ERROR;
            // Ready may also mean an error or a hang-up; the next recv tells which.
            continue;
        }
        if (errno == ECONNRESET) {
            peer_closed_ = true;
            return GENSOCK_CONNECTION_CLOSED;
        }
        return GENSOCK_SYSTEM_ERROR;
    }
}

int Connection::LocalAddressLiteral(std::string* literal) const {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return GENSOCK_SYSTEM_ERROR;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        if (!::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text))) return GENSOCK_SYSTEM_ERROR;
        *literal = std::string("[") + text + "]";
        return GENSOCK_OK;
    }
    if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        // An IPv4 peer on an IPv6 socket shows as ::ffff:192.0.2.1. The last four of the sixteen
        // bytes, from index 12, are the IPv4 address, and the literal takes the IPv4 form.
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            if (!::inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof(text)))
                return GENSOCK_SYSTEM_ERROR;
            *literal = std::string("[") + text + "]";
            return GENSOCK_OK;
        }
        if (!::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text))) return GENSOCK_SYSTEM_ERROR;
        *literal = std::string("[IPv6:") + text + "]";
        return GENSOCK_OK;
    }
    return GENSOCK_SYSTEM_ERROR;
}

// The queue goes out first, so the peer gets the bytes in the order of the calls. If that fails,
// `data` is not sent either.
int Connection::Send(const char* data, std::size_t length) {
    const int flushed = Flush();
    if (flushed != GENSOCK_OK) return flushed;
    return SendAll(data, length);
}

int Connection::Queue(const char* data, std::size_t length) {
    // queued_ grows only here and never past the limit, so the subtraction cannot wrap, whereas
    // adding a huge `length` to the size could. With 8000 bytes queued, 192 more still fit; 193
    // make Send put out the 8000 and then the 193.
    if (length <= kSendBufferLimit - queued_.size()) {
        queued_.insert(queued_.end(), data, data + length);
        return GENSOCK_OK;
    }
    return Send(data, length);
}

int Connection::Flush() {
    if (queued_.empty()) return GENSOCK_OK;
    const int result = SendAll(queued_.data(), queued_.size());
    // After a failure the peer has an unknown part of the bytes: nothing is kept.
    queued_.clear();
    return result;
}

int Connection::SendAll(const char* data, std::size_t length) {
    std::size_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a closed peer show as EPIPE instead of raising SIGPIPE, which by
        // default ends the process. send may take a part of the bytes, so `sent` moves on and the
        // loop offers the rest.
        const ssize_t put = ::send(socket_.get(), data + sent, length - sent, MSG_NOSIGNAL);
        if (put > 0) {
            sent += static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            // Each wait gets the whole send time-out, so a slow peer that keeps taking bytes is
            // not cut off, however long the total takes.
            const int ready = WaitFor(socket_.get(), POLLOUT, timeouts_.send_ms);
            if (ready == 0) return GENSOCK_TIMED_OUT;
            if (ready < 0) return GENSOCK_SYSTEM_ERROR;
            continue;
        }
        if (errno == EPIPE || errno == ECONNRESET) return GENSOCK_CONNECTION_CLOSED;
        return GENSOCK_SYSTEM_ERROR;
    }
    return GENSOCK_OK;
}

}  // namespace gensock

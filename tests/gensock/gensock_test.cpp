// libgensock against real sockets on loopback (127.0.0.1 and ::1). The library is
// loaded as the mail sender loads it: dlopen of the built file and dlsym of each entry
// point by its C name. The peers are listening sockets on ports the system chooses,
// served from threads of this program or accepted on the test's own thread.
#include "gensock/gensock.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The mail sender depends on these two numbers: it retries with port 25 on the first
// and reports a closed server connection on the second.
static_assert(GENSOCK_SERVICE_UNKNOWN == 4014);
static_assert(GENSOCK_CONNECTION_CLOSED == 4016);

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every wait of a peer in these tests is bounded, so a broken library fails a test
// instead of hanging it.
constexpr int kPeerWaitMs = 10000;

struct Api {
    decltype(&gensock_connect) connect = nullptr;
    decltype(&gensock_getchar) getchar = nullptr;
    decltype(&gensock_put_data) put_data = nullptr;
    decltype(&gensock_close) close = nullptr;
    decltype(&gensock_gethostname) gethostname = nullptr;
    decltype(&gensock_put_data_buffered) put_data_buffered = nullptr;
    decltype(&gensock_put_data_flush) put_data_flush = nullptr;
    decltype(&gensock_set_timeouts) set_timeouts = nullptr;
    decltype(&gensock_local_address) local_address = nullptr;
    decltype(&gensock_canonical_name) canonical_name = nullptr;
};

// The library, loaded once for the whole program and never unloaded. Null with the
// reason in *why when the file or one of the names is missing.
const Api* LoadGensock(std::string* why) {
    static std::string failure;
    static const Api* const api = []() -> const Api* {
        void* library = ::dlopen(GENSOCK_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* text = ::dlerror();
            failure = std::string("dlopen ") + GENSOCK_PATH + ": " + (text ? text : "?");
            return nullptr;
        }
        static Api loaded;
        bool complete = true;
        auto resolve = [&](const char* name, auto& entry) {
            entry =
                reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(library, name));
            if (!entry) {
                failure += std::string("no entry point ") + name + "; ";
                complete = false;
            }
        };
        resolve("gensock_connect", loaded.connect);
        resolve("gensock_getchar", loaded.getchar);
        resolve("gensock_put_data", loaded.put_data);
        resolve("gensock_close", loaded.close);
        resolve("gensock_gethostname", loaded.gethostname);
        resolve("gensock_put_data_buffered", loaded.put_data_buffered);
        resolve("gensock_put_data_flush", loaded.put_data_flush);
        resolve("gensock_set_timeouts", loaded.set_timeouts);
        resolve("gensock_local_address", loaded.local_address);
        resolve("gensock_canonical_name", loaded.canonical_name);
        return complete ? &loaded : nullptr;
    }();
    *why = failure;
    return api;
}

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        Reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void Reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

struct Loopback {
    const char* label;
    int family;
    const char* address;  // where the peer listens
    const char* host;     // what the client passes to gensock_connect
};
void PrintTo(const Loopback& where, std::ostream* out) {
    *out << where.label;
}

const Loopback kIPv4{"IPv4", AF_INET, "127.0.0.1", "127.0.0.1"};
const Loopback kIPv6{"IPv6", AF_INET6, "::1", "::1"};

// A TCP socket bound to a loopback address on a port the system chooses; listening
// unless asked not to (a bound socket that does not listen refuses connections and
// keeps the port from being taken by anyone else).
class Listener {
  public:
    // False with the reason in *why when the address cannot be bound here.
    bool Open(const Loopback& where, std::string* why, bool listen = true, int backlog = 16) {
        fd_ = Fd(::socket(where.family, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd_.valid()) return Fail("socket", why);
        sockaddr_storage address{};
        socklen_t length = 0;
        if (where.family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            ::inet_pton(AF_INET, where.address, &v4->sin_addr);
            length = sizeof(*v4);
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, where.address, &v6->sin6_addr);
            length = sizeof(*v6);
        }
        if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0) {
            return Fail("bind", why);
        }
        if (listen && ::listen(fd_.get(), backlog) != 0) return Fail("listen", why);
        sockaddr_storage bound{};
        socklen_t bound_length = sizeof(bound);
        if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&bound), &bound_length) != 0) {
            return Fail("getsockname", why);
        }
        port_ = where.family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port)
                                        : ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
        return true;
    }

    std::string port() const { return std::to_string(port_); }

    // The next connection, or an invalid Fd when none came within the peer wait.
    Fd Accept() const {
        pollfd entry{fd_.get(), POLLIN, 0};
        if (::poll(&entry, 1, kPeerWaitMs) != 1) return Fd();
        return Fd(::accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    }

  private:
    bool Fail(const char* step, std::string* why) {
        *why = std::string(step) + ": " + std::strerror(errno);
        fd_.Reset();
        return false;
    }

    Fd fd_;
    int port_ = 0;
};

// Peer-side helpers on a plain socket, each bounded by the peer wait.

// Reads until `terminator` has arrived, the peer closes, or the wait runs out.
std::string ReadUntil(int fd, const std::string& terminator) {
    std::string got;
    const auto deadline = Clock::now() + milliseconds(kPeerWaitMs);
    while (got.size() < terminator.size() ||
           got.compare(got.size() - terminator.size(), terminator.size(), terminator) != 0) {
        pollfd entry{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) break;
        char c = 0;
        if (::recv(fd, &c, 1, 0) != 1) break;
        got += c;
    }
    return got;
}

// Reads `count` bytes, or fewer when the peer closes or the wait runs out.
std::string ReadCount(int fd, std::size_t count) {
    std::string got;
    std::vector<char> chunk(65536);
    const auto deadline = Clock::now() + milliseconds(kPeerWaitMs);
    while (got.size() < count) {
        pollfd entry{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1) break;
        const ssize_t n = ::recv(fd, chunk.data(), std::min(chunk.size(), count - got.size()), 0);
        if (n <= 0) break;
        got.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return got;
}

// Whether any byte arrives within `ms` (the peer closing counts as none).
bool AnythingArrivesWithin(int fd, int ms) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, ms) != 1) return false;
    char c = 0;
    return ::recv(fd, &c, 1, MSG_PEEK) == 1;
}

bool SendText(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Bytes of every value, `count` long, so that NUL and bytes above 0x7f are carried too.
std::string Pattern(std::size_t count, unsigned seed = 0) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xff);
    }
    return bytes;
}

// A peer served from its own thread: accepts one connection and runs `script` on it.
// The destructor waits for the script.
class ServerThread {
  public:
    ServerThread(const Listener& listener, std::function<void(int)> script)
        : thread_([&listener, script = std::move(script)] {
              Fd client = listener.Accept();
              if (client.valid()) script(client.get());
          }) {}
    ~ServerThread() { Join(); }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::thread thread_;
};

// Restores the default time-outs however a test ends.
class TimeoutsGuard {
  public:
    explicit TimeoutsGuard(const Api& api) : api_(api) {}
    ~TimeoutsGuard() { Restore(); }
    void Restore() { api_.set_timeouts(10000, 30000, 30000); }

  private:
    const Api& api_;
};

// Sets SIGPIPE to its default action, which ends the process, for the test's length.
class DefaultSigpipe {
  public:
    DefaultSigpipe() {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGPIPE, &action, &saved_);
    }
    ~DefaultSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }

  private:
    struct sigaction saved_ {};
};

class GensockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        api_ = LoadGensock(&why);
        ASSERT_NE(api_, nullptr) << why;
    }

    void TearDown() override {
        for (void* handle : open_) api_->close(handle);
    }

    void ExpectLocalhostReachesIPv4Peer();

    // Opens a listener on `where`, skipping the test with the reason when ::1 cannot
    // be bound here.
    void OpenOrSkip(Listener& listener, const Loopback& where, bool listen = true,
                    int backlog = 16) {
        std::string why;
        if (!listener.Open(where, &why, listen, backlog)) {
            if (where.family == AF_INET6)
                GTEST_SKIP() << "::1 cannot be bound here (" << why << ")";
            FAIL() << "127.0.0.1 cannot be bound: " << why;
        }
    }

    // Connects and keeps the handle for closing at the end of the test.
    void* Connect(const char* host, const std::string& service) {
        void* handle = nullptr;
        const int result = api_->connect(host, service.c_str(), &handle);
        EXPECT_EQ(result, GENSOCK_OK) << host << " " << service;
        if (result == GENSOCK_OK) open_.push_back(handle);
        return handle;
    }

    // Connects to a fresh listener on 127.0.0.1 and takes the listener's end of it.
    void ConnectToPeer(Listener& listener, void** handle, Fd* peer) {
        OpenOrSkip(listener, kIPv4);
        ASSERT_FALSE(HasFatalFailure());
        *handle = Connect(kIPv4.host, listener.port());
        ASSERT_NE(*handle, nullptr);
        *peer = listener.Accept();
        ASSERT_TRUE(peer->valid());
    }

    // Closes a handle from Connect before the end of the test.
    int Close(void* handle) {
        std::erase(open_, handle);
        return api_->close(handle);
    }

    // Receives `count` bytes with gensock_getchar; stops at the first error.
    int Receive(void* handle, std::size_t count, std::string* got, int wait = 0) {
        for (std::size_t i = 0; i < count; ++i) {
            char c = 0;
            const int result = api_->getchar(handle, wait, &c);
            if (result != GENSOCK_OK) return result;
            *got += c;
        }
        return GENSOCK_OK;
    }

    int PutText(void* handle, const std::string& text) {
        return api_->put_data(handle, text.data(), text.size());
    }

    const Api* api_ = nullptr;
    std::vector<void*> open_;
};

// Exchanges in both directions over each loopback family.

class GensockExchangeTest : public GensockTest, public ::testing::WithParamInterface<Loopback> {};

TEST_P(GensockExchangeTest, CarriesBytesBothWaysThenReportsTheClose) {
    Listener listener;
    OpenOrSkip(listener, GetParam());
    if (IsSkipped() || HasFatalFailure()) return;

    // More than the library's receive buffer, with every byte value.
    const std::string greeting = Pattern(3 * 4096 + 17, 5);
    std::string first_command, second_command;
    ServerThread server(listener, [&](int fd) {
        if (!SendText(fd, greeting)) return;
        first_command = ReadUntil(fd, "\r\n");
        if (!SendText(fd, "250 hello " + first_command)) return;
        second_command = ReadUntil(fd, "\r\n");
        SendText(fd, "221 bye\r\n");
    });

    void* handle = Connect(GetParam().host, listener.port());
    ASSERT_NE(handle, nullptr);
    std::string got;
    ASSERT_EQ(Receive(handle, greeting.size(), &got), GENSOCK_OK);
    EXPECT_EQ(got, greeting);

    ASSERT_EQ(PutText(handle, "HELO kestrix\r\n"), GENSOCK_OK);
    got.clear();
    // Both values of the wait argument wait for the byte.
    ASSERT_EQ(Receive(handle, std::strlen("250 hello HELO kestrix\r\n"), &got, 1), GENSOCK_OK);
    EXPECT_EQ(got, "250 hello HELO kestrix\r\n");

    ASSERT_EQ(PutText(handle, "QUIT\r\n"), GENSOCK_OK);
    got.clear();
    ASSERT_EQ(Receive(handle, 9, &got), GENSOCK_OK);
    EXPECT_EQ(got, "221 bye\r\n");
    server.Join();
    char c = 'x';
    EXPECT_EQ(api_->getchar(handle, 0, &c), GENSOCK_CONNECTION_CLOSED);
    EXPECT_EQ(api_->getchar(handle, 0, &c), GENSOCK_CONNECTION_CLOSED);

    EXPECT_EQ(first_command, "HELO kestrix\r\n");
    EXPECT_EQ(second_command, "QUIT\r\n");
    EXPECT_EQ(Close(handle), GENSOCK_OK);
}

INSTANTIATE_TEST_SUITE_P(Loopback, GensockExchangeTest,
                         ::testing::Values(kIPv4, kIPv6,
                                           Loopback{"IPv6InBrackets", AF_INET6, "::1", "[::1]"}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// A command sent over a connection to "localhost" reaches a peer on 127.0.0.1.
void GensockTest::ExpectLocalhostReachesIPv4Peer() {
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());
    std::string command;
    ServerThread server(listener, [&](int fd) { command = ReadUntil(fd, "\r\n"); });
    void* handle = Connect("localhost", listener.port());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(PutText(handle, "NOOP\r\n"), GENSOCK_OK);
    server.Join();
    EXPECT_EQ(command, "NOOP\r\n");
}

TEST_F(GensockTest, ConnectsToAHostName) {
    ExpectLocalhostReachesIPv4Peer();
}

// Where "localhost" resolves to ::1 before 127.0.0.1, a peer on 127.0.0.1 only is
// reached after ::1 refused.
TEST_F(GensockTest, TriesTheNextAddressWhenOneRefuses) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    ASSERT_EQ(::getaddrinfo("localhost", "25", &hints, &found), 0);
    const bool ipv6_first = found->ai_family == AF_INET6 && [&] {
        for (const addrinfo* a = found; a; a = a->ai_next) {
            if (a->ai_family == AF_INET) return true;
        }
        return false;
    }();
    ::freeaddrinfo(found);
    if (!ipv6_first) {
        GTEST_SKIP() << "\"localhost\" does not resolve to an IPv6 address before an IPv4 one here";
    }
    ExpectLocalhostReachesIPv4Peer();
}

// Connections that cannot be made.

struct ServiceCase {
    const char* label;
    const char* host;
    const char* service;
};
void PrintTo(const ServiceCase& c, std::ostream* out) {
    *out << '"' << c.host << "\" \"" << c.service << '"';
}

class GensockServiceTest : public GensockTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(GensockServiceTest, UnknownServiceGives4014) {
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(api_->connect(GetParam().host, GetParam().service, &handle), GENSOCK_SERVICE_UNKNOWN);
    EXPECT_EQ(handle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Services, GensockServiceTest,
    ::testing::Values(ServiceCase{"UnknownName", "127.0.0.1", "no-such-service-kx"},
                      ServiceCase{"UnknownNameOnAnUnknownHost", "no-such-host-kx.invalid",
                                  "no-such-service-kx"},
                      ServiceCase{"Empty", "127.0.0.1", ""},
                      ServiceCase{"PortAbove65535", "127.0.0.1", "99999"}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(GensockTest, HostThatDoesNotResolveGivesHostNotFound) {
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(api_->connect("no-such-host-kx.invalid", "25", &handle), GENSOCK_HOST_NOT_FOUND);
    EXPECT_EQ(handle, nullptr);
}

class GensockRefusedTest : public GensockTest, public ::testing::WithParamInterface<Loopback> {};

TEST_P(GensockRefusedTest, ClosedPortGivesConnectFailed) {
    Listener bound_only;
    OpenOrSkip(bound_only, GetParam(), /*listen=*/false);
    if (IsSkipped() || HasFatalFailure()) return;
    void* handle = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(api_->connect(GetParam().host, bound_only.port().c_str(), &handle),
              GENSOCK_CONNECT_FAILED);
    EXPECT_EQ(handle, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loopback, GensockRefusedTest, ::testing::Values(kIPv4, kIPv6),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// The peer going away.

struct PeerClose {
    const char* label;
    bool reset;  // an abortive close (RST) instead of an orderly one (FIN)
};
void PrintTo(const PeerClose& c, std::ostream* out) {
    *out << c.label;
}

class GensockPeerCloseTest : public GensockTest, public ::testing::WithParamInterface<PeerClose> {
  protected:
    // Closes the peer the way the case says.
    static void ClosePeer(Fd& peer, bool reset) {
        if (reset) {
            linger abort{1, 0};
            ::setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
        }
        peer.Reset();
    }
};

TEST_P(GensockPeerCloseTest, GetcharGives4016AfterTheLastByteAndOnEveryLaterCall) {
    Listener listener;
    void* handle = nullptr;
    Fd peer;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(listener, &handle, &peer));
    // A reset may throw away bytes not yet read, so only the orderly close sends some.
    const std::string last_words = GetParam().reset ? "" : "421 closing\r\n";
    ASSERT_TRUE(SendText(peer.get(), last_words));
    ClosePeer(peer, GetParam().reset);

    std::string got;
    ASSERT_EQ(Receive(handle, last_words.size(), &got), GENSOCK_OK);
    EXPECT_EQ(got, last_words);
    char c = 'x';
    EXPECT_EQ(api_->getchar(handle, 0, &c), GENSOCK_CONNECTION_CLOSED);
    EXPECT_EQ(api_->getchar(handle, 0, &c), GENSOCK_CONNECTION_CLOSED);
    EXPECT_EQ(api_->getchar(handle, 1, &c), GENSOCK_CONNECTION_CLOSED);
    EXPECT_EQ(Close(handle), GENSOCK_OK);
}

INSTANTIATE_TEST_SUITE_P(Closes, GensockPeerCloseTest,
                         ::testing::Values(PeerClose{"Orderly", false}, PeerClose{"Reset", true}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

struct SendWay {
    const char* label;
    bool buffered;  // put_data_buffered and put_data_flush instead of put_data
};
void PrintTo(const SendWay& way, std::ostream* out) {
    *out << way.label;
}

class GensockSendAfterCloseTest : public GensockTest,
                                  public ::testing::WithParamInterface<SendWay> {};

TEST_P(GensockSendAfterCloseTest, EventuallyGives4016WithoutSigpipe) {
    DefaultSigpipe sigpipe_would_end_the_process;
    Listener listener;
    void* handle = nullptr;
    Fd peer;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(listener, &handle, &peer));
    peer.Reset();
    char c = 'x';
    ASSERT_EQ(api_->getchar(handle, 0, &c), GENSOCK_CONNECTION_CLOSED);

    // The first send after the close may still be taken by the system; the peer's
    // answer to it (a reset) makes a later one fail.
    const std::string command = "RSET\r\n";
    int result = GENSOCK_OK;
    for (int attempt = 0; attempt < 50 && result == GENSOCK_OK; ++attempt) {
        if (GetParam().buffered) {
            result = api_->put_data_buffered(handle, command.data(), command.size());
            if (result == GENSOCK_OK) result = api_->put_data_flush(handle);
        } else {
            result = PutText(handle, command);
        }
        if (result == GENSOCK_OK) std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(result, GENSOCK_CONNECTION_CLOSED);
    EXPECT_EQ(Close(handle), GENSOCK_OK);
}

INSTANTIATE_TEST_SUITE_P(Ways, GensockSendAfterCloseTest,
                         ::testing::Values(SendWay{"PutData", false},
                                           SendWay{"BufferedAndFlush", true}),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

// Buffered sending.

TEST_F(GensockTest, BufferedBytesArriveInOrderAfterTheFlush) {
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());

    // Pieces of many sizes, some of them larger than the 8 KB send buffer, with a
    // plain put_data among them that must follow everything queued before it.
    const std::vector<std::size_t> sizes = {1, 7, 100, 1000, 3000, 5000, 8192, 9000, 20000, 2};
    std::string expected;
    std::vector<std::string> pieces;
    for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            pieces.push_back(Pattern(sizes[i], static_cast<unsigned>(round * 31 + i)));
            expected += pieces.back();
        }
    }
    const std::size_t plain_at = pieces.size() / 2;

    std::string received;
    ServerThread server(listener, [&](int fd) { received = ReadCount(fd, expected.size()); });
    void* handle = Connect(kIPv4.host, listener.port());
    ASSERT_NE(handle, nullptr);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        const int result = i == plain_at
                               ? PutText(handle, piece)
                               : api_->put_data_buffered(handle, piece.data(), piece.size());
        ASSERT_EQ(result, GENSOCK_OK) << "piece " << i;
    }
    ASSERT_EQ(api_->put_data_flush(handle), GENSOCK_OK);
    server.Join();
    ASSERT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected) << "the bytes arrived out of order or changed";
}

TEST_F(GensockTest, SmallBufferedBytesWaitForTheFlushOrTheNextPut) {
    Listener listener;
    void* handle = nullptr;
    Fd peer;
    ASSERT_NO_FATAL_FAILURE(ConnectToPeer(listener, &handle, &peer));

    const std::string mail_from = "MAIL FROM:<bench@example.org>\r\n";
    ASSERT_EQ(api_->put_data_buffered(handle, mail_from.data(), mail_from.size()), GENSOCK_OK);
    EXPECT_FALSE(AnythingArrivesWithin(peer.get(), 200));
    ASSERT_EQ(api_->put_data_flush(handle), GENSOCK_OK);
    EXPECT_EQ(ReadCount(peer.get(), mail_from.size()), mail_from);
    // A flush with nothing queued sends nothing and succeeds.
    EXPECT_EQ(api_->put_data_flush(handle), GENSOCK_OK);

    const std::string rcpt_to = "RCPT TO:<results@example.org>\r\n";
    ASSERT_EQ(api_->put_data_buffered(handle, rcpt_to.data(), rcpt_to.size()), GENSOCK_OK);
    ASSERT_EQ(PutText(handle, "DATA\r\n"), GENSOCK_OK);
    EXPECT_EQ(ReadCount(peer.get(), rcpt_to.size() + 6), rcpt_to + "DATA\r\n");
}

// Time-outs.

class GensockReceiveTimeoutTest : public GensockTest, public ::testing::WithParamInterface<int> {};

TEST_P(GensockReceiveTimeoutTest, SilentPeerGivesTimedOutAndTheConnectionStaysUsable) {
    TimeoutsGuard defaults_afterwards(*api_);
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(api_->set_timeouts(2000, 300, 2000), GENSOCK_OK);
    void* handle = Connect(kIPv4.host, listener.port());
    ASSERT_NE(handle, nullptr);
    // The connection keeps the time-outs it was opened with.
    defaults_afterwards.Restore();
    Fd peer = listener.Accept();
    ASSERT_TRUE(peer.valid());

    char c = 'x';
    const auto start = Clock::now();
    EXPECT_EQ(api_->getchar(handle, GetParam(), &c), GENSOCK_TIMED_OUT);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_GE(took.count(), 250) << "returned before the time-out";
    EXPECT_LT(took.count(), 3000);

    ASSERT_TRUE(SendText(peer.get(), "2"));
    EXPECT_EQ(api_->getchar(handle, GetParam(), &c), GENSOCK_OK);
    EXPECT_EQ(c, '2');
}

// A wait longer than the receive time-out is bounded by it.
INSTANTIATE_TEST_SUITE_P(WaitArgument, GensockReceiveTimeoutTest, ::testing::Values(0, 100000),
                         [](const auto& param_info) {
                             return "Wait" + std::to_string(param_info.param);
                         });

// A wait shorter than the receive time-out bounds the call: a caller that bounds a whole
// reply is not held for the full time-out by its last character.
TEST_F(GensockTest, AShortWaitEndsTheCallBeforeTheReceiveTimeOut) {
    TimeoutsGuard defaults_afterwards(*api_);
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(api_->set_timeouts(2000, 600000, 2000), GENSOCK_OK);
    void* handle = Connect(kIPv4.host, listener.port());
    ASSERT_NE(handle, nullptr);
    defaults_afterwards.Restore();
    Fd peer = listener.Accept();
    ASSERT_TRUE(peer.valid());
    std::atomic<int> result{-1};
    std::thread reader([&] {
        char c = 0;
        result = api_->getchar(handle, 50, &c);
    });
    // Waits for the call to end; a wait that ignored the bound would take ten minutes.
    const auto bound = Clock::now() + std::chrono::seconds(60);
    while (result == -1 && Clock::now() < bound) std::this_thread::sleep_for(milliseconds(10));
    if (result == -1) {
        SendText(peer.get(), "x");  // lets the reader end
        reader.join();
        FAIL() << "gensock_getchar(50 ms) was still waiting after 60 s";
    }
    reader.join();
    EXPECT_EQ(result, GENSOCK_TIMED_OUT);
}

TEST_F(GensockTest, PeerThatReadsNothingGivesASendTimedOut) {
    TimeoutsGuard defaults_afterwards(*api_);
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(api_->set_timeouts(2000, 2000, 300), GENSOCK_OK);
    void* handle = Connect(kIPv4.host, listener.port());
    ASSERT_NE(handle, nullptr);
    Fd peer = listener.Accept();
    ASSERT_TRUE(peer.valid());

    // Far more than the socket buffers of both ends hold.
    const std::string bulk(64 << 20, 'm');
    const auto start = Clock::now();
    EXPECT_EQ(PutText(handle, bulk), GENSOCK_TIMED_OUT);
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_LT(took.count(), 10000);
}

TEST_F(GensockTest, ConnectToAFullListenQueueGivesTimedOut) {
    TimeoutsGuard defaults_afterwards(*api_);
    Listener listener;
    // A backlog of 0 holds about one connection that is never accepted; the system
    // drops the handshakes after it, and those connects hang until their time-out.
    OpenOrSkip(listener, kIPv4, /*listen=*/true, /*backlog=*/0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(api_->set_timeouts(300, 2000, 2000), GENSOCK_OK);

    int result = GENSOCK_OK;
    long long took_ms = 0;
    int connected = 0;
    for (int attempt = 0; attempt < 8 && result == GENSOCK_OK; ++attempt) {
        void* handle = nullptr;
        const auto start = Clock::now();
        result = api_->connect(kIPv4.host, listener.port().c_str(), &handle);
        took_ms = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
        if (result == GENSOCK_OK) {
            open_.push_back(handle);
            ++connected;
        }
    }
    EXPECT_GE(connected, 1) << "the listen queue took no connection at all";
    EXPECT_EQ(result, GENSOCK_TIMED_OUT);
    EXPECT_GE(took_ms, 250) << "returned before the time-out";
    EXPECT_LT(took_ms, 3000);
}

// Several connections on several threads at once.

TEST_F(GensockTest, ConnectionsOnDifferentThreadsKeepTheirOwnStreams) {
    constexpr int kConnections = 8;
    constexpr int kLines = 50;
    std::vector<Listener> listeners(kConnections);
    for (Listener& listener : listeners) {
        OpenOrSkip(listener, kIPv4);
        ASSERT_FALSE(HasFatalFailure());
    }
    std::vector<std::unique_ptr<ServerThread>> servers;
    for (int n = 0; n < kConnections; ++n) {
        // Echoes each line back with the connection's number in front.
        servers.push_back(std::make_unique<ServerThread>(listeners[n], [n](int fd) {
            for (int line = 0; line < kLines; ++line) {
                const std::string got = ReadUntil(fd, "\n");
                if (got.empty() || !SendText(fd, std::to_string(n) + ":" + got)) return;
            }
        }));
    }
    std::vector<std::string> failures(kConnections);
    std::vector<std::thread> clients;
    for (int n = 0; n < kConnections; ++n) {
        clients.emplace_back([&, n] {
            void* handle = nullptr;
            if (api_->connect(kIPv4.host, listeners[n].port().c_str(), &handle) != GENSOCK_OK) {
                failures[n] = "connect failed";
                return;
            }
            for (int line = 0; line < kLines && failures[n].empty(); ++line) {
                const std::string text = "line " + std::to_string(line) + "\n";
                const std::string want = std::to_string(n) + ":" + text;
                std::string got;
                if (PutText(handle, text) != GENSOCK_OK) {
                    failures[n] = "put_data failed";
                } else if (Receive(handle, want.size(), &got) != GENSOCK_OK || got != want) {
                    failures[n] = "line " + std::to_string(line) + " came back as " + got;
                }
            }
            if (api_->close(handle) != GENSOCK_OK) failures[n] += " close failed";
        });
    }
    for (std::thread& client : clients) client.join();
    servers.clear();
    for (int n = 0; n < kConnections; ++n) {
        EXPECT_EQ(failures[n], "") << "connection " << n;
    }
}

// The host name.

TEST_F(GensockTest, GethostnameFillsTheNameOrCutsItShortWithinTheBuffer) {
    char own[256] = {};
    ASSERT_EQ(::gethostname(own, sizeof(own) - 1), 0);
    const std::string name = own;
    ASSERT_FALSE(name.empty());

    struct Case {
        int namelen;
        int result;
        std::string filled;
    };
    const std::vector<Case> cases = {
        {static_cast<int>(name.size()) + 40, GENSOCK_OK, name},
        {static_cast<int>(name.size()) + 1, GENSOCK_OK, name},
        {static_cast<int>(name.size()), GENSOCK_NAME_TRUNCATED, name.substr(0, name.size() - 1)},
        {1, GENSOCK_NAME_TRUNCATED, ""},
    };
    for (const Case& c : cases) {
        std::vector<char> buffer(static_cast<std::size_t>(c.namelen) + 16, '#');
        EXPECT_EQ(api_->gethostname(buffer.data(), c.namelen), c.result) << "namelen " << c.namelen;
        EXPECT_EQ(std::string(buffer.data()), c.filled) << "namelen " << c.namelen;
        for (std::size_t i = static_cast<std::size_t>(c.namelen); i < buffer.size(); ++i) {
            ASSERT_EQ(buffer[i], '#') << "written past namelen " << c.namelen << " at " << i;
        }
    }
}

// The local end's address literal, and the canonical name of a host.

class GensockLocalAddressTest : public GensockTest,
                                public ::testing::WithParamInterface<Loopback> {};

TEST_P(GensockLocalAddressTest, IsTheSmtpAddressLiteralOfThisEnd) {
    Listener listener;
    OpenOrSkip(listener, GetParam());
    ASSERT_FALSE(HasFatalFailure());
    void* handle = Connect(GetParam().host, listener.port());
    ASSERT_NE(handle, nullptr);
    const std::string literal = GetParam().family == AF_INET6 ? "[IPv6:::1]" : "[127.0.0.1]";
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(api_->local_address(handle, buffer, sizeof buffer), GENSOCK_OK);
    EXPECT_EQ(std::string(buffer), literal);
    // Too small a buffer gets nothing rather than half an address.
    EXPECT_EQ(api_->local_address(handle, buffer, static_cast<int>(literal.size())),
              GENSOCK_NAME_TRUNCATED);
    EXPECT_EQ(std::string(buffer), "");
}

INSTANTIATE_TEST_SUITE_P(Loopback, GensockLocalAddressTest, ::testing::Values(kIPv4, kIPv6),
                         [](const auto& param_info) {
                             return std::string(param_info.param.label);
                         });

TEST_F(GensockTest, CanonicalNameAsksTheResolver) {
    char name[256] = "#";
    EXPECT_EQ(api_->canonical_name("localhost", name, sizeof name), GENSOCK_OK);
    EXPECT_NE(std::string(name), "");
    EXPECT_EQ(api_->canonical_name("no-such-host.invalid", name, sizeof name),
              GENSOCK_HOST_NOT_FOUND);
    EXPECT_EQ(std::string(name), "");
    EXPECT_EQ(api_->canonical_name("localhost", name, 1), GENSOCK_NAME_TRUNCATED);
}

// Bad arguments.

TEST_F(GensockTest, BadArgumentsGive4005) {
    Listener listener;
    OpenOrSkip(listener, kIPv4);
    ASSERT_FALSE(HasFatalFailure());
    void* live = Connect(kIPv4.host, listener.port());
    ASSERT_NE(live, nullptr);
    Fd peer = listener.Accept();
    ASSERT_TRUE(peer.valid());
    const std::string port = listener.port();
    const Api& api = *api_;
    char c = 0;
    char name[64] = {};
    void* handle = nullptr;

    struct Case {
        const char* call;
        std::function<int()> run;
    };
    const std::vector<Case> cases = {
        {"connect(null host)", [&] { return api.connect(nullptr, port.c_str(), &handle); }},
        {"connect(empty host)", [&] { return api.connect("", port.c_str(), &handle); }},
        {"connect(empty brackets)", [&] { return api.connect("[]", port.c_str(), &handle); }},
        {"connect(null service)", [&] { return api.connect("127.0.0.1", nullptr, &handle); }},
        {"connect(null handle)", [&] { return api.connect("127.0.0.1", port.c_str(), nullptr); }},
        {"getchar(null handle)", [&] { return api.getchar(nullptr, 0, &c); }},
        {"getchar(null ch)", [&] { return api.getchar(live, 0, nullptr); }},
        {"put_data(null handle)", [&] { return api.put_data(nullptr, "x", 1); }},
        {"put_data(null data)", [&] { return api.put_data(live, nullptr, 1); }},
        {"put_data_buffered(null handle)", [&] { return api.put_data_buffered(nullptr, "x", 1); }},
        {"put_data_buffered(null data)", [&] { return api.put_data_buffered(live, nullptr, 1); }},
        {"put_data_flush(null handle)", [&] { return api.put_data_flush(nullptr); }},
        {"close(null handle)", [&] { return api.close(nullptr); }},
        {"gethostname(null name)", [&] { return api.gethostname(nullptr, 64); }},
        {"gethostname(namelen 0)", [&] { return api.gethostname(name, 0); }},
        {"gethostname(namelen -1)", [&] { return api.gethostname(name, -1); }},
        {"set_timeouts(connect 0)", [&] { return api.set_timeouts(0, 30000, 30000); }},
        {"set_timeouts(receive -1)", [&] { return api.set_timeouts(10000, -1, 30000); }},
        {"set_timeouts(send 0)", [&] { return api.set_timeouts(10000, 30000, 0); }},
        {"local_address(null handle)", [&] { return api.local_address(nullptr, name, 64); }},
        {"local_address(null literal)", [&] { return api.local_address(live, nullptr, 64); }},
        {"local_address(length 0)", [&] { return api.local_address(live, name, 0); }},
        {"canonical_name(null name)", [&] { return api.canonical_name(nullptr, name, 64); }},
        {"canonical_name(empty name)", [&] { return api.canonical_name("", name, 64); }},
        {"canonical_name(null out)", [&] { return api.canonical_name("localhost", nullptr, 64); }},
        {"canonical_name(length -1)", [&] { return api.canonical_name("localhost", name, -1); }},
    };
    for (const Case& bad : cases) {
        handle = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(bad.run(), GENSOCK_BAD_ARGUMENT) << bad.call;
        if (std::string(bad.call).starts_with("connect(") &&
            std::string(bad.call) != "connect(null handle)") {
            EXPECT_EQ(handle, nullptr) << bad.call << " left the handle set";
        }
    }

    // None of them touched the live connection, and no data with a length of 0 is
    // no bad argument.
    EXPECT_EQ(api.put_data(live, nullptr, 0), GENSOCK_OK);
    EXPECT_EQ(api.put_data_buffered(live, nullptr, 0), GENSOCK_OK);
    ASSERT_EQ(PutText(live, "NOOP\r\n"), GENSOCK_OK);
    EXPECT_EQ(ReadCount(peer.get(), 6), "NOOP\r\n");
    ASSERT_TRUE(SendText(peer.get(), "250 ok\r\n"));
    std::string got;
    EXPECT_EQ(Receive(live, 8, &got), GENSOCK_OK);
    EXPECT_EQ(got, "250 ok\r\n");
}

}  // namespace

// One TCP connection of the socket library: opening it (name lookup and a bounded
// connect to each address in turn), the buffered byte reader and the senders. The C
// entry points in gensock.cpp check their arguments and hand over to this class.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace gensock {

// Milliseconds, each > 0.
struct Timeouts {
    int connect_ms = 10000;
    int receive_ms = 30000;
    int send_ms = 30000;
};

// A file descriptor that is closed when its owner goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_ = -1;
};

class Connection {
  public:
    // Bytes read from the socket at most at a time.
    static constexpr std::size_t kReceiveBufferSize = 4096;
    // Buffered bytes are held until they would take the send buffer past this size.
    static constexpr std::size_t kSendBufferLimit = 8192;

    // Resolves `host` and `service` and connects to the first address that takes the
    // connection. `host` is non-empty; both are non-null. Returns a gensock error
    // number; *out holds the connection only on success.
    static int Open(const char* host, const char* service, const Timeouts& timeouts,
                    std::unique_ptr<Connection>* out);

    Connection(UniqueFd socket, const Timeouts& timeouts);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Waits up to `wait_ms` (at most the receive time-out; <= 0: the receive time-out).
    int GetChar(char* ch, int wait_ms);
    // The local end's address as an SMTP address literal.
    int LocalAddressLiteral(std::string* literal) const;
    // Sends the queued bytes and then these.
    int Send(const char* data, std::size_t length);
    int Queue(const char* data, std::size_t length);
    int Flush();

  private:
    int SendAll(const char* data, std::size_t length);

    UniqueFd socket_;
    Timeouts timeouts_;
    std::array<char, kReceiveBufferSize> received_{};
    std::size_t next_ = 0;  // the next byte of received_ to hand out
    std::size_t end_ = 0;   // one past the last byte received
    bool peer_closed_ = false;
    std::vector<char> queued_;
};

}  // namespace gensock

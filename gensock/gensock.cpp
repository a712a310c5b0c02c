// The C entry points of libgensock: argument checks, the process-wide time-outs, and
// the guard that turns any exception into an error number before it can reach the
// caller. The connections themselves are in connection.cpp.
#include "gensock/gensock.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include "gensock/connection.h"
#include "gensock/resolver.h"

namespace {

using gensock::Connection;
using gensock::Timeouts;

// The three time-outs change together, so a connection opened while they are being set
// sees either the old or the new ones, never a mix.
std::mutex g_timeouts_mutex;
// Read and written under g_timeouts_mutex.
Timeouts g_timeouts;

// Returns a copy, so the lock is held for the copying alone and not through a connect that may
// take seconds.
Timeouts CurrentTimeouts() {
    std::lock_guard lock(g_timeouts_mutex);
    return g_timeouts;
}

// Runs the body of an entry point and passes its result on. An exception must not cross into a C
// caller, so each one becomes an error number; a length_error, thrown when a string or vector
// would grow past its maximum, counts as lack of memory. Being noexcept, it would end the process
// if anything still got out.
template <typename Body>
int Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return GENSOCK_OUT_OF_MEMORY;
    } catch (const std::length_error&) {
        return GENSOCK_OUT_OF_MEMORY;
    } catch (...) {
        return GENSOCK_SYSTEM_ERROR;
    }
}

// gensock_connect hands out a Connection* as void*, so the cast back gives the same pointer.
// Nothing here can tell a closed or foreign handle from a live one.
Connection* AsConnection(void* handle) {
    return static_cast<Connection*>(handle);
}

// Copies all of `text` with its NUL into `out` of `length` bytes, or nothing: half a
// name or address would name another one.
int CopyWhole(const std::string& text, char* out, int length) {
    if (text.size() >= static_cast<std::size_t>(length)) return GENSOCK_NAME_TRUNCATED;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return GENSOCK_OK;
}

}  // namespace

extern "C" {

int gensock_connect(const char* hostname, const char* service, void** handle) {
    // Checked apart from the other arguments, because *handle is set to null before those can
    // fail.
    if (!handle) return GENSOCK_BAD_ARGUMENT;
    *handle = nullptr;
    if (!hostname || !service || *hostname == '\0') return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] {
        std::unique_ptr<Connection> connection;
        const int result = Connection::Open(hostname, service, CurrentTimeouts(), &connection);
        // Ownership passes to the caller here, until gensock_close takes it back.
        if (result == GENSOCK_OK) *handle = connection.release();
        return result;
    });
}

int gensock_getchar(void* handle, int wait, char* ch) {
    if (!handle || !ch) return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] { return AsConnection(handle)->GetChar(ch, wait); });
}

int gensock_put_data(void* handle, const char* data, unsigned long length) {
    // Null data is accepted with a length of 0; Send then still flushes what is queued.
    if (!handle || (!data && length != 0)) return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] { return AsConnection(handle)->Send(data, length); });
}

int gensock_close(void* handle) {
    if (!handle) return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] {
        // Takes ownership back, so the reset below runs the destructor, which shuts the socket
        // down and closes it. The handle must not be used afterwards.
        std::unique_ptr<Connection> connection(AsConnection(handle));
        connection.reset();
        return GENSOCK_OK;
    });
}

int gensock_gethostname(char* name, int namelen) {
    if (!name || namelen <= 0) return GENSOCK_BAD_ARGUMENT;
    char own[HOST_NAME_MAX + 1] = {};
    if (::gethostname(own, sizeof(own)) != 0) {
        name[0] = '\0';
        return GENSOCK_SYSTEM_ERROR;
    }
    // POSIX leaves open whether a name that was cut short ends in a NUL, so one is set before
    // strlen.
    own[sizeof(own) - 1] = '\0';
    const std::size_t length = std::strlen(own);
    // One byte is kept for the NUL. With `namelen` 5 the name "mailhost" gives room 4, "mail" is
    // copied, and the result is GENSOCK_NAME_TRUNCATED.
    const std::size_t room = static_cast<std::size_t>(namelen) - 1;
    const std::size_t copied = length < room ? length : room;
    std::memcpy(name, own, copied);
    name[copied] = '\0';
    return copied == length ? GENSOCK_OK : GENSOCK_NAME_TRUNCATED;
}

int gensock_local_address(void* handle, char* literal, int length) {
    if (!handle || !literal || length <= 0) return GENSOCK_BAD_ARGUMENT;
    literal[0] = '\0';
    return Guarded([&] {
        std::string text;
        const int result = AsConnection(handle)->LocalAddressLiteral(&text);
        return result == GENSOCK_OK ? CopyWhole(text, literal, length) : result;
    });
}

int gensock_canonical_name(const char* name, char* canonical, int length) {
    if (!name || *name == '\0' || !canonical || length <= 0) return GENSOCK_BAD_ARGUMENT;
    // Emptied first, so that after a failed lookup or a name that does not fit the caller finds an
    // empty string, not old contents.
    canonical[0] = '\0';
    return Guarded([&] {
        std::string text;
        const int result = gensock::CanonicalName(name, &text);
        return result == GENSOCK_OK ? CopyWhole(text, canonical, length) : result;
    });
}

int gensock_put_data_buffered(void* handle, const char* data, unsigned long length) {
    if (!handle || (!data && length != 0)) return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] { return AsConnection(handle)->Queue(data, length); });
}

int gensock_put_data_flush(void* handle) {
    if (!handle) return GENSOCK_BAD_ARGUMENT;
    return Guarded([&] { return AsConnection(handle)->Flush(); });
}

int gensock_set_timeouts(int connect_ms, int receive_ms, int send_ms) {
    // All three are checked before any is stored, so a bad value leaves the old set whole.
    if (connect_ms <= 0 || receive_ms <= 0 || send_ms <= 0) return GENSOCK_BAD_ARGUMENT;
    std::lock_guard lock(g_timeouts_mutex);
    g_timeouts = Timeouts{connect_ms, receive_ms, send_ms};
    return GENSOCK_OK;
}

}  // extern "C"

// A socket library for the tests that is the real one in every call but one: sending
// the QUIT line fails as on a connection the server closed just after its last reply.
// Everything else reaches the real library, whose path is built in.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "gensock/gensock.h"

namespace {

void* RealLibrary() {
    // Loaded on the first call and kept for the life of the process. RTLD_LOCAL keeps the real
    // library's functions, which have the same names as the ones below, out of the global symbol
    // scope.
    static void* const handle = ::dlopen(REAL_GENSOCK_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::abort();
    return handle;
}

template <typename Function>
Function* Real(const char* name) {
    // Looked up through the handle, because a global search for the name could find the function
    // below and call it again without end.
    void* entry = ::dlsym(RealLibrary(), name);
    if (!entry) std::abort();
    return reinterpret_cast<Function*>(entry);
}

bool IsQuit(const char* data, unsigned long length) {
    // The length is tested first, so memcmp does not read past shorter data. QUIT joined to other
    // bytes does not match and is passed on.
    return length == 6 && std::memcmp(data, "QUIT\r\n", 6) == 0;
}

}  // namespace

extern "C" {

int gensock_connect(const char* hostname, const char* service, void** handle) {
    return Real<decltype(gensock_connect)>("gensock_connect")(hostname, service, handle);
}
int gensock_getchar(void* handle, int wait, char* ch) {
    return Real<decltype(gensock_getchar)>("gensock_getchar")(handle, wait, ch);
}
int gensock_put_data(void* handle, const char* data, unsigned long length) {
    // Returns before the real library is called: the server does not see the line, and the
    // connection stays open until gensock_close.
    if (IsQuit(data, length)) return GENSOCK_CONNECTION_CLOSED;
    return Real<decltype(gensock_put_data)>("gensock_put_data")(handle, data, length);
}
int gensock_close(void* handle) {
    return Real<decltype(gensock_close)>("gensock_close")(handle);
}
int gensock_gethostname(char* name, int namelen) {
    return Real<decltype(gensock_gethostname)>("gensock_gethostname")(name, namelen);
}
int gensock_local_address(void* handle, char* literal, int length) {
    return Real<decltype(gensock_local_address)>("gensock_local_address")(handle, literal, length);
}
int gensock_canonical_name(const char* name, char* canonical, int length) {
    return Real<decltype(gensock_canonical_name)>("gensock_canonical_name")(name, canonical,
                                                                            length);
}
int gensock_put_data_buffered(void* handle, const char* data, unsigned long length) {
    // The buffered call needs the same test, or a QUIT sent by this way would reach the server.
    if (IsQuit(data, length)) return GENSOCK_CONNECTION_CLOSED;
    return Real<decltype(gensock_put_data_buffered)>("gensock_put_data_buffered")(handle, data,
                                                                                  length);
}
int gensock_put_data_flush(void* handle) {
    return Real<decltype(gensock_put_data_flush)>("gensock_put_data_flush")(handle);
}
int gensock_set_timeouts(int connect_ms, int receive_ms, int send_ms) {
    return Real<decltype(gensock_set_timeouts)>("gensock_set_timeouts")(connect_ms, receive_ms,
                                                                        send_ms);
}

}  // extern "C"

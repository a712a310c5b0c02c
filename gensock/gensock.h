// The socket library's C interface: TCP connections to a named host and service, a
// byte-at-a-time reader, plain and buffered senders, and the local host name. The mail
// sender loads the library by name at run time and looks these entry points up by name.
#pragma once

#if defined(__GNUC__)
#define GENSOCK_API __attribute__((visibility("default")))
#else
#define GENSOCK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Every entry point returns GENSOCK_OK (0) for success or one of these error numbers.
enum gensock_error {
    GENSOCK_OK = 0,
    // The host name does not resolve: no such name, no address for it, or the name
    // servers could not answer.
    GENSOCK_HOST_NOT_FOUND = 4001,
    // No address of the host took the connection: refused (nothing listens on the
    // port), network or host unreachable, or reset during the handshake.
    GENSOCK_CONNECT_FAILED = 4002,
    // A time-out ran out: the connect time-out on every address that was tried, the
    // receive time-out while waiting for the next byte, or the send time-out while
    // the peer took no more bytes.
    GENSOCK_TIMED_OUT = 4003,
    // A null pointer, an empty host name, a buffer length <= 0, or a time-out <= 0.
    GENSOCK_BAD_ARGUMENT = 4005,
    // Memory for the connection or its send buffer could not be had.
    GENSOCK_OUT_OF_MEMORY = 4006,
    // Any other failure of the operating system (no socket could be made, a receive or
    // send error other than the peer closing, and the like).
    GENSOCK_SYSTEM_ERROR = 4007,
    // The host name did not fit the caller's buffer; the buffer holds its first
    // namelen - 1 characters and the terminating NUL.
    GENSOCK_NAME_TRUNCATED = 4008,
    // The service name is not known (also an empty service name); the caller may try
    // again with a numeric port such as "25".
    GENSOCK_SERVICE_UNKNOWN = 4014,
    // The peer has closed (or reset) the connection.
    GENSOCK_CONNECTION_CLOSED = 4016,
};

// Opens a TCP connection to `hostname` (a name, an IPv4 address, or an IPv6 address
// with or without square brackets) on `service` (a port number or a service name).
// Every address the name resolves to, IPv4 and IPv6, is tried in the resolver's
// order, each bounded by the connect time-out; the first that connects wins. On
// success *handle is the connection, to be given back to gensock_close once; on any
// failure *handle is null.
// Results: 0, 4001, 4002 (some address refused or was unreachable, and none took the
// connection), 4003 (otherwise, when some address timed out), 4005 (null argument or
// empty host name), 4006, 4007, 4014 (the service is checked before the host is looked
// up, so an unknown service gives 4014 whatever the host).
GENSOCK_API int gensock_connect(const char* hostname, const char* service, void** handle);

// Stores the next received byte in *ch. `wait` 0 (or less) waits up to the receive
// time-out for the byte; a `wait` > 0 waits up to that many milliseconds, never longer
// than the receive time-out (a caller that bounds a whole reply passes what is left of
// its time). Bytes are read from the socket a few kilobytes at a time into the
// connection's buffer.
// Results: 0, 4003 (nothing arrived within the wait; the connection stays usable),
// 4005 (null handle or ch), 4007, 4016 (the peer closed the connection and every byte
// it sent has been handed out; every later call gives 4016 again).
GENSOCK_API int gensock_getchar(void* handle, int wait, char* ch);

// Sends anything queued by gensock_put_data_buffered, then all `length` bytes of
// `data`, waiting while the peer's window is full. A closed peer never raises SIGPIPE.
// Results: 0, 4003 (the peer took no byte within the send time-out), 4005 (null handle,
// or null data with a non-zero length), 4007, 4016 (the peer closed or reset the
// connection). After a failure the peer may have had part of the bytes; the rest, and
// anything queued, is dropped.
GENSOCK_API int gensock_put_data(void* handle, const char* data, unsigned long length);

// Shuts down and closes the connection and frees the handle; bytes still queued by
// gensock_put_data_buffered and not flushed are dropped.
// Results: 0, 4005 (null handle).
GENSOCK_API int gensock_close(void* handle);

// Copies this machine's host name into `name`, always NUL-terminated within `namelen`
// bytes.
// Results: 0, 4005 (null name or namelen <= 0), 4007, 4008 (the name was cut short).
GENSOCK_API int gensock_gethostname(char* name, int namelen);

// Copies the address of this end of the connection, as the literal an SMTP greeting
// names a host by when it has no fully qualified name, into `literal`, always
// NUL-terminated within `length` bytes: "[192.0.2.1]" for IPv4 (also for an IPv4
// address mapped into IPv6), "[IPv6:2001:db8::1]" for IPv6.
// Results: 0, 4005 (null handle or literal, length <= 0), 4007, 4008 (the literal did
// not fit; `literal` is left empty).
GENSOCK_API int gensock_local_address(void* handle, char* literal, int length);

// Looks `name` up and copies the canonical name the resolver gives for it into
// `canonical`, always NUL-terminated within `length` bytes. The name is checked by the
// caller; this only asks the resolver (hosts file, DNS).
// Results: 0, 4001 (the name does not resolve), 4005 (null or empty name, null
// canonical, length <= 0), 4006, 4007, 4008 (the canonical name did not fit;
// `canonical` is left empty).
GENSOCK_API int gensock_canonical_name(const char* name, char* canonical, int length);

// Appends the bytes to the connection's send buffer (8 KB). Bytes that would take the
// buffer past that size are not held: the buffer and then these bytes are sent at once,
// as gensock_put_data does.
// Results: 0 when the bytes were queued, otherwise those of gensock_put_data.
GENSOCK_API int gensock_put_data_buffered(void* handle, const char* data, unsigned long length);

// Sends what gensock_put_data_buffered has queued.
// Results: those of gensock_put_data.
GENSOCK_API int gensock_put_data_flush(void* handle);

// Sets the time-outs, in milliseconds, for the connections opened after the call
// (an open connection keeps the ones it was opened with). Defaults: connect 10000,
// receive 30000, send 30000. The connect time-out bounds each address tried; the
// receive and send time-outs bound each wait for the peer.
// Results: 0, 4005 (a value <= 0; nothing is changed).
GENSOCK_API int gensock_set_timeouts(int connect_ms, int receive_ms, int send_ms);

#ifdef __cplusplus
}
#endif

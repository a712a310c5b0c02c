// The cause of a socket library error in words, for the detail of the "Sockets
// Exception" box, whose text keeps the error number and the entry point.
#pragma once

#include <string>

namespace kx {

// The socket library's error numbers the sender tells apart.
namespace socket_error {
constexpr int kHostNotFound = 4001;
constexpr int kConnectFailed = 4002;
constexpr int kTimedOut = 4003;
constexpr int kBadArgument = 4005;
constexpr int kOutOfMemory = 4006;
constexpr int kSystemError = 4007;
constexpr int kNameTruncated = 4008;
constexpr int kServiceUnknown = 4014;
constexpr int kConnectionClosed = 4016;
}  // namespace socket_error

// The time-outs the connection was opened with, in milliseconds.
struct SocketWaits {
    int connect_ms = 10000;
    int receive_ms = 30000;
    int send_ms = 30000;
};

// "30 s", "1.5 s".
std::string SecondsText(int ms);

// What went wrong when `entry_point` gave `error`: "the server did not answer within
// 30 s", "the server closed the connection", ...
std::string SocketFaultInWords(const std::string& entry_point, int error, const SocketWaits& waits);

}  // namespace kx

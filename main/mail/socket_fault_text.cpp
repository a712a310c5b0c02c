/*
 * Maps a socket library error number to a phrase, with the entry point and the configured waits as
 * context. Only a time-out needs that context, because the same number can come from connecting,
 * sending or receiving, each with its own limit.
 */
#include "main/mail/socket_fault_text.h"

#include <cstdio>

namespace kx {
namespace {

using namespace socket_error;

// Tests the beginning of the name only, so longer names with this prefix count as sending too.
bool IsSend(const std::string& entry_point) {
    return entry_point.rfind("gensock_put_data", 0) == 0;
}

}  // namespace

// Whole seconds print without a fraction, other values rounded to a tenth: 30000 gives "30 s",
// 1500 gives "1.5 s" and 1999 gives "2.0 s".
std::string SecondsText(int ms) {
    char text[32];
    if (ms % 1000 == 0)
        std::snprintf(text, sizeof text, "%d s", ms / 1000);
    else
        std::snprintf(text, sizeof text, "%.1f s", ms / 1000.0);
    return text;
}

std::string SocketFaultInWords(const std::string& entry_point, int error,
                               const SocketWaits& waits) {
    const bool connecting = entry_point == "gensock_connect";
    switch (error) {
        case kHostNotFound:
            return "the name of the SMTP server could not be found";
        case kConnectFailed:
            return "the SMTP server refused the connection or could not be reached";
        case kTimedOut:
            if (connecting)
                return "the SMTP server did not take the connection within " +
                       SecondsText(waits.connect_ms);
            if (IsSend(entry_point))
                return "the server took no more data within " + SecondsText(waits.send_ms);
            // An entry point that neither connects nor sends is taken to be waiting for an answer.
            return "the server did not answer within " + SecondsText(waits.receive_ms);
        case kServiceUnknown:
            return "the SMTP service is not known on this system";
        case kConnectionClosed:
            return "the server closed the connection";
        case kOutOfMemory:
            return "memory ran out";
        case kNameTruncated:
            return "the host name is too long";
        case kBadArgument:
            return "the socket library was called with a value it does not take";
        case kSystemError:
            return "the operating system reported an error on the connection";
        // Numbers without a case of their own end here, so the function returns a phrase for every
        // input.
        default:
            return "the socket library gave an error number it does not document";
    }
}

}  // namespace kx

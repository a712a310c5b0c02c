// The name this machine goes by on the network, as the system tells it (the run's
// results name the host they were measured on).
#pragma once

#include <string>

namespace platform {

// The host name; empty when the system tells none.
std::string HostName();

}  // namespace platform

#include "platform/host_name.h"

#include <unistd.h>

#include <climits>

namespace platform {

std::string HostName() {
#ifdef HOST_NAME_MAX
    char name[HOST_NAME_MAX + 1] = {};
#else
    char name[256] = {};
#endif
    // A name too long for the buffer may come back without its terminating zero.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace platform

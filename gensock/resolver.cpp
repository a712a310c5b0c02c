/*
 * Maps getaddrinfo's error codes to gensock error numbers and asks the resolver for a host's
 * canonical name. CanonicalName reports its own failed lookups through LookupError, the same
 * mapping that opening a connection uses.
 */
#include "gensock/resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

#include "gensock/gensock.h"

namespace gensock {

int LookupError(int eai) {
    switch (eai) {
        case EAI_SERVICE:
            return GENSOCK_SERVICE_UNKNOWN;
        case EAI_NONAME:
        case EAI_AGAIN:
        case EAI_FAIL:
#ifdef EAI_NODATA
        // Not every platform defines this code or the next, hence the guards.
        case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
        case EAI_ADDRFAMILY:
#endif
            return GENSOCK_HOST_NOT_FOUND;
        case EAI_MEMORY:
            return GENSOCK_OUT_OF_MEMORY;
        default:
            return GENSOCK_SYSTEM_ERROR;
    }
}

int CanonicalName(const char* name, std::string* canonical) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    const int eai = ::getaddrinfo(name, nullptr, &hints, &found);
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> list(found, &::freeaddrinfo);
    if (eai != 0) return LookupError(eai);
    // getaddrinfo puts the canonical name in the first entry of the list, so the others are not
    // searched.
    if (!list || !list->ai_canonname || *list->ai_canonname == '\0') return GENSOCK_HOST_NOT_FOUND;
    *canonical = list->ai_canonname;
    return GENSOCK_OK;
}

}  // namespace gensock

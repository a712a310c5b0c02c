// What the library asks of the resolver besides the addresses of a connection: the
// error number a failed lookup gives, and the canonical name of a host.
#pragma once

#include <string>

namespace gensock {

// The gensock error number for a getaddrinfo result other than 0.
int LookupError(int eai);

// The canonical name the resolver gives for `name` (non-empty). Returns a gensock
// error number; *canonical is set only on success.
int CanonicalName(const char* name, std::string* canonical);

}  // namespace gensock

// Page-granular work memory straight from the operating system, zero-filled, and the
// request that returns the C heap's free end to the system.
#pragma once

#include <cstddef>

namespace platform {

// Maps at least `bytes` of zero-filled read-write pages; null when refused.
void* MapPages(std::size_t bytes);
// Unmaps a block from MapPages (null is ignored).
void UnmapPages(void* block);
// Gives the C heap's free end back to the system once it holds more than the C library
// keeps for itself; free chunks inside the heap keep their pages.
void TrimHeap();

}  // namespace platform

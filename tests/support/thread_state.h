// What the calling thread's scheduling looks like, for tests of how threads are started.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace kxtest {

// The calling thread's own nice value.
inline int NiceOfThisThread() {
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// How many CPUs the calling thread may run on.
inline int CpusOfThisThread() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : -1;
}

}  // namespace kxtest

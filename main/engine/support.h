// Work memory, tick conversion and processor pinning shared by every kernel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/threads.h"

namespace kx {

// A zero-filled read-write block of at least nbytes + 20 bytes from whole pages, or null
// (then "Out of Memory" is written to the results and *errorcode is 1).
void* AllocateMemory(std::uint32_t nbytes, int* errorcode);
// Releases a block from AllocateMemory and trims the heap; *errorcode is 0.
void FreeMemory(void* mempointer, int* errorcode);

// The millisecond tick count (monotonic, from program start).
std::uint32_t ReadTicks();

// Times a span on the program's clock from two readings: its whole ticks, which the
// frame compares and sums, and its seconds to the microsecond from the same readings,
// which rates divide by.
class Stopwatch {
  public:
    Stopwatch();
    // The ticks from the start to now; also keeps now's reading for seconds().
    std::uint32_t Stop();
    // The microseconds between the start and the last Stop.
    std::int64_t microseconds() const { return stop_us_ - start_us_; }
    double seconds() const { return static_cast<double>(microseconds()) * 1e-6; }

  private:
    std::int64_t start_us_;
    std::int64_t stop_us_;
};
std::uint32_t TicksToSecs(std::uint32_t tickamount);
double TicksToFracSecs(std::uint32_t tickamount);

// The single-processor mask for processor `processornumber` (1-based).
std::uint64_t ProcessorMask(int processornumber);
// Pins a gated thread to processor k of the process's affinity set; a refusal shows
// "Process Affinity Error!" and the thread runs unpinned.
void SetThreadToProcessor(platform::GatedThread& theThread, int processornumber);
// Creates a held worker that runs from its first instruction at below-normal priority
// and pinned to processor k, the processor chosen before it exists. A pin
// that is refused shows "Process Affinity Error!" and the worker runs unpinned. An
// empty handle when the thread cannot be created. `stack_bytes` 0 is the default stack.
platform::GatedThread CreateWorkerOnProcessor(std::function<void()> body, int processornumber,
                                              std::size_t stack_bytes = 0);

// Returns the C heap's free memory to the system.
void MinimiseHeap();

// Owns a block from AllocateMemory for the scope it lives in.
class WorkBlock {
  public:
    WorkBlock() = default;
    explicit WorkBlock(std::uint32_t nbytes) { block_ = AllocateMemory(nbytes, &error_); }
    ~WorkBlock() { reset(); }
    WorkBlock(WorkBlock&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    WorkBlock& operator=(WorkBlock&& other) noexcept {
        if (this != &other) {
            reset();
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }
    WorkBlock(const WorkBlock&) = delete;
    WorkBlock& operator=(const WorkBlock&) = delete;

    explicit operator bool() const { return block_ != nullptr; }
    template <typename T>
    T* as() const {
        return static_cast<T*>(block_);
    }
    void reset() {
        if (block_) FreeMemory(block_, &error_);
        block_ = nullptr;
    }

  private:
    void* block_ = nullptr;
    int error_ = 0;
};

}  // namespace kx

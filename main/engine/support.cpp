#include "main/engine/support.h"

#include "main/engine/results_text.h"
#include "platform/message_sink.h"
#include "platform/processor_info.h"
#include "platform/tick_clock.h"
#include "platform/work_memory.h"

namespace kx {

void* AllocateMemory(std::uint32_t nbytes, int* errorcode) {
    void* block = platform::MapPages(static_cast<std::size_t>(nbytes) + 20);
    if (!block) {
        passtring("Out of Memory");
        *errorcode = 1;
        return nullptr;
    }
    *errorcode = 0;
    return block;
}

void FreeMemory(void* mempointer, int* errorcode) {
    *errorcode = 0;
    platform::UnmapPages(mempointer);
    platform::TrimHeap();
}

std::uint32_t ReadTicks() {
    return platform::TickCount();
}

Stopwatch::Stopwatch() : start_us_(platform::ClockMicroseconds()), stop_us_(start_us_) {}

std::uint32_t Stopwatch::Stop() {
    stop_us_ = platform::ClockMicroseconds();
    return platform::TickOf(stop_us_) - platform::TickOf(start_us_);
}

std::uint32_t TicksToSecs(std::uint32_t tickamount) {
    return tickamount / 1000u;
}

double TicksToFracSecs(std::uint32_t tickamount) {
    return tickamount * 0.001;
}

std::uint64_t ProcessorMask(int processornumber) {
    if (processornumber <= 1) return 1;
    if (processornumber > 64) return 0;
    return std::uint64_t{1} << (processornumber - 1);
}

void SetThreadToProcessor(platform::GatedThread& theThread, int processornumber) {
    auto cpu = platform::CpuForProcessorNumber(platform::AllowedCpus(), processornumber);
    if (!cpu || !theThread.PinToCpu(*cpu))
        platform::ShowMessage("Process Affinity Error!", "Thread Exception!",
                              platform::MessageIcon::Warning);
}

platform::GatedThread CreateWorkerOnProcessor(std::function<void()> body, int processornumber,
                                              std::size_t stack_bytes) {
    platform::StartOptions options;
    options.stack_bytes = stack_bytes;
    options.cpu = platform::CpuForProcessorNumber(platform::AllowedCpus(), processornumber);
    options.below_normal = true;
    platform::GatedThread worker = platform::GatedThread::Create(std::move(body), options);
    if (worker.valid() && !worker.pinned())
        platform::ShowMessage("Process Affinity Error!", "Thread Exception!",
                              platform::MessageIcon::Warning);
    return worker;
}

void MinimiseHeap() {
    platform::TrimHeap();
}

}  // namespace kx

#include "tests/support/failing_allocation.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
std::atomic<std::size_t> g_failFrom{kNever};
thread_local bool t_asked = false;  // this thread asked for g_failFrom, and is spared
thread_local bool t_failNext = false;

}  // namespace

void FailNextAllocationElsewhereFrom(std::size_t bytes) {
    t_asked = true;
    g_failFrom = bytes;
}
void FailNextAllocationOnThisThread() {
    t_failNext = true;
}
bool AllocationFailurePending() {
    return g_failFrom.load() != kNever;
}
void CancelAllocationFailure() {
    g_failFrom = kNever;
    t_asked = false;
}

void* operator new(std::size_t size) {
    std::size_t limit = g_failFrom.load();
    if (size >= limit && !t_asked && g_failFrom.compare_exchange_strong(limit, kNever)) {
        throw std::bad_alloc();
    }
    if (t_failNext) {
        t_failNext = false;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

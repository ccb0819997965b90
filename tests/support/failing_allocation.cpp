/*
 * Replaces the global operator new and delete. Each block comes from malloc with kPrefix bytes in
 * front that record the requested size. New first honours a pending failure aimed at other
 * threads, then this thread's one-shot failure, and only then allocates, adding sizes of 1 MiB or
 * more to a running total and raising the peak. Delete reads the size back from the prefix to
 * subtract large blocks.
 */
#include "tests/support/failing_allocation.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
constexpr std::size_t kLarge = 1024 * 1024;
// Each allocation carries its size in front of it, so that a delete knows what it frees.
constexpr std::size_t kPrefix = alignof(std::max_align_t);
std::atomic<std::size_t> g_largeBytes{0};
std::atomic<std::size_t> g_largePeak{0};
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
    // The compare-exchange back to kNever lets only one of several racing threads take the
    // failure. t_asked spares the thread that asked for it.
    if (size >= limit && !t_asked && g_failFrom.compare_exchange_strong(limit, kNever)) {
        throw std::bad_alloc();
    }
    if (t_failNext) {
        t_failNext = false;
        throw std::bad_alloc();
    }
    // Without this check, kPrefix + size could wrap around and malloc too small a block.
    if (size > kNever - kPrefix) throw std::bad_alloc();
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + size));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    if (size >= kLarge) {
        const std::size_t now = g_largeBytes.fetch_add(size) + size;
        std::size_t peak = g_largePeak.load();
        // On failure the weak exchange reloads `peak`, and the loop ends once the peak is already
        // at least `now`.
        while (now > peak && !g_largePeak.compare_exchange_weak(peak, now)) {
        }
    }
    return block + kPrefix;
}

void operator delete(void* memory) noexcept {
    if (memory == nullptr) return;
    unsigned char* block = static_cast<unsigned char*>(memory) - kPrefix;
    std::size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    if (size >= kLarge) g_largeBytes.fetch_sub(size);
    std::free(block);
}
void operator delete(void* memory, std::size_t) noexcept {
    // The size argument is ignored; the size stored in the prefix decides what gets subtracted.
    operator delete(memory);
}

std::size_t LargeAllocationBytes() {
    return g_largeBytes.load();
}
std::size_t LargeAllocationPeak() {
    return g_largePeak.load();
}
void ResetLargeAllocationPeak() {
    // The peak restarts from what large blocks hold now, not from zero.
    g_largePeak = g_largeBytes.load();
}

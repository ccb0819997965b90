// Allocations that fail on request, for tests of what the program does when memory runs
// out, and a count of the large ones, for tests of what memory the program holds.
// Linking failing_allocation.cpp replaces the program's global allocation functions
// (operator new and delete); otherwise they behave as the standard ones.
#pragma once

#include <cstddef>

// The next allocation of at least `bytes` by any other thread than the calling one
// throws std::bad_alloc.
void FailNextAllocationElsewhereFrom(std::size_t bytes);

// The next allocation on the calling thread throws std::bad_alloc.
void FailNextAllocationOnThisThread();

// Whether a failure asked for with FailNextAllocationElsewhereFrom has not happened yet.
bool AllocationFailurePending();

// Withdraws a failure asked for with FailNextAllocationElsewhereFrom.
void CancelAllocationFailure();

// What allocations of at least 1 MiB through operator new hold now, in bytes, and the most
// they held at once since the last ResetLargeAllocationPeak. Any thread.
std::size_t LargeAllocationBytes();
std::size_t LargeAllocationPeak();
void ResetLargeAllocationPeak();

#pragma once

// Counts heap allocations (malloc, calloc, realloc and operator new) made by the thread that armed
// the counter, so that a test can show that an audio-thread path allocates nothing:
//
//     allocationCount = 0;
//     countAllocations = true;
//     ... the code under test ...
//     countAllocations = false;
//     EXPECT_EQ (allocationCount, 0);
//
// A test executable that uses these gets the counting allocation functions of AllocationCounter.cpp.
namespace mireltest
{
extern thread_local bool countAllocations;
extern thread_local long allocationCount;
} // namespace mireltest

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
// The header defines the program's allocation functions: include it in one file of a test
// executable only, and only in a test that wants them.

#include <cstdlib>
#include <new>

namespace mireltest
{
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;
} // namespace mireltest

namespace
{
inline void noteAllocation()
{
    if (mireltest::countAllocations)
        ++mireltest::allocationCount;
}
} // namespace

extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);

extern "C" void* malloc (size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}
extern "C" void* calloc (size_t n, size_t size)
{
    noteAllocation();
    return __libc_calloc (n, size);
}
extern "C" void* realloc (void* p, size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}
extern "C" void free (void* p) { __libc_free (p); }

void* operator new (size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[] (size_t size) { return operator new (size); }
void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }

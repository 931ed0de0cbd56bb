#pragma once

// Counts heap allocations made by the thread that armed the counter, so that a test can show that
// an audio-thread path allocates nothing:
//
//     allocationCount = 0;
//     countAllocations = true;
//     ... the code under test ...
//     countAllocations = false;
//     EXPECT_EQ (allocationCount, 0);
//
// Every way into the heap is seen: malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign,
// valloc, pvalloc and every form of operator new and new[] (plain, nothrow, aligned, aligned nothrow),
// and so whatever a library allocates through them (fftwf_malloc, an FFTW plan, std containers).
//
// In a plain build the header defines the program's allocation functions on top of the C library's
// allocator. Under AddressSanitizer or ThreadSanitizer the sanitizer owns those functions; there the
// count comes from the sanitizer's allocation hook instead, which sees the same calls.
//
// The header defines functions: include it in one file of a test executable only. With
// MIREL_TRAP_ALLOCATIONS set in the environment, a counted allocation raises SIGTRAP (for a debugger).

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIREL_ALLOCATIONS_THROUGH_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MIREL_ALLOCATIONS_THROUGH_SANITIZER 1
#endif
#endif
// GCC names ThreadSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_THREAD__)
#define MIREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MIREL_THREAD_SANITIZER 1
#endif
#endif

namespace mireltest
{
thread_local bool countAllocations = false;
thread_local long allocationCount = 0;
} // namespace mireltest

namespace
{
// With MIREL_TRAP_ALLOCATIONS set, a counted allocation stops the program with SIGTRAP, so that a
// debugger shows where it came from.
inline void noteAllocation() noexcept
{
    if (mireltest::countAllocations)
    {
        ++mireltest::allocationCount;
        if (std::getenv ("MIREL_TRAP_ALLOCATIONS") != nullptr)
            std::raise (SIGTRAP);
    }
}
} // namespace

#if defined(MIREL_ALLOCATIONS_THROUGH_SANITIZER)

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));

namespace
{
void sanitizerAllocationHook (const volatile void*, size_t) { noteAllocation(); }
void sanitizerFreeHook (const volatile void*) {}

const int sanitizerHooksInstalled =
    __sanitizer_install_malloc_and_free_hooks (&sanitizerAllocationHook, &sanitizerFreeHook);
} // namespace

#if defined(MIREL_THREAD_SANITIZER)
// ThreadSanitizer runs its hook for malloc, calloc, realloc and operator new only: the aligned C
// functions are counted here and handed on to its own versions.
extern "C" int __interceptor_posix_memalign (void**, size_t, size_t);
extern "C" void* __interceptor_aligned_alloc (size_t, size_t);
extern "C" void* __interceptor_memalign (size_t, size_t);
extern "C" void* __interceptor_valloc (size_t);
extern "C" void* __interceptor_pvalloc (size_t);

extern "C" int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __interceptor_posix_memalign (result, alignment, size);
}
extern "C" void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __interceptor_aligned_alloc (alignment, size);
}
extern "C" void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __interceptor_memalign (alignment, size);
}
extern "C" void* valloc (size_t size) noexcept
{
    noteAllocation();
    return __interceptor_valloc (size);
}
extern "C" void* pvalloc (size_t size) noexcept
{
    noteAllocation();
    return __interceptor_pvalloc (size);
}
#endif

#else

extern "C" void* __libc_malloc (size_t) noexcept;
extern "C" void* __libc_calloc (size_t, size_t) noexcept;
extern "C" void* __libc_realloc (void*, size_t) noexcept;
extern "C" void* __libc_memalign (size_t, size_t) noexcept;
extern "C" void* __libc_valloc (size_t) noexcept;
extern "C" void* __libc_pvalloc (size_t) noexcept;
extern "C" void __libc_free (void*) noexcept;

namespace
{
inline bool isPowerOfTwo (size_t v) noexcept
{
    return v != 0 && (v & (v - 1)) == 0;
}

inline void* counted (size_t size, size_t alignment) noexcept
{
    noteAllocation();
    if (size == 0)
        size = 1;
    return alignment <= alignof (std::max_align_t) ? __libc_malloc (size) : __libc_memalign (alignment, size);
}

inline void* countedOrThrow (size_t size, size_t alignment)
{
    if (void* p = counted (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C" void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}
extern "C" void* calloc (size_t n, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (n, size);
}
extern "C" void* realloc (void* p, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (p, size);
}
extern "C" void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}
extern "C" void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    if (! isPowerOfTwo (alignment))
    {
        errno = EINVAL;
        return nullptr;
    }
    return __libc_memalign (alignment, size);
}
extern "C" int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    noteAllocation();
    if (! isPowerOfTwo (alignment) || alignment % sizeof (void*) != 0)
        return EINVAL;
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}
extern "C" void* valloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_valloc (size);
}
extern "C" void* pvalloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_pvalloc (size);
}
extern "C" void free (void* p) noexcept { __libc_free (p); }

void* operator new (size_t size) { return countedOrThrow (size, 0); }
void* operator new[] (size_t size) { return countedOrThrow (size, 0); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return counted (size, 0); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return counted (size, 0); }
void* operator new (size_t size, std::align_val_t a) { return countedOrThrow (size, (size_t) a); }
void* operator new[] (size_t size, std::align_val_t a) { return countedOrThrow (size, (size_t) a); }
void* operator new (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted (size, (size_t) a);
}
void* operator new[] (size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return counted (size, (size_t) a);
}

void operator delete (void* p) noexcept { __libc_free (p); }
void operator delete[] (void* p) noexcept { __libc_free (p); }
void operator delete (void* p, size_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t) noexcept { __libc_free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { __libc_free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { __libc_free (p); }

#endif

#pragma once

#include <cstddef>

// Under AddressSanitizer an instrumented inner loop (a dot product, a filter) can take most of the
// time of every test that runs it. Such a loop is marked MIREL_UNCHECKED_KERNEL and runs
// uninstrumented; its caller checks the whole ranges it reads once, with checkReadable: a read of the
// first bad byte, there, is reported as the loop's own would be. Without the sanitizer both are nothing.
#if defined(__SANITIZE_ADDRESS__)
#define MIREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MIREL_ADDRESS_SANITIZER 1
#endif
#endif

#if MIREL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define MIREL_UNCHECKED_KERNEL __attribute__ ((no_sanitize ("address", "undefined")))
namespace uncheckedkernel
{
__attribute__ ((noinline)) inline void checkReadable (const float* p, std::ptrdiff_t count)
{
    if (count <= 0)
        return;
    if (auto* bad = static_cast<const volatile char*> (__asan_region_is_poisoned (const_cast<float*> (p), (size_t) count * sizeof (float))))
        (void) *bad;
}
} // namespace uncheckedkernel
#else
#define MIREL_UNCHECKED_KERNEL
namespace uncheckedkernel
{
inline void checkReadable (const float*, std::ptrdiff_t) noexcept {}
} // namespace uncheckedkernel
#endif

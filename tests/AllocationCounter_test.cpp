// The allocation counter sees every way into the heap, in the plain build and under the sanitizers.
#include "support/AllocationCounter.h"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace
{
// Keeps the compiler from dropping an allocation whose result is never used.
inline void keep (const void* p)
{
    // The empty assembly takes the pointer as input and claims to touch memory, so the compiler
    // must treat the block as used and cannot remove the matching allocation and free.
    asm volatile ("" : : "r"(p) : "memory");
}

// An alignment above the default for operator new makes the new expressions below choose the
// overloads that take an alignment.
struct alignas (128) OverAligned
{
    float samples[64];
};

// The caller builds the std::function before counting is armed, so its own storage stays out of
// the result. The body may also set the count itself, since the value is read after it returns.
long allocationsMadeBy (const std::function<void()>& body)
{
    mireltest::allocationCount = 0;
    mireltest::countAllocations = true;
    body();
    mireltest::countAllocations = false;
    return mireltest::allocationCount;
}
} // namespace

// Exactly one is expected for each case, so an entry point that reaches another one inside must
// not be counted twice, and the free must not count at all.
TEST (AllocationCounter, EveryEntryPointIsCounted)
{
    struct Case
    {
        const char* name;
        std::function<void()> allocateAndFree;
    };
    // Allocated before counting starts, leaving the realloc as the single counted call. The case
    // stores the new pointer back here, so the free at the end gets the current block.
    void* grown = std::malloc (16);
    const Case cases[] = {
        { "malloc", [] { void* p = std::malloc (100); keep (p); std::free (p); } },
        { "calloc", [] { void* p = std::calloc (10, 10); keep (p); std::free (p); } },
        { "realloc", [&] { grown = std::realloc (grown, 1 << 16); keep (grown); } },
        { "posix_memalign", [] {
              void* p = nullptr;
              // This check runs while counting is armed, so the expected count of 1 also requires
              // that a passing check adds nothing.
              EXPECT_EQ (posix_memalign (&p, 64, 100), 0);
              keep (p);
              std::free (p);
          } },
        { "aligned_alloc", [] { void* p = aligned_alloc (64, 128); keep (p); std::free (p); } },
        { "memalign", [] { void* p = memalign (64, 100); keep (p); std::free (p); } },
        { "valloc", [] { void* p = valloc (100); keep (p); std::free (p); } },
        { "pvalloc", [] { void* p = pvalloc (100); keep (p); std::free (p); } },
        { "operator new", [] { void* p = ::operator new (100); keep (p); ::operator delete (p); } },
        { "operator new[]", [] { void* p = ::operator new[] (100); keep (p); ::operator delete[] (p); } },
        { "operator new nothrow", [] {
              void* p = ::operator new (100, std::nothrow);
              keep (p);
              ::operator delete (p, std::nothrow);
          } },
        { "operator new[] nothrow", [] {
              void* p = ::operator new[] (100, std::nothrow);
              keep (p);
              ::operator delete[] (p, std::nothrow);
          } },
        { "aligned new", [] { auto* p = new OverAligned(); keep (p); delete p; } },
        { "aligned new[]", [] { auto* p = new OverAligned[3]; keep (p); delete[] p; } },
        { "aligned new nothrow", [] {
              auto* p = new (std::nothrow) OverAligned();
              keep (p);
              delete p;
          } },
        { "aligned new[] nothrow", [] {
              auto* p = new (std::nothrow) OverAligned[3];
              keep (p);
              delete[] p;
          } },
        { "fftwf_malloc", [] { void* p = fftwf_malloc (4096); keep (p); fftwf_free (p); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (allocationsMadeBy (c.allocateAndFree), 1);
    }
    std::free (grown);
}

TEST (AllocationCounter, LibraryAllocationsAreCounted)
{
    // A plan made where it should not be (the audio thread) allocates its tables and buffers.
    EXPECT_GT (allocationsMadeBy ([] {
                   std::vector<float> in (512), out (514);
                   // Drops the two vectors from the count, leaving what the planner allocates. The
                   // output holds 514 floats because 512 real inputs give 257 complex values.
                   mireltest::allocationCount = 0;
                   auto plan = fftwf_plan_dft_r2c_1d (512, in.data(), reinterpret_cast<fftwf_complex*> (out.data()),
                                                      FFTW_ESTIMATE);
                   keep (plan);
                   // Saved before the plan is destroyed and put back afterwards, so nothing
                   // counted during the destruction can make the test pass.
                   const long planAllocations = mireltest::allocationCount;
                   fftwf_destroy_plan (plan);
                   mireltest::allocationCount = planAllocations;
               }),
               0);

    // Growth needs several allocations, but how many is up to the library, so the test asks only
    // for more than none.
    EXPECT_GT (allocationsMadeBy ([] {
                   std::vector<int> v;
                   for (int i = 0; i < 100; ++i)
                       v.push_back (i);
                   keep (v.data());
               }),
               0);
}

TEST (AllocationCounter, CountsOnlyTheArmedThread)
{
    std::atomic<int> step { 0 };
    // Started before counting is armed, because creating a thread may allocate on this one. Step 1
    // lets the other thread allocate and step 2 reports that it has finished.
    std::thread other ([&] {
        while (step.load() != 1)
            std::this_thread::yield();
        void* p = std::malloc (100);
        keep (p);
        std::free (p);
        step.store (2);
    });

    // Both steps fall inside the armed body, so the other thread's malloc surely happens while
    // this thread is counting. Waiting by yielding allocates nothing here.
    EXPECT_EQ (allocationsMadeBy ([&] {
                   step.store (1);
                   while (step.load() != 2)
                       std::this_thread::yield();
               }),
               0);
    other.join();

    // Unarmed, nothing is counted.
    mireltest::allocationCount = 0;
    void* p = std::malloc (100);
    keep (p);
    std::free (p);
    EXPECT_EQ (mireltest::allocationCount, 0);
}

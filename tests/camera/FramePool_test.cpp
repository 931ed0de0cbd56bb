/*
 * Pins down how pixel frames are laid out, shared and recycled. A pool hands out shared pointers
 * up to a fixed number, and dropping the last pointer, held directly or inside a FrameRef, puts
 * the frame back for a later acquire. The tests follow this through weak pointers, raw addresses
 * and the pool's count of frames made. A frame also carries a serial and a colour tag, which must
 * be fresh whenever it is handed out again.
 */
#include "camera/FramePool.h"
#include "camera/FrameRef.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using namespace mrcam;

TEST (FrameRef, ASizeIsKeptOnlyWithAFrameAndCopiesShareIt)
{
    // The size given with a null frame is dropped: 1920 x 1080 goes in and both read 0, so an
    // empty reference can't report a picture it doesn't have.
    const FrameRef none (nullptr, 1920, 1080);
    EXPECT_TRUE (none.isEmpty());
    EXPECT_EQ (none.width(), 0);
    EXPECT_EQ (none.height(), 0);

    auto frame = std::make_shared<Frame> (FrameFormat::bgra, 64, 32);
    // Watches the frame's lifetime without prolonging it; taken before the move below empties the
    // pointer.
    std::weak_ptr<const Frame> watch = frame;
    FrameRef first (std::move (frame), 64, 32);
    FrameRef copy = first;
    EXPECT_EQ (copy.get(), first.get());
    EXPECT_EQ (copy.width(), 64);
    EXPECT_EQ (copy.height(), 32);
    first.reset();
    EXPECT_TRUE (first.isEmpty());
    EXPECT_EQ (first.width(), 0);
    EXPECT_FALSE (watch.expired()) << "the copy still holds it";
    copy.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (Frame, PlanesAreAlignedWithStridesOfAtLeastARow)
{
    struct Case
    {
        FrameFormat format;
        int width, height, planes, firstRowBytes;
    };
    // None of these rows is a multiple of 32 bytes, so the stride has to be padded: 1922 needs at
    // least 1952, 4004 at least 4032 and 7 at least 32.
    for (const auto& c : { Case { FrameFormat::nv12, 1922, 1080, 2, 1922 }, Case { FrameFormat::bgra, 1001, 3, 1, 4004 },
                           Case { FrameFormat::r8, 7, 5, 1, 7 } })
    {
        SCOPED_TRACE (c.width);
        Frame f (c.format, c.width, c.height);
        ASSERT_FALSE (f.isEmpty());
        ASSERT_EQ (f.planeCount(), c.planes);
        for (int p = 0; p < c.planes; ++p)
        {
            EXPECT_GE (f.stride (p), c.firstRowBytes);
            EXPECT_EQ (f.stride (p) % 32, 0);
            EXPECT_EQ (reinterpret_cast<std::uintptr_t> (f.plane (p)) % 32, 0u);
        }
        EXPECT_EQ (f.planeRows (0), c.height);
        if (c.planes == 2)
        {
            EXPECT_EQ (f.planeRows (1), c.height / 2);
            EXPECT_GE (f.plane (1), f.plane (0) + (size_t) f.stride (0) * (size_t) c.height) << "the UV plane after the Y plane";
        }
        EXPECT_EQ (f.colourTag(), FrameColourTag {}) << "untagged: limited-range BT.709";
        // Every byte of every plane can be written.
        for (int p = 0; p < c.planes; ++p)
            std::fill_n (f.writablePlane (p), (size_t) f.stride (p) * (size_t) f.planeRows (p), 0xab);
    }
    // NV12 halves its chroma in both directions, so an odd width or height gives an empty frame.
    // Odd sizes are fine for the other two formats, as 1001 x 3 and 7 x 5 above show.
    EXPECT_TRUE (Frame (FrameFormat::nv12, 1921, 1080).isEmpty());
    EXPECT_TRUE (Frame (FrameFormat::nv12, 1920, 1079).isEmpty());
    EXPECT_TRUE (Frame (FrameFormat::bgra, 0, 10).isEmpty());
}

TEST (FramePool, ReleasedFramesComeBackLastFirstAndTheMostAreNeverExceeded)
{
    FramePool pool (FrameFormat::nv12, 64, 32, 3);
    auto a = pool.acquire(), b = pool.acquire(), c = pool.acquire();
    ASSERT_TRUE (a && b && c);
    EXPECT_EQ (pool.acquire(), nullptr) << "three are out";
    // Raw addresses identify the frames later; a second shared pointer would keep them from going
    // back.
    const Frame* addressOfA = a.get();
    const Frame* addressOfB = b.get();

    // Shared through FrameRefs: back only when the last copy goes.
    FrameRef ref (std::move (a), 64, 32);
    FrameRef copy = ref;
    ref.reset();
    EXPECT_EQ (pool.acquire(), nullptr);
    copy.reset();
    // The first frame went back with its last reference just above and this one follows, so it is
    // the next to be handed out.
    b.reset();
    EXPECT_EQ (pool.framesMade(), 3);

    auto next = pool.acquire();
    EXPECT_EQ (next.get(), addressOfB) << "the one released last";
    auto after = pool.acquire();
    EXPECT_EQ (after.get(), addressOfA);
    EXPECT_EQ (pool.acquire(), nullptr);
    EXPECT_EQ (pool.framesMade(), 3);
    EXPECT_EQ (FramePool (FrameFormat::nv12, 63, 32, 2).acquire(), nullptr) << "an odd NV12 size";
}

TEST (FramePool, EveryFillHasANewSerialAndAReusedFrameIsUntagged)
{
    // With a single frame, each turn's pointer must die at the end of the loop body, or the next
    // acquire would return null.
    FramePool pool (FrameFormat::bgra, 8, 8, 1);
    std::set<std::uint64_t> serials;
    const Frame* address = nullptr;
    for (int i = 0; i < 5; ++i)
    {
        auto f = pool.acquire();
        ASSERT_NE (f, nullptr);
        EXPECT_TRUE (address == nullptr || f.get() == address) << "one frame, reused";
        address = f.get();
        EXPECT_EQ (f->colourTag(), FrameColourTag {});
        EXPECT_NE (f->serial(), 0u);
        // Insert reports false for a repeat. A turn adds two serials, one from acquire and one
        // from markFilled, so five turns give ten different ones.
        EXPECT_TRUE (serials.insert (f->serial()).second);
        // Left on the frame on purpose: the tag check of the next turn fails if acquire doesn't
        // clear it.
        f->setColourTag ({ 1, 1 });
        f->markFilled();
        EXPECT_TRUE (serials.insert (f->serial()).second);
    }
    // A frame made without a pool draws from the same run of serials, so it can't repeat one of
    // the pool's.
    Frame other (FrameFormat::r8, 2, 2);
    EXPECT_TRUE (serials.insert (other.serial()).second);
}

// Under AddressSanitizer a frame released after its pool would be a use after free or a leak.
TEST (FramePool, AFrameReleasedAfterItsPoolIsFreed)
{
    std::shared_ptr<Frame> survivor;
    std::weak_ptr<Frame> watch;
    {
        FramePool pool (FrameFormat::r8, 16, 16, 2);
        survivor = pool.acquire();
        auto returned = pool.acquire();
        watch = survivor;
        returned.reset(); // back in the pool, freed with it
    }
    ASSERT_NE (survivor, nullptr);
    // The frame's memory must outlive the pool for as long as someone holds it.
    survivor->writablePlane (0)[0] = 1;
    survivor.reset();
    EXPECT_TRUE (watch.expired());
}

TEST (FramePool, ThreadsSharingAPoolNeverHoldMoreThanTheMost)
{
    FramePool pool (FrameFormat::bgra, 16, 16, 3);
    std::atomic<int> out { 0 }, most { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&] {
            for (int i = 0; i < 2000; ++i)
            {
                // Four threads compete for three frames, so null is a normal answer here and the
                // turn is just skipped.
                if (auto f = pool.acquire())
                {
                    // Raised after the acquire and lowered before the frame goes back, the counter
                    // never exceeds the frames really out. A reading of 4 would therefore prove a
                    // breach.
                    const int now = ++out;
                    // Keeps the highest count without a lock: a failed exchange reloads `seen`,
                    // and the loop ends once `now` is no longer greater.
                    for (int seen = most.load(); now > seen && ! most.compare_exchange_weak (seen, now);)
                    {
                    }
                    f->writablePlane (0)[0] = (std::uint8_t) i;
                    --out;
                }
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_LE (most.load(), 3);
    EXPECT_LE (pool.framesMade(), 3);
}

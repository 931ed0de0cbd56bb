/*
 * Uploads synthetic NV12 planes to CameraFramePool and checks the frames it hands back through
 * their plane pointers, strides and colour tags. Planes supplies source memory whose rows may be
 * wider than the picture, so a copy that ignored a stride would not match. The tests go from
 * refused sizes, through copying and reuse of one frame, to filling the pool and destroying it
 * while frames are still held.
 */
#include "camera/linux/CameraFramePool.h"

#include <gtest/gtest.h>

#include <vector>

using mrcam::lx::CameraFramePool;

namespace
{
struct Planes
{
    int width, height, stride;
    std::vector<std::uint8_t> y, uv;

    // Initialisers run in member order, so stride is ready before it sizes the vectors. With 64 x
    // 32 and padding 40, stride is 104, y has 3328 bytes and uv 1664.
    Planes (int w, int h, int padding) : width (w), height (h), stride (w + padding), y ((size_t) (stride * h)), uv ((size_t) (stride * h / 2))
    {
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = (std::uint8_t) (i % 251);
        for (size_t i = 0; i < uv.size(); ++i)
            uv[i] = (std::uint8_t) (i % 241);
    }
};
} // namespace

TEST (CameraFramePool, RefusesSizesNv12CannotHold)
{
    for (auto [w, h] : { std::pair { 1279, 720 }, { 0, 0 }, { 640, 481 }, { -2, 4 } })
    {
        CameraFramePool pool (w, h);
        EXPECT_EQ (pool.error(), "NV12 needs an even, non-zero size (got " + juce::String (w) + "x" + juce::String (h) + ")");
        // These planes are valid, so the refusal comes from the pool's own size.
        Planes planes (16, 16, 0);
        EXPECT_FALSE (pool.upload (planes.y.data(), 16, planes.uv.data(), 16, {}));
    }
    EXPECT_EQ (CameraFramePool (1280, 720).error(), "");
}

TEST (CameraFramePool, CopiesRowsByTheirStridesAndTagsEveryFrame)
{
    CameraFramePool pool (64, 32);
    Planes planes (64, 32, 40);
    EXPECT_FALSE (pool.upload (planes.y.data(), 63, planes.uv.data(), planes.stride, {})) << "a stride below the width";
    EXPECT_FALSE (pool.upload (planes.y.data(), planes.stride, nullptr, planes.stride, {}));

    auto frame = pool.upload (planes.y.data(), planes.stride, planes.uv.data(), planes.stride, { 1, 1 });
    ASSERT_TRUE (frame);
    EXPECT_EQ (frame.width(), 64);
    EXPECT_EQ (frame.height(), 32);
    EXPECT_EQ (frame->colourTag(), (mrcam::FrameColourTag { 1, 1 }));
    for (int row = 0; row < 32; ++row)
        EXPECT_EQ (std::memcmp (frame->plane (0) + row * frame->stride (0), planes.y.data() + row * planes.stride, 64), 0);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ (std::memcmp (frame->plane (1) + row * frame->stride (1), planes.uv.data() + row * planes.stride, 64), 0);

    // Kept for its address alone; the reset below drops the last reference, which lets the pool
    // reuse the frame.
    const auto* first = frame.get();
    frame.reset();
    auto again = pool.upload (planes.y.data(), planes.stride, planes.uv.data(), planes.stride, { 0, 0 });
    EXPECT_EQ (again.get(), first);
    EXPECT_EQ (again->colourTag(), (mrcam::FrameColourTag { 0, 0 })) << "a reused frame is tagged afresh";
}

TEST (CameraFramePool, HoldsEighteenReusesTheLastReleasedAndOutlivesItsPool)
{
    // Declared outside the block so that the frames outlive the pool.
    std::vector<mrcam::FrameRef> held;
    Planes planes (32, 16, 0);
    {
        CameraFramePool pool (32, 16);
        for (int i = 0; i < 18; ++i)
        {
            held.push_back (pool.upload (planes.y.data(), 32, planes.uv.data(), 32, {}));
            ASSERT_TRUE (held.back()) << i;
        }
        EXPECT_FALSE (pool.upload (planes.y.data(), 32, planes.uv.data(), 32, {})) << "the nineteenth";
        const auto* released = held[7].get();
        held.erase (held.begin() + 7);
        auto next = pool.upload (planes.y.data(), 32, planes.uv.data(), 32, {});
        EXPECT_EQ (next.get(), released);
        held.push_back (next);
        // Nineteen uploads succeeded, but one reused a frame, so 18 were made.
        EXPECT_EQ (pool.framesMade(), 18);
    }
    held.clear(); // the pool has gone: the frames are freed (AddressSanitizer watches)
}

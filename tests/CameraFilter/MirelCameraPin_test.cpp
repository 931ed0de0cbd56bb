/*
 * Checks the camera pin in two stages: first the static mode table and prepareFormat(), then a
 * running pin that reads frames from a FrameChannelWriter. The CameraPinRun fixture gives both
 * ends a runtime folder of the test's own, so what the writer publishes is what the pin finds. A
 * run goes OnThreadCreate(), some FillBuffer() calls, then OnThreadDestroy(). The buffer's bytes
 * tell which picture was sent: a published frame has one luma value throughout, while the card is
 * compared byte by byte.
 */
#include "CameraFilter/MirelCameraPin.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include "camera/linux/FrameChannel.h"

#include <gtest/gtest.h>

#include <ctime>
#include <thread>
#include <vector>

namespace
{
using mrcam::ds::PixelFormat;

struct ModeCase
{
    PixelFormat format;
    // index is the expected table index in the first test, but the expected image size in bytes in
    // the second.
    int width, height, index;
};

TEST (CameraPinModes, TheTableFindsOnlyOfferedModesAndSwapsPairsForLandscape)
{
    // Modes come in pairs per format, portrait at the even index and landscape at the odd one. The
    // rgb32 landscape mode has a negative height, and -1 means the size is not offered.
    const ModeCase cases[] = {
        { PixelFormat::nv12, 1080, 1920, 0 },  { PixelFormat::nv12, 1920, 1080, 1 },
        { PixelFormat::yuy2, 1080, 1920, 2 },  { PixelFormat::yuy2, 1920, 1080, 3 },
        { PixelFormat::rgb32, 1080, 1920, 4 }, { PixelFormat::rgb32, 1920, -1080, 5 },
        { PixelFormat::nv12, 1280, 720, -1 },  { PixelFormat::yuy2, 1920, 1920, -1 },
        { PixelFormat::rgb32, 1081, 1920, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mrcam::ds::modeIndexOf (c.format, c.width, c.height), c.index) << c.width << "x" << c.height;

    // Turning p swaps it with the other mode of its pair: 4 (1080 x 1920) gives 5 (1920 x -1080),
    // and 5 gives 4. So the result is wider than high exactly when p is even, and the format
    // stays.
    for (int p = 0; p < 6; ++p)
    {
        EXPECT_EQ (mrcam::ds::orientedModeIndex (p, false), p);
        const auto& swapped = mrcam::ds::videoModes[std::size_t (mrcam::ds::orientedModeIndex (p, true))];
        EXPECT_EQ (swapped.width > swapped.height, p % 2 == 0) << p;
        EXPECT_EQ (swapped.format, mrcam::ds::videoModes[std::size_t (p)].format);
    }
}

TEST (CameraPinModes, APreparedFormatHoldsTheModeAndItsCardInImageBytes)
{
    // 1080 x 1920 is 2073600 pixels: at 1.5 bytes each for nv12 that is 3110400, at 2 for yuy2
    // 4147200, at 4 for rgb32 8294400.
    const ModeCase cases[] = { { PixelFormat::nv12, 1080, 1920, 3110400 },
                               { PixelFormat::yuy2, 1920, 1080, 4147200 },
                               { PixelFormat::rgb32, 1080, 1920, 8294400 } };
    for (const auto& c : cases)
    {
        mrcam::ds::PreparedFormat f;
        ASSERT_TRUE (mrcam::ds::MirelCameraPin::prepareFormat (c.format, c.width, c.height, f));
        EXPECT_EQ (f.imageBytes, std::size_t (c.index));
        EXPECT_EQ (f.statusCard.size(), f.imageBytes);
        EXPECT_EQ (f.stride, mrcam::ds::strideOf (c.format, c.width));
    }
    // A refused size must leave the caller's format as it was; 77 is a marker that no table index
    // equals.
    mrcam::ds::PreparedFormat untouched;
    untouched.modeIndex = 77;
    EXPECT_FALSE (mrcam::ds::MirelCameraPin::prepareFormat (PixelFormat::nv12, 1280, 720, untouched));
    EXPECT_EQ (untouched.modeIndex, 77);
}

// A pin on a channel of the test's own runtime folder.
class CameraPinRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (runtime.folder.isDirectory());
        mrcam::ds::PreparedFormat f;
        ASSERT_TRUE (mrcam::ds::MirelCameraPin::prepareFormat (PixelFormat::nv12, 1080, 1920, f));
        // The card is copied out before the format is moved into the pin, since f must not be read
        // after the move.
        card = f.statusCard;
        pin.setFormat (std::move (f));
        buffer.assign (card.size(), 0);
        luma.assign (std::size_t (1080) * 1920, 0);
        // NV12 chroma has half as many bytes as luma, and 128 is neutral, so published frames are
        // plain grey.
        chroma.assign (luma.size() / 2, 128);
    }

    // Points the sample at the shared buffer, so each call overwrites the picture of the one
    // before; look at the buffer before filling again.
    bool fill (mrcam::ds::Sample& s)
    {
        s.data = buffer.data();
        s.capacity = buffer.size();
        return pin.FillBuffer (s);
    }

    // Fills the whole luma plane with value, so that buffer[0] alone identifies the frame after a
    // fill.
    bool publish (std::uint8_t value)
    {
        std::fill (luma.begin(), luma.end(), value);
        return writer.publish (luma.data(), 1080, chroma.data(), 1080, 1080, 1920);
    }

    // Declaration order matters: the folder exists before the variable names it, and the variable
    // is set before the pin and the writer are constructed. Destruction runs the other way round.
    mireltest::ScopedTempFolder runtime { "mirel-camera-pin" };
    mireltest::ScopedEnvironmentVariable runtimeVariable { "XDG_RUNTIME_DIR", runtime.folder.getFullPathName() };
    mrcam::ds::MirelCameraPin pin;
    mrcam::lx::FrameChannelWriter writer;
    std::vector<std::uint8_t> card, buffer, luma, chroma;
};

TEST_F (CameraPinRun, WithoutAWriterTheRunStartsWithTheCardAndStampsStrictlyIncrease)
{
    pin.OnThreadCreate();
    // Starting at -1 lets the first stamp be 0 and still count as an increase.
    std::int64_t previous = -1;
    for (int i = 0; i < 4; ++i)
    {
        mrcam::ds::Sample s;
        ASSERT_TRUE (fill (s));
        EXPECT_EQ (buffer, card);
        EXPECT_EQ (s.seq, std::uint64_t (i));
        EXPECT_EQ (s.discontinuity, i == 0);
        EXPECT_GT (s.pts, previous);
        EXPECT_EQ (s.size, std::size_t (3110400));
        EXPECT_EQ (s.stride, 1080);
        previous = s.pts;
    }
    EXPECT_EQ (pin.cardsDelivered(), 4);
    pin.OnThreadDestroy();

    // A new run starts its count and its discontinuity again.
    pin.OnThreadCreate();
    mrcam::ds::Sample s;
    ASSERT_TRUE (fill (s));
    EXPECT_TRUE (s.discontinuity);
    EXPECT_EQ (s.seq, 0u);
}

TEST_F (CameraPinRun, AFreshFrameIsShownAtOnceAndThePendingCommandEndsTheWait)
{
    ASSERT_TRUE (writer.open());
    ASSERT_TRUE (publish (90));
    pin.OnThreadCreate();
    mrcam::ds::Sample s;
    ASSERT_TRUE (fill (s));
    EXPECT_EQ (buffer[0], 90);
    EXPECT_EQ (pin.framesDelivered(), 1);

    // Nothing new and not stale: the pin waits until told to stop, then sends the newest frame again.
    std::thread stopper ([this] {
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        pin.setCommandPending();
    });
    // The buffer is cleared so that a 90 found afterwards must come from the second fill and not
    // be left over from the first.
    std::fill (buffer.begin(), buffer.end(), 0);
    ASSERT_TRUE (fill (s));
    stopper.join();
    EXPECT_EQ (buffer[0], 90);
    // Ending the wait by command must not count as a lost writer: the frame is repeated and no
    // card is sent.
    EXPECT_EQ (pin.cardsDelivered(), 0);
    pin.OnThreadDestroy();
}

TEST_F (CameraPinRun, AStoppedWriterGivesTheCardAndASmallBufferIsRefused)
{
    ASSERT_TRUE (writer.open());
    ASSERT_TRUE (publish (90));
    pin.OnThreadCreate();
    mrcam::ds::Sample s;
    ASSERT_TRUE (fill (s));
    // Closing the writer makes the very next fill give the card, although a frame was shown just
    // before.
    writer.close();
    ASSERT_TRUE (fill (s));
    EXPECT_EQ (buffer, card);

    // The 7s show that a refused buffer is not even partly written.
    std::vector<std::uint8_t> small (100, 7);
    mrcam::ds::Sample tooSmall;
    tooSmall.data = small.data();
    tooSmall.capacity = small.size();
    EXPECT_FALSE (pin.FillBuffer (tooSmall));
    EXPECT_EQ (small, std::vector<std::uint8_t> (100, 7));
    pin.OnThreadDestroy();
}
// CPU time used by the calling thread alone, so sleeping adds nothing and other threads do not
// disturb it.
double threadCpuSeconds()
{
    timespec t {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return double (t.tv_sec) + double (t.tv_nsec) / 1e9;
}

TEST_F (CameraPinRun, AChannelWithoutAReadableFrameIsWaitedOnNotPolled)
{
    // Open and stopped before any publish: sequence 0, no frame, the writer active moments ago.
    ASSERT_TRUE (writer.open());
    writer.close();
    pin.OnThreadCreate();
    mrcam::ds::Sample s;
    ASSERT_TRUE (fill (s)); // the first card, at once
    // Both clocks start after the first card, which comes without a wait and would shorten the
    // measured average.
    const double cpuFrom = threadCpuSeconds();
    const auto wallFrom = std::chrono::steady_clock::now();
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (fill (s));
        EXPECT_EQ (buffer, card);
    }
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallFrom).count();
    // The limit lies below the nominal 0.3 s to leave room for timing jitter.
    EXPECT_GT (wall, 0.25); // three cards, 0.1 s apart
    // FillBuffer() runs on this thread, so a busy loop inside it would use nearly as much CPU time
    // as wall time; a real wait stays far below half.
    EXPECT_LT (threadCpuSeconds() - cpuFrom, wall / 2) << "the wait spun";
    pin.OnThreadDestroy();
}
} // namespace

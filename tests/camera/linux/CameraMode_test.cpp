/*
 * Checks how camera caps become a list of modes, how one mode is picked for a requested size and
 * rate, and how the result is worded. The picking test builds its modes by hand, while the others
 * parse caps text with GStreamer and pass it through listNativeModes. pickCameraMode answers with
 * a position in the list, or -1 when nothing in it can be used.
 */
#include "camera/linux/CameraMode.h"
#include "platform/GStreamer.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

using namespace mrcam::lx;

namespace
{
// Kind other gets the label I420 here; caps and index keep their defaults, as the picking test
// compares positions.
CameraMode mode (CameraMode::Kind kind, int w, int h, double fps)
{
    CameraMode m;
    m.kind = kind;
    m.width = w;
    m.height = h;
    m.frameRate = fps;
    m.label = kind == CameraMode::NV12 ? "NV12" : kind == CameraMode::MJPG ? "MJPG" : kind == CameraMode::YUY2 ? "YUY2" : "I420";
    return m;
}

// GStreamer has to be initialised before caps are parsed, and an empty string from ensureGStreamer
// means success. The checks are EXPECT because gtest's ASSERT macros cannot be used in a function
// that returns a value. The caps stay owned here and are released after the modes are listed.
std::vector<CameraMode> modesOf (const char* capsText, int w = 1920, int h = 1080, double fps = 30.0)
{
    EXPECT_TRUE (mirel::platform::ensureGStreamer().isEmpty());
    GstCaps* caps = gst_caps_from_string (capsText);
    EXPECT_NE (caps, nullptr) << capsText;
    auto modes = listNativeModes (caps, w, h, fps);
    if (caps != nullptr)
        gst_caps_unref (caps);
    return modes;
}
} // namespace

TEST (CameraMode, PickFollowsTheThreePasses)
{
    using K = CameraMode::Kind;
    struct Case
    {
        const char* what;
        std::vector<CameraMode> modes;
        int expected;
    };
    // The request is 1920x1080 at 30 fps throughout. In the 59.94 case the 15 fps mode is passed
    // over, 640x480 at 60 leads, and 1280x720 then replaces it because the rates nearly match and
    // it is larger. In the 2160p case every mode exceeds the request, so the narrower 3840 wins,
    // and of the two that wide the first listed is taken, though it is MJPG and the other NV12.
    const Case cases[] = {
        { "NV12 beats MJPG and YUY2 at one size",
          { mode (K::MJPG, 1920, 1080, 30), mode (K::YUY2, 1920, 1080, 30), mode (K::NV12, 1920, 1080, 30) }, 2 },
        { "MJPG beats YUY2", { mode (K::MJPG, 1920, 1080, 30), mode (K::YUY2, 1920, 1080, 30) }, 0 },
        { "YUY2 listed first loses to MJPG", { mode (K::YUY2, 1920, 1080, 30), mode (K::MJPG, 1920, 1080, 30) }, 1 },
        { "larger than the request never wins the first passes",
          { mode (K::NV12, 1280, 720, 30), mode (K::MJPG, 3840, 2160, 30) }, 0 },
        { "29.97 and 30.0: the first listed", { mode (K::MJPG, 1920, 1080, 29.97), mode (K::MJPG, 1920, 1080, 30.0) }, 0 },
        { "only 15 and 60 fps: the 60 fps mode even when smaller",
          { mode (K::NV12, 1920, 1080, 15), mode (K::NV12, 1280, 720, 60) }, 1 },
        { "nearly the same rate and larger replaces it",
          { mode (K::NV12, 1920, 1080, 15), mode (K::NV12, 640, 480, 60), mode (K::MJPG, 1280, 720, 59.94) }, 2 },
        { "only 2160p: the smallest",
          { mode (K::MJPG, 4096, 2160, 30), mode (K::MJPG, 3840, 2160, 30), mode (K::NV12, 3840, 2160, 30) }, 1 },
        { "kind other is never chosen", { mode (K::other, 1920, 1080, 30), mode (K::YUY2, 640, 480, 30) }, 1 },
        { "only kind other or no size", { mode (K::other, 1920, 1080, 30), mode (K::NV12, 0, 0, 30) }, -1 },
        { "nothing", {}, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (pickCameraMode (c.modes, 1920, 1080, 30.0), c.expected);
    }
}

TEST (CameraMode, CapsBecomeModesWithTheirLabels)
{
    struct Expect
    {
        CameraMode::Kind kind;
        int w, h;
        double fps;
        const char* label;
    };
    struct Case
    {
        const char* caps;
        std::vector<Expect> modes;
    };
    // Ranges collapse to one value near the request, while lists give one mode per entry. Width
    // [256, 4096, 256] yields 1792, which is 7 x 256, since the next step, 2048, would exceed
    // 1920. Height stops at its maximum of 720, and a rate range ending at 15 gives 15. DMABuf
    // memory makes even NV12 kind other, though the label stays NV12.
    const Case cases[] = {
        { "video/x-raw,format=NV12,width=1920,height=1080,framerate=30/1", { { CameraMode::NV12, 1920, 1080, 30, "NV12" } } },
        { "image/jpeg,width=1280,height=720,framerate={ 30/1, 15/1 }",
          { { CameraMode::MJPG, 1280, 720, 30, "MJPG" }, { CameraMode::MJPG, 1280, 720, 15, "MJPG" } } },
        { "video/x-raw,format=YUY2,width=[ 256, 4096, 256 ],height=[ 120, 720 ],framerate=[ 1/1, 60/1 ]",
          { { CameraMode::YUY2, 1792, 720, 30, "YUY2" } } },
        { "video/x-raw,format=NV12,width=640,height=480,framerate=[ 1/1, 15/1 ]", { { CameraMode::NV12, 640, 480, 15, "NV12" } } },
        { "video/x-raw,format={ I420, NV12 },width=640,height=480,framerate=30/1",
          { { CameraMode::other, 640, 480, 30, "I420" }, { CameraMode::NV12, 640, 480, 30, "NV12" } } },
        { "video/x-h264,stream-format=byte-stream,width=1920,height=1080,framerate=30/1",
          { { CameraMode::other, 1920, 1080, 30, "H264" } } },
        { "video/x-raw(memory:DMABuf),format=NV12,width=640,height=480,framerate=30/1",
          { { CameraMode::other, 640, 480, 30, "NV12" } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.caps);
        const auto modes = modesOf (c.caps);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ (modes.size(), c.modes.size());
        for (size_t i = 0; i < modes.size(); ++i)
        {
            EXPECT_EQ (modes[i].kind, c.modes[i].kind);
            EXPECT_EQ (modes[i].width, c.modes[i].w);
            EXPECT_EQ (modes[i].height, c.modes[i].h);
            EXPECT_DOUBLE_EQ (modes[i].frameRate, c.modes[i].fps);
            EXPECT_EQ (modes[i].label, c.modes[i].label);
            EXPECT_EQ (modes[i].index, (int) i);
        }
    }
    // Each mode's caps are fixed and give back the mode.
    for (const auto& m : modesOf ("video/x-raw,format=YUY2,width=[ 160, 4000, 16 ],height=[ 120, 720 ],framerate=[ 1/1, 60/1 ]"))
    {
        // The input has ranges, so this shows that the stored caps text was narrowed to single
        // values; gst_caps_is_fixed is false while a range or list remains.
        GstCaps* fixed = gst_caps_from_string (m.caps.toRawUTF8());
        ASSERT_NE (fixed, nullptr) << m.caps;
        EXPECT_TRUE (gst_caps_is_fixed (fixed)) << m.caps;
        gst_caps_unref (fixed);
    }
}

TEST (CameraMode, TheNoModeTextListsEachLabelOnceInOrder)
{
    // Three structures give the labels H264, I420, H264; the repeat is dropped and the order of
    // first appearance kept.
    const auto modes = modesOf ("video/x-h264,width=1920,height=1080,framerate=30/1; video/x-raw,format=I420,width=640,"
                                "height=480,framerate=30/1; video/x-h264,width=640,height=480,framerate=30/1");
    EXPECT_EQ (pickCameraMode (modes, 1920, 1080, 30), -1);
    EXPECT_EQ (noUsableModeText (modes), "the camera sends no MJPG / NV12 / YUY2 picture (it offers: H264, I420)");
    EXPECT_EQ (noUsableModeText ({}), "the camera sends no MJPG / NV12 / YUY2 picture (it offers: )");
    EXPECT_EQ (colourText (false, false), "BT.709 limited range");
    EXPECT_EQ (colourText (true, true), "BT.601 full range");
}

/*
 * Checks locking and unlocking of exposure and white balance through the V4L2 controls.
 * lockExposure gets a table of open, close and ioctl calls, and FakeCamera answers them from maps
 * and records each write in order. The returned text reports exposure and white balance
 * separately, since a camera may have one without the other. The last test uses the real device if
 * there is one.
 */
#include "camera/linux/ExposureLock.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <map>
#include <set>

using namespace mrcam::lx;

namespace
{
// A camera's controls behind the ioctl table.
struct FakeCamera
{
    // Current value by control id. An id that is not in the map is a control the camera lacks.
    std::map<std::uint32_t, std::int32_t> values;
    // The menu entries that exist for a control; a menu may have gaps.
    std::map<std::uint32_t, std::set<std::int32_t>> menus;
    std::vector<std::pair<std::uint32_t, std::int32_t>> writes;
    bool opens = true;
    int closes = 0;

    // The functions point back to this object, so it must stay in place and outlive them.
    V4l2Calls calls()
    {
        V4l2Calls c;
        c.openDevice = [this] (const char*) { return opens ? 7 : -1; };
        c.closeDevice = [this] (int) { ++closes; };
        c.control = [this] (int, unsigned long request, void* argument) -> int {
            if (request == VIDIOC_QUERYCTRL)
            {
                auto* q = static_cast<v4l2_queryctrl*> (argument);
                // Sets errno and returns -1, as a failing ioctl does.
                if (values.count (q->id) == 0)
                    return errno = EINVAL, -1;
                // The range spans the whole exposure menu; which entries in it exist is told by
                // VIDIOC_QUERYMENU alone.
                q->minimum = 0;
                q->maximum = 3;
                return 0;
            }
            if (request == VIDIOC_QUERYMENU)
            {
                auto* m = static_cast<v4l2_querymenu*> (argument);
                return menus[m->id].count ((std::int32_t) m->index) != 0 ? 0 : (errno = EINVAL, -1);
            }
            // The requests that remain, reading and setting a value, both pass a v4l2_control.
            auto* c = static_cast<v4l2_control*> (argument);
            if (values.count (c->id) == 0)
                return errno = EINVAL, -1;
            if (request == VIDIOC_G_CTRL)
                c->value = values[c->id];
            else if (request == VIDIOC_S_CTRL)
            {
                writes.emplace_back (c->id, c->value);
                values[c->id] = c->value;
            }
            return 0;
        };
        return c;
    }
};

// The exposure menu offers either manual and aperture priority (1, 3) or auto and manual (0, 1).
// Both variants start at aperture priority, so an auto read later must have been written.
FakeCamera fullCamera (bool aperturePriority)
{
    FakeCamera camera;
    camera.values = { { V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY },
                      { V4L2_CID_EXPOSURE_ABSOLUTE, 156 },
                      { V4L2_CID_AUTO_WHITE_BALANCE, 1 },
                      { V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600 } };
    camera.menus[V4L2_CID_EXPOSURE_AUTO] = aperturePriority ? std::set<std::int32_t> { 1, 3 } : std::set<std::int32_t> { 0, 1 };
    return camera;
}
} // namespace

TEST (ExposureLock, LockingKeepsTheCurrentValues)
{
    auto camera = fullCamera (true);
    EXPECT_EQ (lockExposure ("/dev/video9", true, camera.calls()), "exposure locked, white balance locked");
    // The order counts: automatic control goes off first and the value that was in effect is
    // written after it, because drivers may refuse a manual value while the automatic is on.
    const std::vector<std::pair<std::uint32_t, std::int32_t>> expected {
        { V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL },
        { V4L2_CID_EXPOSURE_ABSOLUTE, 156 },
        { V4L2_CID_AUTO_WHITE_BALANCE, 0 },
        { V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4600 },
    };
    EXPECT_EQ (camera.writes, expected);
    EXPECT_EQ (camera.closes, 1);
}

TEST (ExposureLock, UnlockingPrefersAperturePriorityElseAuto)
{
    for (bool aperture : { true, false })
    {
        SCOPED_TRACE (aperture);
        auto camera = fullCamera (aperture);
        EXPECT_EQ (lockExposure ("/dev/video9", false, camera.calls()), "exposure auto, white balance auto");
        EXPECT_EQ (camera.values[V4L2_CID_EXPOSURE_AUTO], aperture ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_AUTO);
        EXPECT_EQ (camera.values[V4L2_CID_AUTO_WHITE_BALANCE], 1);
    }
}

TEST (ExposureLock, AMissingControlOrDeviceIsNotAdjustable)
{
    auto noExposure = fullCamera (true);
    noExposure.values.erase (V4L2_CID_EXPOSURE_AUTO);
    EXPECT_EQ (lockExposure ("/dev/video9", true, noExposure.calls()), "exposure not adjustable, white balance locked");
    // The missing exposure control must not keep white balance from being locked.
    EXPECT_EQ (noExposure.values[V4L2_CID_AUTO_WHITE_BALANCE], 0);

    auto noWhiteBalance = fullCamera (true);
    noWhiteBalance.values.erase (V4L2_CID_AUTO_WHITE_BALANCE);
    EXPECT_EQ (lockExposure ("/dev/video9", false, noWhiteBalance.calls()), "exposure auto, white balance not adjustable");

    auto unopenable = fullCamera (true);
    unopenable.opens = false;
    EXPECT_EQ (lockExposure ("/dev/video9", true, unopenable.calls()), "exposure not adjustable, white balance not adjustable");
    // This camera would open, so it is the empty path that makes both not adjustable.
    EXPECT_EQ (lockExposure ("", true, fullCamera (true).calls()), "exposure not adjustable, white balance not adjustable");
}

TEST (ExposureLock, RoundTripOnARealCamera)
{
    if (! juce::File ("/dev/video0").exists())
        GTEST_SKIP() << "no /dev/video0 on this machine: the real lock and unlock round trip is not run";
    const auto locked = lockExposure ("/dev/video0", true);
    // Unlocked whatever the lock reported, so the camera is not left with fixed values.
    const auto unlocked = lockExposure ("/dev/video0", false);
    // A camera without adjustable exposure has no round trip to check.
    if (locked.startsWith ("exposure locked"))
        EXPECT_TRUE (unlocked.startsWith ("exposure auto")) << unlocked;
}

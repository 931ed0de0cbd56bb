/*
 * Switches a V4L2 camera's exposure and white balance between automatic and manual, and reports
 * the outcome as text. lockExposure opens the device node for the length of one call and handles
 * the two controls independently, so one may succeed while the other is not adjustable. All device
 * access goes through the V4l2Calls passed in, whose control function must report failure as ioctl
 * does, with a negative result and errno.
 */
#include "camera/linux/ExposureLock.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace mrcam::lx
{
namespace
{
// A signal can interrupt an ioctl before it finishes, which is no failure of the control; any
// other error ends the loop and is returned.
int retried (const V4l2Calls& calls, int fd, unsigned long request, void* argument)
{
    int result = -1;
    do
        result = calls.control (fd, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

std::optional<v4l2_queryctrl> query (const V4l2Calls& calls, int fd, std::uint32_t id)
{
    v4l2_queryctrl q {};
    q.id = id;
    // A control that the driver lists but marks as disabled counts as missing.
    if (retried (calls, fd, VIDIOC_QUERYCTRL, &q) < 0 || (q.flags & V4L2_CTRL_FLAG_DISABLED) != 0)
        return std::nullopt;
    return q;
}

std::optional<std::int32_t> get (const V4l2Calls& calls, int fd, std::uint32_t id)
{
    v4l2_control c {};
    c.id = id;
    if (retried (calls, fd, VIDIOC_G_CTRL, &c) < 0)
        return std::nullopt;
    return c.value;
}

bool set (const V4l2Calls& calls, int fd, std::uint32_t id, std::int32_t value)
{
    v4l2_control c {};
    c.id = id;
    c.value = value;
    return retried (calls, fd, VIDIOC_S_CTRL, &c) == 0;
}

bool menuHas (const V4l2Calls& calls, int fd, const v4l2_queryctrl& q, std::int32_t index)
{
    // A menu may have gaps within its range, so an index that passes this test must still be
    // confirmed by VIDIOC_QUERYMENU.
    if (index < q.minimum || index > q.maximum)
        return false;
    v4l2_querymenu m {};
    m.id = q.id;
    m.index = (std::uint32_t) index;
    return retried (calls, fd, VIDIOC_QUERYMENU, &m) == 0;
}

// The automatic switch to manual, with the manual value read before and written back after.
bool setManual (const V4l2Calls& calls, int fd, std::uint32_t modeId, std::int32_t manualMode, std::uint32_t valueId)
{
    // The value is read while the automatic still runs, because switching to manual may bring back
    // an older manual setting. If it read 250 before the switch, 250 is written after it.
    std::optional<std::int32_t> value;
    if (query (calls, fd, valueId).has_value())
        value = get (calls, fd, valueId);
    if (! set (calls, fd, modeId, manualMode))
        return false;
    // The outcome is ignored: the automatic is already off, so the control counts as locked even
    // if the value could not be restored.
    if (value.has_value())
        set (calls, fd, valueId, *value);
    return true;
}

bool lockExposureControl (const V4l2Calls& calls, int fd, bool lock)
{
    const auto mode = query (calls, fd, V4L2_CID_EXPOSURE_AUTO);
    if (! mode.has_value())
        return false;
    if (lock)
        return setManual (calls, fd, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_CID_EXPOSURE_ABSOLUTE);
    // Aperture priority leaves the exposure time automatic and is the automatic mode many webcams
    // offer; full auto is the fallback when the menu lacks it.
    const auto automatic = menuHas (calls, fd, *mode, V4L2_EXPOSURE_APERTURE_PRIORITY) ? V4L2_EXPOSURE_APERTURE_PRIORITY
                                                                                        : V4L2_EXPOSURE_AUTO;
    return set (calls, fd, V4L2_CID_EXPOSURE_AUTO, automatic);
}

bool lockWhiteBalance (const V4l2Calls& calls, int fd, bool lock)
{
    if (! query (calls, fd, V4L2_CID_AUTO_WHITE_BALANCE).has_value())
        return false;
    // This control is a switch, not a menu: 0 turns the automatic off and 1 turns it on.
    if (lock)
        return setManual (calls, fd, V4L2_CID_AUTO_WHITE_BALANCE, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE);
    return set (calls, fd, V4L2_CID_AUTO_WHITE_BALANCE, 1);
}
} // namespace

V4l2Calls V4l2Calls::system()
{
    V4l2Calls calls;
    // V4L2 allows several opens of one device, so controls can be set beside a running stream.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    calls.openDevice = [] (const char* path) { return ::open (path, O_RDWR | O_NONBLOCK | O_CLOEXEC); };
    calls.control = [] (int fd, unsigned long request, void* argument) { return ::ioctl (fd, request, argument); };
    calls.closeDevice = [] (int fd) { ::close (fd); };
    return calls;
}

juce::String lockExposure (const juce::String& deviceNode, bool lock, const V4l2Calls& calls)
{
    bool exposureDone = false, whiteBalanceDone = false;
    if (deviceNode.isNotEmpty())
    {
        const int fd = calls.openDevice (deviceNode.toRawUTF8());
        if (fd >= 0)
        {
            exposureDone = lockExposureControl (calls, fd, lock);
            whiteBalanceDone = lockWhiteBalance (calls, fd, lock);
            // The settings stay in the driver after the descriptor is closed.
            calls.closeDevice (fd);
        }
    }
    // An empty node or a failed open leaves both flags false and gives "exposure not adjustable,
    // white balance not adjustable". A camera with exposure control alone gives "exposure locked,
    // white balance not adjustable" on a lock.
    const juce::String exposure = exposureDone ? (lock ? "exposure locked" : "exposure auto") : "exposure not adjustable";
    const juce::String whiteBalance = whiteBalanceDone ? (lock ? "white balance locked" : "white balance auto")
                                                       : "white balance not adjustable";
    return exposure + ", " + whiteBalance;
}
} // namespace mrcam::lx

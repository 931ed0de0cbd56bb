/*
 * Wraps the shared-memory channel reader in the types and clock names the camera program uses. A
 * caller opens it, waits for a newer sequence, takes a view with readLatest, copies the planes and
 * then asks isStillValid whether the copy can be used.
 */
#include "CameraFilter/FrameChannelReader.h"

#include <cstring>

namespace mrcam::ds
{
std::int64_t qpcNow() { return mrcam::lx::frameChannelNow(); }

std::int64_t qpcFrequency() { return mrcam::lx::frameChannelClockFrequency; }

double secondsBetween (std::int64_t earlier, std::int64_t later)
{
    return double (later - earlier) / double (qpcFrequency());
}

FrameChannelReader::~FrameChannelReader() { close(); }

bool FrameChannelReader::open (const char* baseName)
{
    if (channel.isOpen())
        return true;
    // Refused before the channel is touched, so a null or different name leaves the reader closed.
    if (baseName == nullptr || std::strcmp (baseName, "MirelCamera") != 0)
        return false;
    // The channel's reader checks the owner, the mode, the size and the six fixed header fields.
    return channel.open (mrcam::lx::FrameChannelReader::Access::heartbeat);
}

void FrameChannelReader::close() { channel.close(); }

bool FrameChannelReader::isOpen() const { return channel.isOpen(); }

std::int64_t FrameChannelReader::latestSeq() const { return channel.latestSeq(); }

bool FrameChannelReader::readLatest (FrameView& view) const
{
    // Stamp, fields, barrier, stamp again, then format 1 and an even non-zero size within bounds.
    mrcam::lx::FrameChannelView found;
    if (! channel.peekNewest (found))
        return false;
    view.sequence = found.seq;
    view.frameTime = found.frameQpc;
    view.width = std::uint32_t (found.width);
    view.height = std::uint32_t (found.height);
    // Only pointers are handed on; no pixel is copied here.
    view.yPlane = found.luma;
    view.uvPlane = found.chroma;
    return true;
}

bool FrameChannelReader::isStillValid (const FrameView& view) const
{
    mrcam::lx::FrameChannelView found;
    // The sequence alone identifies the frame, so the other fields stay at their defaults.
    found.seq = view.sequence;
    return channel.stillStamped (found);
}

bool FrameChannelReader::waitForNewer (std::int64_t last, int ms) const
{
    if (! channel.isOpen())
        return false;
    channel.waitNewer (last, ms);
    // Decided by the sequence and not by how the wait ended, so a wake-up without a newer frame
    // gives false.
    return channel.latestSeq() > last;
}

void FrameChannelReader::touchHeartbeat() { channel.heartbeat(); }

double FrameChannelReader::secondsSinceWriterPublish() const
{
    const std::int64_t activity = channel.writerActivity();
    // Zero means no known activity. The huge age makes such a writer look long silent to a caller
    // that compares against a time limit.
    if (activity == 0)
        return 1e9;
    return secondsBetween (activity, qpcNow());
}

std::uint32_t FrameChannelReader::writerState() const { return channel.writerState(); }
} // namespace mrcam::ds

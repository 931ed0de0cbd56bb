/*
 * Chooses what each buffer carries: a new channel frame when there is one, otherwise the status
 * card. FillBuffer loops over reopening the channel, reading, judging whether the picture is stale
 * and waiting briefly, until it has something to send. Apart from the atomic command flag, the
 * run's state has no lock, so the format is set before the run and OnThreadCreate comes before the
 * first FillBuffer.
 */
#include "CameraFilter/MirelCameraPin.h"
#include "CameraFilter/StatusCard.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace mrcam::ds
{
namespace
{
// Four attempts to open the channel and ten cards a second at most; the 20 ms wait bounds how long
// a pending command goes unnoticed.
constexpr double reconnectSeconds = 0.25;
constexpr double writerActiveSeconds = 1.0;
constexpr double staleSeconds = 1.0;
constexpr double cardSeconds = 0.1;
constexpr int waitMs = 20;
} // namespace

// Built in a local and moved out at the end, so out is untouched on failure.
bool MirelCameraPin::prepareFormat (PixelFormat format, int width, int height, PreparedFormat& out)
{
    const int index = modeIndexOf (format, width, height);
    if (index < 0)
        return false;
    const auto& mode = videoModes[std::size_t (index)];
    PreparedFormat made;
    made.modeIndex = index;
    made.width = mode.width;
    made.height = mode.height;
    made.format = mode.format;
    made.stride = mode.stride();
    made.imageBytes = mode.imageBytes();
    made.conversion.prepare (mode.format, mode.width, mode.height);
    if (! prepareStatusCard (mode.format, mode.width, mode.height, made.statusCard))
        return false;
    out = std::move (made);
    return true;
}

void MirelCameraPin::setFormat (PreparedFormat&& format) { prepared = std::move (format); }

void MirelCameraPin::clearFormat() { prepared = PreparedFormat(); }

// A time of 0 means "never": the first FillBuffer tries the channel at once and, without a frame,
// sends a card without delay. commandPending is not reset, so a stop requested before this point
// still counts.
void MirelCameraPin::OnThreadCreate()
{
    reader.close();
    lastSeqDelivered = 0;
    lastReconnect = 0;
    lastFrameTime = 0;
    lastCardTime = 0;
    previousPts = -1;
    buffersInRun = 0;
    firstSample = true;
    frameCount = 0;
    cardCount = 0;
}

void MirelCameraPin::OnThreadDestroy() { reader.close(); }

void MirelCameraPin::stampSample (Sample& sample)
{
    // The monotonic clock itself: PipeWire's consumers read time stamps in it (GStreamer's source
    // takes its element's base time off them), so a run's own zero would read as time 0 there.
    std::int64_t pts = qpcNow();
    // Keeps stamps strictly increasing: a clock reading of 500 after a stamp of 500 becomes 501.
    if (pts <= previousPts)
        pts = previousPts + 1;
    previousPts = pts;
    sample.pts = pts;
    sample.seq = buffersInRun++;
    sample.discontinuity = firstSample;
    firstSample = false;
    sample.size = prepared.imageBytes;
    sample.stride = prepared.stride;
}

// Sends zero bytes instead when the card's size does not fit the mode. It needs a sample already
// checked for capacity.
bool MirelCameraPin::deliverCard (Sample& sample, std::int64_t now, bool updateCardTime)
{
    if (prepared.statusCard.size() == prepared.imageBytes)
        std::memcpy (sample.data, prepared.statusCard.data(), prepared.imageBytes);
    else
        std::memset (sample.data, 0, prepared.imageBytes);
    if (updateCardTime)
        lastCardTime = now;
    ++cardCount;
    stampSample (sample);
    return true;
}

// Sends the newest frame even if it was delivered before, and leaves lastSeqDelivered alone. On
// false the sample may be partly written, so the caller covers it with a card.
bool MirelCameraPin::deliverNewest (Sample& sample)
{
    FrameView view;
    if (! reader.readLatest (view))
        return false;
    convertFrame (view, prepared.conversion, sample.data);
    if (! reader.isStillValid (view))
        return false;
    ++frameCount;
    stampSample (sample);
    return true;
}

bool MirelCameraPin::FillBuffer (Sample& sample)
{
    if (sample.data == nullptr || prepared.imageBytes == 0 || sample.capacity < prepared.imageBytes)
        return false;
    try
    {
        // A sequence announced but not readable (no frame yet, a slot being rewritten, a refused
        // frame) is waited past like a delivered one, or the loop would spin on it.
        std::int64_t unreadable = 0;
        for (;;)
        {
            const std::int64_t now = qpcNow();

            if (! reader.isOpen() && (lastReconnect == 0 || secondsBetween (lastReconnect, now) >= reconnectSeconds))
            {
                lastReconnect = now;
                if (reader.open ("MirelCamera"))
                {
                    // A writer active within the last second shows its current frame at once;
                    // otherwise only frames published from now on are shown.
                    const std::int64_t latest = reader.latestSeq();
                    // With latest at 100, an active writer gives 99, so frame 100 counts as new;
                    // an idle one gives 100, and only 101 will.
                    lastSeqDelivered = reader.secondsSinceWriterPublish() > writerActiveSeconds ? latest : latest - 1;
                }
            }

            if (reader.isOpen() && reader.latestSeq() > lastSeqDelivered)
            {
                FrameView view;
                if (reader.readLatest (view))
                {
                    // Noted before the copy is known to be good, so a frame overwritten meanwhile
                    // is not tried again.
                    lastSeqDelivered = view.sequence;
                    lastFrameTime = now;
                    convertFrame (view, prepared.conversion, sample.data);
                    if (reader.isStillValid (view))
                    {
                        ++frameCount;
                        stampSample (sample);
                        reader.touchHeartbeat();
                        return true;
                    }
                    continue; // overwritten during the copy: a newer frame is there
                }
                unreadable = reader.latestSeq();
            }

            // A stopped writer, or a run without any frame yet, is stale at once. If a writer
            // merely falls silent, nothing is sent for up to a second, then cards follow.
            const bool stale = (reader.isOpen() && reader.writerState() == mrcam::lx::writerStopped) || lastFrameTime == 0
                               || secondsBetween (lastFrameTime, now) > staleSeconds;
            const bool cardDue = lastCardTime == 0 || secondsBetween (lastCardTime, now) >= cardSeconds;
            const bool pending = commandPending.load();

            if (stale && cardDue)
                return deliverCard (sample, now, true);
            // A pending command never waits: a card goes out even if the last one was sent less
            // than 0.1 s ago.
            if (pending)
            {
                if (! stale && reader.isOpen() && deliverNewest (sample))
                    return true;
                return deliverCard (sample, now, true);
            }

            if (reader.isOpen())
                reader.waitForNewer (std::max (lastSeqDelivered, unreadable), waitMs);
            else
                std::this_thread::sleep_for (std::chrono::milliseconds (waitMs));
        }
    }
    catch (...)
    {
        // An exception while reading or converting still yields a picture. The card time stays as
        // it was, so the regular card is not put off.
        if (sample.data != nullptr && prepared.imageBytes >= 1 && sample.capacity >= prepared.imageBytes)
            return deliverCard (sample, qpcNow(), false);
        return false;
    }
}
} // namespace mrcam::ds

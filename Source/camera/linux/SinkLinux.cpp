/*
 * Publishes frames as NV12 into a shared memory channel and keeps counts and timings of that work.
 * A frame is read back through the compositor, whose callback writes it to the channel; the last
 * frame can also be sent again from the channel's own memory. The channel opens on the first
 * publish and is retried at a limited rate while it stays closed. Counters and timings are guarded
 * by statsLock. Without a device there is no channel, and publishing returns false.
 */
#include "camera/linux/SinkLinux.h"

#include "camera/CameraLog.h"
#include "camera/linux/CompositorLinux.h"

#include <algorithm>

namespace mrcam
{
namespace lx
{
bool SinkChannel::ensureOpen()
{
    if (writer.isOpen())
        return true;
    if (! wanted)
        return false;
    const auto t = now();
    // Zero means no attempt yet, so the first goes through at once. Later ones wait
    // frameChannelClockFrequency ticks, and the time is stored before opening so that failures
    // count too.
    if (lastOpenAttempt != 0 && t - lastOpenAttempt < frameChannelClockFrequency)
        return false;
    lastOpenAttempt = t;
    std::string error;
    if (writer.open (&error))
    {
        lastError.clear();
        return true;
    }
    lastError = error;
    return false;
}

void SinkChannel::close()
{
    // With wanted cleared, ensureOpen cannot open the channel again until a publish makes the sink
    // active.
    wanted = false;
    writer.close();
}
} // namespace lx

SinkLinux::SinkLinux (CompositorLinux* c, bool hasDevice) : compositor (c)
{
    if (hasDevice)
        channel = std::make_unique<lx::SinkChannel>();
}

SinkLinux::~SinkLinux()
{
    close();
}

// Changes the clock for open retries and report times; frame stamps still come from
// frameChannelNow.
void SinkLinux::setClock (std::function<std::int64_t()> clock)
{
    if (channel != nullptr)
        channel->now = std::move (clock);
}

const lx::FrameChannelHeader* SinkLinux::channelHeader() const
{
    return channel != nullptr ? channel->writer.mappedHeader() : nullptr;
}

double SinkLinux::nowMs() const
{
    const auto ns = channel != nullptr ? channel->now() : lx::frameChannelNow();
    return (double) ns / 1.0e6;
}

bool SinkLinux::publish (const FrameRef& frame)
{
    if (channel == nullptr || frame.isEmpty())
        return false;
    // Clearing the last attempt lets a sink that was closed and started again open without
    // waiting.
    if (! active)
    {
        active = true;
        channel->wanted = true;
        channel->lastOpenAttempt = 0;
        if (! channel->ensureOpen())
            logOnce ("Mirel Camera: cannot open the shared memory yet: " + juce::String (channel->lastError));
    }

    // Taken before the readback, so the frame's stamp does not include the conversion time.
    const auto t0 = lx::frameChannelNow();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    bool published = false;
    bool readBack = false;
    if (compositor != nullptr)
        readBack = compositor->readbackNv12 (
            frame,
            [&] (const std::uint8_t* y, std::uint32_t yPitch, const std::uint8_t* uv, std::uint32_t uvPitch, int width,
                 int height)
            {
                // Opening is retried here on later frames. A closed channel leaves published false
                // while the readback itself still counts as done.
                if (! channel->ensureOpen())
                    return;
                published =
                    channel->writer.publish (y, (std::int32_t) yPitch, uv, (std::int32_t) uvPitch, width, height, t0);
                if (! published)
                    channel->lastError = "frame refused (odd size, or more than 1920 x 1080 pixels)";
            });
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    const bool open = channel->writer.isOpen();
    // Only a change from closed to open counts, and the first opening is not a reopen.
    if (open && ! channelOpen.load())
    {
        if (everOpened)
        {
            const std::lock_guard<std::mutex> guard (statsLock);
            ++reopens;
        }
        everOpened = true;
    }
    channelOpen.store (open);

    {
        const std::lock_guard<std::mutex> guard (statsLock);
        if (published)
        {
            ++framesPublished;
            publishTotalMs += elapsed;
            ++publishCount;
        }
        else
            ++framesFailed;
        // Readback time is counted even when the channel refused the frame, and elapsed includes
        // the write into the channel.
        if (readBack)
        {
            readbackTotalMs += elapsed;
            readbackMaxMs = std::max (readbackMaxMs, elapsed);
            ++readbackCount;
        }
    }

    if (! readBack)
        logOnce ("Mirel Camera: the frame could not be read back as NV12");
    else if (! published && open)
        logOnce ("Mirel Camera: frame refused: " + juce::String (channel->lastError));
    else if (! published)
        logOnce ("Mirel Camera: cannot open the shared memory yet: " + juce::String (channel->lastError));

    reportReadbackTiming();
    return published;
}

bool SinkLinux::republishLast()
{
    if (channel == nullptr || ! active || ! channel->ensureOpen())
        return false;
    const auto* header = channel->writer.mappedHeader();
    // The acquire loads pair with the writer's stores, so the slot's fields are read after the
    // sequence number that announces them.
    const auto s = __atomic_load_n (&header->latestSeq, __ATOMIC_ACQUIRE);
    if (s <= 0)
        return false;
    const auto& slot = header->slots[s % lx::frameChannelSlotCount];
    // The stamp must match the sequence number, or the slot does not hold that frame.
    if (__atomic_load_n (&slot.seqStamp, __ATOMIC_ACQUIRE) != s || slot.format != lx::frameChannelFormatNv12)
        return false;
    const auto width = (std::int32_t) slot.width;
    const auto height = (std::int32_t) slot.height;
    const auto* luma = reinterpret_cast<const std::uint8_t*> (header) + lx::frameChannelHeaderBytes
                       + std::size_t (s % lx::frameChannelSlotCount) * lx::frameChannelSlotBytes;
    // Planes are packed without padding, so width is the pitch of both. At 1280 x 720, chroma
    // starts 921600 bytes after luma.
    const auto* chroma = luma + std::size_t (width) * std::size_t (height);
    // The writer fills slot (s + 1) mod 3, never the one read here.
    if (! channel->writer.publish (luma, width, chroma, width, width, height, lx::frameChannelNow()))
        return false;
    // No time is added here, so resent frames do not pull the publish average down.
    const std::lock_guard<std::mutex> guard (statsLock);
    ++framesPublished;
    return true;
}

void SinkLinux::close()
{
    if (channel != nullptr && active)
        channel->close();
    active = false;
    channelOpen.store (false);
}

SinkStats SinkLinux::takeStats()
{
    const std::lock_guard<std::mutex> guard (statsLock);
    SinkStats stats;
    stats.framesPublished = framesPublished;
    stats.framesFailed = framesFailed;
    stats.reopens = reopens;
    // -1 marks an interval without a timed publish. The readback totals are left alone, as the
    // timing report clears those itself.
    stats.averagePublishMs = publishCount > 0 ? publishTotalMs / publishCount : -1.0;
    framesPublished = framesFailed = reopens = publishCount = 0;
    publishTotalMs = 0.0;
    return stats;
}

void SinkLinux::logOnce (const juce::String& text)
{
    // Drops only a repeat of the last message; A, B, A is logged three times.
    if (text == lastLogged)
        return;
    lastLogged = text;
    cameraLog (text);
}

void SinkLinux::reportReadbackTiming()
{
    const auto now = nowMs();
    // The first call only sets the deadline, so the first report covers about ten seconds.
    if (nextReportMs == 0.0)
    {
        nextReportMs = now + 10000.0;
        return;
    }
    if (now < nextReportMs)
        return;
    nextReportMs = now + 10000.0;
    double average = 0.0, maximum = 0.0;
    {
        const std::lock_guard<std::mutex> guard (statsLock);
        if (readbackCount == 0)
            return;
        // The figures are copied and cleared under the lock, and the log is written after it is
        // released.
        average = readbackTotalMs / readbackCount;
        maximum = readbackMaxMs;
        readbackTotalMs = readbackMaxMs = 0.0;
        readbackCount = 0;
    }
    bool reads = false;
    if (const auto* header = channelHeader())
    {
        const auto beat = __atomic_load_n (&header->readerHeartbeatQpc, __ATOMIC_ACQUIRE);
        // A reader counts as live when its heartbeat is at most one and a half times the clock
        // frequency old; zero means it has not beaten yet.
        reads = beat != 0 && lx::frameChannelNow() - beat <= lx::frameChannelClockFrequency * 3 / 2;
    }
    cameraLog ("Mirel Camera: NV12 readback " + juce::String (average, 2) + " ms avg, " + juce::String (maximum, 2)
               + " ms max (last 10 s); a live app reads: " + (reads ? "yes" : "no"));
}
} // namespace mrcam

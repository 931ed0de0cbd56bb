#pragma once

#include "camera/VirtualCameraSink.h"
#include "camera/linux/FrameChannel.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace mrcam
{
class CompositorLinux;

namespace lx
{
// The sink's hold on the frame channel: opened lazily, at most one attempt a second.
struct SinkChannel
{
    FrameChannelWriter writer;
    bool wanted = false;              // the sink wants the channel open
    std::int64_t lastOpenAttempt = 0; // frameChannelNow of the last attempt, 0 = never
    std::string lastError;            // the last open or publish failure, empty after an open
    std::function<std::int64_t()> now = frameChannelNow;

    bool ensureOpen();
    void close();
};
} // namespace lx

// The virtual camera output: each composed frame as NV12 into the frame channel, which
// "Mirel Camera" reads. Runs on the render thread; isOpen and takeStats on any thread.
class SinkLinux : public VirtualCameraSink
{
public:
    // The compositor is borrowed; without a GPU device the sink never opens the channel.
    SinkLinux (CompositorLinux* compositor, bool hasDevice);
    ~SinkLinux() override;

    bool publish (const FrameRef& frame) override;
    bool isOpen() override { return channelOpen.load(); }
    void close() override;
    bool republishLast() override;
    SinkStats takeStats() override;

    // Tests: the clock of the open retries and the timing report (ns of the monotonic clock).
    void setClock (std::function<std::int64_t()> clock);
    // The mapped channel header while open, else null.
    const lx::FrameChannelHeader* channelHeader() const;

private:
    void logOnce (const juce::String& text);
    void reportReadbackTiming();
    double nowMs() const;

    CompositorLinux* compositor = nullptr;
    std::unique_ptr<lx::SinkChannel> channel;
    bool active = false;
    bool everOpened = false;
    std::atomic<bool> channelOpen { false };
    std::mutex statsLock;
    std::int32_t framesPublished = 0, framesFailed = 0, reopens = 0;
    double readbackTotalMs = 0.0, readbackMaxMs = 0.0;
    std::int32_t readbackCount = 0;
    double publishTotalMs = 0.0;
    std::int32_t publishCount = 0;
    double nextReportMs = 0.0;
    juce::String lastLogged;

    JUCE_DECLARE_NON_COPYABLE (SinkLinux)
};
} // namespace mrcam

#pragma once

// A real PipeWire camera client: GStreamer's pipewiresrc (target-object = a node name) into an
// appsink, in this process. Records every buffer: arrival time, PTS, DISCONT, offset (PipeWire's
// sequence), size, the stride of its video meta, and what the test's inspector reads of its bytes.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

typedef struct _GstElement GstElement;

namespace mireltest
{
struct ConsumedBuffer
{
    std::int64_t arrival = 0; // CLOCK_MONOTONIC nanoseconds when the appsink had it
    std::int64_t pts = -1;    // nanoseconds; -1 none
    std::uint64_t offset = 0;
    bool discont = false;
    std::size_t size = 0;
    int stride = 0;           // first plane's, from the video meta; 0 when none
    std::int64_t mark = 0;    // the inspector's
    std::vector<std::int64_t> values; // the inspector's
};

class PipeWireCameraConsumer
{
public:
    using Inspector = std::function<void (const std::uint8_t* data, std::size_t size, ConsumedBuffer& into)>;

    // caps: the capsfilter after the source ("video/x-raw,format=NV12,width=1920,height=1080").
    explicit PipeWireCameraConsumer (juce::String caps, juce::String target = "mirel-camera", Inspector inspector = {});
    ~PipeWireCameraConsumer();

    // Builds the pipeline and sets it playing; false with the reason when GStreamer refuses.
    bool start (juce::String& error);
    void pause();
    void play();
    void stop();

    // Each buffer's callback sleeps this long first (a slow consumer).
    void setDelayPerBuffer (int ms) { delayMs.store (ms); }

    std::vector<ConsumedBuffer> buffers() const;
    std::size_t count() const;
    juce::String negotiatedCaps() const;
    // The first error the pipeline posted; empty when none.
    juce::String error() const;
    std::int64_t startedAt() const { return started; }

private:
    void onSample (GstElement* sink);

    juce::String capsText, targetName;
    Inspector inspect;
    GstElement* pipeline = nullptr;
    std::atomic<int> delayMs { 0 };
    std::int64_t started = 0;

    mutable std::mutex lock;
    std::vector<ConsumedBuffer> received;
    juce::String caps;
    juce::String firstError;

    JUCE_DECLARE_NON_COPYABLE (PipeWireCameraConsumer)
};

std::int64_t monotonicNanoseconds();
} // namespace mireltest

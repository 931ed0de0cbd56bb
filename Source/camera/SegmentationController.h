#pragma once

#include "camera/PersonSegmenter.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace mirel::platform
{
class JobQueue;
}

namespace mrcam
{
// Runs a person segmenter on the newest camera frame in a worker, lowers the quality tier to what
// the computer sustains, smooths consecutive masks, notices a model that stopped answering, and
// publishes a state, tier, status and message. Without a segmenter it is unavailable (state 6)
// and does nothing. Frames come from the capture thread, masks are read by the render thread,
// the rest runs on the message thread.
class SegmentationController
{
public:
    struct Tuning
    {
        double budgetMs = 26, lowestTierBudgetMs = 50, sustainedFactor = 1.3;
        int warmUpFrames = 2, measuredFrames = 8, window = 30;
        double stallSegmentMs = 2000, stallLoadMs = 20000;
        int failuresAllowed = 3;
        double rise = 0.75, fall = 0.4;
    };

    enum State { notStarted = 0, loading = 1, measuring = 2, running = 3, tooSlow = 4, failed = 5, unavailable = 6 };
    enum Status { none = 0, lowered = 1, tooSlowEverywhere = 2, failure = 3, stalledStatus = 4 };

    struct Timing
    {
        double atMs, segmentMs;
    };

    struct Readout
    {
        int state = notStarted, tier = 0, status = none;
        juce::String message;
        juce::uint64 changes = 0;
        std::vector<Timing> timings;
    };

    struct Shared;

    explicit SegmentationController (std::unique_ptr<PersonSegmenter> segmenter);
    SegmentationController (std::unique_ptr<PersonSegmenter> segmenter, Tuning tuning);
    ~SegmentationController();
    SegmentationController (const SegmentationController&) = delete;
    SegmentationController& operator= (const SegmentationController&) = delete;

    // The scene's person quality: 0 automatic, 1 fast, 2 balanced, 3 accurate.
    void start (int personQuality);
    // Keeps the newest frame for the worker; never blocks on the model.
    void handOff (const TimedFrame& frame);
    // The mask to draw now: the latest while loading, measuring or running, else empty.
    std::shared_ptr<const PersonMask> latestMask();
    // Once a second: a worker busy past its limit is reported stalled.
    void checkStall();
    // Asks the worker to end and waits up to 250 ms; a worker held inside the model ends later on
    // its own.
    void stop();
    Readout readout();

    static constexpr int stopWaitMs = 250;

private:
    std::shared_ptr<Shared> shared;
    std::unique_ptr<mirel::platform::JobQueue> worker;
};
} // namespace mrcam

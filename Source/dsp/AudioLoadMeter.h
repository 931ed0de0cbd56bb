#pragma once

#include <array>
#include <atomic>

// Summary of the audio load over the last 10 seconds.
struct AudioLoadSummary
{
    double windowSeconds = 0.0;
    int blocks = 0;
    float loadMinPct = 0.0f;
    float loadP99Pct = 0.0f;
    float loadMaxPct = 0.0f;
    float deadlineMs = 0.0f;
    int overloadsInWindow = 0;
    int overloadsTotal = 0;
    bool overloadsWatched = false;
};

// Per-second statistics of how much of each block's time budget the processing used.
// recordBlock() runs on the audio thread, summarise() on the message thread; the fields are
// relaxed atomics, so a summary may mix values of a bucket that is being updated.
class AudioLoadMeter
{
public:
    static constexpr int numBuckets = 10;
    static constexpr int numBins = 400; // 0.5 % each; the last bin takes everything above

    AudioLoadMeter();

    // load = processing time / block duration x 100. Nothing is recorded when blockSeconds <= 0.
    void recordBlock (float loadPercent, double blockSeconds, double nowSeconds) noexcept;

    AudioLoadSummary summarise (double nowSeconds) const;

private:
    struct Bucket
    {
        std::atomic<double> start { -1.0 };
        std::atomic<int> blocks { 0 };
        std::atomic<float> minLoad { 0.0f };
        std::atomic<float> maxLoad { 0.0f };
        std::atomic<int> overloadsAtStart { 0 };
        std::array<std::atomic<int>, numBins> histogram;
    };

    std::array<Bucket, numBuckets> buckets;
    std::atomic<int> current { 0 };
    std::atomic<int> overloadsTotal { 0 };   // overloads are not counted: stays 0
    std::atomic<float> deadlineMs { 0.0f };
    std::atomic<bool> overloadsWatched { false };
};

#include "dsp/AudioLoadMeter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

AudioLoadMeter::AudioLoadMeter()
{
    for (auto& b : buckets)
        for (auto& h : b.histogram)
            h.store (0, relaxed);
}

void AudioLoadMeter::recordBlock (float loadPercent, double blockSeconds, double nowSeconds) noexcept
{
    if (! (blockSeconds > 0.0))
        return;

    int cur = current.load (relaxed);
    {
        const double start = buckets[(size_t) cur].start.load (relaxed);
        if (start < 0.0 || nowSeconds - start >= 1.0 || start > nowSeconds)
        {
            cur = (cur + 1) % numBuckets;
            auto& b = buckets[(size_t) cur];
            b.start.store (nowSeconds, relaxed);
            b.blocks.store (0, relaxed);
            b.minLoad.store (3.4028235e38f, relaxed);
            b.maxLoad.store (0.0f, relaxed);
            for (auto& h : b.histogram)
                h.store (0, relaxed);
            b.overloadsAtStart.store (overloadsTotal.load (relaxed), relaxed);
            current.store (cur, relaxed);
        }
    }

    auto& b = buckets[(size_t) cur];
    const double scaled = (double) loadPercent * 2.0;
    const int bin = scaled >= (double) (numBins - 1) ? numBins - 1 : (scaled > 0.0 ? (int) scaled : 0);
    b.histogram[(size_t) bin].store (b.histogram[(size_t) bin].load (relaxed) + 1, relaxed);
    b.blocks.store (b.blocks.load (relaxed) + 1, relaxed);
    if (loadPercent < b.minLoad.load (relaxed))
        b.minLoad.store (loadPercent, relaxed);
    if (loadPercent > b.maxLoad.load (relaxed))
        b.maxLoad.store (loadPercent, relaxed);

    deadlineMs.store ((float) (blockSeconds * 1000.0), relaxed);
}

AudioLoadSummary AudioLoadMeter::summarise (double now) const
{
    AudioLoadSummary s;
    s.overloadsTotal = overloadsTotal.load (relaxed);
    s.deadlineMs = deadlineMs.load (relaxed);
    s.overloadsWatched = overloadsWatched.load (relaxed);

    std::array<int, numBins> histogram {};
    long long blocks = 0;
    float minLoad = 3.4028235e38f, maxLoad = 0.0f;
    double oldest = 0.0;
    int overloadsAtOldest = 0;
    bool any = false;

    for (const auto& b : buckets)
    {
        const double start = b.start.load (relaxed);
        const int n = b.blocks.load (relaxed);
        if (! (start >= 0.0 && start <= now && now - start < 10.0 && n > 0))
            continue;

        blocks += n;
        minLoad = std::min (minLoad, b.minLoad.load (relaxed));
        maxLoad = std::max (maxLoad, b.maxLoad.load (relaxed));
        for (size_t i = 0; i < histogram.size(); ++i)
            histogram[i] += b.histogram[i].load (relaxed);
        if (! any || start < oldest)
        {
            oldest = start;
            overloadsAtOldest = b.overloadsAtStart.load (relaxed);
        }
        any = true;
    }

    if (! any)
        return s;

    s.blocks = (int) blocks;
    s.loadMinPct = minLoad;
    s.loadMaxPct = maxLoad;
    s.windowSeconds = now - oldest;
    s.overloadsInWindow = std::max (0, s.overloadsTotal - overloadsAtOldest);

    // A torn read of a bucket being filled may leave the histogram short of the block count.
    s.loadP99Pct = s.loadMaxPct;
    const long long target = (long long) std::ceil (0.99 * (double) blocks);
    long long running = 0;
    for (int i = 0; i < numBins; ++i)
    {
        running += histogram[(size_t) i];
        if (running >= target)
        {
            s.loadP99Pct = std::min ((float) (i + 1) * 0.5f, s.loadMaxPct);
            break;
        }
    }
    return s;
}

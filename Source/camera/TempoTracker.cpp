#include "camera/TempoTracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace mrcam
{
namespace
{
    constexpr int historyLimit = 300;
    constexpr int minimumValues = 150;
    constexpr int firstLag = 10, lastLag = 27;
    constexpr int firstCandidate = 11, lastCandidate = 26;
} // namespace

float TempoTracker::tempo() const
{
    return followMusic && locked && musicBpm > 0.0f ? musicBpm : manualBpm;
}

double TempoTracker::beatPosition (double t) const
{
    return (t - beatReference) * tempo() / 60.0;
}

void TempoTracker::addLevel (double now, float level)
{
    const int frame = (int) std::floor (now * 30.0);
    const float onset = std::max (level - previousLevel, 0.0f);
    previousLevel = level;
    if (level > 0.02f && onset > 0.0f)
        lastOnset = now;

    if (lastFrame < 0 || frame - lastFrame > 60)
    {
        onsets.clear();
        onsets.push_back (onset);
    }
    else if (frame == lastFrame)
    {
        onsets.back() = std::max (onsets.back(), onset);
    }
    else if (frame > lastFrame)
    {
        for (int f = lastFrame + 1; f < frame; ++f)
            onsets.push_back (0.0f);
        onsets.push_back (onset);
    }
    lastFrame = std::max (lastFrame, frame);
    while (onsets.size() > (size_t) historyLimit)
        onsets.pop_front();

    if (now - lastOnset > 4.0)
        locked = false;

    if (now >= nextEstimate)
    {
        nextEstimate = now + 1.0;
        estimate();
    }
}

void TempoTracker::estimate()
{
    const int n = (int) onsets.size();
    if (n < minimumValues)
        return;

    std::vector<double> b (onsets.begin(), onsets.end());
    double mean = 0.0;
    for (double v : b)
        mean += v;
    mean /= n;
    double energy = 0.0;
    for (auto& v : b)
    {
        v -= mean;
        energy += v * v;
    }
    const double variance = energy / n;
    if (variance <= 1e-9)
        return;

    double r[lastLag + 1] = {};
    for (int lag = firstLag; lag <= lastLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < n; ++i)
            sum += b[(size_t) i] * b[(size_t) (i + lag)];
        r[lag] = sum / (n - lag);
    }

    int best = -1;
    double bestValue = -1.0, total = 0.0;
    for (int lag = firstCandidate; lag <= lastCandidate; ++lag)
    {
        total += r[lag];
        if (r[lag] > bestValue)
        {
            bestValue = r[lag];
            best = lag;
        }
    }
    if (best < 0 || bestValue / variance < 0.2 || bestValue < total * 0.0625 * 1.6 + 1e-12)
    {
        locked = false;
        return;
    }

    const double below = r[best - 1], centre = r[best], above = r[best + 1];
    const double d = below - 2.0 * centre + above;
    const double offset = std::abs (d) > 1e-12 ? std::clamp (0.5 * (below - above) / d, -0.5, 0.5) : 0.0;
    auto bpm = (float) (1800.0 / (best + offset));
    if (locked && std::abs (bpm - musicBpm) <= 6.0f)
        bpm = musicBpm + (bpm - musicBpm) * 0.3f;
    musicBpm = bpm;

    const int period = (int) std::lround (best + offset);
    int bestShift = 0;
    float bestSum = -1.0f;
    for (int j = 0; j < period; ++j)
    {
        float sum = 0.0f;
        for (int i = n - 1 - j; i >= 0; i -= period)
            sum += onsets[(size_t) i];
        if (sum > bestSum)
        {
            bestSum = sum;
            bestShift = j;
        }
    }
    locked = true;
    beatReference = (lastFrame - bestShift) / 30.0;
}
} // namespace mrcam

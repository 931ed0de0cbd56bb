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
    // The share of the variance the winning lag must hold: below 0.4, white noise locks in half of 30 s runs.
    constexpr double clearBeat = 0.4;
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

    if (now >= nextEstimate)
    {
        nextEstimate = now + 1.0;
        estimate();
    }
    // After the estimate, so that the beats still in the history cannot lock it again in a silence.
    if (now - lastOnset > 4.0)
        locked = false;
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
    if (best < 0 || bestValue / variance < clearBeat || bestValue < total * 0.0625 * 1.6 + 1e-12)
    {
        locked = false;
        return;
    }
    // A steady train correlates as well at twice its period (the window's ends decide which
    // wins): of two lags an octave apart and nearly as strong, the shorter is the tempo.
    const int half = (int) std::lround (best / 2.0);
    if (half >= firstCandidate && r[half] >= 0.85 * bestValue)
        best = half;

    const double below = r[best - 1], centre = r[best], above = r[best + 1];
    const double d = below - 2.0 * centre + above;
    const double offset = std::abs (d) > 1e-12 ? std::clamp (0.5 * (below - above) / d, -0.5, 0.5) : 0.0;
    auto bpm = (float) (1800.0 / (best + offset));
    if (locked && std::abs (bpm - musicBpm) <= 6.0f)
        bpm = musicBpm + (bpm - musicBpm) * 0.3f;
    musicBpm = bpm;

    // Folded at the fractional period, so that older beats of a tempo between whole frames
    // do not drift the phase.
    const double exactPeriod = best + offset;
    const int period = (int) std::lround (exactPeriod);
    int bestShift = 0;
    float bestSum = -1.0f;
    for (int j = 0; j < period; ++j)
    {
        float sum = 0.0f;
        for (int k = 0;; ++k)
        {
            const int i = n - 1 - j - (int) std::lround (k * exactPeriod);
            if (i < 0)
                break;
            sum += onsets[(size_t) i];
        }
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

/*
 * Measures and corrects the time between sound and picture. The detector turns frames into flash
 * times, the measurement pairs these with heard claps and takes medians, and the delay model turns
 * latencies into a hold for the picture or the sound. Nothing here locks, so callers must keep
 * calls on one object from overlapping.
 */
#include "camera/ClapSync.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mrcam
{
void ClapFlashDetector::addFrame (const std::uint8_t* pixels, int width, int height, size_t stride, double time)
{
    if (pixels == nullptr || width < thumbWidth || height < thumbHeight)
        return;

    std::vector<std::uint8_t> thumb ((size_t) (thumbWidth * thumbHeight));
    for (int k = 0; k < thumbHeight; ++k)
    {
        // Samples the middle of each cell: with 1080 rows the first sample is row 20 and the last
        // row 1060, so the index stays inside the picture.
        const auto* row = pixels + (size_t) ((std::int64_t) height * (2 * k + 1) / (2 * thumbHeight)) * stride;
        for (int j = 0; j < thumbWidth; ++j)
        {
            const auto* p = row + 4 * (size_t) ((std::int64_t) width * (2 * j + 1) / (2 * thumbWidth));
            // The weights for blue, green and red add up to 256, so the shift brings the sum back
            // to 0 to 255.
            thumb[(size_t) (k * thumbWidth + j)] = (std::uint8_t) ((29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8);
        }
    }

    if (previous.size() == thumb.size())
    {
        long sum = 0;
        for (size_t i = 0; i < thumb.size(); ++i)
            sum += std::abs ((int) thumb[i] - (int) previous[i]);
        const float d = (float) sum / (float) thumb.size();
        const float p = difference;
        difference = d;
        const float threshold = std::max (4.0f * std::max (noise, 0.0f), 6.0f);

        // Judged one frame late, because the drop after the peak must be seen first. With noise 1
        // the threshold is 6; differences of 10 and then 4 give a flash, stamped with the earlier
        // frame's time. Flashes must lie more than 250 ms apart.
        if (noise >= 0.0f && p >= threshold && d < p / 2.0f && previousTime > lastFlash + 250.0)
        {
            lastFlash = previousTime;
            flashTimes.push_back (previousTime);
        }

        // The first difference seeds the noise. Later only differences below the threshold are
        // blended in, so a clap does not raise its own bar.
        if (noise < 0.0f)
            noise = d;
        else if (d < threshold)
            noise += (d - noise) * 0.1f;
    }

    previous = std::move (thumb);
    previousTime = time;
}

double medianOf (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

AvSyncResult measureAvOffset (const std::vector<double>& heard, const std::vector<double>& seen, double windowMs,
                              double largestSpreadMs)
{
    std::vector<double> values;
    for (auto h : heard)
    {
        const double* partner = nullptr;
        // On equal distance the later entry of the list wins.
        for (auto& s : seen)
            if (std::abs (h - s) <= windowMs && (partner == nullptr || std::abs (h - s) <= std::abs (h - *partner)))
                partner = &s;
        if (partner != nullptr)
            values.push_back (h - *partner);
    }

    AvSyncResult result;
    result.pairs = (int) values.size();
    if (result.pairs >= 3)
    {
        // Medians keep one bad pair from spoiling the result: 40, 42 and 90 give offset 42 and
        // spread 2.
        result.offsetMs = medianOf (values);
        std::vector<double> distances;
        for (auto v : values)
            distances.push_back (std::abs (v - result.offsetMs));
        result.spreadMs = medianOf (distances);
        result.ok = result.spreadMs <= largestSpreadMs;
        if (! result.ok)
            result.message = TRANS ("claps disagree by %spread% ms").replace ("%spread%", juce::String (result.spreadMs, 1));
    }
    else
    {
        result.message = TRANS ("only %pairs% claps heard and seen together (%heard% heard, %seen% seen)")
                             .replace ("%pairs%", juce::String (result.pairs))
                             .replace ("%heard%", juce::String ((int) heard.size()))
                             .replace ("%seen%", juce::String ((int) seen.size()));
    }
    return result;
}

AvDelayModel::Step AvDelayModel::update (double soundLatencyMs, double pictureLatencyMs, bool soundHoldAllowed)
{
    const double gap = enabled ? soundLatencyMs - pictureLatencyMs + measuredCorrection : 0.0;
    const double diff = targetOffset - gap;
    // At most one hold is nonzero. With target 0, a gap of -60 holds the sound for 60 ms, and +60
    // holds the picture.
    double newPicture = diff < 0.0 ? std::min (-diff, largestHoldMs) : 0.0;
    double newSound = soundHoldAllowed && diff >= 0.0 ? std::min (diff, largestHoldMs) : 0.0;

    // Changes of up to 4 ms keep the old holds, so latency jitter does not move them; force
    // bypasses this for one update.
    if (! force && std::abs (newPicture - pictureHold) <= 4.0 && std::abs (newSound - soundHold) <= 4.0)
    {
        newPicture = pictureHold;
        newSound = soundHold;
    }

    force = false;
    lastGap = gap;
    pictureHold = newPicture;
    soundHold = newSound;
    // What the holds leave uncorrected through the cap, the 4 ms band or a forbidden sound hold.
    residual = newSound + gap - newPicture - targetOffset;
    return { gap, pictureHold, soundHold, residual };
}
} // namespace mrcam

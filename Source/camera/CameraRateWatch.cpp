/*
 * Turns one rate measurement per call into a verdict with hysteresis, using two run counters of
 * which at least one is zero after each call.
 */
#include "camera/CameraRateWatch.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
bool CameraRateWatch::update (float measuredFps, float nominalFps, bool enabled, const juce::String& camera)
{
    if (enabled && nominalFps > 0.0f && camera == cameraId && std::abs (nominalFps - nominal) <= 0.5f)
    {
        recent[(size_t) (count % 4)] = measuredFps;
        ++count;
        // At a nominal 30 fps, 22 counts as slow and 27 as good; 25 ends both runs and so leaves
        // the verdict as it was.
        if (measuredFps < 0.75f * nominalFps)
        {
            ++slowSeconds;
            goodSeconds = 0;
        }
        else
        {
            slowSeconds = 0;
            goodSeconds = measuredFps >= 0.9f * nominalFps ? goodSeconds + 1 : 0;
        }
        if (! slow)
            slow = slowSeconds > 3;
        else if (goodSeconds >= 3)
            slow = false;
        return slow;
    }

    slow = false;
    slowSeconds = goodSeconds = count = 0;
    recent.fill (0.0f);
    // The cleared values make the first enabled call after a pause prime again.
    cameraId = enabled ? camera : juce::String();
    nominal = enabled ? nominalFps : 0.0f;
    return false;
}

float CameraRateWatch::recentMean() const
{
    const int n = std::min (count, 4);
    if (n == 0)
        return 0.0f;
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += recent[(size_t) i];
    return sum / (float) n;
}
} // namespace mrcam

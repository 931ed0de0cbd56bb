/*
 * Adds harmonics of the bass and scales the stereo width, working on the sum and the difference of
 * the two channels. Each sample moves the smoothed bass and width toward the owner's settings,
 * then derives the harmonics from the middle signal and rebuilds left and right. Once both values
 * rest at neutral, process returns without touching the audio. prepare sets the filters and the
 * glide for the sample rate.
 */
#include "dsp/SmallSpeakers.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

SmallSpeakers::SmallSpeakers()
{
    design();
}

void SmallSpeakers::design() noexcept
{
    bassBand.design (120.0, sampleRate);
    harmonicsHighPass.design (90.0, sampleRate);
    harmonicsLowPass.design (500.0, sampleRate);
}

void SmallSpeakers::prepare (double rate)
{
    sampleRate = rate > 8000.0 ? rate : 48000.0;
    design();
    // The distance to the target falls to about 37 percent every 50 ms; at 48000 Hz the factor is
    // about 0.99958.
    smoothCoef = std::exp (-1.0 / (0.05 * sampleRate));
    reset();
}

void SmallSpeakers::reset() noexcept
{
    bassBand.clear();
    harmonicsHighPass.clear();
    harmonicsLowPass.clear();
    state = {};
}

bool SmallSpeakers::isNeutral() const noexcept
{
    const bool targetsNeutral = ! enabled || (bass <= 0.0f && width == 1.0f);
    return targetsNeutral && state.bassSmoothed == 0.0 && state.widthSmoothed == 1.0;
}

void SmallSpeakers::process (float* left, float* right, int numSamples) noexcept
{
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;
    if (left == nullptr)
        return;

    const double bassTarget = enabled ? std::clamp (bass, 0.0f, 1.0f) : 0.0;
    const double widthTarget = enabled ? std::clamp (width, 0.0f, 1.5f) : 1.0;
    if (state.bassSmoothed == 0.0 && state.widthSmoothed == 1.0 && bassTarget == 0.0 && widthTarget == 1.0)
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        state.bassSmoothed = bassTarget + (state.bassSmoothed - bassTarget) * smoothCoef;
        state.widthSmoothed = widthTarget + (state.widthSmoothed - widthTarget) * smoothCoef;

        const float l = left[i];
        const float r = right != nullptr ? right[i] : l;
        const float mid = 0.5f * (l + r);

        float harmonics = 0.0f;
        // The filters rest only when no bass is wanted and the glide down has practically ended.
        if (state.bassSmoothed > 1.0e-5 || bassTarget > 0.0)
        {
            const double low = bassBand.lowPass (mid);
            // Rectifying a 60 Hz tone gives a constant part and tones at 120, 240 Hz and up; the
            // high-pass then removes the constant part.
            const double rectified = std::abs (low);
            const double h = harmonicsHighPass.highPass (rectified);
            harmonics = (float) (1.4 * state.bassSmoothed * harmonicsLowPass.lowPass (h));
        }

        const float side = 0.5f * (l - r) * (float) state.widthSmoothed;
        left[i] = mid + harmonics + side;
        if (right != nullptr)
            right[i] = mid + harmonics - side;
    }

    // The glide only approaches its target, so the last bit is closed here. isNeutral and the
    // early return compare exactly and would otherwise not see the rest state.
    if (state.bassSmoothed < 1.0e-5 && bassTarget == 0.0)
        state.bassSmoothed = 0.0;
    if (std::abs (state.widthSmoothed - 1.0) <= 1.0e-5)
        state.widthSmoothed = 1.0;
}

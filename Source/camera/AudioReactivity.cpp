/*
 * Cuts one block out of the ring, ending delayMs before the newest sample, and scales its band
 * decibels against a loudness reference that jumps up and sinks slowly. The results are only
 * targets: the returned levels move toward them, so without a ring or enough samples they fade to
 * zero. Reference and levels carry over between calls.
 */
#include "camera/AudioReactivity.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
namespace
{
constexpr int blockSize = SpectrumAnalyser::fftSize;
constexpr int ringMask = CameraAudioRing::size - 1;
constexpr int longestDelay = CameraAudioRing::size - blockSize - 1; // 63,487
constexpr float floorDb = 24.0f, windowDb = 42.0f, silenceDb = -55.0f;
} // namespace

const AudioReactivity::Levels& AudioReactivity::analyse (const CameraAudioRing* ring, double delayMs, double dt)
{
    const double frames = std::clamp (30.0 * dt, 0.0, 6.0);
    // At 30 calls a second a rising band closes 65 % of its gap per call, a falling one 18 %.
    const float rise = (float) (1.0 - std::pow (0.35, frames));
    const float fall = (float) (1.0 - std::pow (0.82, frames));

    Levels targets {};
    if (ring != nullptr)
    {
        const double ringRate = ring->rate.load (std::memory_order_relaxed);
        const double rate = ringRate > 0.0 ? ringRate : 48000.0;
        const auto delay = (int) std::clamp (std::round (std::max (delayMs, 0.0) * rate / 1000.0), 0.0, (double) longestDelay);
        const int end = ring->writeIndex.load (std::memory_order_acquire);
        const auto written = ring->samplesWritten.load (std::memory_order_acquire);
        if (written >= (juce::int64) delay + blockSize)
        {
            // The mask also wraps negative starts: end 100 with no delay gives -1948, which
            // becomes 63588.
            const int start = (end - delay - blockSize) & ringMask;
            for (int i = 0; i < blockSize; ++i)
                block[i] = ring->samples[(start + i) & ringMask];

            if (analyser == nullptr)
                analyser = std::make_unique<SpectrumAnalyser> (rate);
            else if (analyser->sampleRate() != rate)
                analyser->prepare (rate);

            double power = 0.0;
            for (float s : block)
                power += (double) s * s;
            const double levelDb = 10.0 * std::log10 (power / blockSize + 1e-12);
            analyser->analyse (block, bandsDb.data());

            const float loudest = *std::max_element (bandsDb.begin(), bandsDb.end());
            const float decayed = loudest > reference ? loudest : reference - 6.0f * (float) std::max (dt, 0.0);
            // At the floor of 24 the window spans -18 to 24 dB, so a band at 3 dB gives 0.5.
            reference = std::max (decayed, floorDb);

            if (levelDb > silenceDb)
                for (int j = 0; j < numBands; ++j)
                    targets[(size_t) j] = std::clamp ((bandsDb[(size_t) j] - (reference - windowDb)) / windowDb, 0.0f, 1.0f);
        }
    }

    for (int j = 0; j < numBands; ++j)
    {
        auto& out = smoothed[(size_t) j];
        const float target = targets[(size_t) j];
        out += (target - out) * (target > out ? rise : fall);
    }
    return smoothed;
}
} // namespace mrcam

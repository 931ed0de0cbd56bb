#pragma once

#include "camera/AudioLatencySource.h"
#include "camera/SpectrumAnalyser.h"

#include <array>
#include <memory>

namespace mrcam
{
// The engine's per-frame reading of the stream's sound into 48 smoothed band levels 0..1,
// delayed to match the picture. Render thread only; reads the audio thread's ring without a lock.
class AudioReactivity
{
public:
    static constexpr int numBands = SpectrumAnalyser::numBands;
    using Levels = std::array<float, numBands>;

    // ring may be null; delayMs is the sound's lead over the picture; dt the seconds since the last call.
    const Levels& analyse (const CameraAudioRing* ring, double delayMs, double dt);

    const Levels& outputs() const noexcept { return smoothed; }
    // The samples of the last analysed block.
    const float* lastBlock() const noexcept { return block; }
    float referenceDb() const noexcept { return reference; }

private:
    std::unique_ptr<SpectrumAnalyser> analyser;
    alignas (32) float block[SpectrumAnalyser::fftSize] {};
    Levels bandsDb {};
    Levels smoothed {};
    float reference = 24.0f;
};
} // namespace mrcam

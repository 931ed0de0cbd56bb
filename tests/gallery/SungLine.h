#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace gallery
{
// A sung-looking line for pictures: phrases swelling and fading, seconds long at 16 kHz mono, the
// same for the same seed.
inline void writeSungLine (const juce::File& file, double seconds, int seed)
{
    constexpr double rate = 16000.0;
    const int n = (int) (seconds * rate);
    juce::AudioBuffer<float> b (1, n);
    juce::Random random (seed);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double level = std::pow (std::abs (std::sin (t * 0.9 + seed)), 0.6) * (0.55 + 0.4 * std::sin (t * 3.1 + seed));
        b.setSample (0, i, (float) (level * (random.nextFloat() * 2.0 - 1.0) * 0.8));
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    if (std::unique_ptr<juce::AudioFormatWriter> w { wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0) })
        w->writeFromAudioSampleBuffer (b, 0, n);
}
} // namespace gallery

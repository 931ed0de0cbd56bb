/*
 * Cuts a signal into overlapping windowed frames, hands each frame's bins to a callback and, on
 * request, adds the changed frames back together. Frame i ends at sample (i + 1) x hop, so each
 * sample lies in four frames. Runs share one work buffer, so an object can't serve two at once.
 */
#include "takes/analysis/SpectralFrames.h"

#include <cmath>

SpectralFrames::SpectralFrames (double rate) : sampleRate (rate)
{
    // At 44100 Hz 1883 samples are wanted, giving 2048; at 48000 Hz 2049, giving 4096.
    const double wanted = std::trunc (0.0427 * rate);
    while (size < 16384 && (double) size < wanted)
    {
        size *= 2;
        ++order;
    }
    hop = size / 4;
    window.resize ((size_t) size);
    for (int j = 0; j < size; ++j)
        window[(size_t) j] = (float) std::sqrt (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * j / size));
    work.assign ((size_t) size * 2, 0.0f);
    fft = std::make_unique<juce::dsp::FFT> (order);
}

int SpectralFrames::numFrames (int count) const
{
    // Counts the frames that start before the input ends: 1000 samples at size 2048 and hop 512
    // give 2535 / 512 + 1 = 5, the fifth starting at 512.
    return (int) (((juce::int64) juce::jmax (0, count) + size - hop - 1) / hop) + 1;
}

bool SpectralFrames::run (const float* input, float* output, int count, const PerFrame& perFrame, const StopCheck& shouldStop)
{
    count = juce::jmax (0, count);
    const int frames = numFrames (count);
    std::vector<double> sum (output != nullptr ? (size_t) count : 0, 0.0);
    auto* bins = reinterpret_cast<std::complex<float>*> (work.data());
    for (int i = 0; i < frames; ++i)
    {
        if (i % 256 == 0 && shouldStop && shouldStop())
            return false;
        const juce::int64 start = (juce::int64) (i + 1) * hop - size;
        const int first = (int) juce::jmax ((juce::int64) 0, -start);
        const int last = (int) juce::jmin ((juce::int64) size, (juce::int64) count - start);
        std::fill (work.begin(), work.end(), 0.0f);
        for (int j = first; j < last; ++j)
            work[(size_t) j] = input[start + j] * window[(size_t) j];
        fft->performRealOnlyForwardTransform (work.data(), true);
        if (perFrame)
            perFrame (i, bins);
        if (output == nullptr)
            continue;
        fft->performRealOnlyInverseTransform (work.data());
        // The window applied twice is a Hann window, and four of those a quarter apart add up to
        // 2, hence the 0.5.
        for (int j = first; j < last; ++j)
            sum[(size_t) (start + j)] += (double) window[(size_t) j] * (double) work[(size_t) j] * 0.5;
    }
    if (output != nullptr)
        for (int k = 0; k < count; ++k)
            output[k] = (float) sum[(size_t) k];
    return true;
}

double powerToDb (double meanPower) { return meanPower <= 1e-20 ? -200.0 : 10.0 * std::log10 (meanPower); }

/*
 * Takes in stereo music packets, checks them and spreads them over the music ring, the meters, the
 * bars and the key analysis. The ring receives the samples before volume and mute, which here
 * shape only the displays and, for mute, the analysis feed. feedMusicAnalysis filters and
 * decimates to mono into the FIFO that updateAiKey drains. Its filter state and decimation counter
 * live on between packets, so packet boundaries leave no seam in the analysed signal.
 */
#include "PluginProcessor.h"
#include "MusicInputRing.h"
#include "ParameterLayout.h"

namespace
{
// A sample that is not a number counts as silence, so that it cannot poison the ring or the filters.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

// Music packets from the capture thread or the karaoke page: into the music ring, the music
// meters and bars, and a low-passed, decimated mono copy for key detection.
void LarimonAudioProcessor::writeMusicInput (const float* left, const float* right, int count, double packetRate)
{
    // Data from outside: a packet that cannot be real leaves everything as it is.
    if (count < 1 || count > musicRingSize || left == nullptr || right == nullptr)
        return;
    if (! std::isfinite (packetRate) || packetRate > maxMusicInputRate)
        return;

    // A finite rate of 8000 or less does not reject the packet: it still reaches ring and meters,
    // but the stored rate stays as it was and the analysis is left out.
    const bool rateValid = packetRate > 8000.0;
    if (rateValid)
        musicRing.musicSourceRate.store (packetRate);
    musicRing.lastPacketFrames.store (count);

    const bool muted = controls.musicMuted.load();
    const auto* volume = paramPointers.musicVolumeParam;
    const float g = finiteOrZero (volume != nullptr ? volume->load() / 100.0f : 0.8f);

    // Ring write.
    float peakL = 0.0f, peakR = 0.0f;
    appendToRing<musicRingSize> (musicRing.musicWriteIndex, count, [&] (int slot, int k) {
        const float l = finiteOrZero (left[k]);
        const float r = finiteOrZero (right[k]);
        MusicInputRing::storeSample (musicRing.musicRingLeft[slot], l);
        MusicInputRing::storeSample (musicRing.musicRingRight[slot], r);
        if (! muted)
        {
            peakL = juce::jmax (peakL, std::abs (l));
            peakR = juce::jmax (peakR, std::abs (r));
        }
    });
    peakL *= g;
    peakR *= g;

    if (! muted && rateValid)
        feedMusicAnalysis (left, right, count, packetRate);

    // Meters and presence.
    meters.musicMeterLeft.store (0.7f * meters.musicMeterLeft.load() + 0.3f * juce::jlimit (0.0f, 1.0f, 1.8f * peakL));
    // Each packet moves the meter 30 % of the way: from 0, a peak of 0.5 aims at 0.9 and shows
    // 0.27. When muted the peaks are 0, so the meter fades out instead of dropping.
    meters.musicMeterRight.store (0.7f * meters.musicMeterRight.load() + 0.3f * juce::jlimit (0.0f, 1.0f, 1.8f * peakR));
    blockStatus.musicPresent.store (! muted && juce::jmax (peakL, peakR) > 0.002f);

    // 14 bars: the lower ones follow the level, the upper ones the sample-to-sample change.
    const int width = juce::jmax (1, count / numMusicBars);
    for (int j = 0; j < numMusicBars; ++j)
    {
        // A packet of 480 gives bars of 34 samples, and the last 4 belong to none. One of 10 gives
        // bars of one sample, and those from index 10 on are empty, hence the check before the
        // division.
        const int begin = j * width;
        const int end = juce::jmin ((j + 1) * width, count);
        double sum = 0.0;
        for (int k = begin; k < end; ++k)
        {
            const float l = finiteOrZero (left[k]);
            const float level = (std::abs (l) + std::abs (finiteOrZero (right[k]))) * 0.5f * g;
            // The change is measured on the left channel, with a weight rising from 0.9 at bar 5
            // to 1.7 at bar 13. The first sample of a bar counts by level alone; at index 0 there
            // is no earlier sample to compare.
            if (j < 5 || k == begin)
                sum += level;
            else
                sum += std::abs (l - finiteOrZero (left[k - 1])) * g * (0.4f + 0.1f * (float) j) + 0.5f * level;
        }
        const double mean = end > begin ? sum / (end - begin) : 0.0;
        const float e = muted ? 0.0f : juce::jlimit (0.0f, 1.0f, (float) (3.0 * mean));
        meters.musicSpectrum[(size_t) j].store (0.62f * meters.musicSpectrum[(size_t) j].load() + 0.38f * e);
    }
}

void LarimonAudioProcessor::feedMusicAnalysis (const float* left, const float* right, int count, double rate) noexcept
{
    auto& feed = musicAnalysisFifo;
    if (rate != feed.lastInputRate)
    {
        feed.lastInputRate = rate;
        // Aims near 12 kHz: 48000 gives factor 4 and exactly 12000, 44100 also gives 4 and thus
        // 11025. The true quotient is published below, because the analysis needs the real rate.
        const int factor = juce::jmax (1, juce::roundToInt (rate / 12000.0));
        feed.decimation.store (factor);
        feed.counter = 0;

        // Second-order Butterworth low-pass; its -3 dB point lies at 2600 Hz.
        const double K = std::tan (juce::MathConstants<double>::twoPi * 1300.0 / rate);
        const double c = 1.0 / K;
        const double d = 1.0 / (1.0 + juce::MathConstants<double>::sqrt2 * c + c * c);
        const juce::IIRCoefficients coefficients (d, 2.0 * d, d, 1.0, 2.0 * (1.0 - c * c) * d,
                                                  (1.0 - juce::MathConstants<double>::sqrt2 * c + c * c) * d);
        for (auto& section : feed.sections)
        {
            // Both sections get the same coefficients and run in series, so the pair is 6 dB down
            // at 2600 Hz. The reset clears history that belongs to the old rate.
            section.setCoefficients (coefficients);
            section.reset();
        }
        feed.decimatedRate.store (rate / factor);
    }

    const int factor = feed.decimation.load();
    // The upper bound on new samples: 10 inputs at factor 4 with the counter at 3 yield outputs at
    // 0, 4 and 8, which is 10 / 4 + 1. A full FIFO shortens this, and the loop then stops early.
    const int wanted = juce::jmin (count / factor + 1, feed.fifo.getFreeSpace());
    if (wanted <= 0)
        return;

    int start1, size1, start2, size2;
    feed.fifo.prepareToWrite (wanted, start1, size1, start2, size2);
    const int toWrite = size1 + size2;
    int written = 0;
    for (int k = 0; k < count && written < toWrite; ++k)
    {
        const float x = (finiteOrZero (left[k]) + finiteOrZero (right[k])) * 0.5f;
        // Filters every input sample, including those not kept; skipping before the filter would
        // fold high frequencies into the analysed band.
        const float y = feed.sections[1].processSingleSampleRaw (feed.sections[0].processSingleSampleRaw (x));
        if (++feed.counter >= factor)
        {
            feed.counter = 0;
            const int slot = written < size1 ? start1 + written : start2 + (written - size1);
            feed.samples[slot] = y;
            ++written;
        }
    }
    // Commits what was really produced, which can be one less than reserved, depending on the
    // counter.
    feed.fifo.finishedWrite (written);
}

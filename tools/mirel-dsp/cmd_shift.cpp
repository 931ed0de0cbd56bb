/*
 * Runs each channel through its own pitch shifter, in place and in blocks of 256 samples, while
 * one detector on the mono mix supplies a period shared by all channels. Silence as long as the
 * shifter's latency is added first, so that the end of the voice gets through; the same length is
 * cut from the start afterwards, which leaves the original length. Both factors are checked before
 * any file is read.
 */
#include "DspTool.h"
#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>

// Shifts the pitch of a voice recording by a ratio, with its own formant factor. The period
// comes from the pitch detector run on the channels' mix; the result lines up with the input.
static const mireldsp::Command reg ("shift", "RATIO FORMANT in.wav out.wav", [] (const juce::StringArray& args) -> int {
    double ratio = 0, formant = 0;
    if (args.size() != 4 || ! mireldsp::parseNumber (args[0], ratio) || ! mireldsp::parseNumber (args[1], formant))
        return mireldsp::usage ("shift RATIO FORMANT in.wav out.wav");
    if (ratio < 0.5 || ratio > 2.0)
    {
        std::cerr << "ratio must be between 0.5 and 2\n";
        return 2;
    }
    if (formant < 0.55 || formant > 1.85)
    {
        std::cerr << "formant must be between 0.55 and 1.85\n";
        return 2;
    }

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadVoiceWav (args[2], buffer, rate))
        return 1;
    const int channels = buffer.getNumChannels();

    std::vector<std::unique_ptr<PitchShifter>> shifters;
    for (int ch = 0; ch < channels; ++ch)
    {
        shifters.push_back (std::make_unique<PitchShifter>());
        PitchCorrection::configureTuneShifter (*shifters.back());
        shifters.back()->prepare (rate);
    }
    PitchDetector detector;
    detector.prepare (rate);
    // All shifters are set up alike, so the first one's latency and rate hold for the others.
    const int latency = shifters[0]->getLatency();
    const double shifterRate = shifters[0]->getSampleRate();

    // The file, then the latency's worth of silence; the delay is dropped at the start.
    const int length = buffer.getNumSamples();
    auto work = mireldsp::withTrailingSilence (buffer, latency);

    const int block = 256;
    std::vector<float> mono ((size_t) block);
    for (int start = 0; start < work.getNumSamples(); start += block)
    {
        const int n = std::min (block, work.getNumSamples() - start);
        // The mix has to be taken before the loop below overwrites this block with shifted
        // samples.
        mireldsp::mixToMono (work, start, n, mono.data());
        detector.analyse (mono.data(), n);
        // The period is counted in samples at the shifter's rate: 200 Hz at 48000 is 240. Unvoiced
        // blocks and pitches under 60 Hz ask for 0.
        const float period = detector.voiced() && detector.pitchHz() >= 60.0f ? (float) (shifterRate / detector.pitchHz()) : 0.0f;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& s = *shifters[(size_t) ch];
            s.active = true;
            s.ratio = (float) ratio;
            // The size of the shift without its direction: ratios of 2 and 0.5 both give 1200.
            s.shiftCents = std::abs (1200.0f * std::log2 ((float) ratio));
            s.formant = (float) formant;
            s.periodRequest = period;
            float* data = work.getWritePointer (ch, start);
            for (int k = 0; k < n; ++k)
                data[k] = s.process (data[k]);
        }
    }

    if (! mireldsp::saveWav (args[3], mireldsp::withoutLeadingDelay (work, latency, length), rate))
        return 1;
    return 0;
});

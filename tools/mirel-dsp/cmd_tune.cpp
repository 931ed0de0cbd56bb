/*
 * Corrects the pitch of a recording block by block. A mono mix of each block feeds the detector,
 * the control turns the detected pitch into settings on the first channel's shifter, and the other
 * channels copy those settings, so a stereo voice is shifted alike on both sides. The shifters'
 * delay is made up for with silence added at the end and the same amount cut from the start.
 * Voicing and correction figures are gathered on the way and printed after the file is saved.
 */
#include "DspTool.h"
#include "dsp/ParamIDs.h"
#include "dsp/Scales.h"
#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <vector>


// Pitch correction of a voice recording: the detector, the correction control and the tune
// shifter at full amount, with the given key, scale and retune speed. Same length as the input.
static const mireldsp::Command reg ("tune", "KEY SCALE RETUNE_MS in.wav out.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 5)
        return mireldsp::usage ("tune KEY SCALE RETUNE_MS in.wav out.wav");
    const int key = mireldsp::parseKey (args[0]);
    if (key < 0)
    {
        std::cerr << "unknown key: " << args[0] << " (use C, C#, Db ... B or 0..11)\n";
        return 2;
    }
    const int scale = mireldsp::parseScale (args[1]);
    if (scale < 0)
    {
        std::cerr << "unknown scale: " << args[1]
                  << " (use major, minor, chromatic, major-pentatonic, minor-pentatonic or harmonic-minor)\n";
        return 2;
    }
    double retune = 0;
    if (! mireldsp::parseNumber (args[2], retune) || retune < 0.0 || retune > 400.0)
    {
        std::cerr << "retune speed must be a number of milliseconds from 0 to 400\n";
        return 2;
    }

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadVoiceWav (args[3], buffer, rate))
        return 1;
    const int channels = buffer.getNumChannels();

    VoiceChainParams params;
    params.autotuneAmount = 100.0f;
    params.retuneSpeed = (float) retune;
    params.scaleMask = scalePitchClassMask (key, scale, 0);

    PitchDetector detector;
    detector.prepare (rate);
    PitchCorrection control;
    control.prepare (rate);
    std::vector<std::unique_ptr<PitchShifter>> shifters;
    for (int ch = 0; ch < channels; ++ch)
    {
        shifters.push_back (std::make_unique<PitchShifter>());
        PitchCorrection::configureTuneShifter (*shifters.back());
        shifters.back()->prepare (rate);
    }
    PitchShifter harmony; // the control drives one; it stays off here
    harmony.prepare (rate);
    // Read after the shifters are configured and prepared. They are all set up the same way, so
    // the first one's latency holds for each channel.
    const int latency = shifters[0]->getLatency();

    const int length = buffer.getNumSamples();
    // The last `latency` samples of the voice leave the shifters only after that much more input
    // has gone in; without this tail the end would be lost when the delay is cut.
    auto work = mireldsp::withTrailingSilence (buffer, latency);

    const int block = 256;
    std::vector<float> mono ((size_t) block);
    int voicedBlocks = 0, blocks = 0;
    double correctionSum = 0.0;
    for (int start = 0; start < work.getNumSamples(); start += block)
    {
        const int n = std::min (block, work.getNumSamples() - start);
        // The mix has to be taken before the channel loop below, which overwrites `work` in place;
        // the detector must hear the voice unshifted.
        mireldsp::mixToMono (work, start, n, mono.data());
        detector.analyse (mono.data(), n);
        // Runs before the block is shifted, so a block is processed with settings that already
        // take its own pitch into account.
        const auto result = control.update ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, n,
                                            *shifters[0], harmony);
        control.finishBlock();
        ++blocks;
        if (result.detectedHz > 0.0f)
        {
            ++voicedBlocks;
            // Summed without sign, so that corrections up and down don't cancel out: +30 and -10
            // cents average to 20.
            correctionSum += std::abs (result.correctionCents);
        }

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& s = *shifters[(size_t) ch];
            if (ch > 0)
            {
                const auto& first = *shifters[0];
                s.active = first.active;
                s.ratio = first.ratio;
                s.shiftCents = first.shiftCents;
                s.formant = first.formant;
                s.periodRequest = first.periodRequest;
                s.strictPeriod = first.strictPeriod;
                s.periodBlend = first.periodBlend;
            }
            float* data = work.getWritePointer (ch, start);
            for (int k = 0; k < n; ++k)
                data[k] = s.process (data[k]);
        }
    }

    if (! mireldsp::saveWav (args[4], mireldsp::withoutLeadingDelay (work, latency, length), rate))
        return 1;
    // The share is of blocks, not of time: 30 voiced out of 40 prints 75.0. The mean covers voiced
    // blocks only, and both divisions are guarded against a count of zero.
    std::cout << "voiced " << juce::String (100.0 * voicedBlocks / std::max (1, blocks), 1) << " %, mean correction "
              << juce::String (voicedBlocks > 0 ? correctionSum / voicedBlocks : 0.0, 1) << " cents\n";
    return 0;
});

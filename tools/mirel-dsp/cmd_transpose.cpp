#include "DspTool.h"
#include "dsp/MusicTransposer.h"

#include <iostream>

// Changes the key of a file by whole semitones (-12 .. +12), same length and speed.
static const mireldsp::Command reg ("transpose", "SEMITONES in.wav out.wav", [] (const juce::StringArray& args) -> int {
    if (args.size() != 3 || ! args[0].trim().containsOnly ("+-0123456789") || args[0].trim().isEmpty())
        return mireldsp::usage ("transpose SEMITONES in.wav out.wav");
    const int semitones = args[0].trim().getIntValue();
    if (semitones < -12 || semitones > 12)
    {
        std::cerr << "semitones must be between -12 and 12\n";
        return 2;
    }

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[1], buffer, rate))
        return 1;
    if (buffer.getNumChannels() < 1 || buffer.getNumChannels() > 2)
    {
        std::cerr << "only mono and stereo files are supported\n";
        return 1;
    }

    MusicTransposer transposer;
    transposer.targetSemitones = semitones;
    transposer.prepare (rate);
    const int latency = semitones != 0 ? transposer.getEngineLatency() : 0;

    // Run the file and then the latency's worth of silence, and drop the delay at the start,
    // so that the result lines up with the input.
    const int length = buffer.getNumSamples();
    const bool stereo = buffer.getNumChannels() == 2;
    juce::AudioBuffer<float> work (buffer.getNumChannels(), length + latency);
    work.clear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        work.copyFrom (ch, 0, buffer, ch, 0, length);
    const int block = 512;
    for (int start = 0; start < work.getNumSamples(); start += block)
    {
        const int n = std::min (block, work.getNumSamples() - start);
        transposer.process (work.getWritePointer (0, start), stereo ? work.getWritePointer (1, start) : nullptr, n);
    }

    juce::AudioBuffer<float> result (buffer.getNumChannels(), length);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        result.copyFrom (ch, 0, work, ch, latency, length);
    if (! mireldsp::saveWav (args[2], result, rate))
        return 1;
    return 0;
});

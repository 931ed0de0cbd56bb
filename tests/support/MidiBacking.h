#pragma once

// Realistic backing tracks for analysis tests: a MIDI arrangement (piano chords, bass, drums)
// rendered by fluidsynth with the General MIDI sound font.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace mireltest
{
struct Backing
{
    double bpm = 120.0;
    std::vector<std::vector<int>> chords; // one chord per bar (MIDI notes), repeated
    int bars = 8;
    int program = 0;                      // General MIDI program of the chords
    bool drums = true;
};

// An executable on PATH, or a non-existent file.
inline juce::File findProgram (const juce::String& name)
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const juce::File candidate = juce::File (dir).getChildFile (name);
        if (dir.isNotEmpty() && candidate.existsAsFile())
            return candidate;
    }
    return {};
}

inline juce::File generalMidiSoundFont()
{
    for (const char* path : { "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/default-GM.sf2" })
        if (juce::File (path).existsAsFile())
            return juce::File (path);
    return {};
}

// Empty when fluidsynth and the sound font are both there; otherwise what is missing.
inline juce::String fluidSynthMissing()
{
    if (! findProgram ("fluidsynth").existsAsFile())
        return "fluidsynth is not installed";
    if (! generalMidiSoundFont().existsAsFile())
        return "the General MIDI sound font (fluid-soundfont-gm) is not installed";
    return {};
}

inline juce::MidiFile makeBackingMidi (const Backing& b)
{
    constexpr int tpq = 480;
    juce::MidiMessageSequence seq;
    seq.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / b.bpm)), 0);
    seq.addEvent (juce::MidiMessage::programChange (1, b.program), 0);
    seq.addEvent (juce::MidiMessage::programChange (2, 33), 0); // finger bass
    auto note = [&seq] (int channel, int number, int velocity, double start, double length) {
        seq.addEvent (juce::MidiMessage::noteOn (channel, number, (juce::uint8) velocity), start);
        seq.addEvent (juce::MidiMessage::noteOff (channel, number), start + length);
    };
    for (int bar = 0; bar < b.bars; ++bar)
    {
        const auto& chord = b.chords[(size_t) bar % b.chords.size()];
        for (int beat = 0; beat < 4; ++beat)
        {
            const double t = (bar * 4 + beat) * (double) tpq;
            for (int n : chord)
                note (1, n, beat == 0 ? 84 : 64, t, tpq * 0.9);
            note (2, chord.front() - 24, 96, t, tpq * 0.8);
            if (b.drums)
            {
                note (10, beat % 2 == 0 ? 36 : 38, 100, t, tpq / 8.0); // kick, snare
                note (10, 42, 70, t, tpq / 8.0);                      // closed hi-hat in eighths
                note (10, 42, 50, t + tpq / 2.0, tpq / 8.0);
            }
        }
    }
    seq.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (tpq);
    file.addTrack (seq);
    return file;
}

// Renders the backing to a WAV file at the given rate; false with an error text on failure.
inline bool renderBacking (const Backing& b, const juce::File& wav, double rate, juce::String& error)
{
    const auto missing = fluidSynthMissing();
    if (missing.isNotEmpty())
    {
        error = missing;
        return false;
    }
    const juce::File mid = wav.withFileExtension ("mid");
    {
        mid.deleteFile();
        juce::FileOutputStream out (mid);
        if (! out.openedOk() || ! makeBackingMidi (b).writeTo (out))
        {
            error = "cannot write " + mid.getFullPathName();
            return false;
        }
    }
    wav.deleteFile();
    juce::ChildProcess fluid;
    const juce::StringArray args { findProgram ("fluidsynth").getFullPathName(), "-ni", "-q", "-g", "0.5", "-r",
                                   juce::String ((int) rate), "-F", wav.getFullPathName(),
                                   generalMidiSoundFont().getFullPathName(), mid.getFullPathName() };
    if (! fluid.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        error = "cannot start fluidsynth";
        return false;
    }
    const auto output = fluid.readAllProcessOutput();
    if (! fluid.waitForProcessToFinish (120000) || fluid.getExitCode() != 0 || ! wav.existsAsFile())
    {
        error = "fluidsynth failed: " + output;
        return false;
    }
    return true;
}

// The file in mono, reduced to a quarter of its rate by averaging (48000 Hz gives the 12000 Hz
// music feed). Empty when the file cannot be read.
inline std::vector<float> readMonoQuarterRate (const juce::File& wav, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    rate = reader->sampleRate / 4.0;
    std::vector<float> out ((size_t) buffer.getNumSamples() / 4);
    for (size_t i = 0; i < out.size(); ++i)
    {
        float sum = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int k = 0; k < 4; ++k)
                sum += buffer.getSample (ch, (int) i * 4 + k);
        out[i] = sum / (4.0f * (float) buffer.getNumChannels());
    }
    return out;
}
} // namespace mireltest

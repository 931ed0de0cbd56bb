#pragma once

// Songs made at test time from sox-synthesised chords and drum-like noise bursts, and take
// folders holding them as "Backing.wav" beside a "Vocal (dry).wav" and a "recording.json".

#include "FloatWav.h"
#include "Sox.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <random>
#include <vector>

namespace mireltest
{
// The first channel of a sound file.
inline std::vector<float> readMono (const juce::File& file, double* rate = nullptr)
{
    const auto buffer = readSoundFile (file, rate);
    if (buffer.getNumChannels() < 1)
        return {};
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

// Building blocks of a song: eight plucked chords of 0.5 s and one noise burst, made by sox into
// the folder. `key` moves every chord, so that two kits make unrelated music.
struct SongKit
{
    std::vector<std::vector<float>> chords;
    std::vector<float> hit;
    double rate = 0.0;

    SongKit (const juce::File& folder, double sampleRate, int key = 0) : rate (sampleRate)
    {
        const auto format = juce::StringArray { "-r", juce::String ((int) rate), "-b", "32", "-e", "floating-point", "-c", "1" };
        // Major triads on eight roots; "%n" is n semitones from A4 in sox.
        static const int roots[] = { -24, -21, -19, -17, -16, -14, -12, -26 };
        for (int c = 0; c < 8; ++c)
        {
            const auto file = folder.getChildFile ("chord" + juce::String (key) + "-" + juce::String (c) + ".wav");
            const int r = roots[c] + key;
            auto args = juce::StringArray { "-n" };
            args.addArray (format);
            args.addArray ({ file.getFullPathName(), "synth", "0.5", "pluck", "%" + juce::String (r), "pluck",
                             "%" + juce::String (r + 4), "pluck", "%" + juce::String (r + 7), "remix", "-", "gain", "-n", "-6" });
            if (runSox (args))
                chords.push_back (readMono (file));
        }
        const auto hitFile = folder.getChildFile ("hit" + juce::String (key) + ".wav");
        auto args = juce::StringArray { "-n" };
        args.addArray (format);
        args.addArray ({ hitFile.getFullPathName(), "synth", "0.08", "whitenoise", "fade", "q", "0.001", "0.08", "0.07",
                         "gain", "-n", "-3" });
        if (runSox (args))
            hit = readMono (hitFile);
    }

    bool ok() const { return chords.size() == 8 && ! hit.empty(); }

    // A chord on every half second, chosen by the seed, and bursts on the beats and some off-beats.
    std::vector<float> song (double seconds, unsigned seed) const
    {
        std::vector<float> out ((size_t) (seconds * rate), 0.0f);
        std::mt19937 random (seed);
        const auto beat = (size_t) (0.5 * rate);
        const auto add = [&out] (const std::vector<float>& x, size_t at, float gain) {
            for (size_t i = 0; i < x.size() && at + i < out.size(); ++i)
                out[at + i] += gain * x[i];
        };
        for (size_t at = 0, k = 0; at < out.size(); at += beat, ++k)
        {
            add (chords[random() % chords.size()], at, 0.8f);
            if (k % 2 == 0 || random() % 3 == 0)
                add (hit, at + (size_t) (random() % 4) * beat / 4, 0.4f);
        }
        return out;
    }
};

// x with uniform noise of the amplitude added.
inline std::vector<float> withNoise (std::vector<float> x, unsigned seed, float amplitude)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> u (-amplitude, amplitude);
    for (auto& v : x)
        v += u (random);
    return x;
}

// n samples of x from position from; positions outside x give the filler's samples (or 0).
inline std::vector<float> excerpt (const std::vector<float>& x, juce::int64 from, juce::int64 n,
                                   const std::vector<float>* filler = nullptr)
{
    std::vector<float> out ((size_t) n, 0.0f);
    for (juce::int64 i = 0; i < n; ++i)
    {
        const auto at = from + i;
        if (at >= 0 && at < (juce::int64) x.size())
            out[(size_t) i] = x[(size_t) at];
        else if (filler != nullptr && ! filler->empty())
            out[(size_t) i] = (*filler)[(size_t) i % filler->size()];
    }
    return out;
}

// "recording.json" with the dry lead under the named snapshots ({"start": lead, "end": lead}).
inline void writeLeads (const juce::File& take, int start, int end)
{
    auto snapshot = [] (int lead) {
        return lead < 0 ? juce::String ("null") : "{\"latency\": {\"dryLeadSamples\": " + juce::String (lead) + "}}";
    };
    take.getChildFile ("recording.json")
        .replaceWithText ("{\"format\": 1, \"start\": " + snapshot (start) + ", \"end\": " + snapshot (end) + "}");
}

// A take folder with the backing and the dry vocal (silence of the backing's length when none).
inline juce::File writeTake (const juce::File& folder, const std::vector<float>& backing, double rate,
                             const std::vector<float>& dry = {})
{
    folder.createDirectory();
    writeFloatWav (folder.getChildFile ("Backing.wav"), backing, rate);
    writeFloatWav (folder.getChildFile ("Vocal (dry).wav"), dry.empty() ? std::vector<float> (backing.size(), 0.0f) : dry, rate);
    return folder;
}
} // namespace mireltest

#pragma once

// A pitch editor view on a made-up analysis, with its hooks answering fixed values: for the view's
// tests, gallery pages and benchmark.

#include "takes/editor/ui/PitchEditorView.h"

#include <cmath>
#include <memory>
#include <vector>

namespace mireltest
{
struct RollNote
{
    double start = 0.0, end = 0.0;
    float midi = 60.0f;
    float levelDb = -12.0f;
    float vibratoCents = 0.0f; // depth of a 5.5 Hz vibrato in the frames
};

// A voiced stretch per note (steady at its pitch), unvoiced between; the notes are the analysis'
// own, ids their start in milliseconds.
inline std::shared_ptr<pitchanalysis::Result> rollAnalysis (const std::vector<RollNote>& notes, double seconds)
{
    auto result = std::make_shared<pitchanalysis::Result>();
    result->sampleRate = 48000.0;
    result->frames.resize ((size_t) std::lround (seconds / 0.0025));
    for (const auto& n : notes)
    {
        const auto first = (size_t) std::lround (n.start / 0.0025), last = (size_t) std::lround (n.end / 0.0025);
        for (size_t f = first; f < last && f < result->frames.size(); ++f)
        {
            const auto wobble = n.vibratoCents / 100.0f * std::sin (6.2831853f * 5.5f * (float) f * 0.0025f);
            result->frames[f] = { 440.0f * std::pow (2.0f, (n.midi + wobble - 69.0f) / 12.0f), 0.9f, n.levelDb };
        }
        pitchanalysis::Note note;
        note.id = (int) std::lround (n.start * 1000.0);
        note.start = (double) first * 0.0025;
        note.end = (double) last * 0.0025;
        note.centerMidi = n.midi;
        note.levelDb = n.levelDb;
        result->notes.push_back (note);
    }
    return result;
}

// A minor (the white keys).
inline KeyScale aMinor()
{
    KeyScale key;
    key.mask = 0x0ab5;
    return key;
}

// A tune in A minor: `count` notes on the half second, 0.38 s long, between A3 and A4 and above.
inline std::vector<RollNote> aMinorTune (int count, double firstStart = 0.6)
{
    static const float scale[] = { 57, 59, 60, 62, 64, 65, 67, 69, 71, 72 };
    static const int steps[] = { 0, 2, 4, 3, 7, 5, 4, 2, 1, 0, 4, 7, 9, 8, 6, 4 };
    std::vector<RollNote> notes;
    for (int i = 0; i < count; ++i)
    {
        const auto degree = (size_t) steps[(size_t) i % std::size (steps)];
        notes.push_back ({ firstStart + i * 0.5, firstStart + i * 0.5 + 0.38, scale[degree], -6.0f - (float) ((i * 7) % 19),
                           i % 3 == 0 ? 30.0f : 12.0f });
    }
    return notes;
}

inline timestretch::Beats evenBeats (double period, double seconds)
{
    timestretch::Beats beats;
    beats.period = period;
    beats.confidence = 0.9f;
    for (double t = 0.0; t < seconds; t += period)
        beats.times.push_back (t);
    return beats;
}

// A thumbnail of a made-up backing (a pulse on every half second), for the roll's backing strip.
struct BackingStrip
{
    explicit BackingStrip (double seconds, double rate = 8000.0)
    {
        const int n = (int) (seconds * rate);
        juce::AudioBuffer<float> pulses (1, n);
        for (int i = 0; i < n; ++i)
        {
            const double inBeat = std::fmod ((double) i / rate, 0.5);
            pulses.setSample (0, i, (float) (std::exp (-inBeat * 9.0) * std::sin (i * 0.7) * 0.8));
        }
        thumbnail.reset (1, rate, n);
        thumbnail.addBlock (0, pulses, 0, n);
    }

    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 1 };
    juce::AudioThumbnail thumbnail { 64, formats, cache };
};

struct PitchViewRig
{
    explicit PitchViewRig (ModernLookAndFeel& lf)
    {
        PitchEditorView::Callbacks hooks;
        hooks.takeLength = [this] { return takeLength; };
        hooks.viewStart = [this] { return viewStart; };
        hooks.visibleSeconds = [this] { return visibleSeconds; };
        hooks.playPosition = [this] { return playPosition; };
        hooks.zoomAt = [] (double, double) {};
        hooks.setView = [this] (double start, double length) {
            viewStart = start;
            visibleSeconds = length;
        };
        hooks.seek = [this] (double t) { playPosition = t; };
        hooks.pushUndo = [this] { ++undoSteps; };
        hooks.editsChanged = [this] { ++changes; };
        hooks.backingThumbnail = [this] { return backing; };
        hooks.beats = [this] { return hasBeats ? &beats : nullptr; };
        view = std::make_unique<PitchEditorView> (lf, edit, std::move (hooks));
    }

    TakeEdit edit;
    double takeLength = 10.0, viewStart = 0.0, visibleSeconds = 10.0, playPosition = 0.0;
    int undoSteps = 0, changes = 0;
    juce::AudioThumbnail* backing = nullptr;
    timestretch::Beats beats;
    bool hasBeats = false;
    std::unique_ptr<PitchEditorView> view;
};
} // namespace mireltest

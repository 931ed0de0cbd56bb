/*
 * Feeds a mono mix to the pitch detector one hop at a time and passes pitch and level on to the
 * note tracker. After each hop, newly finished notes and then pending events are printed, so the
 * output follows the order of the recording. At the end a note still open is closed and scored
 * before the last printing and the summary.
 */
#include "AnalysisFeed.h"
#include "DspTool.h"

#include "dsp/SungNoteTracker.h"
#include "dsp/PitchDetector.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace
{
int usage()
{
    return mireldsp::usage ("notes in.wav [tonic 0..11 [scale index [strictness 0..2]]]");
}

// The range check comes after the text check, and value is written even when the range fails, so
// callers must drop it on false. Since the tonic's range starts at 0, its default of -1 means that
// no tonic was given.
bool readInt (const juce::String& text, int lo, int hi, int& value)
{
    if (text.isEmpty() || ! text.containsOnly ("-0123456789"))
        return false;
    value = text.getIntValue();
    return value >= lo && value <= hi;
}

void printEvents (SungNoteTracker& tracker)
{
    static const char* const marks[4] = { "Missed", "Okay", "Great", "Perfect" };
    for (const auto& e : tracker.events)
        if (e.kind == 0)
            std::printf ("phrase,%.3f,%s,%.1f,combo %d\n", e.time, marks[e.mark], e.score, e.combo);
        else
            std::printf ("high-note,%.3f,%.2f\n", e.time, e.pitch);
    // Emptied after printing, otherwise the next hop would print the same events again.
    tracker.events.clear();
}
} // namespace

// Tracks the sung notes of a voice file and scores its phrases. Prints each note as
// "note,start,duration,pitch,spread cents,level dB,vibrato" and each event as it is made.
static const mireldsp::Command reg ("notes", "in.wav [tonic [scale [strictness]]]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 1 || args.size() > 4)
        return usage();
    int tonic = -1, scale = 0, strictness = 1;
    if ((args.size() > 1 && ! readInt (args[1], 0, 11, tonic)) || (args.size() > 2 && ! readInt (args[2], 0, 6, scale))
        || (args.size() > 3 && ! readInt (args[3], 0, 2, strictness)))
        return usage();

    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    const auto mono = mireldsp::monoOf (buffer);

    PitchDetector detector;
    detector.prepare (rate);
    SungNoteTracker tracker;
    tracker.setStrictness (strictness);
    tracker.setKeyMask (tonic, scale);

    const int hop = detector.getHopInputSamples();
    const float seconds = (float) (hop / rate);
    // Counts the notes already printed; it lives outside the lambda so that each call goes on
    // where the last one stopped.
    size_t printed = 0;
    auto printNotes = [&] {
        for (; printed < tracker.notes.size(); ++printed)
        {
            const auto& n = tracker.notes[printed];
            std::printf ("note,%.3f,%.3f,%.2f,%.1f,%.1f,%d\n", n.start, n.duration, n.pitch, n.spreadCents, n.level,
                         n.vibrato ? 1 : 0);
        }
    };
    for (size_t start = 0; start + (size_t) hop <= mono.size(); start += (size_t) hop)
    {
        detector.analyse (mono.data() + start, hop);
        double squares = 0.0;
        for (int i = 0; i < hop; ++i)
            squares += (double) mono[start + (size_t) i] * mono[start + (size_t) i];
        // Mean power in decibels: a full-scale sine has a mean square of 0.5, about -3 dB. The
        // tiny addend keeps the logarithm finite for silence, which is then held at -100.
        const float level = (float) std::max (-100.0, 10.0 * std::log10 (squares / hop + 1e-20));
        // MIDI note number with fractions, 440 Hz being 69 and 220 Hz 57; 0 stands for a hop
        // without pitch.
        const float pitch = detector.voiced() && detector.pitchHz() > 0.0f
                                ? 69.0f + 12.0f * std::log2 (detector.pitchHz() / 440.0f)
                                : 0.0f;
        tracker.pushFrame (pitch, 0.0f, level, seconds, false);
        printNotes();
        printEvents (tracker);
    }
    // The sound may stop with the file while a note is still held, so it is closed here.
    if (tracker.noteOpen())
        tracker.finishNote();
    tracker.scoreNewNotes();
    printNotes();
    printEvents (tracker);
    std::printf ("summary,notes %zu,best combo %d,Missed %d,Okay %d,Great %d,Perfect %d\n", tracker.notes.size(),
                 tracker.bestCombo, tracker.markCounts[0], tracker.markCounts[1], tracker.markCounts[2],
                 tracker.markCounts[3]);
    return 0;
});

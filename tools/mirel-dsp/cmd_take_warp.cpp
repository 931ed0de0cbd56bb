/*
 * Wraps the span in a single note with a matching note time, turns the two into one time map for
 * the whole file, and runs each channel through that same map, so the channels stay aligned with
 * each other. The output keeps the input's channel count, length and rate.
 */
#include "DspTool.h"

#include "takes/analysis/TimeWarp.h"

#include <cstdio>

// Re-times one span of a voice as the take editor re-times a note: moved by shiftMs and stretched.
static const mireldsp::Command reg ("take-warp", "in.wav out.wav start end shiftMs stretch", [] (const juce::StringArray& args) -> int {
    if (args.size() != 6)
        return mireldsp::usage ("take-warp in.wav out.wav start end shiftMs stretch");
    double start = 0, end = 0, shift = 0, stretch = 1;
    if (! mireldsp::parseNumber (args[2], start) || ! mireldsp::parseNumber (args[3], end) || ! mireldsp::parseNumber (args[4], shift)
        || ! mireldsp::parseNumber (args[5], stretch) || start < 0 || end <= start || stretch < 0.5 || stretch > 2 || std::abs (shift) > 2000)
    {
        std::fprintf (stderr, "start < end in seconds, shiftMs within 2000, stretch 0.5 to 2\n");
        return 2;
    }
    juce::AudioBuffer<float> buffer;
    double rate = 0;
    if (! mireldsp::loadWav (args[0], buffer, rate))
        return 1;
    pitchanalysis::Note note;
    note.start = start;
    note.end = end;
    // This id is the link between the note and its NoteTime below, so both must carry the same
    // value. It is the start in whole milliseconds: 1.25 s gives 1250.
    note.id = (int) std::lround (start * 1000.0);
    TakeEdit edit;
    TakeEdit::NoteTime time;
    time.id = note.id;
    time.shiftMs = (float) shift;
    time.stretch = (float) stretch;
    edit.noteTimes = { time };
    const int n = buffer.getNumSamples();
    const auto warp = timestretch::buildTimeWarp ({ note }, edit, n / rate);
    juce::AudioBuffer<float> out (buffer.getNumChannels(), n);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        timestretch::applyTimeWarp (buffer.getReadPointer (c), out.getWritePointer (c), n, rate, warp, {}, {});
    return mireldsp::saveWav (args[1], out, rate) ? 0 : 1;
});

#include "TakeVoice.h"

#include "takes/analysis/NoteShifter.h"

#include <cmath>
#include <cstdio>

// Every analysed note of a voice (first channel) shifted as a note edit shifts it: by `cents`,
// its formants by `formantCents`. Same length and rate as the input, mono.
static const mireldsp::Command reg ("take-shift", "in.wav out.wav cents [formantCents]", [] (const juce::StringArray& args) -> int {
    if (args.size() < 3 || args.size() > 4)
        return mireldsp::usage ("take-shift in.wav out.wav cents [formantCents]");
    float cents = 0.0f, formant = 0.0f;
    if (! mireldsp::parseNumber (args[2], cents) || std::abs (cents) > 2400.0f
        || (args.size() == 4 && (! mireldsp::parseNumber (args[3], formant) || std::abs (formant) > 1200.0f)))
    {
        std::fprintf (stderr, "cents within 2400, formantCents within 1200\n");
        return 2;
    }
    mireldsp::TakeVoice voice;
    if (! mireldsp::loadTakeVoice (args[0], voice))
        return 1;
    TakeEdit edit;
    for (const auto& note : voice.analysis.notes)
    {
        TakeEdit::NoteEdit e;
        e.id = note.id;
        e.pitchShiftCents = cents;
        e.formantCents = formant;
        edit.setNoteEdit (e);
    }
    noterender::renderNoteEdits (voice.input(), voice.out.getWritePointer (0), voice.length(), voice.rate, voice.analysis,
                                 edit, {}, {});
    std::fprintf (stderr, "%d notes shifted\n", (int) voice.analysis.notes.size());
    return mireldsp::saveWav (args[1], voice.out, voice.rate) ? 0 : 1;
});

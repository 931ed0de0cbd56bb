#include "TakeVoice.h"

#include "dsp/Scales.h"
#include "takes/analysis/HarmonyByNotes.h"

#include <cstdio>

namespace
{
// 0..4 or a name: "third-up", "fifth-up", "third-down", "octave-down", "octave-up"; -1 otherwise.
int parseInterval (const juce::String& text)
{
    static const char* const names[] = { "third-up", "fifth-up", "third-down", "octave-down", "octave-up" };
    const auto t = text.trim().toLowerCase();
    if (t.length() == 1 && t.containsOnly ("01234"))
        return t.getIntValue();
    for (int i = 0; i < 5; ++i)
        if (t == names[i])
            return i;
    return -1;
}
} // namespace

// The harmony voice of a voice (first channel) by its analysed notes, in the key of `tonic` and
// `scale`: every note moved to its harmony and the result gated to the notes.
static const mireldsp::Command reg ("take-harmony", "in.wav out.wav interval tonic scale", [] (const juce::StringArray& args) -> int {
    if (args.size() != 5)
        return mireldsp::usage ("take-harmony in.wav out.wav interval tonic scale");
    const int interval = parseInterval (args[2]), tonic = mireldsp::parseKey (args[3]), scale = mireldsp::parseScale (args[4]);
    if (interval < 0 || tonic < 0 || scale < 0)
    {
        std::fprintf (stderr, "interval third-up, fifth-up, third-down, octave-down, octave-up or 0..4; tonic C..B or "
                              "0..11; scale major, minor, chromatic, major-pentatonic, minor-pentatonic or harmonic-minor\n");
        return 2;
    }
    mireldsp::TakeVoice voice;
    if (! mireldsp::loadTakeVoice (args[0], voice))
        return 1;
    KeyScale key;
    key.mask = scalePitchClassMask (tonic, scale, 0);
    noterender::renderHarmonyByNotes (voice.input(), voice.out.getWritePointer (0), voice.length(), voice.rate, voice.analysis,
                                      {}, key, interval, {});
    std::fprintf (stderr, "%d notes\n", (int) voice.analysis.notes.size());
    return mireldsp::saveWav (args[1], voice.out, voice.rate) ? 0 : 1;
});

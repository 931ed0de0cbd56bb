/*
 * Builds the names of musical keys from a root number and a scale index through fixed tables.
 */
#include "KeyNames.h"

namespace effectchoices
{
const juce::StringArray& noteNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

juce::String scaleName (int scale)
{
    static const char* const names[] = { "Major", "Minor", "Chromatic", "Major Pentatonic", "Minor Pentatonic",
                                         "Custom", "Harmonic Minor" };
    return scale >= 0 && scale < 7 ? names[scale] : "Custom";
}

juce::String keyName (int root, int scale)
{
    // The remainder of a negative number is negative: -1 gives -1, plus 12 is 11, "B". Root 14
    // gives 2, "D".
    const int pc = ((root % 12) + 12) % 12;
    return noteNames()[pc] + " " + scaleName (scale);
}
} // namespace effectchoices

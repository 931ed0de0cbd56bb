/*
 * Builds each shared text once, on first use, from UTF-8 bytes and returns a reference.
 */
#include "BuiltinTexts.h"

namespace builtinTexts
{
const juce::String& separator()
{
    static const juce::String text (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    return text;
}

const juce::String& minusSign()
{
    static const juce::String text (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    return text;
}
} // namespace builtinTexts

#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
// The readable, translated name of a parameter; the ID itself when it has none.
juce::String parameterDisplayName (const juce::String& id);
} // namespace assistant

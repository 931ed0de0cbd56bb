#pragma once

#include <juce_core/juce_core.h>

namespace karaoke
{
// The script the karaoke page runs at the start of every document: the page-tap switch (always on)
// followed by the embedded bridge.
juce::String buildBridgeScript();
} // namespace karaoke

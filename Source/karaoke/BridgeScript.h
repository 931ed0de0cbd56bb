#pragma once

#include <juce_core/juce_core.h>

namespace karaoke
{
// The script the karaoke page runs at the start of every document: the page-tap switch followed by
// the embedded bridge. Without the tap the page plays as a browser plays (into the program's own
// sink); with it the page's sound comes as "mirelPcm" packets.
juce::String buildBridgeScript (bool pageTap = true);
} // namespace karaoke

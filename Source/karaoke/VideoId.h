#pragma once

#include <juce_core/juce_core.h>

namespace karaoke
{
// A video id of the video site: 1 to 32 characters of A-Z, a-z, 0-9, "-" and "_". Ids reach page
// scripts, addresses and file names, so nothing else is accepted.
bool isValidVideoId (const juce::String& id);
} // namespace karaoke

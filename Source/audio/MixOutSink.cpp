#include "audio/MixOutSink.h"
#include "MixOutRing.h"

#include <juce_core/juce_core.h>

std::unique_ptr<MixOutSink> MixOutSink::create (const juce::String& deviceName, MixOutRing&, juce::String& error)
{
    // No output renderer on this build yet: every device counts as not found.
    error = TRANS ("Mix Out device %name% was not found").replace ("%name%", deviceName.trim());
    return nullptr;
}

#pragma once

#include <juce_core/juce_core.h>

// This installation's random identifier: a UUID made once and kept in "installation-id" in the
// application data folder, shared by every part of the program that reports to the web service.
juce::String installationId();
juce::String installationIdIn (const juce::File& folder);

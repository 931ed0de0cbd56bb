#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Initialises GStreamer once for the process, on first camera use (never at program start).
// Empty on success, else "GStreamer is not available (" + its error + ")"; later calls give
// the first call's answer.
juce::String ensureGStreamer();
} // namespace mirel::platform

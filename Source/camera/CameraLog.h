#pragma once

#include <juce_core/juce_core.h>

namespace mrcam
{
// The camera's one diagnostic line output, from any thread. With a JUCE logger installed the
// message goes to it alone. Otherwise it goes to standard error and, when MIREL_CAMERA_LOG names a
// file, is appended there as "H:MM:SS  message" (local time) in one write, so that lines of
// several threads and processes never mix. Messages are English and carry their component's prefix.
void cameraLog (const juce::String& message);
} // namespace mrcam

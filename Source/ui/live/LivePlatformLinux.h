#pragma once

#include "camera/VirtualCameraProbeReply.h"

#include <juce_core/juce_core.h>

namespace mrlive
{
// Checks the virtual camera's registration off the message thread; the callback receives the
// state and its detail on the message thread and must itself check that its owner still exists.
void probeVirtualCameraThread (mrcam::VirtualCameraDone callback);

// The desktop has no camera privacy page: opens nothing. To try a refused camera again, use the
// live studio's own retry, which forgets the refusal and opens the camera again.
void openCameraPrivacyPage();

// What to tell the user when the system refused the camera (translated).
juce::String cameraBlockedText();
} // namespace mrlive

#pragma once

#include "camera/VirtualCameraProbeReply.h"

#include <juce_core/juce_core.h>

#include <string>

namespace mrcam::lx
{
// Whether "Mirel Camera" (the program mirel-camera) is registered and running, from its
// registration record, its autostart entry and its instance lock; detail (may be null) tells why.
// Files that cannot be read lead to a state, never to a failure.
VirtualCameraState checkVirtualCameraRegistration (std::string* detail);

// Runs the check on the camera's check thread and posts the answer to the message thread.
void startRegistrationCheck (VirtualCameraDone done);
// The check thread's job: the check, then the reply.
void registrationCheckThread (const VirtualCameraDone& done);

// Runs "mirel-camera --register" (the program beside this one), which registers and starts the
// camera, then the check; posts the check's answer the same way.
void registerVirtualCamera (VirtualCameraDone done);
// The same with the program given.
void registerVirtualCamera (const juce::File& program, VirtualCameraDone done);

// The first argument of a Desktop Entry Exec value, its quoting and escapes undone.
std::string desktopEntryProgram (const std::string& execValue);
} // namespace mrcam::lx

#pragma once

#include <juce_core/juce_core.h>

namespace mrlive
{
// The long texts of a virtual-camera state, for the Output screen. Start from an empty record:
// fields a state leaves alone keep their values.
struct VirtualCameraStateText
{
    juce::String title, body, action;
    int actionKind = 0; // 0 no action button, 2 the install, repair or start action
    int attention = 0;  // 1 when the state needs the user
};

// The short texts of a virtual-camera state, for the first-time setup card.
struct VirtualCameraShortText
{
    juce::String body, status, primaryAction, secondaryAction;
    int primaryActionKind = 0; // 0 the output window path, 2 the install, repair or start action
};

// Fills the texts (translated) of a state (an mrcam::VirtualCameraState value); installing tells
// whether the user has turned the virtual camera on. False, and the record untouched, for a state
// without texts.
bool virtualCameraStateTexts (int state, bool installing, VirtualCameraStateText& texts);

// The same for the short texts.
bool virtualCameraShortTexts (int state, VirtualCameraShortText& texts);
} // namespace mrlive

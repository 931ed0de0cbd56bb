#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_core/juce_core.h>

namespace mrlive
{
// One saved camera setup: a cut-out shared by the scenes linked to it (their camera part's setup
// field holds its id).
struct CameraSetup
{
    juce::String id; // the folder's name inside "Setups"
    juce::String name;
};
} // namespace mrlive

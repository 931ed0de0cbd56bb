#pragma once

#include "camera/EngineRecords.h"

namespace mrcam
{
// What the live studio can offer on this computer, with the texts that explain a limitation.
// A new report has every flag true and every text empty.
struct LivestreamSupport
{
    bool livestream = true;
    bool virtualCamera = true;
    bool aiCutout = true;
    bool stage = true;
    juce::String livestreamReason;
    juce::String virtualCameraNote;
    juce::String aiNote;
    juce::String stageTitle;
    juce::String stageReason;
};

// The report for the backend's capability record; the texts are translated.
LivestreamSupport describeLivestreamSupport (const GpuCaps& caps, bool stageAllowed);
} // namespace mrcam

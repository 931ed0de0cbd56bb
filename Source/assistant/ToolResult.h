#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace assistant
{
// What one tool call would do; nothing is applied when it is made.
struct ToolResult
{
    struct Change
    {
        juce::String id;
        double value = 0.0; // in the parameter's unit; a choice as its index, a switch as 0 or 1
    };

    struct Clamp
    {
        juce::String id;
        juce::String requested; // the value as the model sent it
        double applied = 0.0;
        juce::String why; // "range", "step", "live_step" or "volume_step"
    };

    struct Rejection
    {
        juce::String field; // a patch: the parameter ID; otherwise the argument or tool name
        juce::String why;
    };

    enum Kind : int
    {
        proposePatch = 0,
        loadStudioPreset = 1,
        loadMusicProfile = 2,
        setUi = 3,
        openPage = 4,
        unknownTool = 5
    };

    int kind = unknownTool;
    int level = 99; // 1 at once, 2 sound, 3 loudness, 99 nothing to apply
    bool ok = false;
    juce::String title, reason;
    std::vector<Change> accepted;
    std::vector<Clamp> clamped;
    std::vector<Rejection> rejected;
    juce::StringArray unchanged;
    juce::String name;
    juce::String theme, textSize, language;
    juce::String page;
};
} // namespace assistant

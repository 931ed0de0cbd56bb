#pragma once

#include "takes/TakeEdit.h"
#include "takes/analysis/CleanupSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

// The take editor's keyed voice render: what to do on a tick, the status lines and the clean-up
// report. Render keys are compared as exact texts.
namespace voicerender
{
struct Keys
{
    juce::String rendered;  // the edited vocal the preview uses; empty: the recorded vocal
    juce::String rendering; // the render queued or running; empty: none
    juce::String failed;    // the last render that failed
};

enum class Step
{
    nothing,
    start,          // queue a render of the key
    backToRecorded, // cancel any render and play the recorded vocal again
    dropRunning,    // the key is the rendered one again: cancel the running render
};

// previewEdited: the preview plays "Vocal (edited).wav" now.
Step nextStep (const juce::String& key, const Keys& keys, bool due, bool loaded, bool previewEdited);

// Play has to wait for a render of this key (never for an empty or a failed key).
bool needsRender (const juce::String& key, const Keys& keys);

struct StatusLine
{
    juce::String text;
    float progress = -1.0f; // below 0: none
    bool error = false;
};

// The line of the Voice mode (pitchView false) or of the Pitch mode, translated.
StatusLine statusLine (bool pitchView, const juce::String& key, const Keys& keys, const juce::String& renderError,
                       float renderProgress, bool previewEdited);

// Different count, or any clip differing in file, position, start, end, fade, source or punch.
bool compsDiffer (const std::vector<TakeEdit::Comp>& a, const std::vector<TakeEdit::Comp>& b);

// "Measured: ..." for the options that are on, translated; empty when nothing is on.
juce::String cleanupReport (const CleanupSettings& settings, const CleanupStats& stats);
} // namespace voicerender

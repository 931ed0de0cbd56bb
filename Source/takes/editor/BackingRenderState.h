#pragma once

#include <juce_core/juce_core.h>

// The take editor's keyed re-render of the backing through the music tools: what to do on a tick,
// whether play waits for it, and its status line. Music keys are compared as exact texts.
namespace backingrender
{
struct Keys
{
    juce::String current;   // the edited backing the preview uses; empty: Backing.wav
    juce::String rendering; // the render queued or running; empty: none
    juce::String failed;    // the last render that failed
};

enum class Step
{
    nothing,
    start,         // cancel any render and queue one of the key
    backToBacking, // every music tool is off: cancel any render and play Backing.wav again
    dropRunning,   // the running render is no longer wanted: cancel it
};

// key: the music key of the edit (empty without lines); paused: the user has let go for long enough.
Step nextStep (const juce::String& key, const Keys& keys, bool hasLines, bool paused, bool loaded);

// Play and export wait for a render of this key (never for an empty or a failed key).
bool needsRender (const juce::String& key, const Keys& keys, bool hasLines);

struct StatusLine
{
    juce::String text;
    bool error = false;
};

// The backing line of the master panel, translated; shown is the line of the current render.
StatusLine statusLine (const juce::String& key, const Keys& keys, bool hasLines, const juce::String& renderError,
                       const juce::String& shown);
} // namespace backingrender

// "+2.0 dB", "−3.5 dB" (minus sign U+2212) or "0.0 dB"; the sign follows the value as shown.
juce::String formatDb (float db);

// "Playing the re-rendered backing" with the leveller's and the mono notes from
// "analysis/music.json", translated; empty unless the edited backing is current for the music.
juce::String backingStatusText (const juce::File& takeFolder, const juce::var& music);

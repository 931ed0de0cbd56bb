#pragma once

#include "takes/TakeEdit.h"
#include "takes/analysis/OfflineChainSettings.h"
#include "takes/analysis/TimeWarp.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

// "analysis/Vocal (edited).wav" and "analysis/render.json" of a take brought up to date with its
// edits: nothing to do, a full render, or the changed stretch patched into the existing stem.
// The error texts are returned untranslated ("Cancelled", "Can't write the edited vocal", those
// of the voice source, the comp and the pitch analysis).
namespace editedvocal
{
using Cancelled = std::function<bool()>;
using Progress = std::function<void (double)>;

// How a job ended, for the caller's log and for tests.
struct RenderReport
{
    enum class Path
    {
        none,    // no render edits, or the stem was already current
        full,    // rendered from scratch
        partial, // patched in place (also when nothing in the stem changed)
    };
    Path path = Path::none;
    timestretch::SampleRange changed; // the partial path's changed range D
    juce::int64 cutOver = -1;         // where the new samples begin; -1 when none were taken
    juce::int64 agreedAt = -1;        // where they agreed with the old stem again; -1 when they did not
};

// Hardware threads minus one, 1..8.
int renderThreads();

// True when the stem is current for next afterwards (also when nothing had to be done); previous
// is what the caller last rendered. False with the reason in error.
bool renderEditedVocalJob (const juce::File& takeFolder, const TakeEdit& previous, const TakeEdit& next,
                           juce::String& error, const Cancelled& cancelled, const Progress& progress,
                           RenderReport* report = nullptr, int threads = renderThreads());

// Renders and writes the stem from scratch unless it is current.
bool renderEditedVocalFully (const juce::File& takeFolder, const TakeEdit& edit, juce::String& error,
                             const Cancelled& cancelled, const Progress& progress, RenderReport* report = nullptr,
                             int threads = renderThreads());

// The edited voice (2 channels, the voice source's length) and its rate; writes nothing.
bool renderEditedVocalBuffer (const juce::File& takeFolder, const TakeEdit& edit, juce::AudioBuffer<float>& buffer,
                              double& sampleRate, juce::String& error, const Cancelled& cancelled,
                              const Progress& progress, int threads = renderThreads());

// The stem (2 channels, 32-bit float) through a temporary file, then render.json with the key.
// A failed write leaves the old stem and render.json; a failed move leaves no render.json.
bool writeEditedVocal (const juce::File& takeFolder, const juce::AudioBuffer<float>& buffer, double sampleRate,
                       const juce::String& renderKey, juce::String& error);

// The stem holds n frames of 2 channels of 32-bit float at the rate, in the layout writeEditedVocal writes.
bool isPatchableStem (const juce::File& takeFolder, juce::int64 n, double sampleRate);

// The stem made anew from a copy of the old one (n frames, checked as isPatchableStem) with the
// frames from at on replaced by these (2 channels), then render.json, as writeEditedVocal does. A
// copy or write that falls short is "Can't write the edited vocal", the old stem and render.json kept.
bool patchEditedVocal (const juce::File& takeFolder, const juce::AudioBuffer<float>& frames, juce::int64 at,
                       juce::int64 n, double sampleRate, const juce::String& renderKey, juce::String& error);

// patchEditedVocal's two steps, for a caller that copies while it renders: "Vocal (edited).tmp.wav"
// made a checked copy of the stem (false, and none left, when it can't be), then the frames written
// into that copy and the copy moved over the stem (the copy deleted when that fails).
bool copyStemForPatch (const juce::File& takeFolder, juce::int64 n, double sampleRate);
bool patchStemCopy (const juce::File& takeFolder, const juce::AudioBuffer<float>& frames, juce::int64 at,
                    juce::int64 n, double sampleRate, const juce::String& renderKey, juce::String& error);

// The region sends of the two edits at 48 kHz differ in number or in any start, end or level.
bool regionSendsDiffer (const TakeEdit& a, const TakeEdit& b);

// The note plans of the two edits differ in [start, end) of the source timeline; {0, 0} when not.
timestretch::SampleRange findChangedRange (juce::int64 n, double sampleRate, const pitchanalysis::Result& analysis,
                                           const TakeEdit& previous, const TakeEdit& next, const KeyScale& key);

// What every window voice of one partial render reads.
struct WindowVoiceContext
{
    int n = 0;
    double sampleRate = 48000.0;
    const float* source = nullptr; // the voice source
    const pitchanalysis::Result* analysis = nullptr;
    Cancelled cancelled;
    int threads = 1;
};

// The chain input of the edit (note edits, timing, harshness) into out (n samples), computed in
// full only near the window [w0, w1). False when cancelled.
bool prepareWindowVoice (const WindowVoiceContext& context, const TakeEdit& edit, const OfflineChainSettings& settings,
                         const timestretch::TimeWarp& warp, juce::int64 w0, juce::int64 w1, std::vector<float>& out);

// The partial path of the job: the stem patched where the note edits or timing changed, or the full
// render where that can't be done.
bool renderEditedVocalPartially (const juce::File& takeFolder, const TakeEdit& previous, const TakeEdit& next,
                                 const OfflineChainSettings& previousSettings, const OfflineChainSettings& nextSettings,
                                 const juce::String& renderKey, juce::String& error, const Cancelled& cancelled,
                                 const Progress& progress, RenderReport* report = nullptr, int threads = renderThreads());
} // namespace editedvocal

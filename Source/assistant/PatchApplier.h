#pragma once

#include "assistant/ToolResult.h"
#include "assistant/UiHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace assistant
{
// Moves parameters to the assistant's values along short ramps, keeps every change set for undo and
// plays the sound before the newest patch for comparison. Message thread only: the audio thread
// sees nothing but the parameters' own atomic values.
class PatchApplier : public juce::Timer
{
public:
    struct Change
    {
        juce::String id;
        double before = 0.0, after = 0.0; // in the parameter's unit
    };

    struct UndoEntry
    {
        int id = 0;
        std::vector<Change> changes;
        juce::String themeBefore, themeAfter, textSizeBefore, textSizeAfter, languageBefore, languageAfter;
        bool undone = false;

        bool touches (const juce::String& parameterId) const;
    };

    static constexpr double rampMs = 300.0;
    static constexpr int timerMs = 30;
    static constexpr double auditionMs = 60000.0;
    static constexpr size_t undoDepth = 20;
    static constexpr double sameValue = 1.0e-6;

    PatchApplier (juce::AudioProcessorValueTreeState& parameters, UiHost* host);
    ~PatchApplier() override;

    // The new undo entry's id, or 0 when nothing would change.
    int apply (const std::vector<ToolResult::Change>& changes);
    // Runs action (which sets parameters itself) and records what it changed among ids.
    int applyWithAction (const juce::StringArray& ids, const std::function<void()>& action);
    // An ok set_ui result: theme, text size and language through the host.
    int applyLook (const ToolResult& result);

    // False when the entry is unknown, dropped or already undone.
    bool undo (int id);

    // True when ids (one card's entries) are the newest entries with parameter changes, none undone.
    bool isLatestPatch (const std::vector<int>& ids) const;
    bool isLatestPatch (int id) const { return isLatestPatch (std::vector<int> { id }); }
    // Starts or stops playing the sound from before the card's entries.
    void toggleAudition (const std::vector<int>& ids);
    void toggleAudition (int id) { toggleAudition (std::vector<int> { id }); }
    bool isAuditioning() const { return ! auditionIds.empty(); }
    void endAudition();

    // Completes every ramp now and ends an audition.
    void finishAll();

    // ID to current value in the parameter's unit, for the ids that name a parameter.
    static juce::NamedValueSet snapshotValues (juce::AudioProcessorValueTreeState& parameters, const juce::StringArray& ids);

    void tick (double nowMs);
    void timerCallback() override;

    const std::deque<UndoEntry>& getHistory() const { return history; }
    size_t rampCount() const { return ramps.size(); }

    std::function<double()> clock;
    bool autoStartTimer = true;

private:
    struct Ramp
    {
        juce::String id;
        double from = 0.0, to = 0.0;
        bool discrete = false;
        double start = 0.0;
        bool gesture = false;
    };

    using Targets = std::vector<std::pair<juce::String, double>>;

    juce::RangedAudioParameter* find (const juce::String& id) const;
    static double valueOf (const juce::RangedAudioParameter& p);
    static void setValue (juce::RangedAudioParameter& p, double value);
    double headingValue (const juce::String& id, const juce::RangedAudioParameter& p) const;

    void startRamps (const Targets& targets);
    void removeRamp (size_t index);
    int record (UndoEntry entry);
    UndoEntry* entryWithId (int id);

    // What the parameter is when the entries not undone (and not in skip) hold.
    double settledValue (const juce::String& id, const std::vector<int>& skip) const;
    bool changedByNewerApplied (const juce::String& id, int entryId) const;
    // The card's ids that hold parameter changes, oldest first; empty when it is not the newest patch.
    std::vector<int> latestGroup (const std::vector<int>& ids) const;
    juce::StringArray parametersOf (const std::vector<int>& ids) const;

    juce::AudioProcessorValueTreeState& parameters;
    UiHost* host = nullptr;
    std::deque<UndoEntry> history;
    std::vector<Ramp> ramps;
    // What entries that fell off the history left a parameter at.
    std::map<juce::String, double> droppedBase;
    int nextId = 1;
    std::vector<int> auditionIds;
    double auditionStart = 0.0;

    JUCE_DECLARE_NON_COPYABLE (PatchApplier)
};
} // namespace assistant

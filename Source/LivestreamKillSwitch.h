#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The remote switch-off rules of the Livestream tab, kept for the whole process and in
// "camera-kill.txt" so that they hold from the next start before the web service answers.
struct LivestreamKillSwitchState
{
    juce::CriticalSection lock;  // guards loaded and rulesText, and spans the file write
    bool loaded = false;
    juce::String rulesText;
    std::atomic<int> revision { 0 };  // raised on every change; readers poll it without the lock
};

// The process-wide record, made on first use.
LivestreamKillSwitchState& livestreamKillSwitchState();

// "camera-kill.txt" in the application-data folder: UTF-8 without a byte-order mark, CR LF line ends.
juce::File killSwitchRulesFile();

// Reads the file once into rulesText (trimmed; empty when missing). The caller holds state.lock.
void ensureRulesLoaded (LivestreamKillSwitchState& state);

// Stores a new rules text (trimmed) in memory and in the file, logs it and raises the revision;
// the same text again does nothing. A file that cannot be written or a read-only one keeps its
// contents while the new text holds for this run. Any thread. True when the text changed.
bool setKillSwitchRules (LivestreamKillSwitchState& state, const juce::String& text);
bool setKillSwitchRules (const juce::String& text);

// A copy of the current rules text, loading the file first when needed.
juce::String currentKillSwitchRules (LivestreamKillSwitchState& state);

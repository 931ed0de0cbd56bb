#pragma once

#include "takes/TakeEdit.h"

#include <vector>

// The take editor's document: the working edit, the edit as last saved, the undo history and the
// automatic save. Message thread only.
//
// The object values of a TakeEdit ("chain", "cleanup", "master", "music") are shared by every
// copy, the undo entries included: they are replaced by new objects, never changed in place, and
// a job gets deepCopy.
class TakeEditDocument
{
public:
    static constexpr int maxUndoSteps = 100;
    static constexpr double saveDelayMs = 600.0;
    static constexpr double saveRetryMs = 2000.0;

    // take.json of the folder, or the defaults when it is missing or broken.
    explicit TakeEditDocument (const juce::File& takeFolder);

    const juce::File& folder() const { return takeFolder; }
    // Access that can change the edit counts as a change (see revision).
    TakeEdit& edit()
    {
        ++changes;
        return working;
    }
    const TakeEdit& edit() const { return working; }
    const TakeEdit& saved() const { return savedEdit; }

    // Before every change of the edit: one undo step, and the redo history goes.
    void pushUndo();
    // One step back or forward; false with nothing to move.
    bool undo();
    bool redo();
    int undoSteps() const { return (int) undoStack.size(); }
    int redoSteps() const { return (int) redoStack.size(); }

    // Replaces one of the object values with a new object (the old one stays with the undo entries).
    void setChain (const juce::var& value) { edit().chain = value; }
    void setCleanup (const juce::var& value) { edit().cleanup = value; }
    void setMaster (const juce::var& value) { edit().master = value; }
    void setMusic (const juce::var& value) { edit().music = value; }

    // After every change of the edit, with a millisecond clock.
    void edited (double nowMs)
    {
        lastEditMs = nowMs;
        ++changes;
    }
    double lastEditTime() const { return lastEditMs; }
    bool isModified() const { return text() != savedText; }

    // A number that grows with every change of the edit, every access that can change it, and
    // every step of the history: what is worked out from the edit is kept until it moves.
    juce::uint64 revision() const { return changes; }
    // The edit as compared with the saved one (its compact JSON), made once per revision.
    const juce::String& text() const;

    // The automatic save: the edit differs from the saved one, the last edit is more than 600 ms
    // old and no drag runs. True when it was written. After a failure the edit stays in memory and
    // is tried again after the next change, or 2 s after the last try (the disk may have room again).
    bool saveIfDue (double nowMs, bool dragging);
    // Writes a modified edit now (before a punch-in, an export, a video and on closing).
    bool saveNow();
    // The system's reason the last save failed; empty once a save worked. failedSaves counts the
    // failures worth saying: the first after a save that worked, and each one of a new change.
    const juce::String& saveError() const { return lastSaveError; }
    int failedSaves() const { return saveFailures; }
    // Old temporary files of JSON saves cut off (".take.json.tmp-*" and the like, in the take folder
    // and its "analysis", over a day old) are removed.
    static void removeStaleSaveFiles (const juce::File& takeFolder, juce::Time now);

private:
    juce::File takeFolder;
    TakeEdit working, savedEdit;
    std::vector<TakeEdit> undoStack, redoStack;
    double lastEditMs = 0.0;
    double failedEditMs = -1.0; // lastEditMs when a save failed, and when it was tried
    double failedAtMs = 0.0;
    juce::String lastSaveError;
    int saveFailures = 0;
    bool save (double nowMs);
    juce::uint64 changes = 0;
    mutable juce::uint64 textRevision = ~(juce::uint64) 0;
    mutable juce::String workingText;
    juce::String savedText;
    void keepAsSaved();
};

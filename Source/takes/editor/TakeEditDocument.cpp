/*
 * Keeps a take's edit in memory with its history and writes it to the take folder. The change
 * counter marks the cached JSON text as outdated, and comparing that text with the one kept at the
 * last save tells whether there is anything to write. Callers use pushUndo before a change and
 * edited after it, then leave the writing to saveIfDue or force it with saveNow.
 */
#include "takes/editor/TakeEditDocument.h"

#include <cerrno>
#include <cstring>
#include "services/JsonWriter.h"

TakeEditDocument::TakeEditDocument (const juce::File& folder)
    : takeFolder (folder), working (loadTakeEdit (folder)), savedEdit (working)
{
    removeStaleSaveFiles (folder, juce::Time::getCurrentTime());
    keepAsSaved();
}

const juce::String& TakeEditDocument::text() const
{
    // The form TakeEdit::sameAs compares.
    if (textRevision != changes)
    {
        workingText = writeJson (working.toVar(), JsonLayout::compact, 15);
        textRevision = changes;
    }
    return workingText;
}

void TakeEditDocument::keepAsSaved()
{
    savedEdit = working;
    savedText = text();
}

void TakeEditDocument::pushUndo()
{
    undoStack.push_back (working);
    if ((int) undoStack.size() > maxUndoSteps)
        undoStack.erase (undoStack.begin());
    redoStack.clear();
}

// One step from one history to the other, the current edit going onto the other.
static bool stepHistory (TakeEdit& current, std::vector<TakeEdit>& from, std::vector<TakeEdit>& to)
{
    if (from.empty())
        return false;
    to.push_back (current);
    current = from.back();
    from.pop_back();
    return true;
}

bool TakeEditDocument::undo()
{
    // Counted even with nothing to undo, which costs at most one rebuild of the text.
    ++changes;
    return stepHistory (working, undoStack, redoStack);
}

bool TakeEditDocument::redo()
{
    ++changes;
    return stepHistory (working, redoStack, undoStack);
}

bool TakeEditDocument::save (double nowMs)
{
    errno = 0;
    if (working.save (takeFolder))
    {
        keepAsSaved();
        lastSaveError.clear();
        failedEditMs = -1.0;
        return true;
    }
    // errno was cleared before the save so that an older error isn't reported; a failure that sets
    // none reads as ENOENT.
    const int error = errno != 0 ? errno : ENOENT;
    if (lastSaveError.isEmpty() || failedEditMs != lastEditMs)
        ++saveFailures;
    lastSaveError = takeFolder.isDirectory() ? juce::String (std::strerror (error)) : juce::String (std::strerror (ENOENT));
    failedEditMs = lastEditMs;
    failedAtMs = nowMs;
    return false;
}

bool TakeEditDocument::saveIfDue (double nowMs, bool dragging)
{
    // An edit at 1000 ms whose save fails at 1700 is tried again from 3700, while a new edit at
    // 2000 is due just after 2600.
    if (dragging || nowMs - lastEditMs <= saveDelayMs || ! isModified()
        || (lastEditMs == failedEditMs && nowMs - failedAtMs < saveRetryMs))
        return false;
    return save (nowMs);
}

bool TakeEditDocument::saveNow()
{
    // There is no clock here, so the old failedAtMs is passed on and a failure leaves the retry
    // time where it was.
    return ! isModified() || save (failedAtMs);
}

void TakeEditDocument::removeStaleSaveFiles (const juce::File& folder, juce::Time now)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;
    // A younger file may belong to a save still being written.
    const auto dayAgo = now - juce::RelativeTime::days (1.0);
    for (const auto& place : { folder, folder.getChildFile ("analysis") })
        for (const auto& f : place.findChildFiles (juce::File::findFiles, false, ".*.json.tmp-*"))
            if (f.getLastModificationTime() < dayAgo)
                f.deleteFile();
}

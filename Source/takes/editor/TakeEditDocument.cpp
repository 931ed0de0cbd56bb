#include "takes/editor/TakeEditDocument.h"

#include "services/JsonWriter.h"

TakeEditDocument::TakeEditDocument (const juce::File& folder)
    : takeFolder (folder), working (loadTakeEdit (folder)), savedEdit (working)
{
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
    ++changes;
    return stepHistory (working, undoStack, redoStack);
}

bool TakeEditDocument::redo()
{
    ++changes;
    return stepHistory (working, redoStack, undoStack);
}

bool TakeEditDocument::saveIfDue (double nowMs, bool dragging)
{
    if (dragging || nowMs - lastEditMs <= saveDelayMs || ! isModified())
        return false;
    if (! working.save (takeFolder))
        return false;
    keepAsSaved();
    return true;
}

bool TakeEditDocument::saveNow()
{
    if (! isModified())
        return true;
    if (! working.save (takeFolder))
        return false;
    keepAsSaved();
    return true;
}

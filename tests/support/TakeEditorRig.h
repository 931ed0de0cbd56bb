#pragma once

// A take editor opened on a take of the rig's recordings folder, its automatic save on a clock
// the test moves.

#include "takes/editor/ui/TakeEditor.h"

#include "support/MessagePump.h"
#include "support/TakePreviewRig.h"

#include <memory>

namespace mireltest
{
class TakeEditorRig : public TakePreviewRig
{
protected:
    void closeViews() override { editor.reset(); }

    // The editor once its preview has loaded or failed.
    TakeEditor& open (const juce::File& take)
    {
        editor = std::make_unique<TakeEditor> (*processor, lf, take);
        editor->clock = [this] { return clockMs; };
        pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
        editor->resized();
        return *editor;
    }

    double clockMs = 1000.0;
    std::unique_ptr<TakeEditor> editor;
};
} // namespace mireltest

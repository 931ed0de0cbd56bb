#pragma once

#include "support/MessagePump.h"

#include <juce_core/juce_core.h>

namespace mireltest
{
// The clipboard read by another program (xclip) while this one serves the selection.
inline juce::String clipboardFromOutside()
{
    juce::ChildProcess xclip;
    if (! xclip.start (juce::StringArray { "xclip", "-selection", "clipboard", "-o" }))
        return "<no xclip>";
    // Reading blocks until the end, so the selection is served first (codes fit the pipe's buffer).
    // An owner that never answers leaves xclip waiting: stop it rather than block on its output.
    if (! mireltest::pumpUntil ([&] { return ! xclip.isRunning(); }, 10000))
    {
        xclip.kill();
        return "<xclip got no answer>";
    }
    return xclip.readAllProcessOutput();
}
} // namespace mireltest

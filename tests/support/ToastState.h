#pragma once

#include "ui/StudioToast.h"

namespace mireltest
{
// The current toast as "title | message".
inline juce::String toastText()
{
    auto& s = StudioToast::state();
    const juce::ScopedLock sl (s.lock);
    return s.current.title + " | " + s.current.message;
}

inline int toastKind()
{
    auto& s = StudioToast::state();
    const juce::ScopedLock sl (s.lock);
    return s.current.kind;
}

// Forgets the current toast, so that " | " means none was shown since.
inline void clearToast()
{
    auto& s = StudioToast::state();
    const juce::ScopedLock sl (s.lock);
    s.current = {};
}
} // namespace mireltest

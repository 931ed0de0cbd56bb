#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// The temporary home folder every test process runs in (HOME and XDG_* point inside it).
juce::File testHome();

// Repository root, for committed fixtures and resources.
juce::File sourceDir();
} // namespace mireltest

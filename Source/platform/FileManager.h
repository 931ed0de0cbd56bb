#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Shows the file manager with the item selected: org.freedesktop.FileManager1.ShowItems on the
// session bus, else the default application on the item's parent folder. True when either started.
bool revealInFileManager (const juce::File& item);
} // namespace mirel::platform

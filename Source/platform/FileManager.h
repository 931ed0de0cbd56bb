#pragma once

#include <juce_core/juce_core.h>

namespace mirel::platform
{
// Opens a folder with the desktop's default application (xdg-open, an argument list). True when
// the opener ended well, or still runs after waitMs (on a desktop without an opener of its own,
// xdg-open runs the file manager itself and stays until it is closed); false when there is no
// opener or it found nothing to open a folder with. Waits: call it off the message thread.
bool openFolder (const juce::File& folder, int waitMs = 5000);

// Shows the file manager with the item selected: org.freedesktop.FileManager1.ShowItems on the
// session bus, else openFolder on the item's parent folder. True when either showed it. Waits
// like openFolder.
bool revealInFileManager (const juce::File& item, int waitMs = 5000);
} // namespace mirel::platform

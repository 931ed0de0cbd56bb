#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Shows item in the file manager: selected in its folder, or (selected false) the folder item
// itself opened. The desktop is asked and waited for off the message thread; when nothing showed
// it, a failure toast says so and where the folder is. The toast belongs to anchor's window and is
// left out when a given anchor is gone by then. Call on the message thread.
void showInFileManagerOrSay (const juce::File& item, bool selected, juce::Component* anchor);

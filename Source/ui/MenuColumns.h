#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A copy of menu whose columns start at its sections (a section header or a separator begins one)
// when the menu is taller than maxHeight: JUCE's own split counts items and can leave a header at
// the foot of one column with its items in the next. The columns are as even as the sections
// allow; a separator that would begin a column is left out. A menu that fits is copied as it is.
// Heights are measured as the menu window measures them, with the look and feel given (which the
// copy also uses).
juce::PopupMenu withColumnsAtSections (const juce::PopupMenu& menu, int maxHeight, juce::LookAndFeel& lookAndFeel,
                                       const juce::PopupMenu::Options& options = {});

// The room a menu opened at screenArea has for its height: its display's user area, less the
// margin the menu window keeps.
int menuHeightRoomAt (juce::Rectangle<int> screenArea);

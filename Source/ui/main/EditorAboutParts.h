#pragma once

#include <juce_core/juce_core.h>

namespace mainwindow
{
// Only web pages over https and mail addresses leave the About page: the desktop's opener also
// honours file: and custom schemes.
bool isOpenableAboutLink (const juce::String& target);
// Opens an accepted link with the desktop's default application; false when refused or not started.
bool openAboutLink (const juce::String& target);

// The About page's Livestream notice: the reason this computer cannot run it, or the server's
// pause; empty in the plug-in and when nothing is wrong.
juce::String livestreamNotice (bool application);

// The server has switched the Livestream tab off for this version (EditorLayout.cpp).
bool livestreamOffByServer();
} // namespace mainwindow

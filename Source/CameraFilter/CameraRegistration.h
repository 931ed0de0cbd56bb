#pragma once

// Registration of "Mirel Camera" for the user's sessions: the XDG autostart entry that starts the
// camera program with the desktop and the registration record the studio's check reads.

#include <juce_core/juce_core.h>

#include <string>

namespace mrcam::ds
{
// appDataFolder()/"mirel-camera.json" and roamingAppDataFolder()/"autostart/mirel-camera.desktop".
juce::File registrationRecordFile();
juce::File autostartEntryFile();

// The Exec value that runs program: quoted by the Desktop Entry rules where it needs quotes, "%"
// doubled, then escaped as a key file's string.
std::string desktopEntryExec (const std::string& program);
// The whole autostart entry for program.
juce::String autostartEntryText (const juce::File& program);
// {"version": 1, "program": …, "autostart": …}.
juce::String registrationRecordText (const juce::File& program);

// The command line's three ways: serve (no option), "--register" and "--unregister". Messages go
// to stderr; the result is the exit code.
int registerCamera (const juce::File& program);
int unregisterCamera();
} // namespace mrcam::ds

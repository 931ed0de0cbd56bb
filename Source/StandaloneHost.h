#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

// Run-time tests of the program build, false or null in the plug-in.

// The application object of the program exists.
bool standaloneApplicationExists();

// The device manager of JUCE's standalone holder, when there is one.
juce::AudioDeviceManager* standaloneDeviceManager();

// Has the standalone holder store the processor's state in the settings file; false without one.
bool saveStandalonePluginState();

// Xruns of the program's open device (the device's own count, at least 0, plus the device
// manager's overloaded callbacks); -1 without a holder or an open device. Message thread.
int standaloneXrunCount();
int xrunCountOf (const juce::AudioDeviceManager* manager);

// The holder's own "Save current state" chooser and write (through a temporary file). False without a holder.
bool askStandaloneToSaveState();

// The state file used last ("lastStateFile" of the holder's settings) through suggestedStateFile.
juce::File standaloneLastStateFile();

// Where the state chooser starts: the last file when its folder exists and it is neither a folder
// nor the Documents folder's path (JUCE's default when none was used),
// else "Mirel Studio state" in the Documents folder, or in the home folder without one.
juce::File suggestedStateFile (const juce::File& last, const juce::File& documents, const juce::File& home);

// Keeps the file as the one used last.
void rememberStandaloneStateFile (const juce::File& file);

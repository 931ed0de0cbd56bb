#pragma once

#include <juce_core/juce_core.h>

// Copies of the user's settings files under "backups" in the data folder, so that an update
// cannot lose them: one snapshot folder per backup (the newest 10 are kept) and "latest_valid",
// the last good copy of each file.
namespace settingsbackup
{
inline constexpr int snapshotsKept = 10;

// Makes a snapshot; false only when the snapshot folder could not be made.
bool backupSettings (const juce::File& dataFolder);

// Puts back the last good copy of a settings file that is missing, empty or broken.
void restoreMissingFromBackup (const juce::File& dataFolder);
} // namespace settingsbackup

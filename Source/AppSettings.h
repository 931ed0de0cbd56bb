#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <atomic>
#include <memory>

// The program's one settings file, "Mirel Studio.settings", and the text size kept in it.

// The application's open settings while the program runs; null otherwise and in the plug-in.
extern std::atomic<juce::PropertiesFile*> globalSettings;

// Set by the factory-reset confirmation right before the quit request; never cleared.
extern std::atomic<bool> factoryResetRequested;

// Options of the settings file; the application gives the suffix ".settings", other callers "settings".
juce::PropertiesFile::Options settingsFileOptions (const juce::String& suffix = "settings");

// Full path of "Mirel Studio.settings".
juce::File settingsFileLocation();

// A new settings object on the file, read from disk now. A caller that changes a key saves it and
// mirrors the key into globalSettings (see setSettingsValue).
std::unique_ptr<juce::PropertiesFile> openSettingsFile();

// Writes one key through its own settings object, saves at once when it changed, and mirrors it
// into globalSettings when that is set. When the file cannot be written the value is kept for the
// rest of the session: every settings object opened later reads it.
void setSettingsValue (const juce::String& key, const juce::var& value);

// Whether a write of the settings file failed and values live only in memory.
bool settingsUnsaved();
// The settings file's path the first time a write failed, once per session; empty otherwise.
juce::String takeSettingsSaveFailure();

// A settings file that exists but is not a readable properties file is moved aside, so that the
// program starts on defaults without overwriting it. Returns where it went (or an empty file).
juce::File keepBrokenSettingsFileAside (const juce::File& file);
// Where the first unreadable settings file of the session was kept, once; empty otherwise.
juce::String takeSettingsResetNotice();

// True when the bytes are a settings file the properties class reads safely.
bool isReadableSettingsText (const void* data, size_t size);

// Text size: 0 normal, 1 large, 2 extra large.
int getTextSize();
void setTextSize (int size);
int effectiveTextSize();
void applyTextScale();
float textScaleForSize (int size);

// The size that fits a usable display area of width x height logical pixels (at scale 1).
int fittingTextSize (int size, double width, double height);

// One-time import of the earlier product's settings file.
void importEarlierProductSettings (juce::PropertiesFile& settings);
void importEarlierProductSettings (juce::PropertiesFile& settings, const juce::File& earlierFile);
juce::File earlierProductSettingsFile();

// Clears every key of the settings file but "language" and the import flag, and deletes "assistant.key".
void factoryResetSettings (const juce::File& settingsFile);

// Starts the program again with the single argument "--after-factory-reset" (no shell). Returns the child's id or -1.
int relaunchAfterFactoryReset (const juce::File& executable);

// Where the assistant keeps its stored keys.
juce::File assistantKeyFile();

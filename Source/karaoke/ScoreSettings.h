#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Karaoke scoring options, stored as JSON under the settings key "scoreSettings".
struct ScoreSettings
{
    bool enabled = false;
    juce::String style = "tinh_nghich"; // remark style id, at most 40 characters
    int strictness = 1;                 // 0 easy going, 1 normal, 2 strict
    bool waitForClose = false;
    bool showName = true;
    bool overlayOn = false;
    juce::String overlayTheme = "mirel"; // at most 64 characters
    int overlayPort = 17890;             // 1024..65000
    bool overlayWindowGreen = false;
    int floatX = -1;                     // -1 = no saved position, else up to 20000
    int floatY = -1;

    static constexpr int maxStyleLength = 40;
    static constexpr int maxThemeLength = 64;

    juce::var toVar() const;

    // Starts from the defaults; a value that is not an object gives the defaults. Present
    // keys are converted, then cut or clamped to their ranges.
    static ScoreSettings fromVar (const juce::var& value);

    // Single-line JSON text, and the reader of it (broken or empty text gives the defaults).
    juce::String toJsonText() const;
    static ScoreSettings fromJsonText (const juce::String& text);

    bool operator== (const ScoreSettings& other) const;
    bool operator!= (const ScoreSettings& other) const { return ! operator== (other); }
};

inline constexpr const char* scoreSettingsKey = "scoreSettings";

ScoreSettings readScoreSettings (const juce::PropertiesFile& settings);

// Stores the record under "scoreSettings"; saving the file is left to the caller.
void writeScoreSettings (juce::PropertiesFile& settings, const ScoreSettings& scoreSettings);

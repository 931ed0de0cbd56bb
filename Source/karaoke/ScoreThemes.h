#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace karaoke
{
// A page the overlay server offers to browser sources, with the size suggested for one.
struct ScoreTheme
{
    juce::String id, name, description;
    bool builtIn = false;
    int width = 1280, height = 720;
};

// The themes carried in the program, in their fixed order (made once, safe from any thread).
const std::vector<ScoreTheme>& builtInScoreThemes();

// The embedded page of a built-in theme; null (and size 0) for any other id.
const char* builtInScoreThemePage (const juce::String& id, int& size);

// The user's own themes: "ScoreThemes" in the application-data folder, one sub-folder per theme.
juce::File scoreThemesFolder();

// The built-in themes, then each sub-folder of scoreThemesFolder with a valid id and an
// "index.html" (its "theme.json" gives name, description and size), in the listing's order.
std::vector<ScoreTheme> listUserScoreThemes();

// A theme id or path segment: 1 to 64 characters of A-Z a-z 0-9 - _ ., not starting with "." and
// without "..".
bool isValidThemeId (const juce::String& id);

// The Content-Type served for a file name by its extension; empty for a type that is not served.
juce::String mimeTypeFor (const juce::String& fileName);
} // namespace karaoke

#pragma once

#include "karaoke/SongScore.h"

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

namespace karaokescore
{
struct RemarkStyle
{
    juce::String id, name, description;
};

struct RemarkContext
{
    juce::String singer, song;
};

// Styles of interchangeable remark lines under fixed group keys ("result.a", "phrase.miss" ...),
// and the pick of one line that avoids the last ones picked. Message thread only.
class RemarkBank
{
public:
    static constexpr int maxLineLength = 240; // code points
    static constexpr int recentCount = 12;

    // One line of the style's group (the first style's group when the style has none), or empty.
    juce::String pickLine (const juce::String& styleId, const juce::String& group);

    // The trait group that says most about the song, or empty.
    static juce::String traitKey (const SongScore& result);

    juce::String resultRemark (const juce::String& styleId, const SongScore& result, const RemarkContext& context);
    juce::String challengeRemark (const juce::String& styleId, float bestScore, const juce::String& holder, bool self,
                                  const RemarkContext& context);
    juce::String eventRemark (const juce::String& styleId, const ScoreEvent& event, const RemarkContext& context);

    std::vector<RemarkStyle> styles; // built-in ones first, then the user's new ones
    std::map<juce::String, std::map<juce::String, juce::StringArray>> lines; // style id -> group -> lines
    juce::StringArray recent;        // oldest first
    juce::Random random;             // seeded randomly; tests may seed it
};

// Merges one parsed remark file into the bank; false when the root has no "styles" array.
bool parseRemarkStyles (RemarkBank& bank, const juce::var& root);

// Every {score} {grade} {gain} {longest} (with a result), then {singer} {song} {combo}.
juce::String fillRemarkPlaceholders (const juce::String& text, const SongScore* result, const RemarkContext& context, int combo);

// "ScoreComments.json" in the application-data folder.
juce::File remarksFile();

// The bank compiled into the program, as JSON text.
juce::String builtInRemarksText();

// Merges a remark file: a regular file under 2 MiB holding a remark JSON; anything else adds
// nothing. True when something was merged.
bool mergeRemarkFile (RemarkBank& bank, const juce::File& file);

// The built-in bank, then the user's file.
void loadRemarks (RemarkBank& bank);

// The file written for users who start their own remarks.
juce::String starterRemarksText();
} // namespace karaokescore

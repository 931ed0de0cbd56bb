/*
 * Checks the table of background scenes for its size, order, unique ids and clean texts.
 */
#include "BackgroundScenePresets.h"
#include "ui/TranslationFile.h"
#include <gtest/gtest.h>
#include <set>

TEST (BackgroundScenePresets, SeventeenScenesInOrderWithPrecomposedTexts)
{
    ASSERT_EQ (backgroundScenePresets.size(), 17u);
    EXPECT_STREQ (backgroundScenePresets.front().id, "night-drive");
    EXPECT_STREQ (backgroundScenePresets[12].id, "rain-window");
    EXPECT_STREQ (backgroundScenePresets.back().id, "violet-glow");

    std::set<juce::String> ids;
    for (const auto& s : backgroundScenePresets)
    {
        SCOPED_TRACE (s.id);
        EXPECT_TRUE (ids.insert (s.id).second) << "id twice";
        EXPECT_TRUE (juce::String (s.id).containsOnly ("abcdefghijklmnopqrstuvwxyz-"));
        for (const char* text : { s.title, s.category })
        {
            // Checked before the conversion, because fromUTF8 expects valid input; texts may take
            // up to 256 bytes.
            ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (text, 256));
            const auto t = juce::String::fromUTF8 (text);
            EXPECT_TRUE (t.isNotEmpty() && t == t.trim());
            EXPECT_TRUE (transcheck::isPrecomposedNfc (t)) << text;
        }
        EXPECT_EQ (s.titleText(), juce::String::fromUTF8 (s.title));
        // The top eight bits must be 0xff. A colour written with just six digits, such as
        // 0x00123456, gives 0 here and fails.
        EXPECT_EQ (s.accent >> 24, 0xffu);
        EXPECT_TRUE (s.badge);
    }
    // The title is read as UTF-8, not byte by byte.
    EXPECT_EQ (backgroundScenePresets[0].titleText().length(), 10);
}

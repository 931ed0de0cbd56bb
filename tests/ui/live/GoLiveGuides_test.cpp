/*
 * Checks the text goLiveGuideText() builds for an app index: one numbered line per step, in the
 * language in force when it is called. That language is shared state set by
 * i18n::applyTranslation(), so the test chooses it before reading a text and leaves it at true.
 */
#include "ui/live/GoLiveGuides.h"
#include "I18n.h"
#include <gtest/gtest.h>

TEST (GoLiveGuides, NumberedStepsTranslatedWhenShown)
{
    ASSERT_STREQ (goLiveGuides[0].appName, "TikTok LIVE");
    ASSERT_STREQ (goLiveGuides[1].appName, "OBS");
    ASSERT_STREQ (goLiveGuides[2].appName, "Streamlabs");

    i18n::applyTranslation (true);
    for (int app = 0; app < numGoLiveGuides; ++app)
    {
        const auto& guide = goLiveGuides[(size_t) app];
        juce::StringArray lines;
        lines.addTokens (goLiveGuideText (app), "\n", {});
        // Splitting at the line feeds leaves an empty token after the last one, so three steps
        // give four lines.
        ASSERT_EQ (lines.size(), guide.numSteps + 1) << guide.appName;
        EXPECT_TRUE (lines[guide.numSteps].isEmpty()) << "every step ends in a line feed";
        for (int i = 0; i < guide.numSteps; ++i)
            EXPECT_EQ (lines[i], juce::String (i + 1) + ".  " + guide.steps[i]);
    }
    // OBS here lists Mix Out as its sink's monitor.
    EXPECT_TRUE (goLiveGuideText (1).contains ("3.  **Audio Input Capture** > **Monitor of Mirel Mix Out**.\n"));
    EXPECT_TRUE (goLiveGuideText (-1).isEmpty());
    EXPECT_TRUE (goLiveGuideText (3).isEmpty());

    i18n::applyTranslation (false);
    const auto vi = goLiveGuideText (2);
    EXPECT_TRUE (vi.startsWith ("1.  **Add Source** > **Video Capture Device** > **Mirel Camera**.\n2.  "));
    EXPECT_TRUE (vi.contains (juce::String::fromUTF8 ("\n2.  Chọn bố cục dọc cho TikTok.\n")));
    i18n::applyTranslation (true);
}

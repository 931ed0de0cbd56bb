// The karaoke window's recording control on the content without a web view: the button's text
// and width, the track-count badge and the ticked choice per stem mask, the menu's items and
// choices, and which cell a press reaches.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/SongPanelDrawing.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"

#include "support/MenuWindows.h"
#include "support/SongPanelTestBase.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// Drives the content directly: tests set the recorder's fields and the stem mask on the processor,
// then read the content's texts, menu and pixels, so no audio is recorded.
struct RecordControlsTest : mireltest::SongPanelTestBase
{
    RecordControlsTest() : SongPanelTestBase (xserver, "record-controls") {}

    // The recorder's published state as a running take shows it.
    void showTake (double seconds)
    {
        // The shown length is samples over rate, so 65 s becomes 3,120,000 samples at 48 kHz. The
        // flag stays set for the rest of the test.
        processor->recorder.sampleRate = 48000.0;
        processor->recorder.samplesWritten = (juce::int64) (seconds * 48000.0);
        processor->recorder.recording = true;
    }

    // The first match wins. The tooltip must be passed translated, and callers assert on the
    // result because no match gives nullptr.
    const KaraokeWindow::Content::Hotspot* hotspotWithTooltip (const juce::String& tip) const
    {
        for (const auto& h : content->hotspots)
            if (h.tooltip == tip)
                return &h;
        return nullptr;
    }
};

TEST_F (RecordControlsTest, ButtonTextAndWidth)
{
    const auto font = juce::Font (13.0f, juce::Font::bold);
    EXPECT_EQ (content->recordButtonText(), TRANS ("Audio Rec"));
    EXPECT_EQ (content->recordControlsWidth(), (int) std::ceil (font.getStringWidthFloat (TRANS ("Audio Rec"))) + 158);
    struct Case
    {
        double seconds;
        const char* time;
    };
    // Hours appear only when there are any: 3725 s is 1 h 2 min 5 s. Part seconds are dropped, so
    // 0.4 s reads 00:00.
    for (const auto& c : { Case { 65.0, "01:05" }, Case { 3725.0, "01:02:05" }, Case { 0.4, "00:00" } })
    {
        showTake (c.seconds);
        EXPECT_EQ (content->recordButtonText(), TRANS ("Stop") + " " + c.time) << c.seconds;
    }
    // The flag and the 19200 samples of the last case remain, so only the division by a zero rate
    // is tested.
    processor->recorder.sampleRate = 0.0;
    EXPECT_EQ (content->recordButtonText(), TRANS ("Stop") + " 00:00") << "no rate: no length";
}

TEST_F (RecordControlsTest, BadgeAndTickPerStemMask)
{
    struct Case
    {
        int mask, tracks, ticked;
    };
    // The badge counts the mask's bits, with 0 counted as one track. The tick needs an exact mask:
    // 3 and 5 both have two bits, yet only 3 matches a menu choice.
    for (const auto& c : { Case { 1, 1, 1 }, Case { 3, 2, 2 }, Case { 11, 3, 3 }, Case { 15, 4, 4 }, Case { 5, 2, 0 },
                           Case { 0, 1, 1 }, Case { 13, 3, 0 } })
    {
        EXPECT_EQ (takeTrackCount (c.mask), c.tracks) << c.mask;
        processor->setRecordStems (c.mask);
        int ticked = 0;
        const auto menu = content->tracksPerTakeItems();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().isTicked)
                ticked = it.getItem().itemID;
        EXPECT_EQ (ticked, c.ticked) << c.mask;
    }
}

TEST_F (RecordControlsTest, TheMenuIsDisabledWhileRecordingAndALateChoiceIsIgnored)
{
    processor->setRecordStems (1);
    // Choice 3 stores mask 11 (1 + 2 + 8), the same pair as in the badge test. A result of 0 is
    // what a popup menu gives when closed without a choice.
    content->tracksPerTakeChosen (3);
    EXPECT_EQ (processor->getRecordStems(), 11);
    content->tracksPerTakeChosen (0);
    EXPECT_EQ (processor->getRecordStems(), 11) << "dismissed";

    showTake (5.0);
    int items = 0, enabled = 0;
    const auto menu = content->tracksPerTakeItems();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID > 0)
            ++items, enabled += it.getItem().isEnabled ? 1 : 0;
    EXPECT_EQ (items, 4);
    EXPECT_EQ (enabled, 0);
    // Such a choice can come from a menu opened before the take began. Choice 4 would otherwise
    // store mask 15.
    content->tracksPerTakeChosen (4);
    EXPECT_EQ (processor->getRecordStems(), 11);
}

TEST_F (RecordControlsTest, PressesReachTheirCells)
{
    content->setVisible (true);
    content->addToDesktop (0);
    paintOnce();
    const auto* video = hotspotWithTooltip (TRANS ("Make a video from the take you just sang"));
    const auto* recordings = hotspotWithTooltip (TRANS ("Recordings: listen, edit, make a video"));
    ASSERT_NE (video, nullptr);
    ASSERT_NE (recordings, nullptr);
    // getRight() is exclusive, so equality means the cells touch without a gap or overlap.
    EXPECT_EQ (video->bounds.getRight(), recordings->bounds.getX());
    EXPECT_EQ (recordings->bounds.getWidth(), 36);

    // The tracks cell, just left of the video cell, opens the menu over the whole control.
    press ({ video->bounds.getX() - 10, video->bounds.getCentreY() });
    // The menu window appears asynchronously, so the message loop has to run before it can be
    // found, and again after the dismissal so it can close.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 3000));
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (50);
    content->removeFromDesktop();

    // Outside a karaoke window the other cells do nothing.
    paintOnce();
    // 80 pixels left of the video cell is past the tracks cell, in the main cell that would start
    // a take.
    press ({ video->bounds.getX() - 80, video->bounds.getCentreY() });
    EXPECT_FALSE (processor->recorder.recording.load());
}

TEST_F (RecordControlsTest, TheControlTurnsRedWhileRecording)
{
    paintOnce();
    const auto* video = hotspotWithTooltip (TRANS ("Make a video from the take you just sang"));
    ASSERT_NE (video, nullptr);
    const juce::Point<int> inMain (video->bounds.getX() - 60, video->bounds.getY() + 4);
    // Keeps the pointer away from the sampled pixel, so that only the recording state differs
    // between the two paints.
    content->mousePos = { 1, 1 };
    EXPECT_FALSE (near (paintOnce().getPixelAt (inMain.x, inMain.y), lf.palette.danger, 30));
    showTake (2.0);
    EXPECT_TRUE (near (paintOnce().getPixelAt (inMain.x, inMain.y), lf.palette.danger, 30));
}
} // namespace

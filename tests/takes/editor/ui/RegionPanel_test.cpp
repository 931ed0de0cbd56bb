// The region panel: rows, the value texts, one before-change per gesture, the sends under a note,
// the sizes, the layout and the Clear region button.
#include "takes/editor/ui/RegionPanel.h"

#include "support/InstalledLookAndFeel.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
// The panel puts this character, not a hyphen, before negative values. It is built from UTF-8
// because a juce::String made from a plain literal expects ASCII.
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);

// Records what the panel reports, in order, so a test can check both how often a callback ran and
// that "before" came ahead of "changed".
class RegionPanelTest : public mireltest::InstalledLookAndFeel
{
protected:
    // The region's values are start, end, voice dB, music dB, reverb send and echo send; the last
    // four are rows 0 to 3. The callbacks write to the fixture, so the panel must not outlive it.
    std::unique_ptr<RegionPanel> make (const TakeEdit::Region& region, const juce::String& note = {})
    {
        auto p = std::make_unique<RegionPanel> (lf, region, note);
        p->onBeforeChange = [this] { calls.add ("before"); };
        p->onRegionChanged = [this] (const TakeEdit::Region& r) {
            calls.add ("changed");
            last = r;
        };
        return p;
    }

    // A point in the slider's own coordinates, since the events go straight to the slider and not
    // through the panel.
    juce::Point<float> along (RegionPanel& p, int row, double fraction)
    {
        const auto b = p.slider (row).getLocalBounds().toFloat();
        return { b.getX() + (float) fraction * b.getWidth(), b.getCentreY() };
    }

    juce::StringArray calls;
    TakeEdit::Region last;
};
} // namespace

TEST_F (RegionPanelTest, RowsValuesAndTitle)
{
    // 65.26 s is rounded to tenths for the title, 01:05.3. A send of 0 reads "Off", while the
    // gains carry a sign.
    auto p = make ({ 65.26, 70.0, -0.5f, 1.5f, 0.0f, 35.0f });
    EXPECT_EQ (p->getWidth(), 420);
    EXPECT_EQ (p->getHeight(), 272);
    EXPECT_EQ (p->title(), "Region 01:05.3 to 01:10.0");
    EXPECT_EQ (p->valueText (0), minus + "0.5 dB");
    EXPECT_EQ (p->valueText (1), "+1.5 dB");
    EXPECT_EQ (p->valueText (2), "Off");
    EXPECT_EQ (p->valueText (3), "35 %");
    struct Range
    {
        double low, high, step;
    };
    const Range ranges[] = { { -24.0, 12.0, 0.5 }, { -24.0, 12.0, 0.5 }, { 0.0, 100.0, 1.0 }, { 0.0, 100.0, 1.0 } };
    for (int i = 0; i < 4; ++i)
    {
        auto& s = p->slider (i);
        EXPECT_EQ (s.getMinimum(), ranges[i].low) << i;
        EXPECT_EQ (s.getMaximum(), ranges[i].high) << i;
        EXPECT_EQ (s.getInterval(), ranges[i].step) << i;
        EXPECT_TRUE (s.isEnabled()) << i;
        EXPECT_EQ (s.isDoubleClickReturnEnabled(), i < 2) << i;
    }
    EXPECT_TRUE (calls.isEmpty()) << "nothing reported at construction";
    EXPECT_EQ (RegionPanel::formatTime (0.04), "00:00.0");
    // Rounding has to come before the split into minutes, or this would read 00:60.0.
    EXPECT_EQ (RegionPanel::formatTime (59.96), "01:00.0");
    EXPECT_EQ (RegionPanel::formatTime (3599.94), "59:59.9");

    // Layout at the built size: header 36, rows 44, footer 48 with the button right-aligned.
    EXPECT_EQ (p->rowBounds (0), juce::Rectangle<int> (14, 42, 392, 44));
    EXPECT_EQ (p->rowBounds (3).getBottom(), 218);
    // 28 px centred in the 44 px row: 42 + 8 = 50. The slider ends at 342, which leaves 64 px of
    // the row to its right.
    EXPECT_EQ (p->slider (0).getBounds(), juce::Rectangle<int> (128, 50, 214, 28));
    EXPECT_EQ (p->clearButton().getRight(), 406);
    EXPECT_EQ (p->clearButton().getHeight(), 30);
    EXPECT_EQ (p->clearButton().getCentreY(), 218 + 24);
}

TEST_F (RegionPanelTest, OneBeforeChangePerGesture)
{
    auto p = make ({ 65.26, 70.0, -6.0f, 0.0f, 20.0f, 0.0f });
    auto& voice = p->slider (0);

    // Double-click on a dB row: back to 0, announced once.
    voice.mouseDoubleClick (mireltest::mouseEventAt (voice, along (*p, 0, 0.2), left));
    EXPECT_EQ (calls, juce::StringArray ({ "before", "changed" }));
    EXPECT_EQ (last.voiceDb, 0.0f);
    EXPECT_EQ (p->valueText (0), "0.0 dB");
    EXPECT_EQ (last.reverbSend, 20.0f);

    // Alt+click does the same.
    p->slider (1).setValue (-3.0, juce::sendNotificationSync);
    calls.clear();
    auto& music = p->slider (1);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
    // A plain press this far right would set a high gain; with Alt held the position must not
    // count.
    music.mouseDown (mireltest::mouseEventAt (music, along (*p, 1, 0.9), alt));
    music.mouseUp (mireltest::mouseEventAt (music, along (*p, 1, 0.9), alt));
    EXPECT_EQ (calls, juce::StringArray ({ "before", "changed" }));
    EXPECT_EQ (last.musicDb, 0.0f);

    // A drag: one before-change at the start, a change for every step.
    calls.clear();
    auto& reverb = p->slider (2);
    const auto from = along (*p, 2, 0.1);
    reverb.mouseDown (mireltest::mouseEventAt (reverb, from, left));
    for (double f : { 0.3, 0.5, 0.7 })
        reverb.mouseDrag (mireltest::mouseEventAt (reverb, along (*p, 2, f), left, from, true));
    reverb.mouseUp (mireltest::mouseEventAt (reverb, along (*p, 2, 0.7), left, from, true));
    ASSERT_GE (calls.size(), 4);
    EXPECT_EQ (calls[0], "before");
    // Searches from index 1, past the one expected "before". A second would give the user an extra
    // undo step in a single drag.
    EXPECT_EQ (calls.indexOf ("before", false, 1), -1) << calls.joinIntoString (",");
    EXPECT_EQ (last.reverbSend, (float) reverb.getValue());
    // Kept loose, as the slider's track need not span its full width: 0.7 along is near 70 but not
    // exactly so.
    EXPECT_GT (last.reverbSend, 50.0f);

    // A change made without a drag (a key, say) is announced on its own; no callbacks is fine.
    calls.clear();
    p->slider (3).setValue (12.0, juce::sendNotificationSync);
    EXPECT_EQ (calls, juce::StringArray ({ "before", "changed" }));
    p->onBeforeChange = nullptr;
    p->onRegionChanged = nullptr;
    p->slider (3).setValue (13.0, juce::sendNotificationSync);
    // Without listeners the panel must still store the value.
    EXPECT_EQ (p->getRegion().echoSend, 13.0f);
}

TEST_F (RegionPanelTest, WithANoteTheSendsAreOffAndThePanelTaller)
{
    // The text adds 38 px to the height, 272 + 38 = 310, and turns both sends off. The region
    // arrives with sends of 40 and 60.
    auto p = make ({ 65.26, 70.0, 2.0f, 0.0f, 40.0f, 60.0f }, "Reverb and Echo need Vocal (dry).wav");
    EXPECT_EQ (p->getHeight(), 310);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (p->slider (i).isEnabled(), i < 2) << i;
        EXPECT_FLOAT_EQ (p->slider (i).getAlpha(), i < 2 ? 1.0f : 0.4f) << i;
    }
    p->slider (0).setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (last.voiceDb, 3.0f);
    // Changing the voice row reports the whole region, and under a note both sends go out as 0
    // instead of the 40 and 60 that came in.
    EXPECT_EQ (last.reverbSend, 0.0f);
    EXPECT_EQ (last.echoSend, 0.0f);
    EXPECT_GE (p->clearButton().getY(), p->rowBounds (3).getBottom() + 38);
}

TEST_F (RegionPanelTest, ClearButtonHoverAndPress)
{
    auto p = make ({ 65.26, 70.0, 1.0f, 0.0f, 0.0f, 0.0f });
    const auto inside = p->clearButton().getCentre();
    const auto outside = p->rowBounds (0).getCentre();

    // The press has to be harmless while onClear is empty, since calling an empty std::function
    // throws.
    p->mouseDown (mireltest::mouseAt (*p, inside)); // no onClear: nothing
    int cleared = 0;
    p->onClear = [&] { ++cleared; };
    p->mouseDown (mireltest::mouseAt (*p, outside));
    EXPECT_EQ (cleared, 0);
    // The button acts on the press; no release is sent.
    p->mouseDown (mireltest::mouseAt (*p, inside));
    EXPECT_EQ (cleared, 1);

    p->mouseMove (mireltest::mouseAt (*p, inside));
    EXPECT_TRUE (p->isClearHovered());
    EXPECT_EQ (p->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    p->mouseMove (mireltest::mouseAt (*p, outside));
    EXPECT_FALSE (p->isClearHovered());
    // Hovers again first, so that leaving the panel has a state to clear.
    p->mouseMove (mireltest::mouseAt (*p, inside));
    p->mouseExit (mireltest::mouseAt (*p, { -1, -1 }));
    EXPECT_FALSE (p->isClearHovered());
    // Clearing is reported through onClear alone, without a before-change or a changed region from
    // the panel.
    EXPECT_TRUE (calls.isEmpty());
}

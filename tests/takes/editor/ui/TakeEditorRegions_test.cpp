// The take editor's regions: the Adjust region chip beside the silence chip, the overlay and its
// label at three widths, the region panel in its call-out box, Clear region and closing the editor
// while the box is open.
#include "takes/editor/ui/TakeEditor.h"

#include "takes/editor/ui/RegionPanel.h"
#include "ui/TextMeasure.h"

#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/TakeEditorRig.h"

#include <gtest/gtest.h>

namespace
{
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

class TakeEditorRegionsTest : public mireltest::TakeEditorRig
{
protected:
    // The call-out box goes after the editor.
    void closeViews() override
    {
        TakeEditorRig::closeViews();
        mireltest::pumpFor (50);
    }

    TakeEditor& open (bool dry = true)
    {
        juce::StringArray lines { "Vocal (processed).wav", "Backing.wav" };
        if (dry)
            lines.add ("Vocal (dry).wav");
        auto& e = TakeEditorRig::open (makeTake (dry ? "Dry" : "Lines", lines, 10.0));
        EXPECT_TRUE (e.isLoaded());
        return e;
    }
};
} // namespace

TEST_F (TakeEditorRegionsTest, ChipBesideTheSilenceChip)
{
    auto& e = open();
    e.setSelection (2.0, 2.019);
    EXPECT_TRUE (e.silenceChipBounds().isEmpty());
    EXPECT_TRUE (e.regionChipBounds().isEmpty());
    e.openRegionPanel();
    EXPECT_EQ (e.getRegionBox(), nullptr) << "a selection under 0.02 s opens nothing";

    e.setSelection (2.0, 3.0);
    const auto silence = e.silenceChipBounds(), chip = e.regionChipBounds();
    ASSERT_FALSE (chip.isEmpty());
    EXPECT_EQ (chip.getX(), silence.getRight() + 8);
    EXPECT_EQ (chip.getY(), silence.getY());
    EXPECT_EQ (chip.getHeight(), silence.getHeight());
    EXPECT_EQ (chip.getWidth(), textmeasure::width ("Adjust region", juce::Font (12.5f, juce::Font::bold)) + 49);
    EXPECT_EQ (e.hitTestZone (chip.getCentre()), TakeEditorLayout::regionChip);

    e.setSelection (e.takeLength() - 1.0, e.takeLength());
    const auto atEnd = e.silenceChipBounds();
    EXPECT_EQ (e.regionChipBounds().getRight(), atEnd.getX() - 8) << "left of the silence chip at the right end";
    EXPECT_LE (e.regionChipBounds().getRight(), e.getLayout().content.getRight() - 4);
}

TEST_F (TakeEditorRegionsTest, LabelOnOneLineOnePartPerLineOrNone)
{
    const auto r = TakeEdit::Region { 2.0, 2.5, -3.0f, 0.0f, 0.0f, 25.0f };
    const juce::String joined = "Voice " + minus + "3.0 dB" + textmeasure::separator() + "Echo 25 %";
    EXPECT_EQ (joined, "Voice " + minus + juce::String (juce::CharPointer_UTF8 ("3.0 dB \xc2\xb7 Echo 25 %")));
    const juce::Font font (10.5f, juce::Font::bold);
    const float oneLine = (float) textmeasure::width (joined, font) + 10.0f;
    const float perPart = (float) textmeasure::width ("Voice " + minus + "3.0 dB", font) + 10.0f;
    EXPECT_EQ (TakeEditor::regionLabelLines (r, oneLine), juce::StringArray (joined));
    EXPECT_EQ (TakeEditor::regionLabelLines (r, oneLine - 1.0f), juce::StringArray (juce::String ("Voice ") + minus + "3.0 dB", juce::String ("Echo 25 %")));
    EXPECT_TRUE (TakeEditor::regionLabelLines (r, perPart - 1.0f).isEmpty());
    EXPECT_TRUE (TakeEditor::regionLabelLines (TakeEdit::Region { 2.0, 3.0, 0.0f, 0.0f, 0.0f, 0.0f }, 1000.0f).isEmpty());
    TakeEdit::Region all = r;
    all.musicDb = 1.5f;
    all.reverbSend = 0.4f;
    EXPECT_EQ (TakeEditor::regionLabelLines (all, 1000.0f)[0],
               "Voice " + minus + "3.0 dB" + textmeasure::separator() + "Music +1.5 dB" + textmeasure::separator() + "Reverb 0 %"
                   + textmeasure::separator() + "Echo 25 %");

    // Painted at three zoom levels: the box is lines × 13 + 6 px high (8 without text), 22 px above
    // the bottom, in amber for a region with a send.
    auto& e = open();
    e.edit().setRegion (r);
    const auto& pal = lf.palette;
    struct Zoom
    {
        float spanWidth;
        int lines;
    };
    const Zoom zooms[] = { { oneLine + 20.0f, 1 }, { juce::jmin (oneLine - 20.0f, perPart + 20.0f), 2 }, { perPart - 20.0f, 0 } };
    const float top = 40.0f, bottom = 300.0f;
    for (const auto& z : zooms)
    {
        e.setView (1.5, 0.5 * (double) e.getLayout().content.getWidth() / z.spanWidth);
        const float x0 = e.timeToX (2.0), x1 = e.timeToX (2.5);
        ASSERT_NEAR (x1 - x0, z.spanWidth, 2.0f);
        EXPECT_EQ (TakeEditor::regionLabelLines (r, x1 - x0).size(), z.lines);
        juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            e.paintRegions (g, top, bottom);
        }
        const int boxHeight = z.lines == 0 ? 8 : z.lines * 13 + 6;
        const int cx = (int) std::lround ((x0 + x1) / 2.0f), boxTop = (int) bottom - 22 - boxHeight;
        const auto fill = image.getPixelAt (cx, (int) top + 5), inBox = image.getPixelAt (cx + 3, boxTop + 1),
                   above = image.getPixelAt (cx + 3, boxTop - 2), below = image.getPixelAt (cx, (int) bottom - 20);
        EXPECT_NEAR (fill.getAlpha(), 18, 2) << z.lines;
        EXPECT_GT (inBox.getAlpha(), 60) << z.lines;
        EXPECT_NEAR (above.getAlpha(), 18, 2) << z.lines;
        EXPECT_NEAR (below.getAlpha(), 18, 2) << z.lines;
        EXPECT_NEAR (inBox.getHue(), pal.accentAmber.getHue(), 0.02f) << "a send: amber";
        int textPixels = 0;
        for (int y = boxTop; y < boxTop + boxHeight; ++y)
            for (int x = (int) x0 + 2; x < (int) x1 - 2; ++x)
                textPixels += image.getPixelAt (x, y).getAlpha() > 140 ? 1 : 0;
        EXPECT_EQ (textPixels > 0, z.lines > 0) << z.lines;
        EXPECT_GT (image.getPixelAt ((int) x0, (int) top + 5).getAlpha(), 100) << "edge line";
    }

    // Without a send the region is cyan.
    e.edit().setRegion (TakeEdit::Region { 2.0, 2.5, -3.0f, 0.0f, 0.0f, 0.0f });
    juce::Image image (juce::Image::ARGB, e.getWidth(), e.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        e.paintRegions (g, top, bottom);
    }
    const auto cyan = image.getPixelAt ((int) std::lround (e.timeToX (2.25)), (int) bottom - 22 - 8 + 1);
    EXPECT_NEAR (cyan.getHue(), pal.accentCyan.getHue(), 0.02f);
}

TEST_F (TakeEditorRegionsTest, PanelEditsUndoesAndClears)
{
    auto& e = open();
    e.edit().setRegion (TakeEdit::Region { 1.5, 2.8, -3.0f, 0.0f, 0.0f, 0.0f });
    e.edit().setRegion (TakeEdit::Region { 2.9, 4.0, 0.0f, 0.0f, 0.0f, 30.0f });
    e.setSelection (2.0, 3.0);
    e.openRegionPanel();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return e.getRegionPanel() != nullptr && e.getRegionPanel()->isShowing(); }));
    auto& panel = *e.getRegionPanel();
    EXPECT_EQ (panel.getHeight(), 272) << "a dry voice: no note";
    EXPECT_EQ (panel.getRegion().start, 2.0);
    EXPECT_EQ (panel.getRegion().end, 3.0);
    EXPECT_EQ (panel.getRegion().voiceDb, -3.0f) << "the values of the region at the midpoint";
    EXPECT_EQ (panel.getRegion().echoSend, 0.0f);

    panel.slider (1).setValue (2.0, juce::sendNotificationSync);
    ASSERT_EQ (e.edit().regions.size(), 3u);
    EXPECT_EQ (e.edit().regions[1].start, 2.0);
    EXPECT_EQ (e.edit().regions[1].musicDb, 2.0f);
    EXPECT_EQ (e.edit().regions[1].voiceDb, -3.0f);
    e.undo();
    EXPECT_EQ (e.edit().regions.size(), 2u) << "one undo step for the change";
    e.redo();
    EXPECT_EQ (e.edit().regions.size(), 3u);

    panel.onClear();
    ASSERT_EQ (e.edit().regions.size(), 2u);
    EXPECT_EQ (e.edit().regions[0].start, 1.5);
    EXPECT_EQ (e.edit().regions[0].end, 2.0) << "the outside part of an overlapping region stays";
    EXPECT_EQ (e.edit().regions[1].start, 3.0);
    EXPECT_EQ (e.edit().regions[1].echoSend, 30.0f);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return e.getRegionBox() == nullptr; })) << "Clear region closes the box";
    e.undo();
    EXPECT_EQ (e.edit().regions.size(), 3u);
}

TEST_F (TakeEditorRegionsTest, NoteWithoutADryVoiceAndClosingWhileOpen)
{
    auto& e = open (false);
    e.setSelection (2.0, 3.0);
    const juce::Point<int> chip = e.regionChipBounds().getCentre();
    e.mouseDown (mireltest::mouseAt (e, chip));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return e.getRegionPanel() != nullptr; })) << "a press on the chip opens the panel";
    juce::Component::SafePointer<RegionPanel> panel (e.getRegionPanel());
    EXPECT_EQ (panel->getHeight(), 310) << "the dry-voice note";
    panel->slider (3).setValue (50.0, juce::sendNotificationSync);
    EXPECT_EQ (e.edit().regions.size(), 0u) << "the disabled send reports 0: nothing to store";

    // The editor closes with the box open: its callbacks reach nothing, the box goes.
    editor.reset();
    ASSERT_NE (panel.getComponent(), nullptr);
    panel->slider (0).setValue (4.0, juce::sendNotificationSync);
    panel->onClear();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return panel.getComponent() == nullptr; }));
}

// The video maker window's geometry: its regions, child placement, preview frame and timeline
// mapping at the sizes the window takes.

#include "support/XServerWithWindowManager.h"
#include "support/VideoMakerRig.h"

#include "BackgroundScenePresets.h"

#include <cmath>

namespace
{
using Rect = juce::Rectangle<int>;
using W = VideoMakerWindow;

class VideoMakerLayout : public mireltest::VideoMakerRig
{
protected:
    VideoMakerWindow& window (int width, int height)
    {
        // Nothing waits for the analysis, since the rectangles checked here do not depend on it.
        auto& w = makeWindow (makeTake ("Song", { "Mix.wav" }));
        w.setSize (width, height);
        return w;
    }
};
} // namespace

TEST_F (VideoMakerLayout, TheInitialSizeGivesTheKnownRectangles)
{
    auto& w = window (1240, 880);
    // The button is offered only when a callback for it is set, and this window has none.
    EXPECT_FALSE (w.offersEditSound());
    EXPECT_TRUE (regionsOf (w, W::editSound).empty());
    // The parts fill the window: 38 + 642 + 200 = 880 down and 270 + 660 + 310 = 1240 across.
    EXPECT_EQ (w.timelineStrip, Rect (0, 680, 1240, 200));
    EXPECT_EQ (w.backgroundColumn, Rect (0, 38, 270, 642));
    EXPECT_EQ (w.previewArea, Rect (270, 38, 660, 642));
    EXPECT_EQ (w.settingsColumn, Rect (930, 38, 310, 642));
    // The height of 538 sets the size: 538 x 9 / 16 is 302 after dropping the fraction, centred at
    // 270 + (660 - 302) / 2 = 449.
    EXPECT_EQ (w.previewBounds(), Rect (449, 102, 302, 538));
    EXPECT_EQ (regionOf (w, W::play), Rect (449, 648, 32, 28));
    EXPECT_EQ (w.settingsViewport, Rect (944, 48, 282, 622));
    EXPECT_EQ (w.closeButton, Rect (1204, 6, 28, 26));
    EXPECT_EQ (w.maximiseButton, Rect (1170, 6, 28, 26));
    EXPECT_EQ (w.changeTakeButton.getRight(), 1160);

    const int lookX[] = { 944, 1017, 1087, 1158 }, lookW[] = { 70, 64, 65, 65 };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (regionOf (w, W::look, i), Rect (lookX[i], 48 + 20, lookW[i], 30)) << i;

    const auto scenes = regionsOf (w, W::scene);
    ASSERT_EQ (numBackgroundScenePresets, 17);
    ASSERT_FALSE (scenes.empty());
    for (const auto& s : scenes)
    {
        // Even scenes stand on the left and odd ones on the right, two to a row. Scene 5 is in row
        // 2, so it starts at x 139 and y 122 + 2 * 192 = 506.
        EXPECT_EQ (s.area, Rect (s.index % 2 == 0 ? 14 : 139, 122 + (s.index / 2) * 192, 117, 184)) << s.index;
        EXPECT_LT (s.area.getY(), 666) << "inside the visible band";
    }
    // Row 3 would start at 122 + 576 = 698, below the band's end at 666, so its scenes get no
    // region.
    EXPECT_EQ (scenes.size(), 6u) << "rows 0 to 2 reach into the band";

    EXPECT_EQ (w.levelLane, Rect (110, 712, 1116, 40));
    EXPECT_EQ (w.layerLane, Rect (110, 766, 1116, 52));
    // One region covers both lanes and the gap between them: from 712 down to 766 + 52 = 818.
    EXPECT_EQ (regionOf (w, W::timeline), Rect (110, 712, 1116, 106));
    // From left to right the lengths come in the order 2, 0, 1, each starting where the last one
    // ends: 14 + 116 = 130 and 130 + 160 = 290.
    const struct { int kind, index, x, width; } row[] = {
        { W::length, 2, 14, 116 }, { W::length, 0, 130, 160 }, { W::length, 1, 290, 90 },
        { W::quality, 0, 394, 70 }, { W::quality, 1, 464, 100 }, { W::exportVideo, 0, 1076, 150 },
    };
    for (const auto& r : row)
        EXPECT_EQ (regionOf (w, r.kind, r.index), Rect (r.x, 834, r.width, 36)) << r.kind << " " << r.index;
    // The status takes what is left between the quality buttons and the export button: 1076 - 578
    // = 498. The second button of the saved state shortens it to 348.
    EXPECT_EQ (w.statusArea, Rect (578, 834, 498, 36));
    EXPECT_EQ (w.settingsContentHeight, 596);
    EXPECT_TRUE (w.titleEditor.isVisible());
    EXPECT_TRUE (w.introEditor.isVisible());
    EXPECT_EQ (w.edgeResizer.getBounds(), Rect (0, 0, 1240, 880));

    // The buttons of the export states.
    w.exportState = W::saved;
    // The state alone does not move the buttons; the layout has to run again to swap them.
    w.resized();
    EXPECT_EQ (regionOf (w, W::openFolder), Rect (1076, 834, 150, 36));
    EXPECT_EQ (regionOf (w, W::exportAgain), Rect (926, 834, 140, 36));
    EXPECT_EQ (w.statusArea, Rect (578, 834, 348, 36));
    EXPECT_TRUE (regionsOf (w, W::exportVideo).empty());
    w.exportState = W::exporting;
    w.resized();
    EXPECT_EQ (regionOf (w, W::cancelExport), Rect (1076, 834, 150, 36));
    EXPECT_TRUE (regionsOf (w, W::exportAgain).empty());

    // The hit test: the last region added wins, outside every region the empty one.
    EXPECT_EQ (w.hitTest (juce::Point<int> (1210, 10)).kind, W::close);
    const auto nothing = w.hitTest (juce::Point<int> (600, 20));
    EXPECT_EQ (nothing.kind, W::none);
    EXPECT_EQ (nothing.index, -1);
    EXPECT_TRUE (nothing.area.isEmpty());
    EXPECT_EQ (w.hitTest (juce::Point<int> (1075, 840)).kind, W::none) << "right and bottom edges are outside";
    EXPECT_EQ (w.hitTest (juce::Point<int> (1076, 834)).kind, W::cancelExport);
}

TEST_F (VideoMakerLayout, TheMinimumSizeCutsTheSettingsAtTheViewport)
{
    auto& w = window (1000, 720);
    // The columns end at 720 - 200 = 520 and the viewport 10 above that, at 510. The content keeps
    // its 596 pixels, so 134 of them do not fit.
    EXPECT_EQ (w.settingsViewport, Rect (704, 48, 282, 462));
    EXPECT_EQ (w.settingsContentHeight, 596);
    // The bounds pick out the regions of the settings column: the header buttons lie above 48 and
    // the timeline strip below 510.
    for (const auto& r : w.hitRegions)
        if (r.area.getX() >= 704 && r.area.getY() >= 48 && r.area.getY() < 510)
        {
            EXPECT_TRUE (w.settingsViewport.contains (r.area)) << r.kind;
        }
    // The intro field (y 490 to 540) is cut by the edge at 510; the rows under it are out.
    EXPECT_TRUE (w.titleEditor.isVisible());
    EXPECT_TRUE (w.singerEditor.isVisible());
    EXPECT_FALSE (w.introEditor.isVisible());
    // The hidden field still gets its place. Visibility alone says whether it can be used, so a
    // test of its bounds would not notice that it is cut.
    EXPECT_EQ (w.introEditor.getBounds(), Rect (704, 490, 282, 50));
    for (const int kind : { W::introTime, W::showScore, W::watermark, W::showProgress })
        EXPECT_TRUE (regionsOf (w, kind).empty()) << kind;
    EXPECT_EQ (regionsOf (w, W::look).size(), 4u);

    // Scrolled to the end: the bottom rows come in, the looks row goes.
    w.settingsScroll = 596 - 462;
    // The scroll is now 596 - 462 = 134, the furthest it goes, so the last row ends exactly at the
    // viewport's bottom.
    w.resized();
    EXPECT_TRUE (w.introEditor.isVisible());
    for (const int kind : { W::introTime, W::showScore, W::watermark, W::showProgress })
        EXPECT_EQ (regionsOf (w, kind).size(), 1u) << kind;
    EXPECT_EQ (regionOf (w, W::showProgress).getBottom(), 510);
    EXPECT_TRUE (regionsOf (w, W::look).empty());
    EXPECT_TRUE (regionsOf (w, W::swatch).empty()) << "the position row is cut by the top edge";
    EXPECT_TRUE (regionsOf (w, W::visualPosition).empty());
    EXPECT_TRUE (w.dimSlider.isVisible());

    // The singer hint adds its line.
    w.settingsScroll = 0;
    w.showSingerHint = true;
    w.resized();
    // One hint line of 18 pixels: 596 + 18 = 614.
    EXPECT_EQ (w.settingsContentHeight, 614);
    EXPECT_EQ (w.singerHint, Rect (704, 48 + 418, 282, 18));
}

TEST_F (VideoMakerLayout, HeaderButtonsFollowTheirMeasuredTexts)
{
    auto& w = window (1240, 880);
    // A copy, since the layout below moves the button.
    const auto withoutEdit = w.changeTakeButton;
    w.onEditSound = [] (const juce::File&) {};
    w.resized();
    ASSERT_TRUE (w.offersEditSound());
    // The expected widths are measured with the same font and not written as numbers, so the test
    // holds whatever width the font gives the texts.
    const auto bold = juce::Font (ModernLookAndFeel::boldTypeface()).withHeight (13.0f);
    const int editWidth = (int) std::ceil (bold.getStringWidthFloat ("Edit the sound")) + 56;
    const int takeWidth = (int) std::ceil (bold.getStringWidthFloat ("Change the take")) + 70;
    // The buttons are placed from the right: each ends 10 pixels before the next one's left edge,
    // starting from the maximise button at 1170.
    EXPECT_EQ (w.editSoundButton, Rect (1170 - 10 - editWidth, 6, editWidth, 26));
    EXPECT_EQ (regionOf (w, W::editSound), w.editSoundButton);
    EXPECT_EQ (w.changeTakeButton, Rect (w.editSoundButton.getX() - 10 - takeWidth, 6, takeWidth, 26));
    EXPECT_EQ (withoutEdit, Rect (1160 - takeWidth, 6, takeWidth, 26));

    // In Vietnamese the widths are those of the translated texts.
    i18n::setLanguage (false);
    w.resized();
    EXPECT_EQ (w.editSoundButton.getWidth(), (int) std::ceil (bold.getStringWidthFloat (TRANS ("Edit the sound"))) + 56);
    // Guards the line above: if no translation were loaded, both widths would be those of the
    // English text and prove nothing.
    EXPECT_NE (TRANS ("Edit the sound"), "Edit the sound");
    // The language is shared by the whole process and has to be put back for later tests. The
    // checks before it are EXPECTs, so a failure among them still gets here.
    i18n::setLanguage (true);

    // The tidied note under the timeline's title.
    w.tidied = true;
    w.resized();
    EXPECT_EQ (w.tidiedNote.getPosition(), juce::Point<int> (104, 690));
    EXPECT_EQ (regionOf (w, W::tidiedLink), w.tidiedNote);
}

TEST_F (VideoMakerLayout, NarrowWindowsScenesUnderTheStripAndTheFrameShapes)
{
    {
        // Too narrow for the 426-pixel frame-shape row: it starts left of the preview area.
        auto& w = window (600, 720);
        // The two side columns leave 600 - 270 - 310 = 20 pixels. Less its margins that counts as
        // 0, so the row starts at 284 - 213 = 71, over the left column.
        EXPECT_EQ (w.previewArea.getWidth(), 20);
        EXPECT_EQ (regionOf (w, W::ratio, 0).getX(), 270 + 14 + (0 - 426) / 2);
        EXPECT_LT (regionOf (w, W::ratio, 0).getX(), w.previewArea.getX());
        EXPECT_EQ (regionOf (w, W::safeArea).getX(), regionOf (w, W::ratio, 0).getX() + 306);
        // The window goes before its take folder is deleted, and the folder before a new take of
        // the same name is made. The block ends the reference with them.
        own.reset();
        root.getChildFile ("Song").deleteRecursively();
    }
    auto& w = window (1240, 880);
    // A cell reaching into the strip keeps its region, but the strip's regions win there.
    w.sceneScroll = 100;
    w.resized();
    const auto cell = regionOf (w, W::scene, 6);
    // Scene 6 is the first of row 3, so it runs from 598 to 782 and crosses the top of the strip
    // at 680.
    EXPECT_EQ (cell, Rect (14, 122 + 3 * 192 - 100, 117, 184));
    ASSERT_TRUE (cell.contains (120, 720));
    EXPECT_EQ (w.hitTest (juce::Point<int> (120, 720)).kind, W::timeline);
    EXPECT_EQ (w.hitTest (juce::Point<int> (60, 620)).kind, W::scene);

    // Three shapes are limited by the height of 538. The wide one is limited by the width: 640
    // gives 360 high, centred at 102 + (538 - 360) / 2 = 191.
    const struct { VideoProject::Ratio ratio; Rect frame; } shapes[] = {
        { VideoProject::Ratio::portrait9x16, { 449, 102, 302, 538 } },
        { VideoProject::Ratio::portrait4x5, { 385, 102, 430, 538 } },
        { VideoProject::Ratio::landscape16x9, { 280, 191, 640, 360 } },
        { VideoProject::Ratio::square, { 331, 102, 538, 538 } },
    };
    for (const auto& s : shapes)
    {
        w.project.ratio = s.ratio;
        w.resized();
        EXPECT_EQ (w.previewBounds(), s.frame) << ratioText (s.ratio);
        EXPECT_EQ (regionOf (w, W::play).getPosition(), s.frame.getBottomLeft() + juce::Point<int> (0, 8));
    }
}

TEST_F (VideoMakerLayout, TimeAndXMapOverTheLevelLane)
{
    auto& w = window (1240, 880);
    w.analysis = nullptr;
    EXPECT_FLOAT_EQ (w.timeToX (1.0), 110.0f + 1116.0f) << "a duration of 1 s without an analysis";
    EXPECT_FLOAT_EQ (w.timeToX (0.5), 110.0f + 558.0f);
    // Without an analysis there is no take to seek in, so the answer is 0 wherever the point lies.
    EXPECT_EQ (w.xToTime (700.0f), 0.0);

    auto analysis = std::make_shared<VideoMakerWindow::Analysis>();
    analysis->duration = 0.05;
    w.analysis = analysis;
    // Very short takes are drawn as if they lasted 0.1 seconds, which puts 0.05 at the middle.
    // Going back, the right edge means 0.1 but is held to the real duration.
    EXPECT_FLOAT_EQ (w.timeToX (0.05), 110.0f + 558.0f) << "mapped as 0.1 s";
    EXPECT_DOUBLE_EQ (w.xToTime (1226.0f), 0.05);

    // The window shares this object, so the new duration counts at once and no layout is needed.
    analysis->duration = 120.0;
    EXPECT_FLOAT_EQ (w.timeToX (60.0), 110.0f + 558.0f);
    // 279 is a quarter of the lane's 1116 pixels, and so a quarter of 120 seconds. Points off
    // either end of the lane give the start or the end of the take.
    EXPECT_DOUBLE_EQ (w.xToTime (110.0f + 279.0f), 30.0);
    EXPECT_DOUBLE_EQ (w.xToTime (0.0f), 0.0);
    EXPECT_DOUBLE_EQ (w.xToTime (5000.0f), 120.0);
}

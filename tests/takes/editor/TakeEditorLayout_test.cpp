/*
 * Checks the editor's geometry without opening a window. Layout::make turns a size, a mode, the
 * number of line rows and the measured chip widths into rectangles, and hitTestZone tells which
 * zone a point falls in, given those rectangles and the current Marks. Parts that are not shown
 * are empty rectangles, which contain no point, so a row left out can't be hit. The marks are in
 * the layout's own coordinates and have to be made from the same layout that is then tested.
 */
#include "takes/editor/TakeEditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using Layout = TakeEditorLayout;

// Fixed widths in place of measured texts, so the expected positions below don't depend on a font
// or a language.
Layout::Widths widths()
{
    Layout::Widths w;
    w.recordings = 130;
    w.cleanNoise = 135;
    w.autoTidy = 120;
    w.reset = 100;
    w.waveformTab = 125;
    w.pitchTab = 160;
    w.voiceTab = 190;
    w.masterTab = 200;
    w.makeVideo = 140;
    w.exportText = 100;
    w.cancel = 104;
    w.loudnessLabel = 170;
    return w;
}

Layout::Marks marksFor (const Layout& l)
{
    Layout::Marks m;
    m.takeLength = 10.0;
    m.inX = (float) l.content.getX() + 100.0f;
    m.outX = (float) l.content.getRight() - 100.0f;
    m.fadeInX = m.inX;
    m.fadeOutX = m.outX;
    return m;
}
} // namespace

TEST (TakeEditorLayout, RowsFollowTheLinesOfTheTake)
{
    struct Case
    {
        int lines, height, content;
    };
    // At each take's own default height; a Mix-only take's wave area is 50 lower than one with lines.
    for (const auto& c : { Case { 2, 558, 190 }, Case { 1, 464, 140 }, Case { 0, 420, 140 }, Case { 2, 464, 96 } })
    {
        const auto l = Layout::make (830, c.height, Layout::waveformMode, c.lines, widths());
        // The content never goes below 100. The last case shows it: two lines at 464 have 94 px
        // less than at 558, which would leave 190 - 94 = 96, so 100 is expected.
        EXPECT_EQ (l.content.getHeight(), juce::jmax (c.content, 100)) << c.lines << " lines at " << c.height;
        // Both row places are looked at for every case: the first ones up to the line count are
        // filled, the others empty, together with their mute buttons and sliders.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (l.lineRows[i].isEmpty(), i >= c.lines) << c.lines << " lines, row " << i;
            EXPECT_EQ (l.mutes[i].isEmpty(), i >= c.lines);
            EXPECT_EQ (l.lineSliders[i].isEmpty(), i >= c.lines);
        }
        EXPECT_LE (l.exportRow.getBottom(), c.height);
        EXPECT_EQ (l.exportRow.getHeight(), 48) << "the rows fit at the default height";
        EXPECT_EQ (l.loudness.getHeight(), 46);
    }
    // At one height the line rows take 44 a line plus 50 more for two lines of the content.
    const auto mix = Layout::make (830, 600, Layout::waveformMode, 1, widths());
    const auto lines = Layout::make (830, 600, Layout::waveformMode, 2, widths());
    EXPECT_EQ (mix.content.getHeight() - lines.content.getHeight(), 44);
    // The steps are 44 for the first line, 420 to 464, and 44 + 50 = 94 for the second, 464 to
    // 558.
    EXPECT_EQ (Layout::preferredHeight (Layout::waveformMode, 0), 420);
    EXPECT_EQ (Layout::preferredHeight (Layout::waveformMode, 1), 464);
    EXPECT_EQ (Layout::preferredHeight (Layout::waveformMode, 2), 558);
    EXPECT_EQ (Layout::preferredHeight (Layout::pitchMode, 2), 698);
    EXPECT_EQ (Layout::preferredHeight (Layout::voiceMode, 1), 824);
    EXPECT_EQ (Layout::preferredHeight (Layout::masterMode, 0), 728);
}

TEST (TakeEditorLayout, HeaderAndTabsFromTheChipWidths)
{
    const auto w = widths();
    const auto l = Layout::make (830, 558, Layout::waveformMode, 2, w);
    EXPECT_EQ (l.recordings, juce::Rectangle<int> (0, 5, 130, 30));
    // The header is packed from both sides. From the right, Reset starts at 830 - 100 = 730, and
    // the chip before it ends 8 px earlier at 722. From the left, the title starts 14 px after the
    // Recordings chip, at 130 + 14 = 144, and takes what remains up to undo.
    EXPECT_EQ (l.reset, juce::Rectangle<int> (730, 5, 100, 30));
    EXPECT_EQ (l.autoTidy.getRight(), 722);
    EXPECT_EQ (l.cleanNoise.getRight(), l.autoTidy.getX() - 8);
    EXPECT_EQ (l.redo.getRight(), l.cleanNoise.getX() - 12);
    EXPECT_EQ (l.undo.getRight(), l.redo.getX() - 6);
    EXPECT_EQ (l.title.getX(), 144);
    EXPECT_EQ (l.title.getRight(), l.undo.getX() - 14);
    // The first three tabs share the widest of their widths, 190 out of 125, 160 and 190. The
    // fourth starts at 3 * 190 = 570 and keeps its own 200.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (l.tabs[i], juce::Rectangle<int> (190 * i, 52, 190, 30)) << i;
    EXPECT_EQ (l.tabs[3], juce::Rectangle<int> (570, 52, 200, 30));
    EXPECT_EQ (l.fit.getRight(), 830);
    EXPECT_EQ (l.zoomIn.getRight(), l.fit.getX() - 4);
    EXPECT_EQ (l.zoomOut.getRight(), l.zoomIn.getX() - 4);
    // The tabs end at 52 + 30 = 82, and the content follows 4 px below.
    EXPECT_EQ (l.content.getY(), 86);
    EXPECT_EQ (l.play.getWidth(), 36);
    EXPECT_EQ (l.volume.getWidth(), 230);
    EXPECT_EQ (l.strip.getRight(), l.volume.getX() - 10);
    EXPECT_EQ (l.exportArea.getRight(), 830);
    EXPECT_EQ (l.video.getRight(), l.exportArea.getX() - 10);
    for (int mode : { Layout::voiceMode, Layout::masterMode })
        EXPECT_TRUE (Layout::make (830, 824, mode, 2, w).fit.isEmpty()) << "no zoom buttons in mode " << mode;
}

TEST (TakeEditorLayout, HitZonesInTheirOrder)
{
    const auto l = Layout::make (830, 558, Layout::waveformMode, 2, widths());
    auto m = marksFor (l);
    // Near the top edge of the content, where the fade handles are; at mid height the same x
    // reaches the in and out lines instead.
    const int top = l.content.getY() + 10;
    const int mid = l.content.getCentreY();
    struct Case
    {
        juce::Point<int> p;
        int zone;
        const char* what;
    };
    // Where zones overlap the order decides. Three pixels beside the in line gives the fade handle
    // near the top, while five pixels beside it at mid height gives the line. The bottom right
    // corner lies one past the last pixel, since a juce rectangle leaves out its right and bottom
    // edges.
    const Case cases[] = {
        { l.recordings.getCentre(), Layout::recordingsChip, "Recordings chip" },
        { l.tabs[1].getCentre(), Layout::pitchTab, "Pitch tab" },
        { l.play.getCentre(), Layout::playButton, "play" },
        { l.overview.getCentre(), Layout::overviewBar, "overview" },
        { l.exportArea.getCentre(), Layout::exportButton, "Export" },
        { l.mutes[1].getCentre(), Layout::secondMute, "second mute" },
        { l.loudnessTargetButton.getCentre(), Layout::loudnessTarget, "loudness target" },
        { l.loudness.getTopLeft() + juce::Point<int> (4, 4), Layout::loudnessRow, "loudness row" },
        { { (int) m.inX + 3, top }, Layout::fadeInHandle, "the fade handle wins over the in line" },
        { { (int) m.inX + 5, mid }, Layout::inLine, "in line" },
        { { (int) m.outX - 7, mid }, Layout::outLine, "out line" },
        { { l.content.getCentreX(), mid }, Layout::wave, "wave" },
        { l.content.getBottomRight(), Layout::none, "right and bottom edges outside" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (l.hitTestZone (c.p, m), c.zone) << c.what;

    // While an export runs only the header, tabs, play, overview and Cancel hit.
    m.exporting = true;
    // Uses points that also hit something outside an export, or the same zone: the centre of the
    // Export button now gives Cancel, and wave and mutes give none.
    const Case exporting[] = {
        { { l.content.getCentreX(), mid }, Layout::none, "wave" },
        { l.mutes[0].getCentre(), Layout::none, "mute" },
        { l.exportArea.getCentre(), Layout::cancelButton, "Cancel over Export" },
        { l.play.getCentre(), Layout::playButton, "play" },
        { l.tabs[0].getCentre(), Layout::waveformTab, "tab" },
    };
    for (const auto& c : exporting)
        EXPECT_EQ (l.hitTestZone (c.p, m), c.zone) << "exporting: " << c.what;

    // A selection's edges, and no overview or wave without a take length.
    m.exporting = false;
    m.hasSelection = true;
    m.selectionStartX = (float) l.content.getCentreX() - 50.0f;
    m.selectionEndX = (float) l.content.getCentreX() + 50.0f;
    // The edges stand 50 px from the centre. A point 4 px inside the start still takes it, and one
    // 5 px outside the end takes that, but at 6 px the wave is hit.
    EXPECT_EQ (l.hitTestZone ({ l.content.getCentreX() - 46, mid }, m), Layout::selectionStartEdge);
    EXPECT_EQ (l.hitTestZone ({ l.content.getCentreX() + 55, mid }, m), Layout::selectionEndEdge);
    EXPECT_EQ (l.hitTestZone ({ l.content.getCentreX() + 56, mid }, m), Layout::wave);
    m.takeLength = 0.0;
    EXPECT_EQ (l.hitTestZone (l.overview.getCentre(), m), Layout::none);
    EXPECT_EQ (l.hitTestZone ({ l.content.getCentreX(), mid }, m), Layout::none);
}

TEST (TakeEditorLayout, ATooSmallWindowLeavesLowerRowsEmptyAndUnhit)
{
    // At 200 px there is no room for the lower rows. They must come out empty, not squeezed in or
    // placed below the window.
    const auto l = Layout::make (830, 200, Layout::waveformMode, 2, widths());
    EXPECT_TRUE (l.exportRow.isEmpty());
    EXPECT_TRUE (l.loudness.isEmpty());
    EXPECT_TRUE (l.lineRows[1].isEmpty());
    EXPECT_TRUE (l.mutes[1].isEmpty());
    EXPECT_LE (l.transport.getBottom(), 200);
    const auto m = marksFor (l);
    // Goes down one column near the right edge, pixel by pixel, so a row left out of view but
    // still reachable would be found wherever it lay.
    for (int y = 0; y < 200; ++y)
    {
        const auto zone = l.hitTestZone ({ 800, y }, m);
        EXPECT_NE (zone, Layout::exportButton);
        EXPECT_NE (zone, Layout::secondMute);
        EXPECT_NE (zone, Layout::loudnessRow);
    }
    EXPECT_EQ (l.hitTestZone ({ 800, 199 }, m), Layout::none);
}

TEST (TakeEditorLayout, PitchModeOverviewLinesUpWithTheRoll)
{
    // The roll is narrower than the window. In pitch mode the overview takes over its x and width,
    // so a time sits at the same x in both.
    const juce::Rectangle<int> roll (64, 0, 700, 300);
    const auto l = Layout::make (830, 698, Layout::pitchMode, 2, widths(), roll);
    EXPECT_EQ (l.overview.getX(), 64);
    EXPECT_EQ (l.overview.getWidth(), 700);
    EXPECT_EQ (l.content.getHeight(), 470);
    EXPECT_TRUE (l.lineRows[0].isEmpty()) << "line rows only in Waveform mode";
    EXPECT_TRUE (l.loudness.isEmpty());
    EXPECT_FALSE (l.exportRow.isEmpty());
    // The same roll is passed in, but outside pitch mode it has no effect on the overview.
    const auto wave = Layout::make (830, 698, Layout::waveformMode, 2, widths(), roll);
    EXPECT_EQ (wave.overview.getX(), 0) << "the full width elsewhere";
    auto m = marksFor (l);
    // The marks have a take length and nothing is exporting, so the none comes from the mode; the
    // same place in waveform mode would be the wave.
    EXPECT_EQ (l.hitTestZone (l.content.getCentre(), m), Layout::none) << "the pitch view's own area";
}

/*
 * Computes the rectangles of the window's parts and records the clickable ones in hitRegions,
 * which hitTest searches and the painting code walks. resized empties that list and rebuilds it
 * from the window size, the scroll offsets and state such as exportState, tidied and
 * showSingerHint, so it has to run again after a change to one of these. Space is handed out with
 * limits at every step, so a small window gives narrow or empty areas instead of negative ones.
 * timeToX and xToTime convert between seconds and pixels on the level lane.
 */
#include "video/ui/VideoMakerWindow.h"

#include "BackgroundScenePresets.h"
#include "I18n.h"

#include <cmath>

juce::Font videoMakerFont (float height, bool bold)
{
    const auto face = bold ? ModernLookAndFeel::boldTypeface() : ModernLookAndFeel::regularTypeface();
    // Without an embedded typeface the default font is used, with bold as a style flag.
    if (face == nullptr)
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (face).withHeight (height);
}

namespace
{
int textWidth (const juce::String& text, float height, bool bold)
{
    // Rounded up so that a width reserved from this value never cuts the last pixel of the text.
    return (int) std::ceil (videoMakerFont (height, bold).getStringWidthFloat (text));
}

// The rectangle of min (remaining, n) pixels at the top of the area, taken from it.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int n)
{
    return area.removeFromTop (juce::jmin (area.getHeight(), n));
}

// Widths shared out over n tiles: q = min (left, left / k) for k = n .. 1.
template <typename Place>
void shareOut (juce::Rectangle<int> row, int n, Place place)
{
    for (int i = 0; i < n; ++i)
    {
        // Dividing what is left by the tiles still to come spreads the rounding, so no pixels
        // remain at the end: 103 over 4 tiles gives 25, 26, 26, 26.
        const int left = row.getWidth();
        place (i, row.removeFromLeft (juce::jmin (left, left / (n - i))));
    }
}
} // namespace

bool VideoMakerWindow::offersEditSound() const
{
    return hiddenOwner.getComponent() != nullptr || onEditSound != nullptr;
}

void VideoMakerWindow::add (juce::Rectangle<int> area, int kind, int index)
{
    // Order matters: hitTest searches from the back, so a region added later wins where two
    // overlap.
    hitRegions.push_back ({ area, kind, index });
}

void VideoMakerWindow::resized()
{
    const int W = getWidth(), H = getHeight();
    hitRegions.clear();
    edgeResizer.setBounds (0, 0, W, H);

    closeButton = { W - 36, 6, 28, 26 };
    maximiseButton = { W - 70, 6, 28, 26 };
    const bool editOffered = offersEditSound();
    // paintHeaderButton uses 40 of these 56 pixels: 10 at each side, 14 for the icon and 6 after
    // it. The button below gets 70 because its chevron takes 16 more.
    const int editWidth = textWidth (TRANS ("Edit the sound"), 13.0f, true) + 56;
    editSoundButton = editOffered ? juce::Rectangle<int> (maximiseButton.getX() - editWidth - 10, 6, editWidth, 26)
                                  : juce::Rectangle<int>();
    const int takeWidth = textWidth (TRANS ("Change the take"), 13.0f, true) + 70;
    // Buttons are placed from right to left, so this one moves up against the maximise button when
    // sound editing is not offered.
    changeTakeButton = { (editOffered ? editSoundButton : maximiseButton).getX() - takeWidth - 10, 6, takeWidth, 26 };
    add (closeButton, close);
    add (maximiseButton, maximise);
    if (editOffered)
        add (editSoundButton, editSound);
    add (changeTakeButton, changeTake);

    // The timeline strip gets its height first and the columns share the rest: H = 700 gives H1 =
    // 662, S = 200, M = 462, while H = 150 gives S = 112 and M = 0.
    const int H1 = juce::jmax (H - 38, 0), S = juce::jmin (H1, 200), M = H1 - S;
    // The side columns come before the preview: W = 1000 leaves 420 for it, W = 400 leaves R = 130
    // and a preview of width 0.
    const int L = juce::jmin (W, 270), R = juce::jmin (W - L, 310);
    timelineStrip = { 0, 38 + M, W, S };
    backgroundColumn = { 0, 38, L, M };
    settingsColumn = { W - R, 38, R, M };
    previewArea = { L, 38, W - L - R, M };

    // Background column: title, "Your pictures", the scene grid.
    {
        const auto& c = backgroundColumn;
        juce::Rectangle<int> inner (c.getX() + 14, c.getY() + 14, juce::jmax (c.getWidth() - 28, 0),
                                    juce::jmax (c.getHeight() - 28, 0));
        takeTop (inner, 26);
        add (takeTop (inner, 34), pictures);
        takeTop (inner, 10);
        const int T = inner.getY(), V = inner.getHeight();
        // Two tiles per row with 8 pixels between: an inner width of 242 gives CW = 117, PH = 162
        // and CH = 184, the last 22 being the caption. Rows repeat every PH + 30, which leaves 8
        // pixels between them too.
        const int CW = (inner.getWidth() - 8) / 2, PH = CW * 150 / 108, CH = PH + 22;
        for (int i = 0; i < numBackgroundScenePresets; ++i)
        {
            const int x = inner.getX() + (i % 2) * (CW + 8), y = T + (i / 2) * (PH + 30) - sceneScroll;
            // Tiles scrolled wholly out of view get no region, so they are neither painted nor
            // clickable.
            if (T < y + CH && y < T + V)
                add ({ x, y, CW, CH }, scene, i);
        }
    }

    // Preview: the frame-shape row above the frame, the play button under it.
    {
        const auto& P = previewArea;
        // 426 is the full row: four ratio tiles of 74, a gap of 10 and the safe area tile of 120.
        const int bx = P.getX() + 14 + (juce::jmax (P.getWidth() - 28, 0) - 426) / 2, by = P.getY() + 14;
        for (int i = 0; i < 4; ++i)
            add ({ bx + 74 * i, by, 74, 32 }, ratio, i);
        add ({ bx + 306, by, 120, 32 }, safeArea);
        const auto F = previewBounds();
        add ({ F.getX(), F.getBottom() + 8, 32, 28 }, play);
    }

    layoutSettings (settingsColumn);
    layoutTimeline (timelineStrip);
}

void VideoMakerWindow::layoutSettings (juce::Rectangle<int> C)
{
    settingsViewport = { C.getX() + 14, C.getY() + 10, juce::jmax (C.getWidth() - 28, 0), juce::jmax (C.getHeight() - 20, 0) };
    const int X = settingsViewport.getX(), CWd = settingsViewport.getWidth();
    // Scrolling moves the whole column up; everything below is placed relative to y0.
    const int y0 = settingsViewport.getY() - settingsScroll;
    // The column is far taller than its content, so takeTop always gets the full height it asks
    // for.
    juce::Rectangle<int> column (X, y0, CWd, 4000);
    auto region = [this] (juce::Rectangle<int> r, int kind, int index) {
        // A row counts only when it lies wholly inside the viewport, so half-scrolled rows cannot
        // be clicked.
        if (settingsViewport.contains (r))
            add (r, kind, index);
    };
    // Child components follow the same rule and are hidden when partly scrolled out, as their
    // bounds would otherwise reach over the neighbouring parts.
    auto place = [this] (juce::Component& child, juce::Rectangle<int> r) {
        child.setBounds (r);
        child.setVisible (settingsViewport.contains (r));
    };

    settingsLabels[0] = takeTop (column, 20);
    shareOut (takeTop (column, 30), 4, [&] (int i, juce::Rectangle<int> r) {
        region (i == 0 ? r : r.withTrimmedLeft (3).withTrimmedRight (3), look, i);
    });
    takeTop (column, 10);
    settingsLabels[1] = takeTop (column, 20);
    shareOut (takeTop (column, 28), 4, [&] (int i, juce::Rectangle<int> r) { region (r, visual, i); });
    takeTop (column, 6);
    {
        auto row = takeTop (column, 26);
        auto positions = row.removeFromRight (juce::jmin (CWd, 120));
        region (positions.removeFromLeft (juce::jmin (positions.getWidth(), 60)), visualPosition, 0);
        region (positions, visualPosition, 1);
        // Each swatch is 21 pixels in a cell of 27. In the full column of 282, the 120 for the
        // position tiles leaves 162, exactly six cells.
        for (int i = 0; i < 6; ++i)
        {
            const auto cell = row.removeFromLeft (juce::jmin (row.getWidth(), 27));
            region ({ cell.getX() + (cell.getWidth() - 21) / 2, cell.getY() + 2, 21, 21 }, swatch, i);
        }
    }
    takeTop (column, 10);
    settingsLabels[2] = takeTop (column, 20);
    for (const int kind : { animate, slowZoom, blur })
        region (takeTop (column, 26), kind, 0);
    {
        const auto row = takeTop (column, 26);
        dimRow = row.withTrimmedRight (juce::jmin (CWd, 130));
        place (dimSlider, { X + CWd - 130, row.getY() + 2, 130, 22 });
    }
    takeTop (column, 10);
    settingsLabels[3] = takeTop (column, 20);
    place (titleEditor, takeTop (column, 50));
    takeTop (column, 4);
    titleSizeRow = takeTop (column, 26);
    region ({ X + CWd - 92, titleSizeRow.getY() + 1, 92, 24 }, fitTitle, 0);
    // Placed from the right edge: with a width of 282 the fit button starts at 190 and the slider
    // covers 74 to 184, leaving 6 pixels between.
    place (titleScaleSlider, { X + CWd - 92 - 6 - 110, titleSizeRow.getY() + 2, 110, 22 });
    takeTop (column, 6);
    {
        auto row = takeTop (column, 28);
        singerLabel = row.removeFromLeft (juce::jmin (CWd, 68));
        place (singerEditor, row);
    }
    // The hint takes up height only while shown, which pushes the rows below it down.
    singerHint = showSingerHint ? takeTop (column, 18) : juce::Rectangle<int>();
    takeTop (column, 4);
    settingsLabels[4] = takeTop (column, 20);
    place (introEditor, takeTop (column, 50));
    for (const int kind : { introTime, showScore, watermark, showProgress })
        region (takeTop (column, 26), kind, 0);
    // Subtracting y0 cancels the scroll offset, so the height is the same at every scroll
    // position.
    settingsContentHeight = column.getY() - y0;
}

void VideoMakerWindow::layoutTimeline (juce::Rectangle<int> B)
{
    // At the full strip height of 200 the budget is 180: 136 for the timeline, a gap of 8 and 36
    // for the button row.
    const int budget = juce::jmax (B.getHeight() - 20, 0);
    timelineArea = { B.getX() + 14, B.getY() + 10, juce::jmax (B.getWidth() - 28, 0), juce::jmin (budget, 136) };
    const int E = budget - timelineArea.getHeight();
    const auto& A = timelineArea;
    const int laneRoom = juce::jmax (A.getHeight() - 22, 0);
    levelLane = { A.getX() + 96, A.getY() + 22, juce::jmax (A.getWidth() - 96, 0), juce::jmin (laneRoom, 40) };
    layerLane = { A.getX() + 96, levelLane.getBottom() + juce::jmin (laneRoom - levelLane.getHeight(), 14),
                  juce::jmax (A.getWidth() - 96, 0), 52 };
    juce::Rectangle<int> lanes;
    // Both lanes form one region, including the gap between them. An empty lane is skipped so it
    // cannot stretch the union.
    for (const auto& lane : { levelLane, layerLane })
        if (! lane.isEmpty())
            lanes = lanes.isEmpty() ? lane : lanes.getUnion (lane);
    if (! lanes.isEmpty())
        add (lanes, timeline);

    tidiedNote = {};
    if (tidied)
    {
        const auto note = TRANS ("Tidied for you: silence trimmed, loudness evened out") + " · " + TRANS ("Edit the sound");
        tidiedNote = { A.getX() + 90, A.getY(), textWidth (note, 12.5f, false) + 24, 20 };
        add (tidiedNote, tidiedLink);
    }

    const int gap = juce::jmin (E, 8);
    juce::Rectangle<int> row (A.getX(), A.getBottom() + gap, A.getWidth(), juce::jmin (E - gap, 36));
    auto fromLeft = [&row] (int n) { return row.removeFromLeft (juce::jmin (row.getWidth(), n)); };
    add (fromLeft (116), length, 2);
    add (fromLeft (160), length, 0);
    add (fromLeft (90), length, 1);
    fromLeft (14);
    add (fromLeft (70), quality, 0);
    add (fromLeft (100), quality, 1);
    // One place serves three actions, chosen by exportState, so a change of state needs resized
    // before a click does the right thing.
    add (row.removeFromRight (juce::jmin (row.getWidth(), 150)),
         exportState == exporting ? cancelExport : exportState == saved ? openFolder : exportVideo);
    if (exportState == saved)
    {
        const auto second = row.removeFromRight (juce::jmin (row.getWidth(), 150));
        add (second.withWidth (juce::jmax (second.getWidth() - 10, 0)), exportAgain);
    }
    // The status text gets whatever the buttons at both ends have left, which may be nothing.
    statusArea = { row.getX() + 14, row.getY(), juce::jmax (row.getWidth() - 14, 0), row.getHeight() };
}

VideoMakerWindow::HitRegion VideoMakerWindow::hitTest (juce::Point<int> point) const
{
    // Searched backwards so that the region added last is found first. A miss returns a default
    // HitRegion.
    for (auto it = hitRegions.rbegin(); it != hitRegions.rend(); ++it)
        if (it->area.contains (point))
            return *it;
    return {};
}

// Fits the largest frame of the chosen shape under the ratio row and above the play button,
// centred in the space.
juce::Rectangle<int> VideoMakerWindow::previewBounds() const
{
    const auto& P = previewArea;
    int a = 720, b = 720;
    switch (project.ratio)
    {
        case VideoProject::Ratio::portrait9x16: b = 1280; break;
        case VideoProject::Ratio::portrait4x5: b = 900; break;
        case VideoProject::Ratio::landscape16x9: a = 1280; break;
        case VideoProject::Ratio::square: break;
    }
    int fh = juce::jmax (P.getHeight(), 0);
    const int top = juce::jmin (fh, 64);
    fh = fh - top - juce::jmin (fh - top, 40);
    const int fw = juce::jmax (P.getWidth() - 20, 0);
    // The tighter side decides: in a 420 by 462 preview fh is 358 and fw 400, so 16:9 gets min
    // (358/720, 400/1280) = 0.3125 and a frame of 400 by 225.
    const double s = juce::jmin ((double) fh / b, (double) fw / a);
    const int pw = (int) (s * a), ph = (int) (s * b);
    return { P.getX() + (fw - pw) / 2 + 10, P.getY() + top + (fh - ph) / 2, pw, ph };
}

float VideoMakerWindow::timeToX (double seconds) const
{
    const double duration = analysis != nullptr ? analysis->duration : 1.0;
    // With 20 s over a lane 500 wide starting at x = 100, 5 s lands on 225. The floor of 0.1
    // avoids dividing by a duration of 0.
    return (float) (seconds / juce::jmax (duration, 0.1) * levelLane.getWidth() + levelLane.getX());
}

double VideoMakerWindow::xToTime (float x) const
{
    if (analysis == nullptr)
        return 0.0;
    const double width = levelLane.getWidth() < 2 ? 1.0 : (double) levelLane.getWidth();
    // The reverse of timeToX: 225 gives 5 s again. Points outside the lane are held to the start
    // or end of the take.
    return juce::jlimit (0.0, juce::jmax (0.0, analysis->duration), (x - levelLane.getX()) / width * analysis->duration);
}

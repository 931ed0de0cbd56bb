/*
 * Cuts the take editor's area into rectangles and tells which control lies under a point. make
 * works from top to bottom and cuts each row off what is left, so the order of the cuts is the
 * order on screen. The mode content takes up the difference between the real and the preferred
 * height; once it is at its minimum, the bottom rows are the first to lose height. hitTestZone
 * reads the finished rectangles with the stored mode and line count, so it answers for the last
 * layout made and needs a new one after a change of size or mode.
 */
#include "takes/editor/TakeEditorLayout.h"

namespace
{
using LayoutRect = juce::Rectangle<int>;

// The next n pixels from the top of what is left (at most what is left).
LayoutRect layoutCutTop (LayoutRect& r, int n)
{
    // A negative n cuts nothing and an empty rest gives an empty rectangle, so make can go on
    // cutting without checking the height.
    return r.removeFromTop (juce::jlimit (0, r.getHeight(), n));
}

LayoutRect layoutCutLeft (LayoutRect& r, int n)
{
    return r.removeFromLeft (juce::jlimit (0, r.getWidth(), n));
}

LayoutRect layoutCutRight (LayoutRect& r, int n)
{
    return r.removeFromRight (juce::jlimit (0, r.getWidth(), n));
}

bool layoutHit (const LayoutRect& r, juce::Point<int> p)
{
    return ! r.isEmpty() && r.contains (p);
}

bool layoutNear (juce::Point<int> p, float x, int y, float reach)
{
    return p.toFloat().getDistanceFrom ({ x, (float) y }) <= reach;
}
} // namespace

int TakeEditorLayout::preferredHeight (int mode, int lineCount)
{
    switch (mode)
    {
        case pitchMode: return 698;
        case voiceMode: return 824;
        case masterMode: return 728;
        default: return 420 + 44 * lineCount + (lineCount == 2 ? 50 : 0);
    }
}

TakeEditorLayout TakeEditorLayout::make (int W, int H, int mode, int lineCount, const Widths& w, LayoutRect rollArea)
{
    TakeEditorLayout l;
    l.mode = mode;
    // lineRows and its companions have two elements; with the count held to 0 to 2 here,
    // hitTestZone can loop over it as it is.
    l.lineCount = juce::jlimit (0, 2, lineCount);
    LayoutRect rest (0, 0, juce::jmax (0, W), juce::jmax (0, H));

    // Header.
    l.header = layoutCutTop (rest, 40);
    {
        auto row = l.header;
        // A header of 40 gives 5, so the chips run from 5 to 35. A header of 20 gives -5, and the
        // intersection further down trims what sticks out.
        const int chipY = (l.header.getHeight() - 30) / 2;
        // Chips keep their size, centred on a slot that may be narrower.
        const auto chip = [&] (LayoutRect slot, int width) {
            return LayoutRect (width, 30).withCentre ({ slot.getCentreX(), l.header.getY() + chipY + 15 });
        };
        l.recordings = chip (layoutCutLeft (row, w.recordings), w.recordings);
        // The right-hand group is cut from the edge inwards, so on screen it reads undo, redo,
        // cleanNoise, autoTidy, reset. The title gets what both sides leave.
        l.reset = chip (layoutCutRight (row, w.reset), w.reset);
        layoutCutRight (row, 8);
        l.autoTidy = chip (layoutCutRight (row, w.autoTidy), w.autoTidy);
        layoutCutRight (row, 8);
        l.cleanNoise = chip (layoutCutRight (row, w.cleanNoise), w.cleanNoise);
        layoutCutRight (row, 12);
        l.redo = chip (layoutCutRight (row, 30), 30);
        layoutCutRight (row, 6);
        l.undo = chip (layoutCutRight (row, 30), 30);
        layoutCutLeft (row, 14);
        layoutCutRight (row, 14);
        l.title = row;
        if (l.header.getHeight() < 30)
            for (auto* r : { &l.recordings, &l.reset, &l.autoTidy, &l.cleanNoise, &l.redo, &l.undo })
                *r = r->getIntersection (l.header);
    }

    // Tab row.
    layoutCutTop (rest, 12);
    l.tabRow = layoutCutTop (rest, 34);
    {
        auto tabsArea = l.tabRow.withHeight (juce::jmin (30, l.tabRow.getHeight()));
        const int b = juce::jmax (w.voiceTab, w.pitchTab, w.waveformTab);
        auto row = tabsArea;
        for (int i = 0; i < 3; ++i)
            l.tabs[i] = layoutCutLeft (row, b);
        l.tabs[3] = layoutCutLeft (row, w.masterTab);
        if (mode == waveformMode || mode == pitchMode)
        {
            // Starts from the whole tab row again, so the buttons keep to the right edge whatever
            // the tabs take. In the other modes they stay empty.
            auto right = l.tabRow;
            const int cy = tabsArea.getCentreY();
            const auto button = [&] (LayoutRect slot) { return LayoutRect (26, 26).withCentre ({ slot.getCentreX(), cy }); };
            l.fit = button (layoutCutRight (right, 26));
            layoutCutRight (right, 4);
            l.zoomIn = button (layoutCutRight (right, 26));
            layoutCutRight (right, 4);
            l.zoomOut = button (layoutCutRight (right, 26));
            if (l.tabRow.getHeight() < 26)
                for (auto* r : { &l.fit, &l.zoomIn, &l.zoomOut })
                    *r = {};
        }
    }

    // Mode content.
    {
        // L is how far the height is above or below the preferred one. Voice mode at 900 has L =
        // 76 and a content of 596 + 76 = 672; at 400 L is -424, the floor of 260 holds, and the
        // rows below lose height instead.
        const int L = H - preferredHeight (mode, l.lineCount);
        int h = 0;
        switch (mode)
        {
            case pitchMode: h = juce::jmax (L + 470, 260); break;
            // Below their default heights the Voice and Song colour panels scroll in their place,
            // so that the transport and the export row stay in view.
            case voiceMode: h = juce::jmax (L + voicePanelHeight, 260); break;
            case masterMode: h = juce::jmax (L + masterPanelHeight, 260); break;
            default: h = juce::jmax (L + 140 + (l.lineCount == 2 ? 50 : 0), 100); break;
        }
        l.content = layoutCutTop (rest, h);
    }

    // Overview bar.
    layoutCutTop (rest, 4);
    {
        const auto row = layoutCutTop (rest, 26);
        auto bar = row.withTrimmedTop (juce::jmin (3, row.getHeight()));
        bar.setHeight (juce::jmax (0, row.getHeight() - 6));
        // The bar lines up with the pitch roll, so rollArea must be in the same coordinates as
        // this layout.
        if (mode == pitchMode && ! rollArea.isEmpty())
            bar = bar.withX (rollArea.getX()).withWidth (rollArea.getWidth());
        l.overview = bar;
    }

    // Transport row.
    layoutCutTop (rest, 4);
    l.transport = layoutCutTop (rest, 40);
    {
        auto row = l.transport;
        const int cy = row.getCentreY();
        l.play = LayoutRect (36, 36).withCentre ({ row.getX() + 18, cy }).getIntersection (row);
        layoutCutLeft (row, 48);
        l.timeText = layoutCutLeft (row, 130);
        l.volume = layoutCutRight (row, 230);
        l.strip = row.withTrimmedRight (juce::jmin (10, row.getWidth()));
        // A volume area of 230 leaves a slider of 148, after 24 on the left and 58 on the right.
        auto slider = l.volume.withTrimmedLeft (juce::jmin (24, l.volume.getWidth()));
        slider = slider.withTrimmedRight (juce::jmin (58, slider.getWidth()));
        l.volumeSlider = slider.withSizeKeepingCentre (slider.getWidth(), juce::jmin (28, slider.getHeight()));
    }

    // Line rows.
    layoutCutTop (rest, 12);
    if (mode == waveformMode)
    {
        for (int i = 0; i < l.lineCount; ++i)
        {
            auto row = layoutCutTop (rest, 44);
            l.lineRows[i] = row;
            const int cy = row.getCentreY();
            l.lineNames[i] = LayoutRect (12, row.getY(), juce::jmin (W - 24, 170), row.getHeight());
            // The row is filled from both ends and the slider gets the middle. At a width of 830
            // the name ends at 182, the mute button starts at 742 and the gain text at 656, which
            // leaves the slider 474.
            l.mutes[i] = LayoutRect (W - 12 - 76, cy - 14, 76, 28).getIntersection (row);
            l.lineGainTexts[i] = LayoutRect (l.mutes[i].getX() - 10 - 76, row.getY(), 76, row.getHeight()).getIntersection (row);
            const int sx = l.lineNames[i].getRight();
            l.lineSliders[i] = LayoutRect (sx, cy - 14, juce::jmax (0, l.lineGainTexts[i].getX() - sx), 28).getIntersection (row);
        }
        // The loudness row.
        layoutCutTop (rest, 6);
        l.loudness = layoutCutTop (rest, 46);
        const auto& row = l.loudness;
        const int cy = row.getCentreY();
        l.loudnessSwitch = LayoutRect (row.getX() + 12, cy - 11, 38, 22).getIntersection (row);
        l.loudnessLabelArea = LayoutRect (row.getX() + 60, row.getY(), w.loudnessLabel, row.getHeight()).getIntersection (row);
        l.loudnessTargetButton = LayoutRect (l.loudnessLabelArea.getRight() + 10, cy - 15, juce::jmax (150, w.loudnessTarget), 30).getIntersection (row);
        auto textArea = row.withTrimmedLeft (juce::jmax (0, row.getWidth() - 220)).reduced (12, 0);
        l.loudnessText = textArea.getIntersection (row);
    }

    // Export row.
    l.exportRow = layoutCutTop (rest, 48);
    {
        auto row = l.exportRow;
        const int cy = row.getCentreY();
        const auto button = [&] (int width) { return LayoutRect (row.getRight() - width, cy - 18, width, 36).getIntersection (l.exportRow); };
        // exportArea and cancel share the right end of the row. Both are laid out, and hitTestZone
        // picks one by Marks::exporting.
        l.exportArea = button (w.exportText + 16);
        l.cancel = button (w.cancel);
        row.setRight (juce::jmax (row.getX(), l.exportRow.getRight() - (w.exportText + 16) - 10));
        l.video = LayoutRect (row.getRight() - (w.makeVideo + 16), cy - 18, w.makeVideo + 16, 36).getIntersection (l.exportRow);
        l.fileType = LayoutRect (l.exportRow.getX(), cy - 18, 340, 36).getIntersection (l.exportRow);
        const int sx = l.fileType.getRight() + 14;
        l.sizeText = LayoutRect (sx, l.exportRow.getY(), juce::jmax (0, l.video.getX() - sx), l.exportRow.getHeight());
    }
    return l;
}

int TakeEditorLayout::hitTestZone (juce::Point<int> p, const Marks& m) const
{
    // Asked first and in every state, so these answer without a take and during an export too.
    // Zoom buttons that the mode leaves empty fall through.
    const std::pair<const LayoutRect*, int> always[] = {
        { &recordings, recordingsChip }, { &tabs[0], waveformTab }, { &tabs[1], pitchTab }, { &tabs[2], voiceTab },
        { &tabs[3], masterTab }, { &autoTidy, autoTidyChip }, { &cleanNoise, cleanNoiseChip }, { &reset, resetChip },
        { &play, playButton }, { &undo, undoButton }, { &redo, redoButton }, { &zoomIn, zoomInButton },
        { &zoomOut, zoomOutButton }, { &fit, fitButton },
    };
    for (const auto& [r, zone] : always)
        if (layoutHit (*r, p))
            return zone;
    if (m.takeLength > 0.0 && layoutHit (overview, p))
        return overviewBar;
    // An export leaves only the cancel button from here on. It overlaps exportArea, so this test
    // has to stay ahead of that one.
    if (m.exporting)
        return layoutHit (cancel, p) ? cancelButton : none;
    if (layoutHit (exportArea, p))
        return exportButton;
    if (layoutHit (video, p))
        return videoButton;
    if (layoutHit (fileType, p))
        return fileTypeBox;
    if (mode != waveformMode)
        return none;
    // The button lies inside the loudness row, so it has to be asked before the row.
    if (layoutHit (loudnessTargetButton, p))
        return loudnessTarget;
    if (layoutHit (loudness, p))
        return loudnessRow;
    for (int i = 0; i < lineCount; ++i)
        if (layoutHit (mutes[i], p))
            return i == 0 ? firstMute : secondMute;
    if (m.takeLength <= 0.0 || ! layoutHit (content, p))
        return none;
    // The marks overlap inside the content and the first match wins: fade handles, in and out
    // line, chips, selection edges, then the plain wave. The handles sit 10 pixels below the top
    // with a reach of 9, so lower down the lines can still be grabbed at the same x.
    const int top = content.getY() + 10;
    if (layoutNear (p, m.fadeInX, top, 9.0f))
        return fadeInHandle;
    if (layoutNear (p, m.fadeOutX, top, 9.0f))
        return fadeOutHandle;
    // The in line wins where both reaches meet: with inX 100 and outX 106 a point at 104 is the in
    // line, one at 110 the out line.
    if (std::abs ((float) p.x - m.inX) <= 8.0f)
        return inLine;
    if (std::abs ((float) p.x - m.outX) <= 8.0f)
        return outLine;
    if (layoutHit (m.silenceChip, p))
        return silenceChip;
    if (layoutHit (m.regionChip, p))
        return regionChip;
    if (layoutHit (m.otherTakesChip, p))
        return otherTakesChip;
    if (m.hasSelection)
    {
        if (std::abs ((float) p.x - m.selectionStartX) <= 5.0f)
            return selectionStartEdge;
        if (std::abs ((float) p.x - m.selectionEndX) <= 5.0f)
            return selectionEndEdge;
    }
    return wave;
}

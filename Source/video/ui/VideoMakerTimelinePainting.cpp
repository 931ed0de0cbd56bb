/*
 * Paints the lower strip of the video window: the loudness lane with the chosen clip, time marks,
 * layer bars, playhead, button row and export status. paintTimeline runs first and hands over to
 * paintButtonRow and paintStatus at its end. Times in the song become pixels through timeToX, and
 * the clip comes from clipRange(), so the highlight, layer bars, playhead and summary text agree.
 * While analysis is null the waveform, time marks, layer bars and playhead are left out, but
 * labels, buttons and status still appear. The text helpers turn project, export and playback
 * state into captions.
 */
#include "video/ui/VideoMakerWindow.h"

#include "I18n.h"
#include "ui/Icons.h"

#include <cmath>

// Picks the spacing in seconds so that the number of marks stays moderate. The limits are strict:
// a 150 second song uses 15 second steps and gets 11 marks, while one of 151 seconds moves to 30
// second steps and gets 6. The result is at least 1, which paintTimeline relies on to end its mark
// loop.
double VideoMakerWindow::timeMarkStep (double duration)
{
    if (duration > 360.0)
        return 60.0;
    if (duration > 150.0)
        return 30.0;
    if (duration > 60.0)
        return 15.0;
    if (duration > 20.0)
        return 5.0;
    return 1.0;
}

juce::String VideoMakerWindow::lengthTileText (int index) const
{
    // The best part is capped at 60 seconds, so a 42 second song shows 42 seconds here. Before
    // analysis the cap itself is shown.
    if (index == 0)
        return TRANS ("Best part") + " " + formatMinutesSeconds (analysis != nullptr ? juce::jmin (analysis->duration, 60.0) : 60.0);
    if (index == 1)
        return TRANS ("30 seconds");
    // The song's length is unknown until analysis is there, so the caption then goes without a
    // time.
    auto text = TRANS ("Whole song");
    if (analysis != nullptr)
        text << " " << formatMinutesSeconds (analysis->duration);
    return text;
}

juce::String VideoMakerWindow::timelineSummaryText() const
{
    const auto clip = clipRange();
    const bool full = project.range == VideoProject::Range::full;
    auto text = TRANS ("Video length") + " " + formatMinutesSeconds (clip.end - clip.start) + " · ";
    // The whole song cannot be moved along the lane, so the drag hint is left out in this case.
    if (full)
        return text + TRANS ("the whole song");
    // Numbered placeholders let a translation place the two times in whichever order its grammar
    // needs.
    return text
           + TRANS ("from %1 to %2 of the song")
                 .replace ("%1", formatMinutesSeconds (clip.start))
                 .replace ("%2", formatMinutesSeconds (clip.end))
           + " · " + TRANS ("drag the highlighted part to move it");
}

juce::String VideoMakerWindow::idleStatusText() const
{
    const auto clip = clipRange();
    const double length = clip.end - clip.start;
    const auto size = videoFrameSize (project.ratio, project.quality);
    // Quality 0 is tested first, so the lower rate applies to it in whatever ratio. The ratio
    // matters for the other qualities alone.
    const double bitsPerSecond = project.quality == 0 ? 5192000.0
                                 : project.ratio == VideoProject::Ratio::landscape16x9 ? 10192000.0
                                                                                        : 8192000.0;
    // Bits become bytes through 0.125 and megabytes through 1048576. A 60 second clip at 8192000
    // bits per second is 61440000 bytes, about 58.6, and is shown as 59.
    const auto megabytes = (int) std::nearbyint (bitsPerSecond * length * 0.125 / 1048576.0);
    return "MP4 " + juce::String (size.width) + "x" + juce::String (size.height) + " · 30 fps · "
           + formatMinutesSeconds (length) + " · ~" + juce::String (megabytes) + " MB";
}

juce::String VideoMakerWindow::statusNoteText() const
{
    return playing ? TRANS ("On air: the audience hears this take too. Turn the mic and music off to hear it alone")
                   : TRANS ("Plays to your headphones and the livestream, like any other source");
}

juce::String VideoMakerWindow::exportingStatusText() const
{
    // The cast cuts off the fraction, so 0.999 reads 99% and 100% appears once the progress
    // reaches 1.
    return TRANS ("Making the video...") + " " + juce::String ((int) (exportProgress->load() * 100.0f)) + "%";
}

juce::String VideoMakerWindow::savedStatusText() const
{
    return TRANS ("Video saved") + ": " + juce::File (outputFile).getFileName();
}

void VideoMakerWindow::paintTimeline (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const auto& A = timelineArea;
    const auto& L = levelLane;
    const int titleWidth = juce::jmin (A.getWidth(), 80);
    drawSectionTitle (g, { A.getX(), A.getY(), titleWidth, 22 }, TRANS ("Timeline"));

    // An empty tidiedNote rectangle means there is no note to draw.
    if (! tidiedNote.isEmpty())
    {
        // N is a working copy that is consumed from the left: icon, gap, first text, and then
        // whatever is left over for the link. The order of the removeFromLeft calls is therefore
        // the order on screen.
        auto N = tidiedNote;
        StudioIcons::drawIcon (g, 14, N.removeFromLeft (juce::jmin (N.getWidth(), 16)).toFloat().withSizeKeepingCentre (13.0f, 13.0f),
                               pal.accentAmber, 1.9f);
        N.removeFromLeft (juce::jmin (N.getWidth(), 6));
        const auto first = TRANS ("Tidied for you: silence trimmed, loudness evened out") + " · ";
        const auto plain = videoMakerFont (12.5f);
        g.setFont (plain);
        g.setColour (pal.textSecondary);
        // Measured in the font the text is drawn with, and rounded up so that the last letter is
        // not squeezed. The link then starts right behind the separator.
        const auto firstBox = N.removeFromLeft (juce::jmin (N.getWidth(), (int) std::ceil (plain.getStringWidthFloat (first))));
        g.drawText (first, firstBox, juce::Justification::centredLeft, true);
        g.setFont (videoMakerFont (12.5f, true));
        g.setColour (hoveredRegion.kind == tidiedLink ? pal.accentCyan.brighter (0.2f) : pal.accentCyan);
        g.drawText (TRANS ("Edit the sound"), N, juce::Justification::centredLeft, true);
    }

    // An analysis that carries an error gives no summary text. The lane below tests for loudness
    // data instead.
    const bool ready = analysis != nullptr && analysis->error.isEmpty();
    const bool full = project.range == VideoProject::Range::full;
    const auto clip = clipRange();
    if (ready)
    {
        g.setColour (pal.textSecondary);
        g.setFont (videoMakerFont (12.5f));
        g.drawText (timelineSummaryText(), juce::Rectangle<int> { A.getX() + titleWidth, A.getY(), A.getWidth() - titleWidth, 22 },
                    juce::Justification::centredRight, true);
    }

    g.setColour (pal.insetBg);
    g.fillRoundedRectangle (L.toFloat(), 6.0f);
    // The width test also protects the division by lw further down.
    if (analysis != nullptr && ! analysis->loudness.empty() && L.getWidth() > 0)
    {
        const float sx = timeToX (clip.start), ex = timeToX (clip.end);
        const auto& env = analysis->loudness;
        const int n = (int) env.size();
        const float lw = (float) L.getWidth();
        const auto lit = pal.accentCyan, dull = pal.textMuted.withAlpha (0.45f);
        // Columns are 3 pixels apart and bars 2 wide, which leaves a gap of 1.
        for (int off = 0; off < L.getWidth(); off += 3)
        {
            // Maps the column to a half-open range of loudness entries. With a lane 1024 wide and
            // 4096 entries, the column at 768 covers entries 3072 up to 3083. When entries are
            // fewer than columns, a and b can be equal, and the jmax in the loop still reads one
            // entry.
            const int a = (int) ((float) off / lw * (float) n), b = (int) ((float) (off + 3) / lw * (float) n);
            float level = -90.0f;
            bool any = false;
            // Takes the loudest entry in the range, so short peaks survive the reduction. The flag
            // lets the first entry win whatever its value, and -90 stays in place when nothing was
            // read.
            for (int i = a; i < juce::jmax (a + 1, b) && i < n; ++i)
                if (! any || env[(size_t) i] > level)
                {
                    level = env[(size_t) i];
                    any = true;
                }
            // Maps levels from -54 to 0 onto 0 to 1: -27 gives 0.5. The floor of 0.04 keeps a thin
            // bar visible in silence.
            const float k = juce::jlimit (0.04f, 1.0f, (level + 54.0f) / 54.0f);
            // Bars grow both ways from the middle and stay 4 pixels clear of the lane's edges. In
            // a lane 48 high, a k of 0.5 gives a half height of 10.
            const float half = ((float) L.getHeight() / 2.0f - 4.0f) * k;
            const float x = (float) (L.getX() + off);
            g.setColour (sx <= x && x <= ex ? lit : dull);
            g.fillRoundedRectangle (x, (float) L.getY() + (float) L.getHeight() / 2.0f - half, 2.0f, 2.0f * half, 1.0f);
        }

        // A very short clip still gets a visible highlight 2 pixels wide.
        const float width = juce::jmax (ex - sx, 2.0f);
        // The highlight brightens on hover as a cue that it can be dragged, which does not hold
        // for the whole song.
        const bool bright = hoveredRegion.kind == timeline && ! full;
        g.setColour (pal.accentCyan.withAlpha (bright ? 0.16f : 0.10f));
        g.fillRoundedRectangle (sx, (float) L.getY(), width, (float) L.getHeight(), 6.0f);
        g.setColour (pal.accentCyan);
        g.drawRoundedRectangle (sx + 0.75f, (float) L.getY() + 0.75f, juce::jmax (width - 1.5f, 0.0f),
                                juce::jmax ((float) L.getHeight() - 1.5f, 0.0f), 6.0f, 1.5f);

        const double duration = analysis->duration, step = timeMarkStep (duration);
        g.setFont (videoMakerFont (11.0f));
        g.setColour (pal.textMuted);
        for (int i = 0;; ++i)
        {
            // Multiplying instead of adding up the step keeps rounding errors from building up.
            // The tolerance in the next test keeps a final mark that the duration misses by a
            // hair: at 29.995 seconds with 5 second steps, the mark at 30 is still drawn.
            const double t = i * step;
            if (t > duration + 0.01)
                break;
            const int x = (int) timeToX (t);
            g.fillRect (x, L.getBottom() + 1, 1, 4);
            // The first label sits to the right of its tick, because centring it would push half
            // of it out past the left end of the lane.
            if (i == 0)
                g.drawText (formatMinutesSeconds (t), juce::Rectangle<int> { x + 2, L.getBottom() + 3, 60, 12 }, juce::Justification::centredLeft, false);
            else
                g.drawText (formatMinutesSeconds (t), juce::Rectangle<int> { x - 30, L.getBottom() + 3, 60, 12 }, juce::Justification::centred, false);
        }
    }

    const double length = clip.end - clip.start;
    // One row under the loudness lane, showing whether a part of the video is present and how long
    // it stays.
    struct Layer
    {
        juce::String label;
        bool on;
        // Seconds counted from the start of the clip, not of the song. For a clip starting at 40,
        // a value of 6 draws a bar from 40 to 46.
        double to;
        juce::Colour colour;
    };
    // Array order is row order. An entry counts as on when it has something to show, so blank text
    // or a missing score caption turns its row off. The intro lasts introSeconds if that is above
    // zero and shorter than the clip: in a 30 second clip, 6 gives 6, while 0 or 45 gives 30.
    const Layer layers[] = {
        { TRANS ("Title & singer"), project.title.trim().isNotEmpty() || project.performer.trim().isNotEmpty(), length, pal.accentCyan },
        { TRANS ("About the song"), project.intro.trim().isNotEmpty(),
          project.introSeconds > 0.0 && project.introSeconds < length ? project.introSeconds : length, pal.accentAmber },
        { TRANS ("Player bar"), project.showProgress, length, pal.accentGreen },
        { TRANS ("Score"), project.showScore && scoreCaption.isNotEmpty(), length, pal.accentRed },
    };
    g.setFont (videoMakerFont (11.5f));
    // The count must match the number of entries in layers, and rows are 13 pixels apart.
    for (int k = 0; k < 4; ++k)
    {
        const auto& layer = layers[k];
        const int y = layerLane.getY() + 13 * k;
        g.setColour (layer.on ? pal.textSecondary : pal.textMuted.withAlpha (0.6f));
        g.drawText (layer.label, juce::Rectangle<int> { A.getX(), y, 88, 13 }, juce::Justification::centredLeft, true);
        if (layer.on && analysis != nullptr)
        {
            const float x0 = timeToX (clip.start), x1 = timeToX (clip.start + layer.to);
            g.setColour (layer.colour.withAlpha (0.75f));
            g.fillRoundedRectangle (x0, (float) y + 4.0f, juce::jmax (x1 - x0, 3.0f), 5.0f, 3.0f);
        }
    }

    if (analysis != nullptr)
    {
        // playPosition counts from the start of the clip, so the clip's start is added to find the
        // place in the song.
        const float x = timeToX (clip.start + playPosition);
        const float top = (float) L.getY();
        g.setColour (pal.textPrimary);
        // The line begins 2 pixels above the loudness lane and ends at the bottom of the layer
        // rows, so that one playhead serves both.
        g.fillRect (x - 1.0f, top - 2.0f, 2.0f, (float) layerLane.getBottom() - top + 2.0f);
        juce::Path head;
        head.addTriangle (x - 5.0f, top - 6.0f, x + 5.0f, top - 6.0f, x, top);
        g.fillPath (head);
    }

    paintButtonRow (g);
    paintStatus (g);
}

// Draws the length and quality tiles and the export buttons from hitRegions. Which buttons appear
// depends on the regions present in that list, not on a test of exportState here.
void VideoMakerWindow::paintButtonRow (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    for (const auto& r : hitRegions)
    {
        const bool hovered = isHovered (r.kind, r.index);
        if (r.kind == length)
        {
            // The region index is compared with the numeric value of project.range, so
            // lengthTileText and VideoProject::Range must keep the same order.
            drawTile (g, r.area, lengthTileText (r.index), (int) project.range == r.index, hovered);
            continue;
        }
        if (r.kind == quality)
        {
            drawTile (g, r.area, r.index == 0 ? "720p" : "1080p", project.quality == r.index, hovered);
            continue;
        }
        // Skips the settings regions, which share this list and are painted by paintSettings.
        if (r.kind != exportVideo && r.kind != openFolder && r.kind != exportAgain && r.kind != cancelExport)
            continue;

        const auto body = r.area.reduced (1).toFloat();
        if (r.kind == cancelExport || r.kind == exportAgain)
        {
            g.setColour (hovered ? pal.controlHover : pal.comboBg);
            g.fillRoundedRectangle (body, 9.0f);
            g.setColour (pal.comboBorder);
            g.drawRoundedRectangle (body.reduced (0.5f), 9.0f, 1.0f);
        }
        else
        {
            // Without an analysis the export button is dimmed, and this test comes before the
            // hover test so that pointing at it does not light it up. Opening the folder does not
            // depend on the analysis.
            const float alpha = r.kind == exportVideo && analysis == nullptr ? 0.35f : hovered ? 1.0f : 0.9f;
            g.setColour (pal.accentRed.withAlpha (alpha));
            g.fillRoundedRectangle (body, 9.0f);
        }
        g.setFont (videoMakerFont (13.5f, true));
        // Cancel has centred text and no icon. It has to leave here, because the choices below
        // would treat it as "Export again".
        if (r.kind == cancelExport)
        {
            g.setColour (pal.textPrimary);
            g.drawText (TRANS ("Cancel"), r.area, juce::Justification::centred, true);
            continue;
        }
        const bool again = r.kind == exportAgain;
        const int icon = r.kind == exportVideo ? 61 : r.kind == openFolder ? 2 : 51;
        const auto text = r.kind == exportVideo ? TRANS ("Export video") : r.kind == openFolder ? TRANS ("Open folder")
                                                                                                : TRANS ("Export again");
        // 14 pixels of padding on both sides, a 16 pixel icon and a gap of 8. A button 140 wide
        // has its text start 38 pixels in, with 88 pixels for it. The jmax calls keep the widths
        // from going negative on a narrow button.
        const int innerX = r.area.getX() + 14, innerW = juce::jmax (r.area.getWidth() - 28, 0);
        const int iconW = juce::jmin (innerW, 16);
        StudioIcons::drawIcon (g, icon,
                               juce::Rectangle<int> (innerX, r.area.getY(), iconW, r.area.getHeight()).toFloat()
                                   .withSizeKeepingCentre (15.0f, 15.0f),
                               again ? pal.textSecondary : pal.onAccent, 1.9f);
        g.setColour (again ? pal.textPrimary : pal.onAccent);
        g.drawFittedText (text, { innerX + iconW + 8, r.area.getY(), juce::jmax (innerW - iconW - 8, 0), r.area.getHeight() },
                          juce::Justification::centredLeft, 1, 0.8f);
    }
}

// Shows one of four views according to exportState: progress, saved file, error, or the size
// estimate with a playback note. States without a branch of their own get the last view.
void VideoMakerWindow::paintStatus (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const auto& S = statusArea;
    if (S.isEmpty())
        return;
    if (exportState == exporting)
    {
        const float p = juce::jlimit (0.0f, 1.0f, exportProgress->load());
        // Places the track just under the text. In an area 44 high the text box ends at 22 and the
        // track runs from 26 to 34.
        const float trackY = (float) (S.getY() + (S.getHeight() - 8) / 2 + 8);
        g.setColour (pal.insetBg);
        g.fillRoundedRectangle ((float) S.getX() + 10.0f, trackY, (float) (S.getWidth() - 20), 8.0f, 4.0f);
        g.setColour (pal.accentCyan);
        g.fillRoundedRectangle ((float) S.getX() + 10.0f, trackY, juce::jmax ((float) (S.getWidth() - 20) * p, 0.0f), 8.0f, 4.0f);
        g.setColour (pal.textSecondary);
        g.setFont (videoMakerFont (12.5f));
        g.drawText (exportingStatusText(), juce::Rectangle<int> { S.getX(), S.getY(), S.getWidth(), S.getHeight() - S.getHeight() / 2 },
                    juce::Justification::bottomLeft, true);
    }
    else if (exportState == saved)
    {
        StudioIcons::drawIcon (g, 63, { (float) S.getX() + 1.0f, (float) (S.getY() + (S.getHeight() - 16) / 2), 16.0f, 16.0f },
                               pal.okText, 1.9f);
        g.setColour (pal.textPrimary);
        g.setFont (videoMakerFont (12.5f));
        // Skips the icon's 26 pixels and leaves 160 free at the right end, so an area 500 wide
        // gives the text 314. Long file names are shrunk to fit.
        g.drawFittedText (savedStatusText(),
                          { S.getX() + 26, S.getY(), juce::jmax (juce::jmax (S.getWidth() - 26, 0) - 160, 0), S.getHeight() },
                          juce::Justification::centredLeft, 1, 0.8f);
    }
    else if (exportState == failed)
    {
        g.setColour (pal.errorText);
        g.setFont (videoMakerFont (12.5f));
        g.drawFittedText (exportError, S, juce::Justification::centredLeft, 2, 0.85f);
    }
    else
    {
        g.setColour (pal.textMuted);
        g.setFont (videoMakerFont (12.5f));
        g.drawFittedText (idleStatusText(), { S.getX(), S.getY(), S.getWidth(), S.getHeight() / 2 },
                          juce::Justification::bottomLeft, 1, 0.85f);
        g.setColour (playing ? pal.warnText : pal.textMuted);
        g.setFont (videoMakerFont (12.0f));
        // The lower half takes the full height minus the upper half, so an odd pixel goes to it:
        // 45 splits into 22 and 23.
        g.drawFittedText (statusNoteText(), { S.getX(), S.getY() + S.getHeight() / 2, S.getWidth(), S.getHeight() - S.getHeight() / 2 },
                          juce::Justification::topLeft, 1, 0.8f);
    }
}

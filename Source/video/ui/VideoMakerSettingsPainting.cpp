/*
 * Paints the settings column of the video window: section titles, row captions, then one tile,
 * swatch or switch row for the regions in hitRegions that belong here. Selection and switch states
 * are read from project at paint time and hover comes from isHovered, so a repaint is enough to
 * show a change. Scrolling content is clipped to settingsViewport, and the scroll thumb is drawn
 * last, outside that clip. The two free helpers supply look names and the swatch palette.
 */
#include "video/ui/VideoMakerWindow.h"

#include "I18n.h"

namespace
{
// Maps a look id from videoLookIds() to its tile caption. An unknown id gets the same caption as
// "minimal", so a look added to that list needs a branch here too.
juce::String lookTileText (const juce::String& id)
{
    if (id == "bolero")
        return "Bolero";
    if (id == "neon")
        return "Neon";
    if (id == "vinyl")
        return juce::String::fromUTF8 ("Đĩa than");
    return juce::String::fromUTF8 ("Tối giản");
}
} // namespace

// Returns a pointer to a static table, so it stays valid after the call. The table carries no
// length with it; the painter clamps its index to 0..5, and that bound must change along with the
// table.
const juce::uint32* videoSwatchColours()
{
    // Values are ARGB. The leading 0 is a marker rather than a paintable colour: it is fully
    // transparent, and the swatch painter draws a gradient for it.
    static const juce::uint32 colours[] = { 0, 0xFFFFFFFF, 0xFFFBBF24, 0xFFF472B6, 0xFF38BDF8, 0xFF34D399 };
    return colours;
}

void VideoMakerWindow::paintSettings (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    {
        // The saved state ends with this block, which lifts the viewport clip before the scroll
        // thumb is drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (settingsViewport);

        // The order must match settingsLabels, because the loop below pairs titles and rectangles
        // by index.
        const juce::String titles[] = { TRANS ("One-tap looks"), TRANS ("Spectrum"), TRANS ("Background"),
                                        TRANS ("Song title"), TRANS ("About the song") };
        for (int i = 0; i < 5; ++i)
            drawSectionTitle (g, settingsLabels[i], titles[i]);

        g.setColour (pal.textSecondary);
        g.setFont (videoMakerFont (13.0f));
        g.drawText (TRANS ("Darken the background"), dimRow, juce::Justification::centredLeft, true);
        g.drawText (TRANS ("Title size"), titleSizeRow, juce::Justification::centredLeft, true);
        g.drawText (juce::String::fromUTF8 ("Thể hiện:"), singerLabel, juce::Justification::centredLeft, true);
        // The hint rectangle doubles as a flag: while it is empty, no warning is drawn.
        if (! singerHint.isEmpty())
        {
            g.setColour (pal.warnText);
            g.setFont (videoMakerFont (12.0f));
            g.drawText (TRANS ("Type the singer's name before exporting."), singerHint, juce::Justification::centredLeft,
                        true);
        }

        const bool sceneBackground = project.background == VideoProject::Background::scene;
        const bool barsOrWave = project.spectrum == VideoProject::Visual::bars || project.spectrum == VideoProject::Visual::wave;
        // hitRegions also holds the timeline and export button regions, which paintButtonRow
        // draws. They fall through to the default case here.
        for (const auto& r : hitRegions)
        {
            const bool hovered = isHovered (r.kind, r.index);
            switch (r.kind)
            {
                case look:
                {
                    const auto& id = videoLookIds()[r.index];
                    drawTile (g, r.area, lookTileText (id), project.templateId == id, hovered);
                    break;
                }
                case visual:
                {
                    const juce::String names[] = { TRANS ("Bars"), TRANS ("Wave"), TRANS ("Ring"), TRANS ("Off") };
                    // The region index is compared with the numeric value of project.spectrum, so
                    // the names must follow the order of VideoProject::Visual. The clamp protects
                    // the name lookup and does not affect which tile is selected.
                    drawTile (g, r.area, names[juce::jlimit (0, 3, r.index)], (int) project.spectrum == r.index, hovered);
                    break;
                }
                case visualPosition:
                    // Index 1 is the middle position. With a ring or no spectrum, neither tile
                    // shows as selected or hovered, though project.spectrumMiddle keeps its value
                    // for a later return to bars or wave.
                    drawTile (g, r.area, r.index == 0 ? TRANS ("Bottom") : TRANS ("Middle"),
                              barsOrWave && project.spectrumMiddle == (r.index == 1), barsOrWave && hovered);
                    break;
                case swatch:
                {
                    const auto colour = videoSwatchColours()[juce::jlimit (0, 5, r.index)];
                    const auto R = r.area.toFloat();
                    if (colour == 0)
                    {
                        juce::ColourGradient gradient (juce::Colour (0xFF38BDF8), R.getTopLeft(), juce::Colour (0xFFFBBF24),
                                                       R.getBottomRight(), false);
                        gradient.addColour (0.5, juce::Colour (0xFFF472B6));
                        g.setGradientFill (gradient);
                    }
                    else
                        g.setColour (juce::Colour (colour));
                    g.fillEllipse (R.reduced (2.0f));
                    // The selected ring is inset by half a pixel so that it sits around the disc,
                    // which is inset by two. The unselected outline follows the edge of the disc
                    // itself.
                    if (project.spectrumColour == colour)
                    {
                        g.setColour (pal.accentCyan);
                        g.drawEllipse (R.reduced (0.5f), 2.0f);
                    }
                    else
                    {
                        g.setColour (pal.comboBorder);
                        g.drawEllipse (R.reduced (2.0f), 1.0f);
                    }
                    break;
                }
                case fitTitle: drawTile (g, r.area, TRANS ("Fit on one line"), false, hovered); break;
                case showScore:
                    // Without a caption there is no score to show, so the row is drawn off even
                    // when project.showScore is true. The stored setting is left alone.
                    if (scoreCaption.isEmpty())
                        drawSwitchRow (g, r.area, TRANS ("Show the score (none for this take)"), false, false);
                    else
                        drawSwitchRow (g, r.area, TRANS ("Show the score") + " (" + scoreCaption + ")", project.showScore, true);
                    break;
                case watermark: drawSwitchRow (g, r.area, TRANS ("Mirel watermark"), project.watermark, true); break;
                case showProgress: drawSwitchRow (g, r.area, TRANS ("Player bar (time)"), project.showProgress, true); break;
                case introTime:
                    // The switch has no boolean of its own: an introSeconds above zero counts as
                    // on, and zero means the intro is not cut short.
                    drawSwitchRow (g, r.area, TRANS ("Show the intro for the first 6 seconds only"), project.introSeconds > 0.0,
                                   project.intro.trim().isNotEmpty());
                    break;
                case animate:
                    // Movement applies to scene backgrounds, so with pictures the row is drawn off
                    // while project.animate keeps the user's choice.
                    drawSwitchRow (g, r.area, TRANS ("Moving background"), project.animate && sceneBackground, sceneBackground);
                    break;
                case slowZoom: drawSwitchRow (g, r.area, TRANS ("Slow zoom"), project.slowZoom, true); break;
                case blur: drawSwitchRow (g, r.area, TRANS ("Blur the background"), project.blur, true); break;
                default: break;
            }
        }
    }

    const int V = settingsViewport.getHeight();
    // No thumb is drawn when the content fits. Otherwise its top and height are scaled by viewport
    // over content: with 1200 pixels of content, a 600 pixel viewport and a scroll of 300, the
    // thumb starts 150 pixels down and is 300 tall.
    if (settingsContentHeight > V && settingsContentHeight > 0)
    {
        const float content = (float) settingsContentHeight;
        g.setColour (pal.textMuted.withAlpha (0.5f));
        g.fillRoundedRectangle ((float) settingsColumn.getRight() - 6.0f,
                                (float) settingsViewport.getY() + (float) settingsScroll / content * (float) V, 3.0f,
                                (float) V / content * (float) V, 1.5f);
    }
}

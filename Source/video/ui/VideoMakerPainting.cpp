#include "video/ui/VideoMakerWindow.h"

#include "BackgroundScenePresets.h"
#include "I18n.h"

#include <cmath>

namespace
{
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

const juce::uint32 swatchColours[] = { 0, 0xFFFFFFFF, 0xFFFBBF24, 0xFFF472B6, 0xFF38BDF8, 0xFF34D399 };

bool isSwitchRow (int kind)
{
    return kind >= VideoMakerWindow::showScore && kind <= VideoMakerWindow::blur;
}
} // namespace

void VideoMakerWindow::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    g.fillAll (pal.windowBgTop);
    const auto header = modalHeaderColours (pal);
    drawModalHeader (g, getLocalBounds(), header, 11, pal.accentCyan, getName(), takeFolder.getFileName(), false, 0,
                     changeTakeButton.getX() - 10, true);

    g.setColour (pal.sidebarBg);
    g.fillRect (backgroundColumn);
    g.fillRect (settingsColumn);
    g.setColour (pal.insetBg);
    g.fillRect (timelineStrip);
    g.setColour (pal.sectionBorder);
    g.fillRect (backgroundColumn.getRight() - 1, backgroundColumn.getY(), 1, backgroundColumn.getHeight());
    g.fillRect (settingsColumn.getX(), settingsColumn.getY(), 1, settingsColumn.getHeight());
    g.fillRect (timelineStrip.getX(), timelineStrip.getY(), timelineStrip.getWidth(), 1);

    auto sectionTitle = [&] (juce::Rectangle<int> area, const juce::String& text) {
        g.setColour (pal.textMuted);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText (text, area, juce::Justification::centredLeft, true);
    };
    sectionTitle ({ backgroundColumn.getX() + 14, backgroundColumn.getY() + 14, backgroundColumn.getWidth() - 28, 26 },
                  TRANS ("Background"));

    // The preview frame.
    const auto frame = previewBounds();
    if (! frame.isEmpty())
    {
        if (previewDirty || ! previewImage.isValid())
            preparePreview();
        const auto clip = clipRange();
        const VideoBandFrame* bands = nullptr;
        if (analysis != nullptr && ! analysis->frames.empty())
        {
            const auto k = (size_t) juce::jlimit (0, (int) analysis->frames.size() - 1,
                                                  (int) std::floor ((clip.start + playPosition) * 30.0));
            bands = &analysis->frames[k];
        }
        {
            juce::Graphics pg (previewImage);
            previewRenderer.drawFrame (pg, playPosition, bands);
        }
        g.drawImage (previewImage, frame.toFloat());
        g.setColour (pal.sectionBorder);
        g.drawRect (frame.expanded (1), 1);
    }

    // Scenes: the grid band of the background column only.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (backgroundColumn.withTrimmedTop (84).withTrimmedBottom (14));
        for (const auto& r : hitRegions)
        {
            if (r.kind != scene || ! juce::isPositiveAndBelow (r.index, (int) sceneThumbnails.size()))
                continue;
            const auto& style = backgroundScenePresets[(size_t) r.index];
            const bool chosen = project.background == VideoProject::Background::scene && project.scene == style.id;
            auto cell = r.area;
            const auto picture = cell.removeFromTop (cell.getHeight() - 22);
            g.drawImage (sceneThumbnails[(size_t) r.index], picture.toFloat());
            g.setColour (chosen ? pal.accentCyan : pal.comboBorder);
            g.drawRoundedRectangle (picture.toFloat().reduced (0.5f), 6.0f, chosen ? 2.0f : 1.0f);
            g.setColour (pal.textSecondary);
            g.setFont (juce::Font (12.0f));
            g.drawText (style.titleText(), cell, juce::Justification::centredLeft, true);
        }
    }

    // The timeline lanes: loudness, and the clip over the whole take.
    g.setColour (pal.wellBg);
    g.fillRoundedRectangle (levelLane.toFloat(), 5.0f);
    g.fillRoundedRectangle (layerLane.toFloat(), 5.0f);
    g.setColour (pal.textSecondary);
    g.setFont (juce::Font (12.5f, juce::Font::bold));
    g.drawText (TRANS ("Timeline"), timelineArea.withWidth (90).withHeight (20), juce::Justification::centredLeft, true);
    if (analysis != nullptr && analysis->duration > 0.0)
    {
        g.setColour (pal.accentCyan.withAlpha (0.55f));
        for (size_t i = 0; i < analysis->loudness.size(); ++i)
        {
            const float x0 = timeToX ((double) i * 0.1), x1 = timeToX ((double) (i + 1) * 0.1);
            const float level = juce::jlimit (0.0f, 1.0f, (analysis->loudness[i] + 60.0f) / 60.0f);
            const float h = level * (float) levelLane.getHeight();
            g.fillRect (x0, (float) levelLane.getBottom() - h, juce::jmax (1.0f, x1 - x0), h);
        }
        const auto clip = clipRange();
        const float cx0 = timeToX (clip.start), cx1 = timeToX (clip.end);
        g.setColour (pal.accentBlue.withAlpha (0.35f));
        g.fillRoundedRectangle ({ cx0, (float) layerLane.getY(), cx1 - cx0, (float) layerLane.getHeight() }, 5.0f);
        g.setColour (pal.textPrimary);
        g.fillRect (timeToX (clip.start + playPosition), (float) levelLane.getY(), 1.5f,
                    (float) (layerLane.getBottom() - levelLane.getY()));
    }

    // Settings: titles, row labels and hint, clipped to the viewport.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (settingsViewport);
        const juce::String titles[] = { TRANS ("One-tap looks"), TRANS ("Spectrum"), TRANS ("Background"),
                                        TRANS ("Song title"), TRANS ("About the song") };
        for (int i = 0; i < 5; ++i)
            sectionTitle (settingsLabels[i], titles[i]);
        g.setColour (pal.textSecondary);
        g.setFont (juce::Font (13.0f));
        g.drawText (TRANS ("Darken the background"), dimRow, juce::Justification::centredLeft, true);
        g.drawText (TRANS ("Title size"), titleSizeRow, juce::Justification::centredLeft, true);
        g.drawText (juce::String::fromUTF8 ("Thể hiện:"), singerLabel,
                    juce::Justification::centredLeft, true);
        if (! singerHint.isEmpty())
        {
            g.setColour (pal.warnText);
            g.setFont (juce::Font (12.0f));
            g.drawText (TRANS ("Type the singer's name before exporting."), singerHint, juce::Justification::centredLeft,
                        true);
        }
    }

    // Every region as a plain tile, switch or swatch.
    const auto clip = clipRange();
    for (const auto& r : hitRegions)
    {
        juce::String text;
        bool selected = false, on = false, enabled = true;
        switch (r.kind)
        {
            case editSound: text = TRANS ("Edit the sound"); break;
            case changeTake: text = TRANS ("Change the take"); break;
            case tidiedLink: text = TRANS ("Tidied for you: silence trimmed, loudness evened out") + " · " + TRANS ("Edit the sound"); break;
            case pictures:
                text = TRANS ("Your pictures");
                selected = project.background != VideoProject::Background::scene;
                break;
            case ratio:
                text = ratioText ((VideoProject::Ratio) r.index);
                selected = (int) project.ratio == r.index;
                break;
            case safeArea: text = TRANS ("Safe area"); selected = showSafeArea; break;
            case look:
                text = lookTileText (videoLookIds()[r.index]);
                selected = project.templateId == videoLookIds()[r.index];
                break;
            case visual:
            {
                const juce::String names[] = { TRANS ("Bars"), TRANS ("Wave"), TRANS ("Ring"), TRANS ("Off") };
                text = names[juce::jlimit (0, 3, r.index)];
                selected = (int) project.spectrum == r.index;
                break;
            }
            case visualPosition:
                text = r.index == 0 ? TRANS ("Bottom") : TRANS ("Middle");
                selected = project.spectrumMiddle == (r.index == 1);
                break;
            case fitTitle: text = TRANS ("Fit on one line"); break;
            case showScore:
                text = scoreCaption.isEmpty() ? TRANS ("Show the score (none for this take)")
                                              : TRANS ("Show the score") + " (" + scoreCaption + ")";
                on = scoreCaption.isNotEmpty() && project.showScore;
                enabled = scoreCaption.isNotEmpty();
                break;
            case watermark: text = TRANS ("Mirel watermark"); on = project.watermark; break;
            case showProgress: text = TRANS ("Player bar (time)"); on = project.showProgress; break;
            case introTime:
                text = TRANS ("Show the intro for the first 6 seconds only");
                on = project.introSeconds > 0.0;
                enabled = project.intro.trim().isNotEmpty();
                break;
            case animate:
                text = TRANS ("Moving background");
                on = project.animate && project.background == VideoProject::Background::scene;
                enabled = project.background == VideoProject::Background::scene;
                break;
            case slowZoom: text = TRANS ("Slow zoom"); on = project.slowZoom; break;
            case blur: text = TRANS ("Blur the background"); on = project.blur; break;
            case length:
            {
                const juce::String names[] = { TRANS ("Best part"), TRANS ("30 seconds"), TRANS ("Whole song") };
                text = names[juce::jlimit (0, 2, r.index)];
                selected = (int) project.range == r.index;
                break;
            }
            case quality: text = r.index == 0 ? "720p" : "1080p"; selected = project.quality == r.index; break;
            case exportVideo: text = TRANS ("Export video"); selected = true; break;
            case cancelExport: text = TRANS ("Cancel"); break;
            case openFolder: text = TRANS ("Open folder"); selected = true; break;
            case exportAgain: text = TRANS ("Export again"); break;
            default: break;
        }
        const auto area = r.area.toFloat();
        if (r.kind == close)
            continue; // drawn with the header
        if (r.kind == maximise)
        {
            g.setColour (header.buttonFill);
            g.fillRoundedRectangle (area, 7.0f);
            g.setColour (header.buttonBorder);
            g.drawRoundedRectangle (area.reduced (0.5f), 7.0f, 1.0f);
            g.setColour (header.buttonIcon);
            g.drawRect (area.withSizeKeepingCentre (11.0f, 9.0f), 1.5f);
        }
        else if (r.kind == tidiedLink)
        {
            g.setColour (pal.accentGreen);
            g.setFont (juce::Font (12.5f));
            g.drawText (text, r.area.withTrimmedLeft (12), juce::Justification::centredLeft, true);
        }
        else if (r.kind == swatch)
        {
            const auto colour = swatchColours[juce::jlimit (0, 5, r.index)];
            const auto disc = area.reduced (2.0f);
            if (colour == 0)
            {
                juce::ColourGradient gradient (juce::Colour (0xFF38BDF8), area.getTopLeft(), juce::Colour (0xFFFBBF24),
                                               area.getBottomRight(), false);
                gradient.addColour (0.5, juce::Colour (0xFFF472B6));
                g.setGradientFill (gradient);
            }
            else
                g.setColour (juce::Colour (colour));
            g.fillEllipse (disc);
            const bool chosen = project.spectrumColour == colour;
            g.setColour (chosen ? pal.accentCyan : pal.comboBorder);
            g.drawEllipse (chosen ? area.reduced (0.5f) : disc, chosen ? 2.0f : 1.0f);
        }
        else if (r.kind == play)
        {
            g.setColour (pal.accentCyan);
            g.fillRoundedRectangle (area, 7.0f);
            g.setColour (pal.onAccent);
            const auto c = area.getCentre();
            if (playing)
            {
                g.fillRect (c.x - 5.0f, c.y - 6.0f, 3.5f, 12.0f);
                g.fillRect (c.x + 1.5f, c.y - 6.0f, 3.5f, 12.0f);
            }
            else
            {
                juce::Path triangle;
                triangle.addTriangle (c.x - 4.0f, c.y - 7.0f, c.x - 4.0f, c.y + 7.0f, c.x + 7.0f, c.y);
                g.fillPath (triangle);
            }
            g.setColour (pal.textSecondary);
            g.setFont (juce::Font (12.5f));
            g.drawText (formatMinutesSeconds (playPosition) + " / " + formatMinutesSeconds (clip.end - clip.start),
                        r.area.translated (40, 0).withWidth (120), juce::Justification::centredLeft, false);
        }
        else if (isSwitchRow (r.kind))
        {
            g.setColour (enabled ? pal.textPrimary : pal.textMuted);
            g.setFont (juce::Font (13.0f));
            g.drawText (text, r.area.withTrimmedRight (44), juce::Justification::centredLeft, true);
            const auto pill = juce::Rectangle<float> (area.getRight() - 34.0f, area.getCentreY() - 9.0f, 34.0f, 18.0f);
            g.setColour (on ? pal.accentCyan : pal.knobTrack);
            g.fillRoundedRectangle (pill, 9.0f);
            g.setColour (juce::Colours::white.withAlpha (enabled ? 1.0f : 0.5f));
            g.fillEllipse ((on ? pill.getRight() - 16.0f : pill.getX() + 2.0f), pill.getY() + 2.0f, 14.0f, 14.0f);
        }
        else if (text.isNotEmpty())
        {
            const bool filled = selected && (r.kind == exportVideo || r.kind == openFolder);
            g.setColour (filled ? pal.accentCyan : selected ? pal.accentCyan.withAlpha (0.16f) : pal.comboBg);
            g.fillRoundedRectangle (area.reduced (0.5f), 7.0f);
            g.setColour (selected ? pal.accentCyan : pal.comboBorder);
            g.drawRoundedRectangle (area.reduced (0.5f), 7.0f, 1.0f);
            g.setColour (filled ? pal.onAccent : pal.textPrimary);
            g.setFont (juce::Font (13.0f, juce::Font::bold));
            g.drawFittedText (text, r.area.reduced (6, 0), juce::Justification::centred, 1, 0.8f);
        }
    }

    // The status beside the export button.
    juce::String status;
    juce::Colour statusColour = pal.textSecondary;
    if (analysing)
        status = TRANS ("Reading the take...");
    else if (analysis != nullptr && analysis->error.isNotEmpty())
    {
        status = analysis->error;
        statusColour = pal.errorText;
    }
    else if (exportState == exporting)
        status = TRANS ("Making the video...") + " " + juce::String (juce::roundToInt (exportProgress->load() * 100.0f)) + "%";
    else if (exportState == saved)
    {
        status = TRANS ("Video saved") + ": " + juce::File (outputFile).getFileName();
        statusColour = pal.okText;
    }
    else if (exportState == failed)
    {
        status = exportError;
        statusColour = pal.errorText;
    }
    if (exportState == exporting && ! statusArea.isEmpty())
    {
        const auto bar = statusArea.toFloat().removeFromBottom (4.0f);
        g.setColour (pal.wellBg);
        g.fillRoundedRectangle (bar, 2.0f);
        g.setColour (pal.accentCyan);
        g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * juce::jlimit (0.0f, 1.0f, exportProgress->load())), 2.0f);
    }
    g.setColour (statusColour);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (status, statusArea.withTrimmedBottom (4), juce::Justification::centredLeft, 2, 0.9f);
}

/*
 * Draws the window from the theme palette, the rectangles computed by the layout code and the
 * hitRegions list, so what is painted matches what can be clicked. paint goes from back to front:
 * background, header, separators, the four panels and finally the border. The panel painters shown
 * here walk hitRegions and pick out their own kinds. paintPreview does more than draw: it rebuilds
 * a dirty preview canvas, renders the video frame for playPosition into it and then scales that
 * image into the window.
 */
#include "video/ui/VideoMakerWindow.h"

#include "BackgroundScenePresets.h"
#include "I18n.h"
#include "platform/WindowUtilities.h"
#include "ui/Icons.h"
#include "video/VideoFrameLayout.h"

#include <cmath>
#include <limits>

bool VideoMakerWindow::isHovered (int kind, int index) const
{
    // Both parts must match, since tiles of one kind, such as the scenes, differ only by index.
    return hoveredRegion.kind == kind && hoveredRegion.index == index;
}

void VideoMakerWindow::drawSectionTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text) const
{
    g.setColour (lookAndFeel.palette.textMuted);
    g.setFont (videoMakerFont (12.5f, true));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void VideoMakerWindow::drawTile (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, bool selected,
                                 bool hovered) const
{
    const auto& pal = lookAndFeel.palette;
    // The body is 2 pixels smaller on each side, so tiles that touch in the layout show a gap of 4
    // while the clickable areas still meet.
    const auto body = juce::Rectangle<int> (area.getX() + 2, area.getY() + 2, juce::jmax (area.getWidth() - 4, 0),
                                            juce::jmax (area.getHeight() - 4, 0))
                          .toFloat();
    // Selection goes before hover, so a selected tile looks the same under the mouse.
    g.setColour (selected ? pal.accentCyan.withAlpha ((juce::uint8) 0x2E) : hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (body, 7.0f);
    g.setColour (selected ? pal.accentCyan : pal.comboBorder);
    // Moving the outline in by half its width keeps the 1 pixel line inside the body and sharp.
    g.drawRoundedRectangle (body.reduced (0.5f), 7.0f, 1.0f);
    g.setColour (selected ? pal.textPrimary : pal.textSecondary);
    g.setFont (videoMakerFont (13.0f, selected));
    g.drawFittedText (text, { area.getX() + 8, area.getY(), juce::jmax (area.getWidth() - 16, 0), area.getHeight() },
                      juce::Justification::centred, 1, 0.8f);
}

void VideoMakerWindow::drawSwitchRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& label, bool on,
                                      bool enabled) const
{
    const auto& pal = lookAndFeel.palette;
    const int w = row.getWidth(), h = row.getHeight(), m = juce::jmin (w, 36);
    // The track of 34 is centred in the last 36 pixels of the row: a width of 282 puts it at 247
    // to 281. The label gives up the same 36.
    const juce::Rectangle<float> track ((float) (row.getX() + (w - m) + (m - 34) / 2), (float) (row.getY() + (h - 20) / 2),
                                        34.0f, 20.0f);
    g.setColour (on ? pal.accentCyan.withAlpha (enabled ? 1.0f : 0.45f) : pal.insetBg);
    g.fillRoundedRectangle (track, 10.0f);
    g.setColour (juce::Colour (0xFFFFFFFF).withAlpha ((juce::uint8) (enabled ? 255 : 153)));
    // The knob is 14 wide with a margin of 3 on either side: off starts at 3, on at 34 - 14 - 3 =
    // 17.
    g.fillEllipse (track.getX() + (on ? 17.0f : 3.0f), track.getY() + 3.0f, 14.0f, 14.0f);
    g.setColour (enabled ? pal.textSecondary : pal.textMuted);
    g.setFont (videoMakerFont (13.0f));
    g.drawFittedText (label, row.withTrimmedRight (36), juce::Justification::centredLeft, 1, 0.85f);
}

juce::String VideoMakerWindow::subtitleText() const
{
    auto text = TRANS ("Sound from the Take Editor") + ": " + takeFolder.getFileName();
    // The length is added only once there is an analysis; until then the subtitle is the folder
    // name alone.
    if (analysis != nullptr)
        text << " · " << formatMinutesSeconds (analysis->duration);
    return text;
}

namespace
{
// A rounded button drawn by the window: "Change the take" and "Edit the sound".
void paintHeaderButton (juce::Graphics& g, const ThemePalette& pal, juce::Rectangle<int> r, bool hovered, int icon,
                        bool chevron, const juce::String& text)
{
    const auto body = r.toFloat();
    g.setColour (hovered ? pal.controlHover : pal.comboBg);
    g.fillRoundedRectangle (body, 7.0f);
    g.setColour (hovered ? pal.accentCyan : pal.comboBorder);
    g.drawRoundedRectangle (body.reduced (0.5f), 7.0f, 1.0f);

    auto inner = r.withTrimmedLeft (10).withTrimmedRight (10);
    // Each piece is cut from what is left and limited to it, so a narrow button loses its text
    // first and widths never go negative.
    const auto iconBox = inner.removeFromLeft (juce::jmin (inner.getWidth(), 14));
    StudioIcons::drawIcon (g, icon, iconBox.toFloat().withSizeKeepingCentre (13.0f, 13.0f),
                           hovered ? pal.accentCyan : pal.textSecondary, 1.9f);
    if (chevron)
    {
        // The chevron and its gap of 4 are taken before the text is laid out, so a long label
        // shrinks instead of running under it.
        const auto chevronBox = inner.removeFromRight (juce::jmin (inner.getWidth(), 12));
        StudioIcons::drawIcon (g, 8, chevronBox.toFloat().withSizeKeepingCentre (11.0f, 11.0f), pal.textSecondary, 2.0f);
        inner = inner.withTrimmedRight (juce::jmin (inner.getWidth(), 4));
    }
    inner = inner.withTrimmedLeft (juce::jmin (inner.getWidth(), 6));
    g.setColour (pal.textPrimary);
    g.setFont (videoMakerFont (13.0f, true));
    g.drawFittedText (text, inner, juce::Justification::centredLeft, 1, 0.85f);
}
} // namespace

void VideoMakerWindow::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const int W = getWidth(), H = getHeight();
    // Corners are drawn square when maximised or when the system does not round this window
    // itself. In the other case the four corners are left unpainted.
    const bool square = isMaximised() || ! mirel::platform::windowHasSystemRoundedCorners (*this);

    if (square)
    {
        g.fillAll (pal.sectionBg);
        g.setColour (pal.sidebarBg);
        // 38 is the height of the header band, the same offset at which resized starts the
        // columns.
        g.fillRect (0, 0, W, 38);
    }
    else
    {
        g.setColour (pal.sectionBg);
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 12.0f);
    }

    const auto header = modalHeaderColours (pal);
    drawModalHeader (g, getLocalBounds(), header, 64, pal.accentCyan, TRANS ("Make a video"), subtitleText(),
                     hoveredRegion.kind == close, 0, changeTakeButton.getX() - 10, true);
    drawModalCloseButton (g, maximiseButton, isMaximised() ? 98 : 97, header,
                          hoveredRegion.kind == maximise || isMaximised(), false);
    paintHeaderButton (g, pal, changeTakeButton, hoveredRegion.kind == changeTake, 11, true, TRANS ("Change the take"));
    // resized leaves this rectangle empty when sound editing is not offered, and that serves as
    // the test here.
    if (! editSoundButton.isEmpty())
        paintHeaderButton (g, pal, editSoundButton, hoveredRegion.kind == editSound, 74, false, TRANS ("Edit the sound"));

    g.setColour (pal.sectionBorder);
    g.fillRect (backgroundColumn.getRight() - 1, backgroundColumn.getY(), 1, backgroundColumn.getHeight());
    g.fillRect (settingsColumn.getX(), settingsColumn.getY(), 1, settingsColumn.getHeight());
    g.fillRect (0, timelineStrip.getY(), W, 1);

    paintBackgroundColumn (g);
    paintPreview (g);
    paintSettings (g);
    paintTimeline (g);

    // Drawn last so the panels cannot cover the border.
    g.setColour (pal.sectionBorder);
    if (square)
        g.drawRect (getLocalBounds(), 1);
    else
        g.drawRoundedRectangle ({ 0.5f, 0.5f, (float) W - 1.0f, (float) H - 1.0f }, 12.0f, 1.0f);
}

void VideoMakerWindow::paintBackgroundColumn (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const auto& c = backgroundColumn;
    drawSectionTitle (g, { c.getX() + 14, c.getY() + 14, juce::jmax (c.getWidth() - 28, 0), 26 }, TRANS ("Background"));

    // The clip below lasts until this state is restored on return, so it does not affect the
    // panels painted next.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (c.reduced (1));
    const bool sceneBackground = project.background == VideoProject::Background::scene;
    for (const auto& r : hitRegions)
    {
        if (r.kind == pictures)
        {
            // With pictures as the background the tile shows how many are chosen; with a scene it
            // only invites the user to choose.
            const auto text = sceneBackground ? TRANS ("Your pictures...")
                                              : TRANS ("Your pictures") + " (" + juce::String (project.files.size()) + ")";
            drawTile (g, r.area, text, ! sceneBackground, isHovered (pictures, 0));
            continue;
        }
        // The thumbnails may be fewer than the presets, so a region whose index has no image yet
        // is passed over instead of reading past the end.
        if (r.kind != scene || ! juce::isPositiveAndBelow (r.index, (int) sceneThumbnails.size()))
            continue;
        const auto& style = backgroundScenePresets[(size_t) r.index];
        const bool selected = sceneBackground && project.scene == style.id;
        const bool hovered = isHovered (scene, r.index);
        // The lowest 22 pixels are kept for the caption, matching the 22 that resized adds to the
        // picture height.
        const auto picture = r.area.withTrimmedBottom (juce::jmin (r.area.getHeight(), 22)).toFloat();
        {
            // An inner state limits the rounded clip to the picture, so the outline and caption
            // that follow are not cut by it.
            juce::Graphics::ScopedSaveState pictureState (g);
            juce::Path rounded;
            rounded.addRoundedRectangle (picture, 8.0f);
            g.reduceClipRegion (rounded);
            const auto& image = sceneThumbnails[(size_t) r.index];
            // Fills the tile while keeping the image's proportions; the overhang is cut off by the
            // clip.
            g.drawImage (image, picture, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
        }
        if (selected)
        {
            g.setColour (pal.accentCyan);
            g.drawRoundedRectangle (picture.reduced (1.0f), 8.0f, 2.5f);
        }
        else
        {
            g.setColour (hovered ? pal.textSecondary : pal.cardBorder);
            g.drawRoundedRectangle (picture.reduced (0.5f), 8.0f, 1.0f);
        }
        if (r.area.getHeight() < 22)
            continue;
        juce::Rectangle<int> caption (r.area.getX(), r.area.getBottom() - 22, r.area.getWidth(), 22);
        g.setColour (selected ? pal.textPrimary : pal.textSecondary);
        g.setFont (videoMakerFont (12.0f, selected));
        // A badge costs the title 14 pixels on the right, where the icon is drawn.
        g.drawFittedText (style.titleText(), style.badge ? caption.withTrimmedRight (14) : caption,
                          juce::Justification::centredLeft, 1, 0.85f);
        if (style.badge)
            StudioIcons::drawIcon (g, 64, caption.removeFromRight (juce::jmin (caption.getWidth(), 14)).toFloat()
                                              .withSizeKeepingCentre (10.0f, 10.0f),
                                   pal.textMuted, 1.8f);
    }
}

void VideoMakerWindow::paintPreview (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const auto clip = clipRange();
    for (const auto& r : hitRegions)
    {
        if (r.kind == ratio)
            drawTile (g, r.area, ratioText ((VideoProject::Ratio) r.index), (int) project.ratio == r.index,
                      isHovered (ratio, r.index));
        else if (r.kind == safeArea)
            drawTile (g, r.area, TRANS ("Safe area"), showSafeArea, isHovered (safeArea, 0));
        else if (r.kind == play)
        {
            const bool hovered = isHovered (play, 0);
            StudioIcons::drawIcon (g, playing ? 65 : 64, r.area.toFloat().withSizeKeepingCentre (18.0f, 18.0f),
                                   hovered ? pal.accentCyan : pal.textSecondary, 1.9f);
            g.setColour (pal.textSecondary);
            g.setFont (videoMakerFont (13.0f));
            // The time stands to the right of the button, outside its hit region, so clicking it
            // does not start playback.
            g.drawText (formatMinutesSeconds (playPosition) + " / " + formatMinutesSeconds (clip.end - clip.start),
                        juce::Rectangle<int> (r.area.getX() + 38, r.area.getY(), 110, r.area.getHeight()),
                        juce::Justification::centredLeft, true);
        }
    }

    const auto F = previewBounds();
    // Leaves before any canvas is prepared when the window is too small to show a frame.
    if (F.isEmpty())
        return;
    const auto frame = F.toFloat();
    juce::Path rounded;
    rounded.addRoundedRectangle (frame, 8.0f);
    // The canvas is rebuilt here rather than when a setting changes, so several changes between
    // two paints cost one rebuild.
    if (previewDirty || ! previewImage.isValid())
        preparePreview();

    // The null test must come before the error is read. While a take is being read, the notice
    // replaces the picture even if an older analysis is present.
    if (analysing || analysis == nullptr || analysis->error.isNotEmpty())
    {
        g.setColour (pal.insetBg);
        g.fillPath (rounded);
        g.setColour (pal.textSecondary);
        g.setFont (videoMakerFont (13.0f));
        const auto text = analysing || analysis == nullptr ? TRANS ("Reading the take...") : analysis->error;
        g.drawFittedText (text, F.reduced (20), juce::Justification::centred, 3);
        return;
    }

    const VideoBandFrame* bands = nullptr;
    if (! analysis->frames.empty())
    {
        // The bands are looked up at 30 frames per second of the whole mix, so the clip start is
        // added: 2 s + 1.5 s gives frame 105.
        const double at = (clip.start + playPosition) * 30.0;
        // Converting a double outside the int range is undefined, so it is checked first. Such a
        // value, or NaN, becomes the smallest int, which the limit below turns into frame 0.
        const int index = at >= (double) std::numeric_limits<int>::min() && at <= (double) std::numeric_limits<int>::max()
                              ? (int) at
                              : std::numeric_limits<int>::min();
        // A position past the last frame holds that frame. The pointer leads into analysis->frames
        // and is used only during this paint.
        bands = &analysis->frames[(size_t) juce::jlimit (0, (int) analysis->frames.size() - 1, index)];
    }
    {
        // The inner block ends the drawing context on previewImage before the image itself is
        // drawn to the window.
        juce::Graphics pg (previewImage);
        previewRenderer.drawFrame (pg, playPosition, bands);
    }

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (rounded);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // The canvas has even sides and the display scale, so it can differ slightly in shape from the
    // frame; stretching hides that.
    g.drawImage (previewImage, frame, juce::RectanglePlacement::stretchToFit);
    if (showSafeArea)
    {
        // The insets are fractions of the frame, so the same values fit every preview size.
        const auto m = safeAreaInsets (project.ratio);
        const float fx = frame.getX(), fy = frame.getY(), fw = frame.getWidth(), fh = frame.getHeight();
        g.setColour (juce::Colour (0x38F43F5E));
        g.fillRect (fx, fy, fw, m.top * fh);
        g.fillRect (fx, fy + (1.0f - m.bottom) * fh, fw, m.bottom * fh);
        // The side strip appears only when the right inset exceeds a tenth of the width. It runs
        // between the top and bottom bands, so the translucent colour is not laid twice: height
        // 640 with insets 0.1 and 0.2 starts it at 64 with height 448.
        if (m.right > 0.1f)
            g.fillRect (fx + (1.0f - m.right) * fw, fy + m.top * fh, m.right * fw, fh - (m.top + m.bottom) * fh);
    }
}

/*
 * Draws the frames of the video in two stages. The prepare method does the slow work once for each
 * change of settings: measuring text, reading, fitting and blurring pictures, and painting still
 * scenes and the overlay. The drawFrame method is const and builds each frame from those results
 * for a time t, from back to front: background, darkening, visual, texts, progress. The picture
 * lists share one index, and drawBackground relies on their staying in step and on the overlay
 * existing whenever there are pictures.
 */
#include "video/VideoFrameRenderer.h"

#include "video/VideoFonts.h"
#include "video/VideoScenes.h"

#include <cmath>

juce::uint8 videoAlphaByte (float fraction)
{
    // The negated test sends NaN to 0 as well, so the conversion to a byte below sees only values
    // between 0 and 255.
    if (! (fraction > 0.0f))
        return 0;
    if (fraction >= 1.0f)
        return 255;
    const float product = fraction * 255.0f;
    return (juce::uint8) std::nearbyint (product);
}

juce::String videoTimeText (double seconds)
{
    // Whole seconds passed, never rounded up: 65.9 gives 1:05. Negative times show 0:00, and
    // minutes run on past an hour, so 3600 gives 60:00.
    const auto whole = (juce::int64) std::max (std::floor (seconds), 0.0);
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

namespace
{
// Reads pixel by pixel up to the first one that lets light through. That is slow for a full frame,
// so prepare stores the answer with the picture instead of asking on every frame.
bool isOpaque (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
            if (data.getPixelColour (x, y).getAlpha() != 255)
                return false;
    return true;
}

void fillDarkening (juce::Graphics& g, juce::Rectangle<int> frame, juce::uint8 alpha)
{
    if (alpha == 0)
        return;
    g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, alpha));
    g.fillRect (frame);
}
} // namespace

juce::Image coverFitImage (const juce::Image& picture, int width, int height)
{
    // The result is a valid image in every case, at least 1 by 1 and fully transparent when there
    // is no picture to draw.
    juce::Image out (juce::Image::ARGB, std::max (width, 1), std::max (height, 1), true, juce::SoftwareImageType());
    if (! picture.isValid() || width < 1 || height < 1)
        return out;
    // The larger of the two ratios fills the frame and crops the rest. A 4000 x 3000 picture in
    // 1080 x 1920 takes 0.64, not 0.27, becomes 2560 x 1920 and loses 740 pixels on each side.
    const float scale = std::max ((float) width / (float) picture.getWidth(), (float) height / (float) picture.getHeight());
    const float w = (float) picture.getWidth() * scale, h = (float) picture.getHeight() * scale;
    juce::Graphics g (out);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::scale (scale).translated (((float) width - w) * 0.5f, ((float) height - h) * 0.5f));
    return out;
}

void VideoFrameRenderer::prepare (const VideoProject& newProject, int newWidth, int newHeight, const juce::String& caption,
                                  double newClipSeconds)
{
    setProject (newProject);
    width = newWidth;
    height = newHeight;
    scoreCaption = caption;
    clipSeconds = newClipSeconds;

    const bool performer = project.performer.trim().isNotEmpty();
    const bool score = scoreCaption.isNotEmpty();
    const juce::Rectangle<float> frame (0.0f, 0.0f, (float) width, (float) height);
    const int introGuess = project.intro.trim().isEmpty() ? 0 : 1;
    // A first pass with guessed line counts, made for its font sizes and column width; the counts
    // measured with them go into the final layout.
    const auto first = computeVideoLayout (project, frame, performer, score, 1, introGuess);
    const float column = first.columnWidth();
    const int titleLines = video::countTextLines (project.title, titleFont (project, first.titleSize), column);
    const int introLines = video::countTextLines (project.intro, videoFont (first.introSize, false), column);
    layout = computeVideoLayout (project, frame, performer, score, titleLines, introLines);

    // Compared before the prepared values are overwritten below. Fitted pictures and stills depend
    // on frame size and blur, so a change in either makes all the old ones useless.
    const bool sameFrame = width == preparedWidth && height == preparedHeight && project.blur == preparedBlur;
    // The blur grows with the frame so that it looks alike at every size: 12 for a short side of
    // 1080.
    const float blurAmount = (float) std::min (width, height) / 90.0f;

    // The previous images, kept by what they were made from.
    auto oldPictures = pictures;
    auto oldPaths = picturePaths;
    auto oldOpaque = pictureOpaque;
    auto oldOverlay = pictureOverlay;
    const auto oldDarkening = overlayDarkening;
    auto oldStill = sceneStill;
    auto oldStillId = stillSceneId;
    // The copies above share their pixels with the members, so clearing loses nothing yet. What is
    // not taken over below is released when the method returns, such as pictures no longer in the
    // project.
    pictures.clear();
    picturePaths.clear();
    pictureOpaque.clear();
    pictureOverlay = {};
    sceneStill = {};
    stillSceneId = {};
    preparedWidth = width;
    preparedHeight = height;
    preparedBlur = project.blur;

    const bool isScene = project.background == VideoProject::Background::scene;
    // A blurred scene is never animated: it is painted and blurred once here, as that would be too
    // slow to repeat for each frame.
    animatedScene = isScene && findVideoSceneStyle (project.scene) != nullptr && project.animate && ! project.blur;

    // With no area to draw, the caches stay empty; drawFrame returns early on the same condition.
    if (width < 1 || height < 1)
        return;

    if (project.background == VideoProject::Background::image || project.background == VideoProject::Background::slideshow)
    {
        // A single image background uses the first file only, even if the project lists more.
        const int count = project.background == VideoProject::Background::image ? std::min (project.files.size(), 1) : project.files.size();
        for (int i = 0; i < count; ++i)
        {
            const auto& path = project.files[i];
            // Matched by path, so a picture already in use is not read, scaled or blurred again
            // when files are added, removed or reordered.
            const int kept = sameFrame ? oldPaths.indexOf (path) : -1;
            juce::Image fitted;
            bool opaque = false;
            if (kept >= 0)
            {
                fitted = oldPictures[kept];
                opaque = oldOpaque[kept];
            }
            else
            {
                juce::Image picture;
                if (juce::File::isAbsolutePath (path))
                    picture = readPictureFile (juce::File (path)).image;
                // An unreadable file still yields a transparent image and an entry in all three
                // lists, so it keeps its turn in the slideshow, shown as black.
                fitted = coverFitImage (picture, width, height);
                if (project.blur)
                    softBlurImage (fitted, blurAmount);
                // Tested on the finished image, after fitting and blurring, as that is what gets
                // drawn.
                opaque = picture.isValid() && isOpaque (fitted);
            }
            pictures.add (fitted);
            picturePaths.add (path);
            pictureOpaque.add (opaque);
        }

        const auto darkening = videoAlphaByte (std::min (project.dim, 0.7f));
        // The vignette depends only on the frame and the darkening only on this byte, so the
        // overlay is rebuilt when one of them changes.
        if (sameFrame && oldOverlay.isValid() && oldDarkening == darkening)
            pictureOverlay = oldOverlay;
        else if (! pictures.isEmpty())
        {
            pictureOverlay = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            juce::Graphics g (pictureOverlay);
            drawSceneVignette (g, frame, 0.3f);
            fillDarkening (g, pictureOverlay.getBounds(), darkening);
        }
        overlayDarkening = darkening;
    }
    else if (isScene && ! animatedScene)
    {
        if (sameFrame && oldStill.isValid() && oldStillId == project.scene)
            sceneStill = oldStill;
        else
        {
            sceneStill = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            {
                // The inner block ends the drawing context before the blur works on the same
                // pixels.
                juce::Graphics g (sceneStill);
                drawBackgroundScene (project.scene, g, frame, 0.0);
            }
            if (project.blur)
                softBlurImage (sceneStill, blurAmount);
        }
        stillSceneId = project.scene;
    }
}

juce::AffineTransform VideoFrameRenderer::zoomTransform (double t) const
{
    // Swings between 1.00 and 1.08, once in about 78.5 s. It must not fall below 1, or the picture
    // would no longer reach the edges of the frame.
    const float z = project.slowZoom ? (float) (1.04 + 0.04 * std::sin (0.08 * t)) : 1.0f;
    // The offsets keep the centre in place: at width 1080 and zoom 1.08 the shift is -43.2, and
    // 540 maps to 540.
    return { z, 0.0f, (float) width * 0.5f * (1.0f - z), 0.0f, z, (float) height * 0.5f * (1.0f - z) };
}

void VideoFrameRenderer::drawBackground (juce::Graphics& g, double t) const
{
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);
    // Animated scenes are painted afresh for each t and take no part in the slow zoom.
    if (animatedScene)
    {
        drawBackgroundScene (project.scene, g, area, t);
        return;
    }
    const auto zoom = zoomTransform (t);
    auto drawPicture = [&] (const juce::Image& image)
    {
        if (image.isValid() && ! g.isClipEmpty())
            g.drawImageTransformed (image, zoom);
    };
    // Reached for still scenes and also for an image or slideshow background without files, which
    // has no still either.
    if (pictures.isEmpty())
    {
        if (sceneStill.isValid())
            drawPicture (sceneStill);
        else
            drawBackgroundScene ({}, g, area, t);
        return;
    }
    const int n = pictures.size();
    const double turn = std::fmod (t, 8.0);
    // Each picture has 8 s. With 3 pictures, t = 25 gives turn 1.0 and index 3 % 3 = 0, so the
    // show starts again. The lower bound keeps a negative t at the first picture.
    const int current = std::max ((int) ((juce::int64) (t * 0.125) % n), 0);
    // The caller does not paint black under pictures, so one with transparent parts needs it here,
    // or the previous frame would show through.
    if (! pictureOpaque[current])
        fillFrameBlack (g);
    drawPicture (pictures.getReference (current));
    // The next picture fades in over the last 0.6 s, at half strength at 7.7 s. It is almost solid
    // when the turn ends and it becomes the current one, so there is no jump.
    if (n >= 2 && turn > 7.4)
    {
        g.setOpacity ((float) ((turn - 7.4) / 0.6));
        drawPicture (pictures.getReference ((current + 1) % n));
        // Back to full opacity, or the overlay below would be drawn fainter during a fade.
        g.setOpacity (1.0f);
    }
    // The vignette, then the darkening: both made once in the overlay.
    g.drawImageAt (pictureOverlay, 0, 0);
}

void VideoFrameRenderer::fillFrameBlack (juce::Graphics& g) const
{
    g.setColour (juce::Colours::black);
    g.fillRect (juce::Rectangle<int> (0, 0, width, height));
}

void VideoFrameRenderer::drawFrame (juce::Graphics& g, double t, const VideoBandFrame* bands) const
{
    if (width < 1 || height < 1)
        return;
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Over opaque black, so that nothing of an earlier frame in the target stays; over pictures
    // the darkening is in their overlay.
    if (pictures.isEmpty())
    {
        fillFrameBlack (g);
        drawBackground (g, t);
        // Scenes have no overlay, so their darkening is applied on each frame, with the same limit
        // of 0.7 as in prepare.
        fillDarkening (g, { 0, 0, width, height }, videoAlphaByte (std::min (project.dim, 0.7f)));
    }
    else
        drawBackground (g, t);
    drawVisual (g, t, bands);
    drawTexts (g, t);
    drawProgress (g, t);
}

void VideoFrameRenderer::drawProgress (juce::Graphics& g, double t) const
{
    const auto P = layout.progress;
    // An all-zero rectangle means the strip is switched off; a clip length of 0 would break the
    // division below.
    if (! (P.getWidth() > 0.0f && P.getHeight() > 0.0f) || ! (clipSeconds > 0.0))
        return;
    const float s = shortSide();
    const float p = (float) juce::jlimit (0.0, 1.0, t / clipSeconds);
    // Bar, gaps and time row add up to 0.065 times s, inside the 0.07 times the short side that
    // computeVideoLayout reserves. For a small s the bar's minimum of 3 pixels takes more than its
    // share.
    const float y = P.getY() + s * 0.012f;
    const float m = std::max (s * 0.006f, 3.0f);
    const float radius = m * 0.5f;

    g.setColour (juce::Colour (0x40000000));
    g.fillRoundedRectangle (P.getX(), y + s * 0.002f, P.getWidth(), m, radius);
    g.setColour (juce::Colour (0x47ffffff));
    g.fillRoundedRectangle (P.getX(), y, P.getWidth(), m, radius);
    g.setColour (juce::Colour (0xf2ffffff));
    // At least as wide as it is high, so that the filled part keeps its round ends at the very
    // start.
    g.fillRoundedRectangle (P.getX(), y, std::max (p * P.getWidth(), m), m, radius);
    const float knob = 3.2f * m;
    // Centred on the end of the played part, so at 0 and at the full length half of the knob
    // stands out beyond the bar.
    g.fillEllipse (juce::Rectangle<float> (knob, knob).withCentre ({ P.getX() + p * P.getWidth(), y + m * 0.5f }));

    // Held to the end of the method, as it must cover all four drawText calls and not just the
    // choice of font.
    const VideoTextLock lock (videoTextMutex());
    g.setFont (videoFont (s * 0.027f, false));
    const juce::Rectangle<float> row (P.getX(), y + m + s * 0.012f, P.getWidth(), s * 0.035f);
    const auto elapsed = videoTimeText (t), total = videoTimeText (clipSeconds);
    // The shadow is the same text slightly lower, and is drawn first so that the light text lies
    // on top.
    const auto shadowRow = row.translated (0.0f, s * 0.002f);
    g.setColour (juce::Colour (0x59000000));
    g.drawText (elapsed, shadowRow, juce::Justification::centredLeft, false);
    g.drawText (total, shadowRow, juce::Justification::centredRight, false);
    g.setColour (juce::Colour (0xd9ffffff));
    g.drawText (elapsed, row, juce::Justification::centredLeft, false);
    g.drawText (total, row, juce::Justification::centredRight, false);
}

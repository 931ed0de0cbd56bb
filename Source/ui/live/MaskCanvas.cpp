/*
 * Keeps the canvas's camera picture, zoom and pan, and paints from them. A timer tick fetches the
 * picture, takes its aspect ratio and repaints; painting works out the geometry afresh as a base
 * mapping followed by the zoom. The same mapping run backwards turns canvas points into mask
 * coordinates from 0 to 1, so what is drawn and what is pointed at agree. Painting has two paths:
 * the standard composite, where the camera may reach beyond the output frame, and the other views,
 * which share one rectangle fitted to the camera's shape.
 */
#include "ui/live/MaskCanvas.h"

#include "ModernLookAndFeel.h"
#include "camera/MaskRaster.h"
#include "camera/linux/CameraDevices.h"
#include "ui/KitDrawing.h"
#include "ui/ShownOnScreen.h"
#include "ui/live/LivePlatformLinux.h"
#include "ui/live/MaskRail.h"
#include "ui/live/model/MaskPictures.h"

#include <cmath>

namespace mrlive
{
namespace
{
// Nearest whole number, halves to even.
int nint (float x)
{
    return (int) std::nearbyint (x);
}

juce::Rectangle<int> nintRect (float x, float y, float w, float h)
{
    return { nint (x), nint (y), nint (w), nint (h) };
}

// The union; a rectangle without width or height gives way to the other.
juce::Rectangle<float> unionOf (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a.getUnion (b);
}

// The bounding box on the canvas of the whole 0 to 1 mask square. If the transform rotates, the
// box is larger than the picture itself.
juce::Rectangle<float> unitSquareUnder (const juce::AffineTransform& t)
{
    return juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 1.0f).transformedBy (t);
}

const juce::Colour canvasBackground { 0xFF0B0E16 };
} // namespace

MaskView::Canvas::Canvas (LiveContext& liveContext, MaskView& maskView)
    : context (liveContext), view (maskView), cameraPrompt (liveContext.lookAndFeel, 42, {}, 1)
{
    // The default sources look up the engine on each call, so an engine that is absent now gives a
    // null picture and no failure.
    cameraPicture = [this] (int size) {
        return context.engine != nullptr ? context.engine->getCameraImage (size) : juce::Image();
    };
    composedPicture = [this] (int size) {
        return context.engine != nullptr ? context.engine->getPreviewImage (size) : juce::Image();
    };
    cameraBlocked = [] { return mrcam::lx::isCameraBlockedByPrivacy(); };
    // Added hidden; updateCameraPrompt shows it while there is no valid camera picture.
    addChildComponent (cameraPrompt);
    // No privacy page exists here: a refused camera is chosen again in Go live.
    cameraPrompt.onClick = [this] {
        if (context.onShowScreen != nullptr)
            context.onShowScreen (Screen::output);
    };
    setWantsKeyboardFocus (true);
    startTimer (50);
}

MaskView::Canvas::~Canvas()
{
    // Ends the ticks before the members that timerCallback uses are destroyed.
    stopTimer();
}

juce::Rectangle<float> MaskView::Canvas::fittedPictureRect() const
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // Also keeps a zero aspect out of the division below.
    if (w <= 0.0f || h <= 0.0f || cameraAspect <= 0.0f)
        return {};
    // Tries the full width first and falls back to the full height. On an 800 x 300 canvas at 16:9
    // the height would be 450, so the height becomes 300, the width about 533 and x about 133.
    float width = w, height = w / cameraAspect;
    if (h < height)
    {
        height = h;
        width = h * cameraAspect;
    }
    return { w / 2.0f - width / 2.0f, h / 2.0f - height / 2.0f, width, height };
}

MaskView::Canvas::Mapping MaskView::Canvas::baseMapping() const
{
    if (view.showsStandardComposite())
    {
        const float w = (float) getWidth(), h = (float) getHeight();
        // Leaves 8 px around the placement. The output frame and the camera's mapping are separate
        // results here: the camera square need not match the frame.
        const auto placement = compositePlacement (context.activeSceneRef(), cameraAspect,
                                                   { 8.0f, 8.0f, juce::jmax (w - 16.0f, 0.0f), juce::jmax (h - 16.0f, 0.0f) });
        return { placement.outputFrame, placement.cameraToCanvas };
    }
    const auto f = fittedPictureRect();
    // The mask square is scaled to the rectangle's size first and then moved to its corner, so
    // (0.5, 0.5) lands in the middle of the picture.
    return { f, juce::AffineTransform::scale (f.getWidth(), f.getHeight()).translated (f.getX(), f.getY()) };
}

juce::AffineTransform MaskView::Canvas::zoomTransform() const
{
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    // Scales about the canvas centre. The pan is added after the scaling, so it counts in canvas
    // pixels at every zoom: with width 800, zoom 2 and no pan, x 500 goes to (500 - 400) * 2 + 400
    // = 600.
    return juce::AffineTransform::translation (-cx, -cy).scaled (zoom).translated (cx + panX, cy + panY);
}

MaskView::Canvas::Mapping MaskView::Canvas::displayMapping() const
{
    const auto base = baseMapping();
    const auto z = zoomTransform();
    // Frame and transform must take the same zoom, or the areas would drift off the picture.
    return { base.frame.transformedBy (z), base.toCanvas.followedBy (z) };
}

juce::Point<float> MaskView::Canvas::toNormalised (juce::Point<float> p) const
{
    const auto q = p.transformedBy (displayMapping().toCanvas.inverted());
    // Limited to the picture, so a position outside it gives the nearest edge.
    return { juce::jlimit (0.0f, 1.0f, q.x), juce::jlimit (0.0f, 1.0f, q.y) };
}

bool MaskView::Canvas::isOverPicture (juce::Point<float> p) const
{
    // Not limited as in toNormalised, since the overshoot is the answer here. The canvas test is
    // needed as well because a zoomed picture reaches past the canvas.
    const auto q = p.transformedBy (displayMapping().toCanvas.inverted());
    return q.x >= 0.0f && q.x <= 1.0f && q.y >= 0.0f && q.y <= 1.0f
           && juce::Rectangle<float> (0.0f, 0.0f, (float) getWidth(), (float) getHeight()).contains (p);
}

bool MaskView::Canvas::canEditInView() const
{
    // These are the views in which the areas are painted.
    return view.viewMode == 0 || view.viewMode == 3 || view.showsStandardComposite();
}

void MaskView::Canvas::zoomAround (float newZoom, juce::Point<float> anchor)
{
    const float z = juce::jlimit (1.0f, 8.0f, newZoom);
    const float z0 = zoom;
    zoom = z;
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    // Solves for the pan that leaves the picture point under the anchor where it is. With centre
    // 400, anchor 600, no pan and a zoom from 1 to 2 the pan becomes 200 - 200 * 2 = -200, and x
    // 600 maps to 600 again. clampPan may still shift it afterwards.
    panX = (anchor.x - cx) - ((anchor.x - cx - panX) / z0) * z;
    panY = (anchor.y - cy) - ((anchor.y - cy - panY) / z0) * z;
    clampPan();
    if (view.ui != nullptr && view.ui->rail != nullptr)
        view.ui->rail->refresh();
    repaint();
}

void MaskView::Canvas::zoomBy (float factor)
{
    zoomAround (zoom * factor, { (float) getWidth() / 2.0f, (float) getHeight() / 2.0f });
}

void MaskView::Canvas::fitPicture()
{
    zoom = 1.0f;
    panX = panY = 0.0f;
    if (view.ui != nullptr && view.ui->rail != nullptr)
        view.ui->rail->refresh();
    repaint();
}

// Keeps the canvas centre inside the content, so the picture cannot be pushed out of reach. At
// zoom 1 or below there is no pan at all.
void MaskView::Canvas::clampPan()
{
    if (zoom <= 1.0f)
    {
        zoom = 1.0f;
        panX = panY = 0.0f;
        return;
    }
    juce::Rectangle<float> content;
    if (view.showsStandardComposite())
    {
        const auto base = baseMapping();
        // Includes the camera beyond the output frame, so that those parts can be panned to as
        // well.
        content = unionOf (base.frame, unitSquareUnder (base.toCanvas));
    }
    else
        content = fittedPictureRect();

    // Measured once for all four tests: on each axis at most one can hold. With the centre at 400
    // and a left edge at 450, panX drops by 50 and the edge meets the centre.
    const auto c = content.transformedBy (zoomTransform());
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    if (c.getX() > cx)
        panX -= c.getX() - cx;
    if (c.getRight() < cx)
        panX += cx - c.getRight();
    if (c.getY() > cy)
        panY -= c.getY() - cy;
    if (c.getBottom() < cy)
        panY += cy - c.getBottom();
}

void MaskView::Canvas::updateCameraPrompt()
{
    cameraPrompt.setVisible (! cameraImage.isValid());
    if (cameraImage.isValid())
        return;
    cameraPrompt.setButtonText (TRANS ("Choose a camera in Go live"));
    cameraPrompt.repaint();
    // Uses the rectangle without zoom, so the prompt stays put while the view is zoomed. Its top
    // edge is 2 px below the middle, and the text that paint draws for a missing picture ends 14
    // px above it at zoom 1.
    const auto f = fittedPictureRect();
    const int bw = cameraPrompt.getIdealWidth();
    const int centreX = (int) (f.getX() + f.getWidth() / 2.0f);
    const int centreY = (int) (f.getY() + f.getHeight() / 2.0f) + 18;
    cameraPrompt.setBounds (centreX - bw / 2, centreY - 16, bw, 32);
}

void MaskView::Canvas::timerCallback()
{
    // While hidden the last picture is kept and no new one is asked for.
    if (! isShownOnScreen (*this))
        return;
    // juce::Image shares its pixels by reference count; letting go first means the old picture is
    // not held here while the next one is made.
    cameraImage = {};
    cameraImage = cameraPicture != nullptr ? cameraPicture (1280) : juce::Image();
    // Without a picture the last aspect stays, so the layout does not jump when the camera drops
    // out.
    if (cameraImage.isValid())
        cameraAspect = (float) cameraImage.getWidth() / (float) cameraImage.getHeight();
    updateCameraPrompt();
    repaint();
}

void MaskView::Canvas::resized()
{
    // The pan limits depend on the canvas size, so they are applied again before the prompt is
    // placed.
    clampPan();
    updateCameraPrompt();
}

juce::Rectangle<float> MaskView::Canvas::visibleArea (juce::Rectangle<float> content) const
{
    const auto v = content.getIntersection ({ 0.0f, 0.0f, (float) getWidth(), (float) getHeight() });
    return v.isEmpty() ? juce::Rectangle<float>() : v;
}

void MaskView::Canvas::refreshMaskImage()
{
    // Keyed at the size it is made: a camera of another shape makes it again.
    const int height = nint ((float) maskPreviewWidth / cameraAspect);
    const auto& mask = context.activeSceneRef().camera;
    const auto key = mrcam::maskCacheKey (mask, maskPreviewWidth, height);
    // Repaints come with every tick, so an unchanged key must end here and keep the picture
    // already made.
    if (key == maskImageKey)
        return;
    maskImage = maskPreviewImage (mask, height);
    maskImageKey = key;
    ++maskImagesMade;
}

void MaskView::Canvas::paintPickingOutline (juce::Graphics& g, juce::Rectangle<float> v)
{
    if (! view.pickingKeyColour)
        return;
    g.setColour (context.lookAndFeel.palette.accentCyan);
    g.drawRoundedRectangle (v.getX() + 1.0f, v.getY() + 1.0f, juce::jmax (v.getWidth() - 2.0f, 0.0f),
                            juce::jmax (v.getHeight() - 2.0f, 0.0f), 10.0f, 2.0f);
}

void MaskView::Canvas::paint (juce::Graphics& g)
{
    if (view.showsStandardComposite())
    {
        paintComposite (g);
        return;
    }
    const auto& pal = context.lookAndFeel.palette;
    const auto d = displayMapping();
    const auto v = visibleArea (d.frame);
    const int mode = view.viewMode;

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (v, 10.0f);
        g.reduceClipRegion (clip);
        // Must run before the covered test below, which reads the mask picture.
        if (mode == 2 || mode == 3)
            refreshMaskImage();
        // A picture covering the whole frame needs no background under it (camera pictures are opaque).
        const bool covered = ((mode == 0 || mode == 3) && cameraImage.isValid())
                             || (mode == 2 && maskImage.isValid() && ! maskImage.hasAlphaChannel());
        if (! covered)
        {
            g.setColour (canvasBackground);
            g.fillPath (clip);
        }

        if (mode == 1)
        {
            // Asks for the visible height and not the zoomed one: a frame zoomed to 1800 px on a
            // canvas 450 px high still requests 450.
            const auto p = composedPicture != nullptr ? composedPicture (nint (v.getHeight())) : juce::Image();
            if (p.isValid())
            {
                // The output may have another shape than the camera, so it is centred in the frame
                // with its own proportions.
                const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                        .appliedTo (p.getBounds().toFloat(), d.frame);
                g.drawImage (p, fitted, juce::RectanglePlacement::stretchToFit);
            }
        }
        if (mode == 2 && maskImage.isValid())
            g.drawImage (maskImage, d.frame, juce::RectanglePlacement::stretchToFit);
        if (mode == 0 || mode == 3)
        {
            if (cameraImage.isValid())
            {
                // The split follows the middle of the zoomed frame, not of the canvas, so both
                // halves keep showing matching parts.
                const float half = d.frame.getX() + d.frame.getWidth() / 2.0f;
                const auto right = nintRect (half, d.frame.getY(), juce::jmax (d.frame.getRight() - half, 0.0f),
                                             d.frame.getHeight());
                {
                    // The opaque mask covers the right half of the Split view: the camera only left of it.
                    juce::Graphics::ScopedSaveState left (g);
                    // Cuts out the same rounded rectangle that the mask is clipped to below, so
                    // the halves meet without a gap. A mask with an alpha channel needs the camera
                    // under it and cuts out nothing.
                    if (mode == 3 && maskImage.isValid() && ! maskImage.hasAlphaChannel())
                        g.excludeClipRegion (right);
                    g.drawImage (cameraImage, d.frame, juce::RectanglePlacement::stretchToFit);
                }
                if (mode == 3)
                {
                    {
                        juce::Graphics::ScopedSaveState split (g);
                        g.reduceClipRegion (right);
                        if (maskImage.isValid())
                            g.drawImage (maskImage, d.frame, juce::RectanglePlacement::stretchToFit);
                    }
                    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xCC));
                    g.fillRect (juce::Rectangle<float> (half - 1.0f, d.frame.getY(), 2.0f, d.frame.getHeight()));
                }
            }
            else
            {
                // Only the answer 1 counts as a refusal; any other value gives the general text.
                const auto text = cameraBlocked != nullptr && cameraBlocked() == 1
                                      ? cameraBlockedText()
                                      : TRANS ("No camera picture. Check the camera in Go live.");
                g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xB2));
                g.setFont (juce::Font (13.0f));
                g.drawFittedText (text, nintRect (v.getX() + 30.0f, v.getY() + 20.0f, v.getWidth() - 60.0f,
                                                  v.getHeight() / 2.0f - 34.0f),
                                  juce::Justification::centredBottom, 3);
            }
        }
    }

    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (v.getX() + 0.5f, v.getY() + 0.5f, juce::jmax (v.getWidth() - 1.0f, 0.0f),
                            juce::jmax (v.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
    // The clip is 8 px wider than the picture on each side, so that the handles of points on its
    // edge, up to 6 px in radius, are not cut off.
    if (mode == 0 || mode == 3)
        paintAreas (g, { v.getX() - 8.0f, v.getY() - 8.0f, juce::jmax (v.getWidth() + 16.0f, 0.0f),
                         juce::jmax (v.getHeight() + 16.0f, 0.0f) });

    auto badge = context.engine != nullptr ? context.engine->getStatus().cameraText : juce::String();
    if (badge.isEmpty())
        badge = TRANS ("Camera");
    drawOverlayBadges (g, pal, v, juce::StringArray (badge), false);
    paintPickingOutline (g, v);
}

void MaskView::Canvas::paintComposite (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto d = displayMapping();
    const auto q = unitSquareUnder (d.toCanvas);
    // Covers the output frame and the camera around it, as far as they lie on the canvas.
    const auto v = visibleArea (unionOf (d.frame, q));
    // While the key or the rail's button is held, the camera is shown at full strength and the
    // composed picture is left out.
    const bool raw = view.cKeyHeld || (view.ui != nullptr && view.ui->rail != nullptr && view.ui->rail->isHoldButtonDown());

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (v, 10.0f);
        g.reduceClipRegion (clip);
        g.setColour (canvasBackground);
        g.fillPath (clip);

        if (cameraImage.isValid())
        {
            // Dimmed to 35 percent, so the camera beyond the frame serves as a backdrop to the
            // composed picture drawn over it.
            g.setOpacity (raw ? 1.0f : 0.35f);
            // Image pixels go to mask coordinates first and then to the canvas: pixel (640, 360)
            // of a 1280 x 720 picture becomes (0.5, 0.5) before toCanvas.
            g.drawImageTransformed (cameraImage,
                                    juce::AffineTransform::scale (1.0f / (float) cameraImage.getWidth(),
                                                                  1.0f / (float) cameraImage.getHeight())
                                        .followedBy (d.toCanvas));
            // The opacity applies to later images too; without this the composed picture would be
            // drawn at 35 percent.
            g.setOpacity (1.0f);
        }
        if (! raw)
        {
            const auto p = composedPicture != nullptr ? composedPicture (nint (d.frame.getHeight())) : juce::Image();
            if (p.isValid())
                g.drawImage (p, d.frame, juce::RectanglePlacement::stretchToFit);
        }
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xD9));
        g.drawRect (juce::Rectangle<float> (d.frame.getX() - 1.0f, d.frame.getY() - 1.0f,
                                            juce::jmax (d.frame.getWidth() + 2.0f, 0.0f),
                                            juce::jmax (d.frame.getHeight() + 2.0f, 0.0f)),
                    1.5f);
    }

    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (v.getX() + 0.5f, v.getY() + 0.5f, juce::jmax (v.getWidth() - 1.0f, 0.0f),
                            juce::jmax (v.getHeight() - 1.0f, 0.0f), 10.0f, 1.0f);
    // Clipped to the whole canvas, since areas may lie on the camera outside the output frame.
    paintAreas (g, getLocalBounds().toFloat());

    const auto inFrame = d.frame.getIntersection (v);
    // The badges sit in the visible part of the output frame unless panning leaves it 60 px wide
    // or less, or 40 px high or less; then they use the whole visible picture.
    const auto badgeArea = inFrame.getWidth() > 60.0f && inFrame.getHeight() > 40.0f ? inFrame : v;
    drawOverlayBadges (g, pal, badgeArea, juce::StringArray (raw ? TRANS ("Camera") : TRANS ("Composite")), false);
    paintPickingOutline (g, v);
}

void MaskView::Canvas::paintAreas (juce::Graphics& g, juce::Rectangle<float> clip)
{
    const auto& pal = context.lookAndFeel.palette;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (nintRect (clip.getX(), clip.getY(), clip.getWidth(), clip.getHeight()));
    // Points are stored in mask coordinates, so this one transform carries them through fit, zoom
    // and pan.
    const auto t = displayMapping().toCanvas;
    const auto& areas = context.activeSceneRef().camera.maskShapes;

    for (int i = 0; i < (int) areas.size(); ++i)
    {
        const auto& area = areas[(size_t) i];
        // Needed before front(), which must not be called on an empty list.
        if (area.points.empty())
            continue;
        juce::Path path;
        path.startNewSubPath (area.points.front().transformedBy (t));
        for (size_t k = 1; k < area.points.size(); ++k)
            path.lineTo (area.points[k].transformedBy (t));
        path.closeSubPath();
        const bool selected = i == view.selectedArea;
        // Areas that subtract are red, the others cyan; the selected one has a stronger fill and a
        // thicker line.
        const auto colour = area.subtract ? pal.accentRed : pal.accentCyan;
        g.setColour (colour.withAlpha ((juce::uint8) (selected ? 0x38 : 0x1F)));
        g.fillPath (path);
        g.setColour (colour.withAlpha ((juce::uint8) (selected ? 0xF2 : 0x99)));
        g.strokePath (path, juce::PathStrokeType (selected ? 2.0f : 1.4f, juce::PathStrokeType::mitered,
                                                  juce::PathStrokeType::butt));
    }

    // The selection may be -1 or past the end of the active scene's list, and then no handles are
    // drawn. They come after the loop, so no area covers them.
    if (view.selectedArea >= 0 && view.selectedArea < (int) areas.size())
    {
        const auto& points = areas[(size_t) view.selectedArea].points;
        for (int k = 0; k < (int) points.size(); ++k)
        {
            const auto c = points[(size_t) k].transformedBy (t);
            // A selectedPoint that matches no index leaves all handles white and small.
            const bool chosen = k == view.selectedPoint;
            const float r = chosen ? 6.0f : 5.0f;
            const juce::Rectangle<float> dot (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
            g.setColour (chosen ? pal.accentCyan : juce::Colours::white);
            g.fillEllipse (dot);
            g.setColour (juce::Colour (0x99000000));
            g.drawEllipse (dot, 1.2f);
        }
    }
}
} // namespace mrlive

/*
 * Paints the preview with its overlays and turns mouse input into edits of the active scene. Boxes
 * are held as fractions of the output frame; toStage maps them to pixels, and pointer movement is
 * divided by the preview's size to get back. A press goes through beginGesture, which picks the
 * target and records the press point and start values, and the drag methods work from those, so
 * they depend on a press having come first. dragMode decides which drag method runs, and guides
 * carries the snap result from a drag to the next paint. Edits finish with context.sceneEdited().
 */
#include "ui/live/EditViewStage.h"

#include "camera/SpectrumLayout.h"
#include "ui/KitDrawing.h"
#include "ui/ShownOnScreen.h"
#include "ui/live/EditViewParts.h"

namespace mrlive
{
namespace
{
// The largest rectangle of the aspect that fits the area, centred in it.
juce::Rectangle<float> fitted (juce::Rectangle<float> area, float aspect)
{
    // An unusable area or aspect gives an empty rectangle, which the drag methods test for before
    // they divide by its size.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || aspect <= 0.0f)
        return {};
    // Tries the full width first and falls back to the full height. For a 400 x 300 area and
    // aspect 0.5625 the height would be 711, so it becomes 300 and the width 168.75.
    float w = area.getWidth(), h = w / aspect;
    if (h > area.getHeight())
    {
        h = area.getHeight();
        w = h * aspect;
    }
    return { area.getCentreX() - w / 2.0f, area.getCentreY() - h / 2.0f, w, h };
}

void strokeDashed (juce::Graphics& g, juce::Rectangle<float> r, float on, float off, float thickness)
{
    juce::Path outline, dashed;
    outline.addRectangle (r);
    const float dashes[] = { on, off };
    // createDashedStroke produces the outline of the dashes as a shape, which is why it is filled
    // and not stroked.
    juce::PathStrokeType (thickness).createDashedStroke (dashed, outline, dashes, 2);
    g.fillPath (dashed);
}

// The name is a plain literal marked for translation. The tables are static, so the text is looked
// up with TRANS at drawing time and follows the current language.
struct Zone
{
    const char* name;
    juce::Rectangle<float> box;
};
} // namespace

// The three sources test the engine at each call, so the stage works while there is none and picks
// one up when it appears.
EditView::Stage::Stage (LiveContext& liveContext, EditView& editView) : context (liveContext), view (editView)
{
    previewPicture = [this] (int size) {
        return context.engine != nullptr ? context.engine->getPreviewImage (size) : juce::Image();
    };
    cameraPicture = [this] (int size) {
        return context.engine != nullptr ? context.engine->getCameraImage (size) : juce::Image();
    };
    engineStatus = [this] { return context.engine != nullptr ? context.engine->getStatus() : mrcam::EngineStatus(); };
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    startTimer (33);
}

EditView::Stage::~Stage()
{
    // Stopped before the members go, because timerCallback uses them.
    stopTimer();
}

// In compare mode the result takes the right half, with a gap of 10 pixels between the halves: at
// a width of 810 the raw picture has 0 to 400 and this one 410 to 810. It is computed at each
// call, so it follows a resize or a new output format at once.
juce::Rectangle<float> EditView::Stage::previewRect() const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    auto area = juce::Rectangle<float> (0.0f, 0.0f, W, H);
    if (rawCompare)
    {
        const float x0 = W / 2.0f + 5.0f;
        area = { x0, 0.0f, W - x0, H };
    }
    return fitted (area, outputAspect (context.activeSceneRef()));
}

juce::Rectangle<float> EditView::Stage::rawPictureRect() const
{
    return fitted ({ 0.0f, 0.0f, juce::jmax ((float) getWidth() / 2.0f - 5.0f, 0.0f), (float) getHeight() },
                   cameraAspect);
}

// Falls back to 1 for an index outside the scene or a thumbnail that is not valid, so layerBox
// still gets a usable shape.
float EditView::Stage::layerAspect (int layer)
{
    const auto& layers = scene().layers;
    if (! juce::isPositiveAndBelow (layer, (int) layers.size()))
        return 1.0f;
    const auto thumbnail = context.thumbnailFor (layers[(size_t) layer].asset);
    if (! thumbnail.isValid() || thumbnail.getHeight() <= 0)
        return 1.0f;
    return (float) thumbnail.getWidth() / (float) thumbnail.getHeight();
}

// The caller must pass a valid index. The layer's x is its horizontal centre and its y the bottom
// edge; scale is the width as a fraction of the output width. The output aspect turns the height
// into a fraction of the output height: scale 0.4, picture aspect 2 and output aspect 0.5625 give
// 0.1125, which is 432 x 216 on a 1080 x 1920 frame.
juce::Rectangle<float> EditView::Stage::layerBox (int layer)
{
    const auto& item = scene().layers[(size_t) layer];
    // The floor keeps a very narrow picture from giving an enormous height in the division below.
    const float a = juce::jmax (layerAspect (layer), 0.05f);
    const float w = item.scale, h = item.scale / a * outputAspect (scene());
    return { item.x - w / 2.0f, item.y - h, w, h };
}

// The order runs clockwise from the top left, so even indices are corners and odd ones edges.
// dragSpectrum and the cursor table in mouseMove rely on these numbers.
std::array<juce::Rectangle<float>, 8> EditView::Stage::handleRects (juce::Rectangle<float> box)
{
    const float l = box.getX(), r = box.getRight(), t = box.getY(), b = box.getBottom();
    const float cx = box.getCentreX(), cy = box.getCentreY();
    const juce::Point<float> points[] = { { l, t }, { cx, t }, { r, t }, { r, cy },
                                          { r, b }, { cx, b }, { l, b }, { l, cy } };
    std::array<juce::Rectangle<float>, 8> handles;
    for (size_t i = 0; i < 8; ++i)
        handles[i] = juce::Rectangle<float> (9.0f, 9.0f).withCentre (points[i]);
    return handles;
}

// Points into the scene's vector, so use it at once and do not keep it across a change of the
// layers.
mrcam::SceneLayer* EditView::Stage::selectedPicture()
{
    const int layer = view.getSelectedLayer();
    auto& layers = scene().layers;
    if (view.getSelectedKind() != picture || ! juce::isPositiveAndBelow (layer, (int) layers.size()))
        return nullptr;
    return &layers[(size_t) layer];
}

juce::Rectangle<float> EditView::Stage::toStage (juce::Rectangle<float> box) const
{
    const auto p = previewRect();
    return { p.getX() + box.getX() * p.getWidth(), p.getY() + box.getY() * p.getHeight(),
             box.getWidth() * p.getWidth(), box.getHeight() * p.getHeight() };
}

void EditView::Stage::timerCallback()
{
    // A hidden stage neither repaints nor counts ticks, so the notes are not refreshed then
    // either.
    if (! isShownOnScreen (*this))
        return;
    repaint();
    // Thirty ticks of 33 ms make about one second, often enough for notes without reading the
    // status on each frame.
    if (++ticks % 30 == 0)
        view.refreshNotes();
}

void EditView::Stage::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    // A small picture is enough to learn the camera's shape. This comes before the raw view and
    // the selection, which both use cameraAspect; with no valid picture the last known value
    // stays.
    if (const auto probe = cameraPicture (64); probe.isValid() && probe.getHeight() > 0)
        cameraAspect = (float) probe.getWidth() / (float) probe.getHeight();

    if (rawCompare)
    {
        const auto raw = rawPictureRect();
        drawPicture (g, raw, cameraPicture (960), TRANS ("No camera picture"));
        drawOverlayBadges (g, pal, raw, juce::StringArray (TRANS ("Raw camera")), false);
    }

    const auto p = previewRect();
    // Read back at the display's pixel density, so the picture is drawn without a large rescale.
    const float density = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    drawPicture (g, p, previewPicture (juce::roundToInt (density * p.getHeight())),
                 TRANS ("Preparing the picture..."));
    if (safeArea)
        drawSafeArea (g, p);
    drawSelection (g, p);
    drawGuides (g, p);

    drawOverlayBadges (g, pal, p, statusBadges (engineStatus()), true);
}

juce::StringArray EditView::Stage::statusBadges (const mrcam::EngineStatus& status)
{
    return { juce::String (juce::roundToInt (status.renderFps)) + " fps",
             "GPU " + juce::String (status.gpuMs, 1) + " ms" };
}

void EditView::Stage::drawPicture (juce::Graphics& g, juce::Rectangle<float> r, const juce::Image& image,
                                   const juce::String& placeholder)
{
    {
        // The inner scope ends before the border is drawn, so the rounded clip does not cut into
        // the outline.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path frame;
        frame.addRoundedRectangle (r, 10.0f);
        g.reduceClipRegion (frame);
        // An opaque picture covers the whole frame.
        if (! image.isValid() || image.hasAlphaChannel())
        {
            g.setColour (juce::Colour (0xFF0B0E16));
            g.fillRect (r);
        }
        // fillDestination keeps the picture's proportions and fills the frame; what sticks out is
        // cut by the clip.
        if (image.isValid())
            g.drawImage (image, r, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        else
        {
            auto text = r.reduced (12.0f).toNearestInt();
            text.setSize (juce::jmax (text.getWidth(), 0), juce::jmax (text.getHeight(), 0));
            g.setColour (juce::Colour (0x99FFFFFF));
            g.setFont (juce::Font (12.0f));
            g.drawFittedText (placeholder, text, juce::Justification::centred, 3);
        }
    }
    g.setColour (context.lookAndFeel.palette.cardBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);
}

void EditView::Stage::drawSafeArea (juce::Graphics& g, juce::Rectangle<float> p)
{
    // Each box is x, y, width and height as fractions of the output frame. The Comments and Chat
    // box entries must agree with the edges in meetsCommentZone.
    static const Zone portrait[] = { { NEEDS_TRANS ("Room info, viewers"), { 0.0f, 0.0f, 1.0f, 0.11f } },
                                     { NEEDS_TRANS ("Comments"), { 0.0f, 0.66f, 0.72f, 0.26f } },
                                     { NEEDS_TRANS ("Buttons"), { 0.84f, 0.40f, 0.16f, 0.52f } },
                                     { NEEDS_TRANS ("Chat box"), { 0.0f, 0.92f, 1.0f, 0.08f } } };
    static const Zone landscape[] = { { NEEDS_TRANS ("Room info"), { 0.0f, 0.0f, 1.0f, 0.10f } },
                                      { NEEDS_TRANS ("Comments"), { 0.0f, 0.60f, 0.38f, 0.40f } },
                                      { NEEDS_TRANS ("Buttons"), { 0.90f, 0.30f, 0.10f, 0.60f } } };
    const bool wide = scene().landscape != 0;
    const auto* zones = wide ? landscape : portrait;
    // Choosing a table through a pointer loses its length, so these counts have to follow the
    // number of entries above.
    const int count = wide ? 3 : 4;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (p.toNearestInt());
    g.setFont (juce::Font (10.0f, juce::Font::bold));
    for (int i = 0; i < count; ++i)
    {
        const auto z = toStage (zones[i].box);
        g.setColour (juce::Colour (0x2EF43F5E));
        g.fillRect (z);
        g.setColour (juce::Colour (0xBFFFFFFF));
        strokeDashed (g, z.reduced (0.5f), 4.0f, 4.0f, 1.0f);
        const juce::Rectangle<float> label (z.getX() + 6.0f, z.getY() + 3.0f, juce::jmax (z.getWidth() - 12.0f, 0.0f),
                                            juce::jmax (z.getHeight() - 6.0f, 0.0f));
        // The picture's badges sit at the top left, so a zone along the top edge names itself at its right.
        const auto place = zones[i].box.getY() <= 0.0f ? juce::Justification::topRight : juce::Justification::topLeft;
        g.drawText (TRANS (zones[i].name), label, place, true);
    }
}

// The box stays empty for a kind without an outline or a picture index that is no longer valid,
// and nothing is drawn then.
void EditView::Stage::drawSelection (juce::Graphics& g, juce::Rectangle<float> p)
{
    const auto kind = view.getSelectedKind();
    juce::Rectangle<float> box;
    if (kind == camera)
        box = toStage (cameraBox (scene(), cameraAspect));
    else if (selectedPicture() != nullptr)
        box = toStage (layerBox (view.getSelectedLayer()));
    else if (kind == background)
        box = p;
    else if (kind == spectrum)
        box = spectrumScreenRect();
    if (box.getWidth() <= 0.0f || box.getHeight() <= 0.0f)
        return;

    const auto& pal = context.lookAndFeel.palette;
    juce::Graphics::ScopedSaveState saved (g);
    // A layer or the camera may reach past the output frame, so its outline is cut at the
    // preview's edge.
    g.reduceClipRegion (p.toNearestInt());
    g.setColour (pal.accentCyan);
    // Drawn one pixel inside the box, so the line is not half clipped when the box is the whole
    // preview, as it is for the background.
    strokeDashed (g,
                  { box.getX() + 1.0f, box.getY() + 1.0f, juce::jmax (box.getWidth() - 2.0f, 0.0f),
                    juce::jmax (box.getHeight() - 2.0f, 0.0f) },
                  6.0f, 4.0f, 1.5f);
    // Only the spectrum gets handles, since it is the only selection that beginGesture resizes by
    // them.
    if (kind == spectrum)
        for (const auto& handle : handleRects (box))
        {
            g.setColour (juce::Colour (0xFFFFFFFF));
            g.fillRect (handle);
            g.setColour (pal.accentCyan);
            g.drawRect (handle, 1.5f);
        }
}

void EditView::Stage::drawGuides (juce::Graphics& g, juce::Rectangle<float> p)
{
    if (guides.empty())
        return;
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (p.toNearestInt());
    // A guide's position is a fraction of the preview, across for a vertical guide and down for a
    // horizontal one.
    for (const auto& guide : guides)
    {
        const auto line = guide.vertical
                              ? juce::Line<float> (p.getX() + guide.position * p.getWidth(), p.getY(),
                                                   p.getX() + guide.position * p.getWidth(), p.getBottom())
                              : juce::Line<float> (p.getX(), p.getY() + guide.position * p.getHeight(), p.getRight(),
                                                   p.getY() + guide.position * p.getHeight());
        // The strokes go from wide and faint to narrow and opaque, so the solid line ends up on
        // top of its glow.
        const std::pair<float, juce::uint32> strokes[] = { { 7.0f, 0x292B8CFF }, { 3.5f, 0x522B8CFF },
                                                           { 1.6f, 0xFF469BFF } };
        for (const auto& [width, colour] : strokes)
        {
            g.setColour (juce::Colour (colour));
            g.drawLine (line, width);
        }
    }
}

juce::Rectangle<float> EditView::Stage::spectrumScreenRect()
{
    return toStage (mrcam::spectrumRect (scene()));
}

// Growing each 9 pixel handle by 4 on every side gives a target of 17 pixels, part of it outside
// the spectrum's box. Where targets overlap on a small box, the lower index wins.
int EditView::Stage::spectrumHandleAt (juce::Point<float> p)
{
    const auto handles = handleRects (spectrumScreenRect());
    for (size_t i = 0; i < handles.size(); ++i)
        if (handles[i].expanded (4.0f).contains (p))
            return (int) i;
    return -1;
}

int EditView::Stage::layerAt (bool behind, juce::Point<float> p)
{
    const auto& layers = scene().layers;
    // Goes from the last layer to the first, so the later one wins where two overlap. Hidden
    // layers cannot be hit.
    for (int i = (int) layers.size() - 1; i >= 0; --i)
    {
        const auto& item = layers[(size_t) i];
        if (item.behind == behind && item.visible && toStage (layerBox (i)).contains (p))
            return i;
    }
    return -1;
}

// Tests in a fixed order: pictures in front, the spectrum, a camera that is already selected,
// pictures behind, then the camera or the background. A press outside the preview leaves the
// selection as it is.
void EditView::Stage::selectAt (juce::Point<float> p)
{
    if (! previewRect().contains (p))
        return;
    const auto kind = view.getSelectedKind();
    if (const int front = layerAt (false, p); front >= 0)
        return view.select (picture, front);
    if (scene().spectrum.enabled && spectrumScreenRect().contains (p))
        return view.select (spectrum, -1);
    const bool onCamera = toStage (cameraBox (scene(), cameraAspect)).contains (p);
    // A selected camera keeps the press, so it can be dragged even where a picture lies behind it.
    // If it is not selected, the picture behind is found first.
    if (kind == camera && onCamera)
        return;
    if (const int backdrop = layerAt (true, p); backdrop >= 0)
        return view.select (picture, backdrop);
    // A selected background also keeps the press over the camera. Otherwise the camera would take
    // over each drag that starts on it.
    if (kind == background)
        return;
    view.select (onCamera ? camera : background, -1);
}

// Sets dragMode to -2 for an ordinary drag, -1 to move the whole spectrum, or 0 to 7 for the
// handle that resizes it. The press that first selects the spectrum leaves -2, and dragSelection
// ignores that kind, so moving it takes another press.
void EditView::Stage::beginGesture (juce::Point<float> p)
{
    dragMode = -2;
    guides.clear();
    // A selected spectrum is tested before selectAt, because its handles reach past its box and a
    // picture in front could otherwise take the press.
    if (view.getSelectedKind() == spectrum)
    {
        const int handle = spectrumHandleAt (p);
        if (handle >= 0 || spectrumScreenRect().contains (p))
        {
            dragMode = handle;
            // Taken from spectrumRect and not from the stored rectangle, so a drag starts from the
            // place in use even when none has been chosen.
            startSpectrum = mrcam::spectrumRect (scene());
            pressPoint = p;
            return;
        }
    }
    selectAt (p);
    pressPoint = p;
    guides.clear();
    auto& s = scene();
    // Read after selectAt, so the values belong to the new selection. Their meaning depends on the
    // kind, which is why dragSelection switches on the same kinds.
    if (auto* item = selectedPicture())
        startValues = { item->x, item->y };
    else if (view.getSelectedKind() == camera)
        startValues = { s.camera.x, s.camera.y };
    else if (view.getSelectedKind() == background)
        startValues = { s.backgroundOffsetX, s.backgroundOffsetY };
}

// Returns the offset to add to the box, and replaces the guides as a side effect. Holding Alt
// turns snapping off and clears guides left from the previous move.
juce::Point<float> EditView::Stage::computeSnap (juce::Rectangle<float> box, bool disabled)
{
    const auto p = previewRect();
    if (disabled || p.getWidth() <= 0.0f || p.getHeight() <= 0.0f)
    {
        guides.clear();
        return {};
    }
    // The reach is 8 pixels on screen whatever the preview's size: on a preview 400 pixels wide it
    // is 0.02 of the width.
    auto snap = snapToCentre (box, 8.0f / p.getWidth(), 8.0f / p.getHeight());
    guides = std::move (snap.guides);
    return { snap.dx, snap.dy };
}

void EditView::Stage::dragSelection (juce::Point<float> p, bool alt)
{
    const auto rect = previewRect();
    if (rect.getWidth() <= 0.0f || rect.getHeight() <= 0.0f)
        return;
    // Measured from the press and added to the start values, not from the previous event. Limits
    // and snaps therefore do not add up, and the item meets the pointer again when it returns from
    // beyond a limit.
    const float dx = (p.x - pressPoint.x) / rect.getWidth(), dy = (p.y - pressPoint.y) / rect.getHeight();
    auto& s = scene();
    switch (view.getSelectedKind())
    {
        case picture:
            if (auto* item = selectedPicture())
            {
                // The unsnapped place is written first because layerBox reads it from the item.
                // The snap is then added and the limits applied again, as it could push the value
                // past them.
                item->x = juce::jlimit (0.0f, 1.0f, startValues[0] + dx);
                item->y = juce::jlimit (0.1f, 1.3f, startValues[1] + dy);
                const auto snap = computeSnap (layerBox (view.getSelectedLayer()), alt);
                item->x = juce::jlimit (0.0f, 1.0f, item->x + snap.x);
                item->y = juce::jlimit (0.1f, 1.3f, item->y + snap.y);
            }
            break;
        case camera:
        {
            s.camera.x = juce::jlimit (-1.5f, 1.5f, startValues[0] + dx);
            s.camera.y = juce::jlimit (-1.5f, 1.5f, startValues[1] + dy);
            // The same order as for a picture: cameraBox works from the scene, so the new place
            // has to be in it already.
            const auto snap = computeSnap (cameraBox (s, cameraAspect), alt);
            s.camera.x = juce::jlimit (-1.5f, 1.5f, s.camera.x + snap.x);
            s.camera.y = juce::jlimit (-1.5f, 1.5f, s.camera.y + snap.y);
            break;
        }
        case background:
        {
            s.backgroundOffsetX = juce::jlimit (-0.5f, 0.5f, startValues[0] + dx);
            s.backgroundOffsetY = juce::jlimit (-0.5f, 0.5f, startValues[1] + dy);
            // The offset is tested as a box of full size, which is centred exactly when the offset
            // is 0. The returned distance is not needed: a guide on an axis sets that offset to 0.
            computeSnap ({ s.backgroundOffsetX, s.backgroundOffsetY, 1.0f, 1.0f }, alt);
            for (const auto& guide : guides)
                (guide.vertical ? s.backgroundOffsetX : s.backgroundOffsetY) = 0.0f;
            break;
        }
        case header:
        case ambient:
        case spectrum:
        // These kinds leave without reporting an edit, as nothing in the scene has changed.
        default: return;
    }
    context.sceneEdited();
}

// Works out the new rectangle from the one at the press, then applies limits, the ring's shape and
// snapping in that order, and stores it as a chosen place.
void EditView::Stage::dragSpectrum (juce::Point<float> p, bool shift, bool alt)
{
    const auto rect = previewRect();
    if (rect.getWidth() <= 0.0f || rect.getHeight() <= 0.0f)
        return;
    const float dx = (p.x - pressPoint.x) / rect.getWidth(), dy = (p.y - pressPoint.y) / rect.getHeight();
    const float sx = startSpectrum.getX(), sy = startSpectrum.getY();
    const float sw = startSpectrum.getWidth(), sh = startSpectrum.getHeight();
    float x = sx, y = sy, w = sw, h = sh;
    const int k = dragMode;
    if (k == -1)
    {
        x = sx + dx;
        y = sy + dy;
    }
    else
    {
        // The left handles move x and take the same amount off the width, so the right edge stays.
        // From x 0.2 and width 0.5, a move of 0.1 gives 0.3 and 0.4, still ending at 0.7.
        if (k == 0 || k == 6 || k == 7)
        {
            x = sx + dx;
            w = sw - dx;
        }
        if (k == 2 || k == 3 || k == 4)
            w = sw + dx;
        if (k == 0 || k == 1 || k == 2)
        {
            y = sy + dy;
            h = sh - dy;
        }
        if (k == 4 || k == 5 || k == 6)
            h = sh + dy;
        // Even indices are the corners. With Shift the height follows the width in the starting
        // proportion: from 0.5 x 0.2, a width of 0.4 gives a height of 0.16. For the top corners y
        // is set again, so the bottom edge stays in place.
        if (k % 2 == 0 && shift && sw > 0.0f)
        {
            h = w / sw * sh;
            if (k == 0 || k == 2)
                y = sy + sh - h;
        }
    }
    auto& s = scene();
    // Size before place, as the limits for x and y depend on the final width and height.
    w = juce::jlimit (0.1f, 1.0f, w);
    if (s.spectrum.style == 2)
    {
        // Round on screen, also where the width stops at its limits.
        const float a = outputAspect (s);
        // Width and height are fractions of different lengths, so a circle needs h = w * a: at
        // aspect 0.5625 a width of 0.4 gives 0.225, both 432 pixels on a 1080 x 1920 frame.
        // Capping the width at 1 / a keeps the height within the frame on a landscape output.
        w = juce::jmin (w, 1.0f / a);
        h = w * a;
    }
    h = juce::jlimit (0.03f, 1.0f, h);
    x = juce::jlimit (0.0f, 1.0f - w, x);
    y = juce::jlimit (0.0f, 1.0f - h, y);
    // Only a move snaps; a resize clears the guides, so none from an earlier move stay on screen.
    // The place is limited once more after the snap.
    if (k == -1)
    {
        const auto snap = computeSnap ({ x, y, w, h }, alt);
        y = juce::jlimit (0.0f, 1.0f - h, y + snap.y);
        x = juce::jlimit (0.0f, 1.0f - w, x + snap.x);
    }
    else
        guides.clear();
    s.spectrum.rect = { x, y, w, h };
    s.spectrum.hasRect = true;
    context.sceneEdited();
}

void EditView::Stage::mouseMove (const juce::MouseEvent& e)
{
    // Indexed by the handle number, so the order must match handleRects.
    static const juce::MouseCursor::StandardCursorType cursors[] = {
        juce::MouseCursor::TopLeftCornerResizeCursor,     juce::MouseCursor::TopEdgeResizeCursor,
        juce::MouseCursor::TopRightCornerResizeCursor,    juce::MouseCursor::RightEdgeResizeCursor,
        juce::MouseCursor::BottomRightCornerResizeCursor, juce::MouseCursor::BottomEdgeResizeCursor,
        juce::MouseCursor::BottomLeftCornerResizeCursor,  juce::MouseCursor::LeftEdgeResizeCursor
    };
    const int handle = view.getSelectedKind() == spectrum ? spectrumHandleAt (e.position) : -1;
    setMouseCursor (handle >= 0 ? juce::MouseCursor (cursors[handle])
                                : juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}

void EditView::Stage::mouseDown (const juce::MouseEvent& e)
{
    beginGesture (e.position);
}

void EditView::Stage::mouseDrag (const juce::MouseEvent& e)
{
    const bool shift = e.mods.isShiftDown(), alt = e.mods.isAltDown();
    // -1 and above belong to the spectrum; -2 sends the drag to whatever else is selected.
    if (dragMode >= -1)
        dragSpectrum (e.position, shift, alt);
    else
        dragSelection (e.position, alt);
}

void EditView::Stage::mouseUp (const juce::MouseEvent&)
{
    dragMode = -2;
    // Repaints at once, so the guides do not linger until the next tick of the timer.
    if (! guides.empty())
    {
        guides.clear();
        repaint();
    }
}

void EditView::Stage::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // The factor multiplies the current size, so a step feels alike at each size. A deltaY of 0.5
    // gives 1.3, or 0.7 when the system reports a reversed wheel.
    const float f = wheel.isReversed ? 1.0f - wheel.deltaY * 0.6f : 1.0f + wheel.deltaY * 0.6f;
    auto& s = scene();
    switch (view.getSelectedKind())
    {
        case picture:
            // Only the scale changes, so the picture grows from the middle of its bottom edge,
            // where its x and y lie.
            if (auto* item = selectedPicture())
                item->scale = juce::jlimit (0.05f, 0.8f, item->scale * f);
            break;
        case camera: s.camera.scale = juce::jlimit (0.3f, 3.0f, s.camera.scale * f); break;
        // A zoom below 1 is not allowed, so the wheel cannot make the background smaller than its
        // normal size.
        case background: s.backgroundZoom = juce::jlimit (1.0f, 1.6f, s.backgroundZoom * f); break;
        case spectrum:
        {
            if (! s.spectrum.enabled)
                return;
            const auto r = mrcam::spectrumRect (s);
            const float w = juce::jlimit (0.1f, 1.0f, r.getWidth() * f);
            const float h = juce::jlimit (0.03f, 1.0f, r.getHeight() * f);
            // Scales around the centre, then pushes the box back inside the frame. A box centred
            // at 0.2 and widened to 0.6 would start at -0.1, so it starts at 0 and its centre
            // moves to 0.3.
            const float x = juce::jlimit (0.0f, 1.0f - w, r.getCentreX() - w / 2.0f);
            const float y = juce::jlimit (0.0f, 1.0f - h, r.getCentreY() - h / 2.0f);
            s.spectrum.rect = { x, y, w, h };
            // Scaling counts as choosing a place, just as dragging does, so the default no longer
            // applies.
            s.spectrum.hasRect = true;
            break;
        }
        case header:
        case ambient:
        default: return;
    }
    context.sceneEdited();
}
} // namespace mrlive

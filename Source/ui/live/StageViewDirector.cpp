// The Stage screen's middle area: camera mode, shots and moves, the preview and its LED corners.
#include "ui/live/StageView.h"

#include "BuiltinTexts.h"
#include "ModernLookAndFeel.h"
#include "camera/FrameConvert.h"
#include "camera/StageDirector.h"
#include "camera/StageLayout.h"
#include "ui/KitDrawing.h"
#include "ui/ShownOnScreen.h"

namespace mrlive
{
namespace
{
// Position in this string is the shot number, so D stands for shot 2. It labels the tooltips,
// while keyPressed has its own copy of the letters; the two must stay in the same order.
constexpr const char* shotKeys = "ASDFG";
// One icon for each of the five move buttons, indexed by the move number that startStageMove
// receives.
constexpr int moveIcons[] = { 132, 109, 110, 133, 37 };

// The picture filling the area, centred, what overflows cropped: scaled into `scaled` (kept for
// the next paint) by the camera's bilinear scaler and drawn unscaled; JUCE's own drawing for
// pictures that are not 32-bit.
void drawFilling (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::Image& scaled)
{
    const int tw = juce::roundToInt (area.getWidth()), th = juce::roundToInt (area.getHeight());
    const int iw = image.getWidth(), ih = image.getHeight();
    if (tw <= 0 || th <= 0 || iw <= 0 || ih <= 0)
        return;
    if (image.getFormat() != juce::Image::ARGB && image.getFormat() != juce::Image::RGB)
    {
        g.drawImage (image, area, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        return;
    }
    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    // The scaler is given four-byte pixels, but JUCE can store an RGB image with three bytes a
    // pixel, so the format test above is not enough.
    if (source.pixelStride != 4)
    {
        g.drawImage (image, area, juce::RectanglePlacement::fillDestination | juce::RectanglePlacement::centred);
        return;
    }
    // Finds the largest centred part of the source with the target's proportions. For 1920 x 1080
    // into 300 x 300 the source is wider, so cw becomes 1080 * 300 / 300 = 1080, ch stays 1080 and
    // the crop starts at x = 420. The products are 64-bit so that large sizes do not overflow, and
    // jlimit keeps at least one pixel.
    int cw = iw, ch = ih;
    if ((juce::int64) iw * th > (juce::int64) ih * tw)
        cw = juce::jlimit (1, iw, (int) ((juce::int64) ih * tw / th));
    else
        ch = juce::jlimit (1, ih, (int) ((juce::int64) iw * th / tw));
    // A new buffer is made only when size or format changes, not for each frame. It is not
    // cleared, as the scaler writes the whole target.
    if (scaled.getWidth() != tw || scaled.getHeight() != th || scaled.getFormat() != image.getFormat())
        scaled = juce::Image (image.getFormat(), tw, th, false, juce::SoftwareImageType());
    {
        // The inner block ends the write access before the image is drawn below.
        juce::Image::BitmapData target (scaled, juce::Image::BitmapData::writeOnly);
        mrcam::scaleBgraBilinear (source.getPixelPointer ((iw - cw) / 2, (ih - ch) / 2), source.lineStride, cw, ch,
                                  target.data, target.lineStride, tw, th);
    }
    g.drawImageAt (scaled, juce::roundToInt (area.getX()), juce::roundToInt (area.getY()));
}
} // namespace

// The names come from the camera code as plain English text. NEEDS_TRANS marks them for
// translation and TRANS looks them up at the time of the call. The match is exact, and a name not
// in the list is returned unchanged.
juce::String directorLabel (const juce::String& name)
{
    static const char* const known[] = { NEEDS_TRANS ("Wide"),       NEEDS_TRANS ("Close on the LED"),
                                         NEEDS_TRANS ("Over the audience"), NEEDS_TRANS ("Left angle"),
                                         NEEDS_TRANS ("Right angle"), NEEDS_TRANS ("Pan"),
                                         NEEDS_TRANS ("Push in"),    NEEDS_TRANS ("Pull out"),
                                         NEEDS_TRANS ("Cut"),        NEEDS_TRANS ("Beat punch"),
                                         NEEDS_TRANS ("Follows the event") };
    for (auto* k : known)
        if (name == k)
            return TRANS (name);
    return name;
}

// Joins shot, move and zoom with separators: shot "Wide", move "Pan" and a zoom of 1.25 give Wide,
// Pan and 1.25x. "Free angle" stands in when both names are empty. A zoom up to 1.01 is left out,
// so tiny deviations from 1 do not show.
juce::String directorBadgeText (const mrcam::CameraEngine::StageDirectorStatus& status)
{
    juce::String line;
    if (status.shotTitle.isNotEmpty())
        line = directorLabel (status.shotTitle);
    if (status.moveName.isNotEmpty())
        line << (line.isEmpty() ? juce::String() : builtinTexts::separator()) << directorLabel (status.moveName);
    if (line.isEmpty())
        line = TRANS ("Free angle");
    if (status.effectiveZoom > 1.01f)
        line << builtinTexts::separator() << juce::String (status.effectiveZoom, 2) << "x";
    return line;
}

void StageView::buildMiddleArea()
{
    auto& lf = context.lookAndFeel;
    ui->cameraMode.setOptions ({ { TRANS ("Still"), 0, false, true },
                                 { TRANS ("Manual"), 0, false, true },
                                 { TRANS ("On the beat"), 0, false, true },
                                 { TRANS ("Auto"), 0, false, true } });
    ui->cameraMode.onChange = [this] (int position) {
        editStage ([position] (mrcam::StageSettings& s) { s.mode = juce::jlimit (0, 3, position); });
    };

    ui->adjustCorners.setClickingTogglesState (true);
    // The button has already flipped its toggle state when onClick runs, so the state read here is
    // the new one. Shot 0 is requested at once; timerCallback repeats the request while editing
    // lasts.
    ui->adjustCorners.onClick = [this] {
        ui->preview.editingCorners = ui->adjustCorners.getToggleState();
        if (ui->preview.editingCorners && context.engine != nullptr)
            context.engine->goToStageShot (0);
        ui->preview.repaint();
    };
    ui->resetCorners.setTooltip (TRANS ("The stage's own LED corners"));
    ui->resetCorners.onClick = [this] { editStage ([] (mrcam::StageSettings& s) { s.corners.clear(); }); };

    // The preview has already written the corners into the scene when it calls this, so editStage
    // is not needed, but the context still has to be told.
    ui->preview.onCornersChanged = [this] {
        if (context.engine != nullptr)
            context.engine->goToStageShot (0);
        context.sceneEdited();
    };

    const auto& shots = mrcam::defaultStageShots (true);
    // Five buttons are made whatever the number of shots, to match the five keys; a missing shot
    // gets an empty title. The button index is the shot number sent to the engine, the same as in
    // keyPressed.
    for (int i = 0; i < 5; ++i)
    {
        const auto title = i < (int) shots.size() ? mrcam::shotTitle (shots[(size_t) i]) : juce::String();
        auto& b = *ui->shots.emplace_back (std::make_unique<kit::Btn> (lf, 99, directorLabel (title), 0));
        b.setTooltip (TRANS ("Key %s").replace ("%s", juce::String::charToString ((juce::juce_wchar) shotKeys[i])));
        b.onClick = [this, i] {
            if (context.engine != nullptr)
                context.engine->goToStageShot (i);
        };
    }
    for (int k = 0; k < 5; ++k)
    {
        auto& b = *ui->moves.emplace_back (std::make_unique<kit::Btn> (lf, moveIcons[k], directorLabel (mrcam::moveKindName (k)), 0));
        b.onClick = [this, k] {
            if (context.engine != nullptr)
                context.engine->startStageMove (k);
        };
    }

    ui->parallax.onChange = [this] (bool on) { editStage ([on] (mrcam::StageSettings& s) { s.parallax = on; }); };
    ui->followGifts.onChange = [this] (bool on) { editStage ([on] (mrcam::StageSettings& s) { s.followEvents = on; }); };

    for (juce::Component* c : { (juce::Component*) &ui->cameraMode, (juce::Component*) &ui->adjustCorners,
                                (juce::Component*) &ui->resetCorners, (juce::Component*) &ui->preview,
                                (juce::Component*) &ui->parallax, (juce::Component*) &ui->followGifts,
                                (juce::Component*) &ui->directorNote })
        addAndMakeVisible (c);
    for (auto& b : ui->shots)
        addAndMakeVisible (*b);
    for (auto& b : ui->moves)
        addAndMakeVisible (*b);
}

// Camera modes 0 to 2 select their own option; other values show as the last one, so a stored 7
// appears as Auto. Outside stage mode the director's controls are hidden, while the preview and
// the note stay visible.
void StageView::refreshMiddleArea (const mrcam::SceneSettings& sc)
{
    const auto& st = sc.stage;
    ui->cameraMode.selected = st.mode >= 0 && st.mode <= 2 ? st.mode : 3;
    ui->cameraMode.repaint();
    ui->parallax.getSwitch().setToggleState (st.parallax, juce::dontSendNotification);
    ui->followGifts.getSwitch().setToggleState (st.followEvents, juce::dontSendNotification);

    const bool stage = sc.mode == 1;
    for (juce::Component* c : { (juce::Component*) &ui->cameraMode, (juce::Component*) &ui->adjustCorners,
                                (juce::Component*) &ui->resetCorners, (juce::Component*) &ui->parallax,
                                (juce::Component*) &ui->followGifts })
        c->setVisible (stage);
    for (auto& b : ui->shots)
        b->setVisible (stage);
    for (auto& b : ui->moves)
        b->setVisible (stage);

    // Corner editing ends with stage mode, as its button is now hidden. The toggle is reset
    // without a notification, so onClick does not run and the flag, the dragged corner and the
    // repaint are handled here.
    if (! stage && ui->preview.editingCorners)
    {
        ui->adjustCorners.setToggleState (false, juce::dontSendNotification);
        ui->preview.editingCorners = false;
        ui->preview.draggedCorner = -1;
        ui->preview.repaint();
    }
}

// Strips are cut from the top and bottom, and the preview gets the rest. The 130 added to the
// note's height covers the fixed strips, 8 + 40 + 40 + 30 + 8 = 126, and leaves 4 to spare. When
// the area is too low, take hands out what is left, so later strips shrink to nothing.
void StageView::layoutMiddleArea (juce::Rectangle<int> area)
{
    const int M = area.getWidth();
    auto take = [] (juce::Rectangle<int>& r, int n) { return r.removeFromTop (juce::jmin (n, r.getHeight())); };

    auto top = take (area, 30);
    ui->cameraMode.setBounds (top.removeFromLeft (juce::jmax (0, juce::jmin (ui->cameraMode.getPreferredWidth(), M - 40))));
    top.removeFromLeft (juce::jmin (8, top.getWidth()));
    ui->resetCorners.setBounds (top.removeFromRight (juce::jmin (30, top.getWidth())));
    top.removeFromRight (juce::jmin (6, top.getWidth()));
    ui->adjustCorners.setBounds (top.removeFromRight (juce::jmin (190, top.getWidth())));
    take (area, 8);

    const int B = juce::jmin (area.getHeight(), ui->directorNote.getPreferredHeight (M) + 130);
    auto bottom = area.removeFromBottom (B);
    ui->preview.setBounds (area);

    // Equal widths with gaps of 6: five buttons in 480 get (480 - 24) / 5 = 91 each, and the last
    // ends at 479. A negative width in a very narrow area becomes 0.
    auto buttonRow = [&] (std::vector<std::unique_ptr<kit::Btn>>& buttons) {
        const int n = (int) buttons.size();
        auto row = take (bottom, 32);
        const int w = n > 0 ? (M - 6 * (n - 1)) / n : 0;
        for (int i = 0; i < n; ++i)
            buttons[(size_t) i]->setBounds (row.getX() + i * (w + 6), row.getY(), juce::jmax (0, w), row.getHeight());
        take (bottom, 8);
    };
    take (bottom, 8);
    buttonRow (ui->shots);
    buttonRow (ui->moves);
    auto toggles = take (bottom, 30);
    auto leftHalf = toggles.removeFromLeft (toggles.getWidth() / 2);
    ui->parallax.setBounds (leftHalf.withTrimmedLeft (4).withWidth (juce::jmax (0, leftHalf.getWidth() - 8)));
    ui->followGifts.setBounds (toggles.withTrimmedLeft (4).withWidth (juce::jmax (0, toggles.getWidth() - 8)));
    take (bottom, 8);
    ui->directorNote.setBounds (bottom);
}

// Returns true for a key it uses, even without an engine, so that the key is not handled elsewhere
// too. Outside stage mode, or with Shift, Ctrl or Alt held, the key is passed on, which leaves
// shortcuts such as Ctrl+S to others.
bool StageView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! stageMode() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown())
        return false;
    auto c = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    // Some key presses carry no text character; the key code then stands in for it. Upper case
    // makes "a" and "A" equal.
    if (c == 0)
        c = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto shots = juce::String ("ASDFG").indexOfChar (c);
    if (shots >= 0)
    {
        if (context.engine != nullptr)
            context.engine->goToStageShot (shots);
        return true;
    }
    const auto gift = juce::String ("QWE").indexOfChar (c);
    if (gift >= 0)
    {
        if (ui->gifts->onGift != nullptr)
            ui->gifts->onGift (gift);
        return true;
    }
    return false;
}

//==================================================================== the preview
StageView::Preview::Preview (LiveContext& liveContext) : context (liveContext)
{
    // Paint gets its picture through this function and accepts an invalid image, which is what a
    // missing engine gives.
    picture = [this] (int pixels) {
        return context.engine != nullptr ? context.engine->getPreviewImage (pixels) : juce::Image();
    };
    startTimer (33);
}

StageView::Preview::~Preview()
{
    stopTimer();
}

// The largest centred 16:9 or 9:16 rectangle that fits, portrait when there are no scenes. For
// portrait in 400 x 300 the full width would need a height of 711, so the height becomes 300 and
// the width 168.75. Painting and corner hits share this result, so they agree.
juce::Rectangle<float> StageView::Preview::pictureArea() const
{
    const bool landscape = ! context.scenes.empty() && context.scenes[(size_t) context.activeIndex].landscape != 0;
    const float a = landscape ? 16.0f / 9.0f : 9.0f / 16.0f;
    const auto avail = getLocalBounds().toFloat().reduced (4.0f);
    if (avail.getWidth() <= 0.0f || avail.getHeight() <= 0.0f)
        return {};
    float w = avail.getWidth(), h = w / a;
    if (h > avail.getHeight())
    {
        h = avail.getHeight();
        w = h * a;
    }
    return juce::Rectangle<float> (w, h).withCentre (avail.getCentre());
}

// Corners are fractions of the picture, so they keep their place when the preview changes size: x
// = 0.25 in a picture at 10 with width 400 lands at 110.
std::array<juce::Point<float>, 4> StageView::Preview::cornerPoints (juce::Rectangle<float> r) const
{
    std::array<juce::Point<float>, 4> points {};
    if (context.scenes.empty())
        return points;
    const auto& sc = context.scenes[(size_t) context.activeIndex];
    const auto corners = mrcam::ledWallCorners (sc.stage, sc.landscape != 0);
    for (size_t i = 0; i < 4; ++i)
        points[i] = { r.getX() + corners[i].x * r.getWidth(), r.getY() + corners[i].y * r.getHeight() };
    return points;
}

// The grab radius of 16 is wider than the drawn handle's radius of 9, which makes it easier to
// catch. Where two handles overlap, the first in corner order wins; -1 means no corner.
int StageView::Preview::cornerAt (juce::Point<float> point) const
{
    const auto points = cornerPoints (pictureArea());
    for (size_t i = 0; i < points.size(); ++i)
        if (points[i].getDistanceFrom (point) < 16.0f)
            return (int) i;
    return -1;
}

void StageView::Preview::paint (juce::Graphics& g)
{
    const auto r = pictureArea();
    const auto& pal = context.lookAndFeel.palette;
    {
        // Limits the rounded clip to this block, so the border, badges and corner handles that
        // follow are not cut by it.
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path frame;
        frame.addRoundedRectangle (r, 10.0f);
        g.reduceClipRegion (frame);
        g.setColour (juce::Colour (0xff0b0e16));
        g.fillPath (frame);
        const auto image = picture != nullptr ? picture (juce::roundToInt (2.0f * r.getHeight())) : juce::Image();
        if (image.isValid())
            drawFilling (g, image, r, scaled);
    }
    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);

    const bool stage = ! context.scenes.empty() && context.scenes[(size_t) context.activeIndex].mode == 1;
    juce::StringArray badges;
    if (context.engine != nullptr)
    {
        if (stage)
            badges.add (directorBadgeText (context.engine->stageDirectorStatus()));
        badges.add ("GPU " + juce::String (context.engine->getStatus().gpuMs, 1) + " ms");
    }
    else
    {
        if (stage)
            badges.add (TRANS ("Free angle"));
        badges.add ("GPU 0.0 ms");
    }
    drawOverlayBadges (g, pal, r, badges, false);

    if (! editingCorners || r.isEmpty())
        return;
    const auto points = cornerPoints (r);
    juce::Path outline;
    outline.startNewSubPath (points[0]);
    for (size_t i = 1; i < 4; ++i)
        outline.lineTo (points[i]);
    outline.closeSubPath();
    juce::Path dashed;
    const float dashes[] = { 6.0f, 5.0f };
    // The dashed stroke is itself an outline made of small shapes, which is why it is filled and
    // not stroked below.
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    g.fillPath (dashed);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto handle = juce::Rectangle<float> (18.0f, 18.0f).withCentre (points[i]);
        g.setColour ((int) i == draggedCorner ? pal.accentCyan : juce::Colours::white);
        g.fillEllipse (handle);
        g.setColour (juce::Colour (0xff0b1220));
        g.drawEllipse (handle, 2.0f);
    }
}

void StageView::Preview::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (editingCorners && cornerAt (e.position) >= 0 ? juce::MouseCursor::DraggingHandCursor
                                                                 : juce::MouseCursor::NormalCursor);
}

// Chooses the corner for the whole drag; mouseDrag follows that index even when the pointer passes
// another handle, and mouseUp clears it.
void StageView::Preview::mouseDown (const juce::MouseEvent& e)
{
    draggedCorner = editingCorners ? cornerAt (e.position) : -1;
}

void StageView::Preview::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedCorner < 0 || context.scenes.empty())
        return;
    const auto r = pictureArea();
    // An empty picture would mean a division by zero in the conversion below.
    if (r.isEmpty())
        return;
    auto& sc = context.activeSceneRef();
    // Starts from the four corners in effect and not from the stored list, which is empty after a
    // reset. Replacing one and storing all four keeps the others where they are seen.
    const auto corners = mrcam::ledWallCorners (sc.stage, sc.landscape != 0);
    std::vector<juce::Point<float>> stored (corners.begin(), corners.end());
    // Converts the pointer back to fractions, the reverse of cornerPoints. A corner may lie up to
    // a tenth outside the picture: 60 pixels left of a picture 400 wide gives -0.15, which is held
    // at -0.1.
    stored[(size_t) draggedCorner] = { juce::jlimit (-0.1f, 1.1f, (e.position.x - r.getX()) / r.getWidth()),
                                       juce::jlimit (-0.1f, 1.1f, (e.position.y - r.getY()) / r.getHeight()) };
    sc.stage.corners = std::move (stored);
    if (onCornersChanged != nullptr)
        onCornersChanged();
    repaint();
}

void StageView::Preview::mouseUp (const juce::MouseEvent&)
{
    draggedCorner = -1;
    repaint();
}

// Runs about 30 times a second and fetches the next picture by repainting; a hidden preview costs
// no painting.
void StageView::Preview::timerCallback()
{
    if (isShownOnScreen (*this))
        repaint();
}
} // namespace mrlive

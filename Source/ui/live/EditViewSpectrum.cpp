// The spectrum page of the Properties column, and the notes the effect pages refresh from the
// engine's status.
#include "ui/live/EditView.h"

#include "camera/SpectrumLayout.h"
#include "ui/live/EditViewParts.h"
#include "ui/live/EffectWidgets.h"

namespace mrlive
{
namespace
{
// The colour rows show this array and look up the marked swatch with Swatches::indexOf on the same
// array, so both must keep using one list.
const std::array<juce::Colour, 6> spectrumColours { juce::Colour (0xFFFFFFFF), juce::Colour (0xFF7DD3FC),
                                                    juce::Colour (0xFFF9A8D4), juce::Colour (0xFFFDE047),
                                                    juce::Colour (0xFF86EFAC), juce::Colour (0xFFC4B5FD) };

// An overlap needs shared area. The strict comparisons leave out rectangles that only touch, so
// one ending at 0.66 does not meet a zone starting at 0.66, and an empty rectangle meets nothing.
bool meets (juce::Rectangle<float> r, float left, float right, float top, float bottom)
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f && r.getRight() > left && r.getX() < right
           && r.getBottom() > top && r.getY() < bottom;
}

// Clamps the size, then the place with the clamped size.
juce::Rectangle<float> clampSpectrumRect (juce::Rectangle<float> r)
{
    // The size goes first because 1 - w and 1 - h are the upper limits of the place. A width of
    // 0.05 at x 0.95 becomes 0.1, which then moves x back to 0.9.
    const float w = juce::jlimit (0.1f, 1.0f, r.getWidth());
    const float h = juce::jlimit (0.03f, 1.0f, r.getHeight());
    return { juce::jlimit (0.0f, 1.0f - w, r.getX()), juce::jlimit (0.0f, 1.0f - h, r.getY()), w, h };
}
} // namespace

// Takes a rectangle in fractions of the output frame. The edges repeat the Comments and Chat box
// zones of Stage::drawSafeArea, which are given there as place and size: 0.66 + 0.26 gives the
// 0.92 used here. Change both together, or the note and the drawn zones disagree.
bool meetsCommentZone (juce::Rectangle<float> rect, bool landscape)
{
    if (landscape)
        return meets (rect, 0.0f, 0.38f, 0.6f, 1.0f);
    return meets (rect, 0.0f, 0.72f, 0.66f, 0.92f) || meets (rect, 0.0f, 1.0f, 0.92f, 1.0f);
}

void EditView::buildSpectrumPage()
{
    ui->propertiesColumn.setTitle (TRANS ("Spectrum"));
    // The sliders below read spectrum.rect directly, so the default place is stored there first.
    // hasRect stays false, which lets a later change of style move the default again.
    if (! scene().spectrum.hasRect)
        scene().spectrum.rect = mrcam::spectrumRect (scene());
    auto* lc = context;
    // Looks the scene up at each call, so a control edits the scene that is active when it is
    // used, not the one the page was built for.
    auto spectrumOf = [lc]() -> mrcam::SpectrumSettings& { return lc->activeSceneRef().spectrum; };
    juce::Component::SafePointer<EditView> safe (this);

    auto& live = addSection (TRANS ("Live spectrum"), false);
    addToggle (live, TRANS ("Show the spectrum"),
               TRANS ("The bars follow what the viewers hear: the voice, the music and the PK sounds."),
               [spectrumOf]() -> bool& { return spectrumOf().enabled; });
    auto* style = addChoice (live, TRANS ("Style"), { TRANS ("Bars"), TRANS ("Wave"), TRANS ("Ring") });
    style->onClick = [lc] (int index) {
        auto& s = lc->activeSceneRef();
        s.setSpectrumStyle (index);
        // Asked for after the new style is set, because the default is worked out from the scene.
        // A place the user chose is left alone.
        if (! s.spectrum.hasRect)
            s.spectrum.rect = mrcam::spectrumRect (s);
        lc->sceneEdited();
    };
    ui->choices.push_back ({ style, [spectrumOf] { return spectrumOf().style; } });
    addToggle (live, TRANS ("Mirrored"), TRANS ("The bars grow both ways from a middle line"),
               [spectrumOf]() -> bool& { return spectrumOf().mirror; });
    if (scene().mode != 1)
    {
        auto* depth = addChoice (live, TRANS ("Depth"), { TRANS ("Over the whole frame"), TRANS ("Only on the background") });
        depth->onClick = [lc, spectrumOf] (int index) {
            // The scene stores 1 or 2 for the choices 0 and 1. The reader below shows each value
            // other than 2 as the first choice.
            spectrumOf().depth = index == 1 ? 2 : 1;
            lc->sceneEdited();
        };
        ui->choices.push_back ({ depth, [spectrumOf] { return spectrumOf().depth == 2 ? 1 : 0; } });
    }
    auto* colour = addChoice (live, TRANS ("Colour"), { TRANS ("Automatic"), TRANS ("One colour"), TRANS ("Gradient") });
    colour->onClick = [safe, lc, spectrumOf] (int index) {
        // Two flags hold three choices: automatic is true/false, one colour false/false and
        // gradient false/true. The reader tests autoColour first, so gradient has no effect on the
        // shown choice while autoColour is set.
        spectrumOf().autoColour = index == 0;
        spectrumOf().gradient = index == 2;
        lc->sceneEdited();
        // The page has no colour row, one or two depending on these flags, so a change needs a
        // rebuild. The safe pointer turns null if the view is deleted before the callback gets
        // here.
        if (auto* view = safe.getComponent())
            view->requestRebuild();
    };
    ui->choices.push_back ({ colour, [spectrumOf] {
                                return spectrumOf().autoColour ? 0 : (spectrumOf().gradient ? 2 : 1);
                            } });
    // The outer lambda captures by reference and must only run inside this method. The callbacks
    // it leaves in the row hold copies of field and lc, since they run after the method has
    // returned.
    const auto addColourRow = [&] (bool second) {
        auto field = [spectrumOf, second]() -> juce::Colour& {
            return second ? spectrumOf().colourTo : spectrumOf().colour;
        };
        auto* row = live.add (std::make_unique<Swatches> (*lc, false, spectrumColours));
        row->customColour = field();
        row->onPick = [lc, field] (int, juce::Colour picked) {
            field() = picked;
            lc->sceneEdited();
        };
        ui->swatches.push_back ({ row, [field] { return Swatches::indexOf (field(), spectrumColours); } });
    };
    if (! scene().spectrum.autoColour)
    {
        addColourRow (false);
        if (scene().spectrum.gradient)
            addColourRow (true);
    }
    addSlider (live, TRANS ("Strength"), 0.0, 1.0, 0.05, 2, [spectrumOf]() -> float& { return spectrumOf().opacity; });
    addSlider (live, TRANS ("Glow"), 0.0, 1.0, 0.05, 2, [spectrumOf]() -> float& { return spectrumOf().glow; });
    auto* bars = addChoice (live, TRANS ("Bars"), { TRANS ("Wide (24)"), TRANS ("Thin (48)") });
    bars->onClick = [lc, spectrumOf] (int index) {
        spectrumOf().bands = index == 1 ? 48 : 24;
        lc->sceneEdited();
    };
    ui->choices.push_back ({ bars, [spectrumOf] { return spectrumOf().bands > 24 ? 1 : 0; } });

    auto& place = addSection (TRANS ("Position and size"), true);
    addNote (place, TRANS ("Drag the frame on the preview, pull its handles to resize it (Shift keeps its shape)."));
    // Rectangle sliders show a copy of their component; a change writes it and clamps the rectangle.
    const auto addRectSlider = [&] (const juce::String& label, int component) {
        // addSlider needs a reference to a float, but a rectangle hands out its components by
        // value. The shared float gives the getter something to refer to for as long as the slider
        // keeps it; writing to it does not change the scene, so onChange below does that.
        auto shown = std::make_shared<float> (0.0f);
        auto* row = addSlider (place, label, 0.0, 1.0, 0.005, 2, [spectrumOf, component, shown]() -> float& {
            const auto& r = spectrumOf().rect;
            *shown = component == 0 ? r.getX() : component == 1 ? r.getY() : component == 2 ? r.getWidth() : r.getHeight();
            return *shown;
        });
        row->onChange = [lc, spectrumOf, component] (double v) {
            auto r = spectrumOf().rect;
            const auto f = (float) v;
            if (component == 0)
                r.setX (f);
            else if (component == 1)
                r.setY (f);
            else if (component == 2)
                r.setWidth (f);
            else
                r.setHeight (f);
            // Clamping may move another component as well: with x at 0.5, widening to 0.8 brings x
            // back to 0.2.
            spectrumOf().rect = clampSpectrumRect (r);
            // From here on the place counts as chosen, so a change of style no longer replaces it.
            spectrumOf().hasRect = true;
            lc->sceneEdited();
        };
    };
    addRectSlider (TRANS ("Across"), 0);
    addRectSlider (TRANS ("Up / down"), 1);
    addRectSlider (TRANS ("Width"), 2);
    addRectSlider (TRANS ("Height"), 3);
    addButtonRow (place, 107, TRANS ("Back to the default place"), [lc] {
        auto& s = lc->activeSceneRef();
        // Cleared before the call, so that spectrumRect works from a scene without a chosen place,
        // as it does where the page is built.
        s.spectrum.hasRect = false;
        s.spectrum.rect = mrcam::spectrumRect (s);
        lc->sceneEdited();
    });
    // Starts empty; refreshNotes fills it and shows it only while the spectrum meets the comment
    // zone.
    ui->commentZoneNote = addNote (place, {});
    ui->commentZoneNote->setTextColour (context->lookAndFeel.palette.caution);
    ui->shortcutNotes.push_back (addNote (place, {}));
}

// Stage::timerCallback calls this on every 30th tick. The widgets belong to different pages, so
// each pointer is tested before use and a page refreshes just what it has.
void EditView::refreshNotes()
{
    if (ui->ambientNotice != nullptr || ui->maskHint != nullptr)
    {
        // Without an engine a default status stands in, so the notices still get a defined state.
        const auto status = context->engine != nullptr ? context->engine->getStatus() : mrcam::EngineStatus {};
        const auto notice = ambientNoticeFor (status);
        if (ui->ambientNotice != nullptr)
        {
            ui->ambientNotice->setText (notice.text);
            ui->ambientNotice->setVisible (notice.text.isNotEmpty());
        }
        if (ui->turnOnAgainRow != nullptr)
            ui->turnOnAgainRow->setVisible (notice.turnOnAgain);
        if (ui->maskHint != nullptr)
            ui->maskHint->setVisible (ambientMaskHintShown (scene()));
    }
    if (ui->commentZoneNote != nullptr)
    {
        const auto& s = scene();
        const bool met = s.spectrum.enabled && meetsCommentZone (mrcam::spectrumRect (s), s.landscape != 0);
        ui->commentZoneNote->setText (met ? TRANS ("This part may be covered by the comments on the viewers' phones.")
                                          : juce::String());
        ui->commentZoneNote->setVisible (met);
    }
    const auto shortcut = effectsShortcutNote (context->effectsHotkeyOn, context->effectsHotkeyFailed);
    // An unchanged text is skipped, which saves a repaint and a new layout of the parent on each
    // pass.
    for (auto* note : ui->shortcutNotes)
        if (note->getText() != shortcut)
        {
            note->setText (shortcut);
            note->repaint();
            if (auto* parent = note->getParentComponent())
                parent->resized();
        }
    // Notes may have been shown, hidden or given a longer text above, so the column is laid out
    // once they are all up to date.
    ui->propertiesColumn.resized();
}
} // namespace mrlive

// The Edit screen's picture, ambient and spectrum pages over a live studio context with its engine
// off, their notice rules, and the effect widgets.
#include "ui/live/EditView.h"

#include "GlobalHotkeys.h"
#include "EditViewRig.h"
#include "camera/CameraLibrary.h"
#include "camera/CameraLibraryRig.h"
#include "camera/SpectrumLayout.h"
#include "support/EngineTestRig.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/KitControls.h"
#include "ui/live/EditViewParts.h"
#include "ui/live/EffectWidgets.h"

namespace
{
using mrlive::EditView;
using mrcam::AmbientType;

// Fixture for the Edit screen tests. A test fills the scene, opens a page with showPage(), calls a
// control's callback directly, lets the message loop run with settle(), then checks the scene and
// the rebuilt page. The lookup helpers search the page as it stands at the moment of the call, so
// look a control up again after a settle() instead of keeping its pointer, because a rebuild may
// have replaced it.
class EditViewEffects : public mireltest::EditViewRig
{
protected:
    // Makes a view on each call, so a loop over cases starts every case from a fresh page. The
    // short run of the message loop lets work queued by the selection finish before the test looks
    // for controls. Pages without a layer take the default -1.
    EditView& showPage (EditView::LayerKind kind, int layer = -1)
    {
        makeView();
        view->select (kind, layer);
        mireltest::runMessageLoopFor (20);
        return *view;
    }

    void settle() { mireltest::runMessageLoopFor (30); }

    // Walks the properties column depth first, a parent before its children, so results come in
    // child order and an index such as chips[0] means the first list on the page. Only the
    // component's own visible flag is tested: a visible child of a hidden parent is still found.
    template <typename Type>
    std::vector<Type*> all()
    {
        std::vector<Type*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c) {
            if (auto* t = dynamic_cast<Type*> (&c); t != nullptr && c.isVisible())
                found.push_back (t);
            for (auto* child : c.getChildren())
                walk (*child);
        };
        walk (ui().propertiesColumn);
        return found;
    }

    // Matches the whole text and gives the first hit. A missing button gives nullptr, so assert on
    // the result before calling onClick.
    mrlive::kit::Btn* button (const juce::String& label)
    {
        for (auto* b : all<mrlive::kit::Btn>())
            if (b->getButtonText() == label)
                return b;
        return nullptr;
    }

    // Searches the view's slider bindings, not the component tree, so visibility plays no part.
    // When two effect sections share a label, only the first is returned; slidersNamed() counts
    // them.
    mrlive::kit::SliderRow* slider (const juce::String& label)
    {
        for (auto& binding : ui().sliders)
            if (binding.row->getLabel() == label)
                return binding.row;
        return nullptr;
    }

    int slidersNamed (const juce::String& label)
    {
        int n = 0;
        for (auto& binding : ui().sliders)
            n += binding.row->getLabel() == label ? 1 : 0;
        return n;
    }

    bool hasNote (const juce::String& text)
    {
        for (auto* note : all<mrlive::kit::Note>())
            if (note->getText() == text)
                return true;
        return false;
    }

    // The chip row following the bold label.
    mrlive::kit::Chips* choice (const juce::String& label)
    {
        // A bold label is a note whose text is wrapped in double asterisks, so "Depth" is looked
        // up as "**Depth**".
        auto notes = all<mrlive::kit::Note>();
        for (auto* note : notes)
            if (note->getText() == "**" + label + "**")
            {
                auto* parent = note->getParentComponent();
                const int index = parent->getIndexOfChildComponent (note);
                // Only later siblings in the same parent are scanned, and the first chip row wins
                // however far down it is. A label must therefore stand before its own chips. If
                // none follows, the search goes on with the next note of the same text.
                for (int i = index + 1; i < parent->getNumChildComponents(); ++i)
                    if (auto* chips = dynamic_cast<mrlive::kit::Chips*> (parent->getChildComponent (i)))
                        return chips;
            }
        return nullptr;
    }

    // Writes straight into the scene without telling the view or marking the studio unsaved, so a
    // page has to be built or selected afterwards to show the layer.
    void addLayer (const juce::String& asset, bool behind)
    {
        mrcam::SceneLayer layer;
        layer.asset = asset;
        layer.behind = behind;
        scene().layers.push_back (layer);
    }

    // Each pair is an item id and its group. The group decides which list of the overview offers
    // the item, and the order given here is the order of the chips.
    void loadStickers (std::initializer_list<std::pair<const char*, const char*>> items)
    {
        mireltest::CatalogText catalog;
        catalog.baseUrl = "http://127.0.0.1:9/files";
        for (const auto& [id, group] : items)
        {
            const auto variant = mireltest::CatalogText::variantOf (juce::String (id) + ".png", "picture");
            catalog.item (id, "\"image\": " + variant,
                          juce::String (", \"group\": \"") + group + "\", \"kind\": \"sticker\"");
        }
        // A failed ASSERT leaves only this helper; the calling test records the failure and
        // carries on.
        ASSERT_TRUE (context->library->parseCatalog (catalog.parsed()));
    }
};

// Writes the layers in list order as asset plus "b" for behind the camera or "o" for over it, so
// two layers read as "Ab Bo". One string then checks order and depth together.
juce::String assets (const mrcam::SceneSettings& s)
{
    juce::StringArray out;
    for (const auto& layer : s.layers)
        out.add (layer.asset + (layer.behind ? "b" : "o"));
    return out.joinIntoString (" ");
}
} // namespace

// A step swaps the selected layer with its neighbour of the same depth. With no such neighbour in
// that direction it changes depth instead, and at the outer end nothing happens. The selection has
// to follow the moved layer to its new index.
TEST_F (EditViewEffects, MovingALayerSwapsWithinItsDepthOrCrossesTheCamera)
{
    struct Case
    {
        std::vector<std::pair<const char*, bool>> layers;
        int selected, step;
        const char* after;
        int selectedAfter;
        bool edited;
    };
    // In the first row B is the last layer behind the camera, so a step of 1 only flips it to over
    // and its index stays 1. In the fourth row A lies behind but is stored after C; crossing puts
    // it before C, the first of the over layers, so the index goes from 1 to 0. The third and last
    // rows are already at an end and must not count as an edit.
    const Case cases[] = {
        { { { "A", true }, { "B", true }, { "C", false } }, 1, 1, "Ab Bo Co", 1, true },
        { { { "A", true }, { "B", true }, { "C", false } }, 2, -1, "Ab Bb Cb", 2, true },
        { { { "A", true }, { "B", true }, { "C", false } }, 0, -1, "Ab Bb Co", 0, false },
        { { { "C", false }, { "A", true } }, 1, 1, "Ao Co", 0, true },
        { { { "A", true }, { "B", true }, { "C", false } }, 0, 1, "Bb Ab Co", 1, true },
        { { { "A", false }, { "B", false } }, 1, 1, "Ao Bo", 1, false },
    };
    make();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selected) + " " + juce::String (c.step));
        scene().layers.clear();
        for (auto [name, behind] : c.layers)
            addLayer (name, behind);
        auto& v = showPage (EditView::picture, c.selected);
        // Cleared after the page is built, so the flag tells about the move alone.
        context->unsaved = false;
        v.moveSelectedLayer (c.step);
        settle();
        EXPECT_EQ (assets (scene()), c.after);
        EXPECT_EQ (v.getSelectedLayer(), c.selectedAfter);
        EXPECT_EQ (context->unsaved, c.edited);
    }
}

TEST_F (EditViewEffects, PictureLayerPageRemovesAndTheOverviewListsTheLibrary)
{
    make();
    addLayer ("file:/tmp/a.png", true);
    auto& v = showPage (EditView::picture, 0);
    ASSERT_NE (slider ("Size"), nullptr);
    EXPECT_DOUBLE_EQ (slider ("Size")->getSlider().getMinimum(), 0.05);
    EXPECT_DOUBLE_EQ (slider ("Up / down")->getSlider().getMaximum(), 1.3);
    ASSERT_NE (button ("Remove layer"), nullptr);
    // Removing the only layer leaves no valid index for the picture page, so the selection has to
    // fall back to the header and its overview.
    button ("Remove layer")->onClick();
    settle();
    EXPECT_TRUE (scene().layers.empty());
    EXPECT_EQ (v.getSelectedKind(), EditView::header);
    EXPECT_EQ (ui().propertiesColumn.getTitle(), "Picture layers");
    // An empty catalogue: the online note in both lists.
    int online = 0;
    // Both the backdrop list and the sticker list show the note while the catalogue is empty,
    // hence a count of two.
    for (auto* note : all<mrlive::kit::Note>())
        online += note->getText() == "The list loads from the Mirel library when online." ? 1 : 0;
    EXPECT_EQ (online, 2);
    EXPECT_NE (button ("As a backdrop layer..."), nullptr);

    loadStickers ({ { "wall.brick", "backdrop-walls" }, { "st.star", "stickers" }, { "st.moon", "stickers" } });
    // Leaving for the camera page and coming back builds the overview again, now from the
    // catalogue just parsed.
    v.select (EditView::camera, -1);
    settle();
    v.select (EditView::header, -1);
    settle();
    auto chips = all<mrlive::kit::Chips>();
    ASSERT_EQ (chips.size(), 2u);
    EXPECT_EQ (chips[0]->getItems(), (std::vector<juce::String> { "wall.brick" }));
    EXPECT_EQ (chips[1]->getItems(), (std::vector<juce::String> { "st.star", "st.moon" }));
    // Index 1 of the second list is "st.moon". A sticker is added over the camera, and the page of
    // the new layer opens at once.
    chips[1]->onClick (1);
    settle();
    ASSERT_EQ (scene().layers.size(), 1u);
    EXPECT_EQ (scene().layers[0].asset, "st.moon");
    EXPECT_FALSE (scene().layers[0].behind);
    EXPECT_EQ (v.getSelectedKind(), EditView::picture);
    EXPECT_EQ (v.getSelectedLayer(), 0);

    // Fifteen layers: the model's toast and the selection kept.
    while (scene().layers.size() < 15)
        addLayer ("file:/tmp/more.png", false);
    v.select (EditView::header, -1);
    settle();
    // Emptied first, so that a toast left from an earlier step cannot satisfy the check below.
    mireltest::clearToast();
    // The pick of "wall.brick" would be layer sixteen. It has to be refused without leaving the
    // overview.
    all<mrlive::kit::Chips>()[0]->onClick (0);
    settle();
    EXPECT_EQ (scene().layers.size(), 15u);
    EXPECT_EQ (v.getSelectedKind(), EditView::header);
    EXPECT_TRUE (mireltest::toastText().startsWith ("Up to 15 picture layers"));
}

// The first toggle of a type adds it from its preset. Later toggles only switch the existing entry
// off and on, so the user's settings survive. A third type is refused while two are enabled.
TEST_F (EditViewEffects, TogglingEffectsKeepsToTwo)
{
    make();
    auto& v = showPage (EditView::ambient);
    scene().ambient.clear();
    context->unsaved = false;
    v.toggleAmbientEffect (AmbientType::snow);
    settle();
    ASSERT_EQ (scene().ambient.size(), 1u);
    EXPECT_EQ (scene().ambient[0].type, AmbientType::snow);
    // Seeds stay below 2^30, which is 1073741824, whether they come from adding an effect or from
    // a shuffle.
    EXPECT_LT (scene().ambient[0].seed, 1u << 30);
    EXPECT_TRUE (context->unsaved);
    // The comparison preset is made with seed 1 while the added effect has a seed of its own, so
    // this also holds the density to be independent of the seed.
    EXPECT_EQ (scene().ambient[0].density, mrcam::ambientEffectFromPreset (AmbientType::snow, 1).density);

    // A value put in by hand: if switching the effect on again rebuilt it from the preset, 0.25
    // would be lost.
    scene().ambient[0].density = 0.25f;
    v.toggleAmbientEffect (AmbientType::snow);
    settle();
    EXPECT_FALSE (scene().ambient[0].enabled);
    v.toggleAmbientEffect (AmbientType::snow);
    settle();
    EXPECT_TRUE (scene().ambient[0].enabled);
    EXPECT_EQ (scene().ambient[0].density, 0.25f);
    EXPECT_EQ (scene().ambient.size(), 1u);

    v.toggleAmbientEffect (AmbientType::glitter);
    settle();
    // Kept only to compare addresses. A refused toggle must leave the page as it is, and a rebuilt
    // page would hold another row here.
    auto* firstRow = ui().propertiesColumn.getStack().getRow (1);
    const auto before = scene().ambient;
    context->unsaved = false;
    mireltest::clearToast();
    v.toggleAmbientEffect (AmbientType::rain);
    settle();
    EXPECT_EQ (mireltest::toastText(), "Up to two effects per scene | Turn one effect off first.");
    EXPECT_EQ (scene().ambient.size(), before.size());
    EXPECT_FALSE (context->unsaved);
    EXPECT_EQ (ui().propertiesColumn.getStack().getRow (1), firstRow);
}

// Each effect type decides whether its section has "Density" and "Wind", while the scene mode
// decides about "Depth" and the stage note. Light leak is the case with neither slider.
TEST_F (EditViewEffects, EffectSectionsShowTheRowsOfTheirEffect)
{
    make();
    struct Case
    {
        AmbientType type;
        int mode;
        bool density, wind;
    };
    const Case cases[] = {
        { AmbientType::rain, 0, true, true },       { AmbientType::lightLeak, 0, false, false },
        { AmbientType::fireflies, 0, true, false }, { AmbientType::bokeh, 0, true, false },
        { AmbientType::glitter, 0, true, false },   { AmbientType::hearts, 1, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        scene().mode = c.mode;
        scene().ambient = { mrcam::ambientEffectFromPreset (c.type, 5) };
        // Depth and reaction are forced to fixed values, so differences between presets cannot
        // change which rows appear. With no reaction to the song, "How much" has to be absent in
        // every case.
        scene().ambient[0].depth = mrcam::AmbientDepth::background;
        scene().ambient[0].react = mrcam::AmbientReact::none;
        showPage (EditView::ambient);
        EXPECT_EQ (slidersNamed ("Density"), c.density ? 1 : 0);
        EXPECT_EQ (slidersNamed ("Wind"), c.wind ? 1 : 0);
        EXPECT_EQ (hasNote ("On a stage the effects are drawn over the picture."), c.mode == 1);
        EXPECT_EQ (choice ("Depth") != nullptr, c.mode == 0);
        // Background depth hides "Keep the camera clear", except on a stage.
        EXPECT_EQ (slidersNamed ("Keep the camera clear"), c.mode == 1 ? 1 : 0);
        EXPECT_EQ (slidersNamed ("How much"), 0);
    }
}

TEST_F (EditViewEffects, EffectColourResetAndShuffle)
{
    make();
    auto effect = mrcam::ambientEffectFromPreset (AmbientType::petals, 77);
    const auto& preset = mrcam::ambientPresetForType ((int) AmbientType::petals);
    effect.autoColour = false;
    // The cell is found by colour without regard to alpha: swatch 2 at alpha 0x40 still selects
    // cell 3. Cell 0 stands for the automatic colour, so a swatch's cell is its index plus one.
    effect.colour = preset.swatches[2].withAlpha ((juce::uint8) 0x40);
    effect.density = 0.1f;
    // A property the effect settings have no field for. It has to be carried through shuffle and
    // reset.
    effect.extra = juce::JSON::parse ("{\"future\": 3}");
    scene().ambient = { effect };
    auto& v = showPage (EditView::ambient);
    ASSERT_EQ (ui().swatches.size(), 1u);
    EXPECT_EQ (ui().swatches[0].row->selectedIndex, 3);
    // Picking cell 0 turns the automatic colour on, and the colour passed along does not matter.
    // Picking any other cell turns it off and stores the colour given, as cell 5 with swatch 4
    // shows below.
    ui().swatches[0].row->onPick (0, {});
    EXPECT_TRUE (scene().ambient[0].autoColour);
    ui().swatches[0].row->onPick (5, preset.swatches[4]);
    EXPECT_FALSE (scene().ambient[0].autoColour);
    EXPECT_EQ (scene().ambient[0].colour, preset.swatches[4]);

    v.shuffleAmbientEffect (AmbientType::petals);
    // A copy, because the reset below changes the scene's effect in place and its seed is compared
    // with this one.
    auto shuffled = scene().ambient[0];
    EXPECT_NE (shuffled.seed, 77u);
    EXPECT_LT (shuffled.seed, 1u << 30);
    EXPECT_EQ (shuffled.density, 0.1f);
    EXPECT_EQ (shuffled.colour, preset.swatches[4]);

    // Reset returns the look to the preset's defaults but keeps the seed, so the arrangement from
    // the last shuffle stays.
    v.resetAmbientEffect (AmbientType::petals);
    settle();
    const auto& reset = scene().ambient[0];
    EXPECT_EQ (reset.seed, shuffled.seed);
    EXPECT_EQ (reset.density, preset.defaults.density);
    EXPECT_EQ (reset.autoColour, preset.defaults.autoColour);
    EXPECT_EQ ((int) reset.extra.getProperty ("future", 0), 3);

    // "Follow the song" rebuilds with "How much".
    choice ("Follow the song")->onClick (2);
    settle();
    EXPECT_EQ (scene().ambient[0].react, mrcam::AmbientReact::beat);
    EXPECT_EQ (slidersNamed ("How much"), 1);
    // Controls of a type the scene no longer holds reach no scene.
    auto* speed = slider ("Speed");
    scene().ambient.clear();
    speed->onChange (1.7);
    EXPECT_TRUE (scene().ambient.empty());
}

// Several conditions can hold at once, but only one notice is shown, so the cases fix which one
// wins.
TEST_F (EditViewEffects, NoticeRulesFollowTheStatus)
{
    struct Case
    {
        bool shaders;
        int tier, level;
        bool hidden;
        const char* text;
        bool turnOn;
    };
    // Missing shaders win over everything, then tier 2, then level 2, then the lighter notice for
    // tier 1 or level 1, and last the hidden state. Tier 2 with level 2 therefore says the
    // computer is too slow and offers no button. Only level 2 on a capable computer offers to turn
    // the effects on again.
    const Case cases[] = {
        { false, 2, 2, true, "This computer cannot draw", false },
        { true, 2, 0, false, "This computer is not fast enough", false },
        { true, 0, 2, false, "The effects were turned off because this computer was busy.", true },
        { true, 1, 0, false, "This computer runs the effects lighter", false },
        { true, 0, 1, true, "This computer runs the effects lighter", false },
        { true, 0, 0, true, "Hidden for now. Press Ctrl+Alt+F to show them again.", false },
        { true, 2, 2, false, "This computer is not fast enough", false },
        { true, 0, 0, false, "", false },
    };
    for (const auto& c : cases)
    {
        mrcam::EngineStatus status;
        status.ambientShaders = c.shaders;
        status.ambientTierLevel = c.tier;
        status.ambientLevel = c.level;
        status.ambientHidden = c.hidden;
        const auto notice = mrlive::ambientNoticeFor (status);
        SCOPED_TRACE (notice.text);
        // Every string starts with the empty string, so the case without a notice needs its own
        // isEmpty() check.
        EXPECT_TRUE (juce::String (c.text).isEmpty() ? notice.text.isEmpty() : notice.text.startsWith (c.text));
        EXPECT_EQ (notice.turnOnAgain, c.turnOn);
    }

    // The hint is about an effect drawn behind the person while the camera has no cutout. An empty
    // scene, an effect over the picture, a chroma key or stage mode each take it away.
    mrcam::SceneSettings s;
    EXPECT_FALSE (mrlive::ambientMaskHintShown (s));
    s.ambient = { mrcam::ambientEffectFromPreset (AmbientType::rain, 1) };
    s.ambient[0].depth = mrcam::AmbientDepth::background;
    EXPECT_TRUE (mrlive::ambientMaskHintShown (s));
    s.ambient[0].depth = mrcam::AmbientDepth::over;
    EXPECT_FALSE (mrlive::ambientMaskHintShown (s));
    s.ambient[0].depth = mrcam::AmbientDepth::depth3d;
    s.camera.chromaEnabled = true;
    EXPECT_FALSE (mrlive::ambientMaskHintShown (s));
    s.camera.chromaEnabled = false;
    s.mode = 1;
    EXPECT_FALSE (mrlive::ambientMaskHintShown (s));
}

TEST_F (EditViewEffects, AmbientPageShowsTheNoticeAndTheMaskHint)
{
    make();
    scene().ambient = { mrcam::ambientEffectFromPreset (AmbientType::rain, 1) };
    // Default camera settings leave no cutout. The assertion below guards this, since the mask
    // hint would otherwise be hidden.
    scene().camera = {};
    ASSERT_FALSE (scene().hasCutout());
    showPage (EditView::ambient);
    // The engine is off: its status says the effects cannot be drawn.
    ASSERT_NE (ui().ambientNotice, nullptr);
    EXPECT_TRUE (ui().ambientNotice->isVisible());
    EXPECT_TRUE (ui().ambientNotice->getText().startsWith ("This computer cannot draw"));
    EXPECT_FALSE (ui().turnOnAgainRow->isVisible());
    EXPECT_TRUE (ui().maskHint->isVisible());
    ASSERT_EQ (ui().shortcutNotes.size(), 1u);
    EXPECT_EQ (ui().shortcutNotes[0]->getText(), "Ctrl+Alt+F hides / shows the effects and the spectrum while live.");
    // The flags are set by hand, so no real shortcut is registered. refreshNotes() has to change
    // the text of the existing notes without a rebuild.
    context->effectsHotkeyOn = true;
    context->effectsHotkeyFailed = true;
    view->refreshNotes();
    EXPECT_EQ (ui().shortcutNotes[0]->getText(), "Ctrl+Alt+F hides / shows the effects and the spectrum while live. "
                                                 "Another app is using this shortcut now.");
}

// Until the user moves the spectrum, hasRect is false and the rectangle follows the computed
// default. Opening the page copies that default into the scene for the sliders, which must count
// neither as an edit nor as a placement.
TEST_F (EditViewEffects, SpectrumRectangleAndRows)
{
    make();
    scene().spectrum = {};
    scene().spectrum.enabled = true;
    context->unsaved = false;
    auto& v = showPage (EditView::spectrum);
    EXPECT_FALSE (context->unsaved);
    EXPECT_EQ (scene().spectrum.rect, mrcam::spectrumRect (scene()));
    EXPECT_FALSE (scene().spectrum.hasRect);
    EXPECT_EQ (ui().swatches.size(), 0u);
    ASSERT_NE (choice ("Depth"), nullptr);

    // A width of 0.02 is raised to the minimum of 0.1, and this first change by hand sets hasRect.
    slider ("Width")->onChange (0.02);
    EXPECT_FLOAT_EQ (scene().spectrum.rect.getWidth(), 0.1f);
    EXPECT_TRUE (scene().spectrum.hasRect);
    // The rectangle must stay inside the picture: with a width of 0.1 the left edge can reach 1 -
    // 0.1 = 0.9, so 0.95 is cut to 0.9.
    slider ("Across")->onChange (0.95);
    EXPECT_FLOAT_EQ (scene().spectrum.rect.getX(), 0.9f);
    // The slider does not have to show the limited value until refreshValues() reads it back from
    // the scene. The tolerance covers the step from float to double.
    v.refreshValues();
    EXPECT_NEAR (slider ("Across")->getValue(), 0.9, 1e-6);

    // The colour choice sets the number of swatch rows: two for option 2, one for option 1 and
    // none for option 0. Each change rebuilds the page, so the rows are read again after settle().
    choice ("Colour")->onClick (2);
    settle();
    EXPECT_EQ (ui().swatches.size(), 2u);
    choice ("Colour")->onClick (1);
    settle();
    EXPECT_EQ (ui().swatches.size(), 1u);
    // Cell 7 comes after the automatic cell and six fixed colours and holds a free colour. As this
    // colour is none of the swatches, the refresh has to select cell 7 again.
    ui().swatches[0].row->onPick (7, juce::Colour (0xff123456));
    EXPECT_EQ (scene().spectrum.colour, juce::Colour (0xff123456));
    v.refreshValues();
    EXPECT_EQ (ui().swatches[0].row->selectedIndex, 7);
    choice ("Colour")->onClick (0);
    settle();
    EXPECT_EQ (ui().swatches.size(), 0u);

    // Changed before the reset to show that only the place goes back and the style stays.
    choice ("Style")->onClick (2);
    button ("Back to the default place")->onClick();
    EXPECT_EQ (scene().spectrum.style, 2);
    EXPECT_FALSE (scene().spectrum.hasRect);
    EXPECT_EQ (scene().spectrum.rect, mrcam::spectrumRect (scene()));

    scene().mode = 1;
    v.select (EditView::camera, -1);
    settle();
    v.select (EditView::spectrum, -1);
    settle();
    EXPECT_EQ (choice ("Depth"), nullptr);
}

// Rectangles are in fractions of the picture, and the zone differs between portrait and landscape.
// The pairs lie close to its edges to catch a limit that shifts.
TEST_F (EditViewEffects, CommentZones)
{
    struct Case
    {
        juce::Rectangle<float> r;
        bool landscape, met;
    };
    // In landscape a rectangle from 0.5 with height 0.11 ends at 0.61 and meets the zone, while
    // height 0.1 ends at 0.6 and does not. A left edge of 0.38 is already past the zone's right
    // side. A rectangle without height never meets it, even at 0.92 in portrait.
    const Case cases[] = {
        { { 0.1f, 0.7f, 0.5f, 0.0f }, false, false }, { { 0.8f, 0.7f, 0.1f, 0.1f }, false, false },
        { { 0.8f, 0.9f, 0.1f, 0.1f }, false, true },  { { 0.38f, 0.7f, 0.2f, 0.1f }, true, false },
        { { 0.37f, 0.5f, 0.2f, 0.11f }, true, true }, { { 0.37f, 0.5f, 0.2f, 0.1f }, true, false },
        { { 0.1f, 0.6f, 0.5f, 0.07f }, false, true }, { { 0.1f, 0.92f, 0.5f, 0.0f }, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.r.toString());
        EXPECT_EQ (mrlive::meetsCommentZone (c.r, c.landscape), c.met);
    }

    make();
    scene().spectrum.enabled = true;
    // Marks the rectangle as placed by the user; without it the page would replace the rectangle
    // with the computed default.
    scene().spectrum.hasRect = true;
    scene().spectrum.rect = { 0.8f, 0.9f, 0.1f, 0.1f };
    showPage (EditView::spectrum);
    ASSERT_NE (ui().commentZoneNote, nullptr);
    EXPECT_TRUE (ui().commentZoneNote->isVisible());
    EXPECT_EQ (ui().commentZoneNote->getText(), "This part may be covered by the comments on the viewers' phones.");
    scene().spectrum.enabled = false;
    // A spectrum that is off covers nothing, so the note hides on a refresh alone, with its
    // rectangle unchanged.
    view->refreshNotes();
    EXPECT_FALSE (ui().commentZoneNote->isVisible());
}

// Covers the layout of the colour row, the cell index a click reports and the lifetime rule
// between a row and its colour popup.
TEST_F (EditViewEffects, SwatchesWrapAndReportTheirCells)
{
    make();
    const std::array<juce::Colour, 6> colours { juce::Colour (0xff000001), juce::Colour (0xff000002),
                                                juce::Colour (0xff000003), juce::Colour (0xff000004),
                                                juce::Colour (0xff000005), juce::Colour (0xff000006) };
    mrlive::Swatches withChip (*context, true, colours);
    const int chip = withChip.chipWidth();
    ASSERT_GT (chip, 22);
    const auto cells = withChip.cellRects (200);
    EXPECT_EQ (cells[0], juce::Rectangle<int> (0, 0, chip, 24));
    // Repeats the layout by hand: squares of 24 with a gap of 6 advance by 30, and a square wraps
    // when its right edge would pass 200. On a full row, x = 150 ends at 174 and fits, but x = 180
    // would end at 204 and moves to the next line.
    int x = chip + 6, y = 0;
    for (size_t k = 1; k < 8; ++k)
    {
        if (x > 0 && x + 24 > 200)
        {
            x = 0;
            y += 30;
        }
        EXPECT_EQ (cells[k], juce::Rectangle<int> (x, y, 24, 24)) << k;
        EXPECT_LE (cells[k].getRight(), 200);
        x += 30;
    }
    // Makes sure the width of 200 really caused a wrap; otherwise the loop would have checked a
    // single line only.
    EXPECT_GT (y, 0);
    EXPECT_EQ (withChip.getPreferredHeight (200), cells[7].getBottom());

    mrlive::Swatches hidden (*context, false, colours);
    hidden.setSize (200, 60);
    // Without the chip, cell 0 has no width but keeps its index and gap. The first square
    // therefore starts at 6 and colour indices are the same in both forms.
    EXPECT_EQ (hidden.chipWidth(), 0);
    EXPECT_EQ (hidden.cellRects (200)[1].getX(), 6);
    std::vector<int> picks;
    hidden.onPick = [&] (int index, juce::Colour) { picks.push_back (index); };
    // x = 2 lies in the gap before the first square and picks nothing. Below, x = 40 falls in the
    // second square, which spans 36 to 60, so the index is 2.
    hidden.mouseUp (mireltest::mouseEventAt (hidden, { 2.0f, 10.0f }));
    EXPECT_TRUE (picks.empty());
    hidden.mouseUp (mireltest::mouseEventAt (hidden, { 40.0f, 10.0f }));
    EXPECT_EQ (picks, (std::vector<int> { 2 }));

    // The popup reports opaque colours, and nothing once its row is gone.
    auto row = std::make_unique<mrlive::Swatches> (*context, true, colours);
    juce::Colour picked;
    row->onPick = [&] (int, juce::Colour c) { picked = c; };
    // The popup can outlive its row when the page is rebuilt. The safe pointer turns null once the
    // row is deleted, so the callback has to test it before each use.
    juce::Component::SafePointer<mrlive::Swatches> safe (row.get());
    mrlive::ColourPop pop (juce::Colour (0x80102030), [safe] (juce::Colour c) {
        if (auto* r = safe.getComponent(); r != nullptr && r->onPick)
            r->onPick (7, c);
    });
    EXPECT_EQ (pop.getWidth(), 260);
    pop.getSelector().setCurrentColour (juce::Colour (0x40aabbcc));
    // Called directly, so the test need not wait for the selector's change message; the null
    // source shows that the argument is not used.
    pop.changeListenerCallback (nullptr);
    EXPECT_EQ (picked, juce::Colour (0xffaabbcc));
    row.reset();
    pop.getSelector().setCurrentColour (juce::Colour (0xff010203));
    pop.changeListenerCallback (nullptr);
    EXPECT_EQ (picked, juce::Colour (0xffaabbcc));
}

TEST_F (EditViewEffects, EffectGridTilesAndIcons)
{
    make();
    mrlive::EffectGrid grid (*context);
    grid.setSize (280, grid.getPreferredHeight (280));
    const auto rects = grid.tileRects (280);
    ASSERT_EQ (rects.size(), 9u);
    // Three columns with two gaps of 6 leave 268, and 268 / 3 is 89 in whole pixels. Tile 4 is the
    // middle of the second row and starts at 89 + 6 = 95.
    EXPECT_EQ (rects[0].getWidth(), (280 - 12) / 3);
    EXPECT_EQ (rects[4].getX(), rects[0].getWidth() + 6);
    EXPECT_EQ (rects[8].getBottom(), grid.getPreferredHeight (280));
    EXPECT_EQ (grid.tileAt (rects[4].getPosition()), 4);
    // The right and bottom edges of a rectangle are exclusive, so this corner already lies in the
    // gap between tiles and gives -1.
    EXPECT_EQ (grid.tileAt (rects[4].getBottomRight()), -1);
    std::vector<AmbientType> picked;
    grid.onPick = [&] (AmbientType t) { picked.push_back (t); };
    grid.mouseUp (mireltest::mouseEventAt (grid, rects[7].getCentre().toFloat()));
    EXPECT_EQ (picked, (std::vector<AmbientType> { AmbientType::lightLeak }));

    EXPECT_EQ (mrlive::ambientIcon (AmbientType::fireflies), 1);
    EXPECT_EQ (mrlive::ambientIcon (AmbientType::rain), 136);
    EXPECT_EQ (mrlive::ambientIcon (AmbientType::hearts), 141);
    // A type without an icon of its own falls back to 1, the same number fireflies use.
    EXPECT_EQ (mrlive::ambientIcon (AmbientType::none), 1);

    // Pins the defaults of a plainly constructed effect, which are separate from the values a
    // preset gives.
    const mrcam::AmbientSettings d;
    EXPECT_EQ (d.type, AmbientType::rain);
    EXPECT_EQ (d.typeId, "rain");
    EXPECT_TRUE (d.enabled);
    EXPECT_EQ (d.depth, mrcam::AmbientDepth::depth3d);
    EXPECT_EQ (std::vector<float> ({ d.density, d.speed, d.size, d.wind, d.opacity, d.reactAmount, d.cameraClear }),
               std::vector<float> ({ 0.5f, 1.0f, 0.5f, 0.15f, 0.8f, 0.5f, 0.0f }));
    EXPECT_TRUE (d.autoColour);
    EXPECT_EQ (d.colour, juce::Colour (0xffffffff));
    EXPECT_EQ (d.react, mrcam::AmbientReact::none);
    EXPECT_EQ (d.seed, 1234u);
    EXPECT_TRUE (d.extra.isVoid());
}

// Another owner takes the shortcut on a private X server, so the context's own registration really
// fails and the notes are checked against that state.
TEST_F (EditViewEffects, ShortcutNotesTellWhenAnotherOwnerHoldsTheKey)
{
    if (! xserver.available())
        FAIL() << "no private X server: " << xserver.problem();
    // Has to register before the context does and to live until the end of the test, since its
    // destruction could free the key.
    GlobalHotkeys other;
    ASSERT_TRUE (other.registerHotkey (1, juce::KeyPress ('F', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier
                                                                                    | juce::ModifierKeys::altModifier),
                                                          0)));
    make();
    scene().ambient = { mrcam::ambientEffectFromPreset (AmbientType::rain, 1) };
    // An effect in the scene makes the context want the shortcut. It tries to register here, which
    // sets both flags asserted below.
    context->sceneEdited();
    ASSERT_TRUE (context->effectsHotkeyOn);
    ASSERT_TRUE (context->effectsHotkeyFailed);
    const juce::String expected = "Ctrl+Alt+F hides / shows the effects and the spectrum while live. "
                                  "Another app is using this shortcut now.";
    for (auto kind : { EditView::ambient, EditView::spectrum })
    {
        showPage (kind);
        ASSERT_EQ (ui().shortcutNotes.size(), 1u);
        EXPECT_EQ (ui().shortcutNotes[0]->getText(), expected);
    }
}

// Runs the whole path with a live engine: a tile picked in the grid changes the scene, the scene
// reaches the engine, and the engine's status reports the effect as visible.
TEST_F (EditViewEffects, AnEffectPickedOnTheRunningEngineIsApplied)
{
    auto& live = make (true);
    // The engine runs only while it is wanted, so the page is marked visible before
    // updateEngineRunning() decides whether to start it.
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine != nullptr && live.engine->isRunning());
    scene().ambient.clear();
    scene().mode = 0;
    live.sceneEdited();
    showPage (EditView::ambient);
    auto grids = all<mrlive::EffectGrid>();
    ASSERT_EQ (grids.size(), 1u);
    grids[0]->onPick (AmbientType::rain);
    settle();
    ASSERT_NE (choice ("Follow the song"), nullptr);
    choice ("Follow the song")->onClick (2);
    settle();
    ASSERT_EQ (scene().ambient.size(), 1u);
    EXPECT_EQ (scene().ambient[0].type, AmbientType::rain);
    EXPECT_EQ (scene().ambient[0].react, mrcam::AmbientReact::beat);
    // The engine takes up the scene on its own time, so the status is polled while messages keep
    // running, up to a limit.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.engine->getStatus().visibleEffects == 1; }, 10000));

    // "Turn on again" gives the effects their full level back.
    auto& impl = mrcam::CameraEngineTestAccess::of (*live.engine);
    {
        // The engine shares this state with its own threads, so the level is written under the
        // mutex. The block ends before the click because std::mutex is not recursive: a handler
        // taking it on this thread would hang.
        std::lock_guard lock (impl.ambient.mutex);
        // Level 2 is the state the notice describes as turned off because the computer was busy; 0
        // is the full level.
        impl.ambient.adaptiveLevel = 2;
    }
    ASSERT_NE (button ("Turn on again"), nullptr);
    button ("Turn on again")->onClick();
    std::lock_guard lock (impl.ambient.mutex);
    EXPECT_EQ (impl.ambient.adaptiveLevel, 0);
}

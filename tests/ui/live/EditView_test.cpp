// The Edit screen over a live studio context with its engine off: selection, layout, the camera
// and background pages, picking pictures, the layer list and the scene strip.
#include "ui/live/EditView.h"

#include "EditViewRig.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/live/EditViewParts.h"

namespace
{
using mrlive::EditView;

// Adds ways to find a Properties button by its label and to work the layer list through its mouse
// handlers. A test that wants the view built over a prepared scene calls make(), edits the scene
// and only then calls makeView().
class EditViewTest : public mireltest::EditViewRig
{
protected:
    EditView::Layers& layers() { return *ui().layers; }

    // Changes the scene without telling the context, so an open view notices only when it is asked
    // to select, repaint or rebuild, or after sceneEdited().
    void addLayer (const juce::String& asset, bool behind)
    {
        mrcam::SceneLayer layer;
        layer.asset = asset;
        layer.behind = behind;
        scene().layers.push_back (layer);
    }

    // The button of the Properties column with this label.
    mrlive::kit::Btn* button (const juce::String& label)
    {
        // Searches depth first and returns the first match, or null. The tests use the result at
        // once, so the label must be on the page that is built at that moment. It is a
        // std::function because the lambda has to call itself.
        std::function<mrlive::kit::Btn*(juce::Component&)> find = [&] (juce::Component& c) -> mrlive::kit::Btn* {
            if (auto* b = dynamic_cast<mrlive::kit::Btn*> (&c); b != nullptr && b->getButtonText() == label)
                return b;
            for (auto* child : c.getChildren())
                if (auto* found = find (*child))
                    return found;
            return nullptr;
        };
        return find (ui().propertiesColumn);
    }

    // rowTops() has one entry more than there are rows, so the last row has an end too. Each row
    // stops 4 px before the next one starts: tops of 0 and 54 give (0 + 54 - 4) / 2 = 25.
    int rowCentre (int row)
    {
        const auto tops = layers().rowTops (layers().buildRows());
        return (tops[(size_t) row] + tops[(size_t) row + 1] - 4) / 2;
    }

    // The row index refers to the list as it is before the drag. toY is in the list's own
    // coordinates and may lie above or below it, as a pointer that leaves the list would.
    void drag (int fromRow, int toY)
    {
        auto& list = layers();
        const juce::Point<float> from (60.0f, (float) rowCentre (fromRow));
        list.mouseDown (mireltest::mouseEventAt (list, from));
        list.mouseDrag (mireltest::mouseEventAt (list, { 60.0f, (float) toY }, {}, from, true));
        list.mouseUp (mireltest::mouseEventAt (list, { 60.0f, (float) toY }, {}, from, true));
    }

    // Presses and releases at one point, so the component sees a click and no drag.
    void click (juce::Component& c, int x, int y, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> p ((float) x, (float) y);
        c.mouseDown (mireltest::mouseEventAt (c, p, mods));
        c.mouseUp (mireltest::mouseEventAt (c, p, mods));
    }

};
} // namespace

TEST_F (EditViewTest, SelectionRebuildsOnlyOnAChangeAndFallsBackToTheHeader)
{
    auto& v = makeView();
    EXPECT_EQ (v.getSelectedKind(), EditView::camera);
    EXPECT_EQ (ui().propertiesColumn.getTitle(), "Camera");
    // Kept to compare pointers: the same row object later proves that the page was not built
    // again. A rebuilt page with equal contents would not be enough.
    auto* firstRow = ui().propertiesColumn.getStack().getRow (0);
    auto& repaints = mireltest::watchRepaints (layers());
    // Counted from here because building the view may have caused repaints of its own.
    const int before = repaints.requests;
    v.select (EditView::camera, -1);
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (ui().propertiesColumn.getStack().getRow (0), firstRow);
    EXPECT_EQ (repaints.requests, before);

    // A layer index means something only for a picture, so the 3 is dropped.
    v.select (EditView::ambient, 3);
    EXPECT_EQ (v.getSelectedLayer(), -1);

    addLayer ("file:/tmp/a.png", false);
    v.select (EditView::picture, 0);
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (v.getSelectedLayer(), 0);
    scene().layers.clear();
    // The selected layer has just been removed. The view learns of it through this call and then
    // leaves the missing picture for the header page.
    context->sceneEdited();
    mireltest::runMessageLoopFor (40);
    EXPECT_EQ (v.getSelectedKind(), EditView::header);
    EXPECT_EQ (ui().propertiesColumn.getTitle(), "Picture layers");
}

TEST_F (EditViewTest, LayoutFollowsTheTable)
{
    auto& v = makeView();
    // The sums at 1280 x 720 with a 10 px margin: the strip starts at 720 - 10 - 116 = 594, the
    // columns end 10 px above it at 584, and the right one starts at 1280 - 10 - 300 = 970. The
    // centre begins at 10 + 230 + 10 = 250.
    EXPECT_EQ (ui().strip.getBounds(), juce::Rectangle<int> (10, 594, 1260, 116));
    EXPECT_EQ (ui().layersColumn.getBounds(), juce::Rectangle<int> (10, 10, 230, 574));
    EXPECT_EQ (ui().propertiesColumn.getBounds(), juce::Rectangle<int> (970, 10, 300, 574));
    EXPECT_EQ (ui().orientation.getBounds().getY(), 10);
    EXPECT_EQ (ui().orientation.getHeight(), 32);
    EXPECT_EQ (ui().orientation.getX(), 250);
    // The orientation switch ends at 42, and 8 px separate it from the stage.
    EXPECT_EQ (ui().stage.getY(), 50);
    EXPECT_EQ (ui().stage.getBottom(), v.getHintArea().getY());
    EXPECT_EQ (v.getHintArea().getBottom(), 584);
    EXPECT_EQ (ui().safeAreaButton.getButtonText(), "TikTok safe area");

    // 800 wide: a centre of 780 - 170 - 250 - 20 = 340 px.
    v.setSize (800, 720);
    EXPECT_EQ (ui().layersColumn.getWidth(), 170);
    EXPECT_EQ (ui().propertiesColumn.getWidth(), 250);
    // The labels no longer fit in the narrow centre, so both buttons shrink to 28 px without text,
    // and the tooltips take over the wording.
    for (auto* b : { &ui().safeAreaButton, &ui().compareButton })
    {
        EXPECT_TRUE (b->getButtonText().isEmpty());
        EXPECT_EQ (b->getWidth(), 28);
    }
    EXPECT_EQ (ui().safeAreaButton.getTooltip(), "TikTok safe area");
    EXPECT_EQ (ui().compareButton.getTooltip(), "Compare with the raw camera");
    // Growing again must bring the labels back, so the narrow form may not overwrite them for
    // good.
    v.setSize (1280, 720);
    EXPECT_EQ (ui().compareButton.getButtonText(), "Compare with the raw camera");

    // A height of 20 is used up by the two margins, and 5 and 0 are less than the margins. Each
    // part must then end at height 0 and never go negative.
    for (int h : { 20, 5, 0 })
    {
        v.setSize (1280, h);
        for (juce::Component* c : std::initializer_list<juce::Component*> { &ui().strip, &ui().layersColumn,
                                                                             &ui().propertiesColumn, &ui().orientation,
                                                                             &ui().safeAreaButton, &ui().compareButton,
                                                                             &ui().stage })
            EXPECT_EQ (c->getHeight(), 0) << h;
        EXPECT_EQ (v.getHintArea().getHeight(), 0);
    }
}

TEST_F (EditViewTest, CameraPageWritesAndShowsTheScene)
{
    make();
    // A copy of the first scene that differs only in its name, scale and exposure, so what changes
    // on the page after the switch comes from these.
    mrcam::SceneSettings second = scene();
    second.name = "Second";
    second.camera.scale = 2.0f;
    second.camera.exposure = -0.3f;
    context->scenes.push_back (second);
    auto& v = makeView();
    auto& sliders = ui().sliders;
    ASSERT_EQ (sliders.size(), 9u);

    auto& scale = sliders[2].row->getSlider();
    // The synchronous notification runs the slider's handlers inside this call, so the scene can
    // be checked right after it. The slider's maximum equals the wheel's upper limit for the
    // camera.
    scale.setValue (scale.getMaximum(), juce::sendNotificationSync);
    EXPECT_EQ (scene().camera.scale, 3.0f);
    EXPECT_EQ (sliders[2].row->getValueText(), "3.00x");
    EXPECT_TRUE (context->unsaved);

    // Slider index, stored value and expected text. Exposure, index 3, is stored as a part of 1
    // and shown times 100 with a sign, except that 0 has none. Index 8 is in signed pixels and
    // index 7 in plain ones.
    const std::vector<std::tuple<size_t, float, const char*>> shown {
        { 3, 0.3f, "+30" }, { 3, 0.0f, "0" }, { 3, -0.3f, "-30" }, { 8, 5.0f, "+5 px" }, { 7, 12.0f, "12 px" }
    };
    for (const auto& [index, value, text] : shown)
    {
        // Writes straight to the scene's field and leaves the slider alone, so the text can change
        // only through refreshValues().
        sliders[index].field() = value;
        v.refreshValues();
        EXPECT_EQ (sliders[index].row->getValueText(), text);
    }

    auto* firstRow = ui().propertiesColumn.getStack().getRow (0);
    context->switchScene (1);
    mireltest::runMessageLoopFor (40);
    // The page stays the same when the scene changes: the rows are kept and only their values are
    // loaded again.
    EXPECT_EQ (ui().propertiesColumn.getStack().getRow (0), firstRow);
    EXPECT_DOUBLE_EQ (sliders[2].row->getValue(), 2.0);
    EXPECT_EQ (sliders[3].row->getValueText(), "-30");
    EXPECT_EQ (ui().toggles[1].row->getSwitch().getToggleState(), scene().camera.colourAuto);

    // The screen actions and the orientation switch.
    std::vector<mrlive::Screen> asked;
    // Clicked once before the test's handler is set, so the mask screen appears just once in the
    // list below.
    button ("Edit the mask")->onClick();
    context->onShowScreen = [&] (mrlive::Screen s) { asked.push_back (s); };
    button ("Edit the mask")->onClick();
    v.select (EditView::background, -1);
    // The next button is on the background page, which has to be built before it can be found.
    mireltest::runMessageLoopFor (20);
    button ("Change scene")->onClick();
    EXPECT_EQ (asked, (std::vector<mrlive::Screen> { mrlive::Screen::mask, mrlive::Screen::scenes }));

    // Both directions are checked: the switch writes to the scene at once, and a change made
    // through the context reaches the switch after the message loop has run.
    ui().orientation.onChange (1);
    EXPECT_EQ (scene().landscape, 1);
    context->setSceneLandscape (0);
    mireltest::runMessageLoopFor (40);
    EXPECT_EQ (ui().orientation.selected, 0);
}

TEST_F (EditViewTest, BackgroundPageCentresAndReportsEvenWhenCentred)
{
    make();
    auto& v = makeView();
    v.select (EditView::background, -1);
    mireltest::runMessageLoopFor (20);
    EXPECT_EQ (ui().propertiesColumn.getTitle(), "Scene background");
    // The list of sliders belongs to the current page: the camera page's nine are gone and the
    // background's four are in it.
    EXPECT_EQ (ui().sliders.size(), 4u);
    for (auto offsets : { std::pair (0.2f, -0.1f), std::pair (0.0f, 0.0f) })
    {
        scene().backgroundOffsetX = offsets.first;
        scene().backgroundOffsetY = offsets.second;
        // Cleared before each click, so the flag can come only from the button. In the second pass
        // the offsets are 0 already and the scene is still marked.
        context->unsaved = false;
        button ("Centre the background")->onClick();
        EXPECT_EQ (scene().backgroundOffsetX, 0.0f);
        EXPECT_EQ (scene().backgroundOffsetY, 0.0f);
        EXPECT_TRUE (context->unsaved);
    }
}

TEST_F (EditViewTest, PickedPicturesAddLayersOnlyForPictureFiles)
{
    auto& v = makeView();
    const auto folder = temp.folder.getChildFile ("pics");
    // A folder with a picture's extension, which must be refused although its name fits. Creating
    // it also creates the parent folder that the next two files go into.
    ASSERT_TRUE (folder.getChildFile ("folder.png").createDirectory().wasOk());
    ASSERT_TRUE (folder.getChildFile ("clip.mp4").replaceWithText ("x"));
    // The capital letters check that the extension is compared without regard to case. The content
    // is no picture, so the file is accepted by its name and not by decoding it.
    ASSERT_TRUE (folder.getChildFile ("Photo.PNG").replaceWithText ("x"));

    v.addPickedPicture (folder.getChildFile ("clip.mp4"), false);
    v.addPickedPicture (folder.getChildFile ("folder.png"), false);
    // An empty file is what a cancelled file chooser returns.
    v.addPickedPicture ({}, false);
    EXPECT_TRUE (scene().layers.empty());

    v.addPickedPicture (folder.getChildFile ("Photo.PNG"), true);
    ASSERT_EQ (scene().layers.size(), 1u);
    EXPECT_EQ (scene().layers[0].asset, "file:" + folder.getChildFile ("Photo.PNG").getFullPathName());
    EXPECT_TRUE (scene().layers[0].behind);
    EXPECT_EQ (v.getSelectedKind(), EditView::picture);
    EXPECT_EQ (v.getSelectedLayer(), 0);

    // One layer is there already, so fourteen more bring the scene to the limit and the next pick
    // is the sixteenth.
    while (scene().layers.size() < 15)
        addLayer ("file:/tmp/x.png", false);
    v.select (EditView::spectrum, -1);
    // The text read below must come from the refused pick and not from an earlier message.
    mireltest::clearToast();
    v.addPickedPicture (folder.getChildFile ("Photo.PNG"), false);
    EXPECT_EQ (scene().layers.size(), 15u);
    EXPECT_EQ (mireltest::toastText(), "Up to 15 picture layers | Remove one before adding another.");
    // A refused pick leaves the selection alone, while an accepted one selects the new layer.
    EXPECT_EQ (v.getSelectedKind(), EditView::spectrum);
}

TEST_F (EditViewTest, LayerListRowsAndSummaries)
{
    make();
    makeView();
    auto rows = layers().buildRows();
    ASSERT_EQ (rows.size(), 5u);
    EXPECT_EQ (rows[0].detail, "0 overlays, 0 backdrop layers");
    // The order from front to back without any pictures: header, spectrum, effects, camera,
    // background.
    const std::vector<int> kinds { 0, 5, 4, 2, 3 };
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ ((int) rows[i].kind, kinds[i]);

    auto& s = scene();
    s.ambient.clear();
    // Three effects for a summary that names only the first two.
    for (auto type : { mrcam::AmbientType::snow, mrcam::AmbientType::rain, mrcam::AmbientType::petals })
    {
        mrcam::AmbientSettings effect;
        effect.type = type;
        s.ambient.push_back (effect);
    }
    EXPECT_EQ (mrlive::ambientSummary (s),
               juce::String (mrcam::ambientPresetForType ((int) mrcam::AmbientType::snow).title) + ", "
                   + mrcam::ambientPresetForType ((int) mrcam::AmbientType::rain).title);
    s.ambient.clear();
    EXPECT_EQ (mrlive::ambientSummary (s), "Off");

    EXPECT_EQ (mrlive::spectrumSummary (s), "Off");
    // Removes each source of a cutout set here: mask shapes, person mode and chroma key. The
    // assertion below confirms that none is left.
    s.camera.maskShapes.clear();
    s.camera.personMode = 0;
    s.camera.chromaEnabled = false;
    ASSERT_FALSE (s.hasCutout());
    s.spectrum.enabled = true;
    // Depth 2 puts the spectrum on the background only, which needs a cutout to tell the camera
    // picture from it. Without one the summary says the whole frame; with the chroma key on it
    // says the background.
    s.spectrum.depth = 2;
    s.spectrum.style = 1;
    EXPECT_EQ (mrlive::spectrumSummary (s), "Wave · Over the whole frame");
    s.camera.chromaEnabled = true;
    EXPECT_EQ (mrlive::spectrumSummary (s), "Wave · Only on the background");
    // In mode 1 the whole frame is named again, although the chroma key is still on and the depth
    // is unchanged.
    s.mode = 1;
    s.spectrum.style = 0;
    EXPECT_EQ (mrlive::spectrumSummary (s), "Bars · Over the whole frame");

    mrlive::CameraSetup setup;
    setup.id = "setup-1";
    setup.name = "Camera setup 1";
    context->setups.push_back (setup);
    s.camera.setup = "setup-1";
    s.camera.maskShapes.resize (3);
    s.camera.maskShapes[0].points = { { 0, 0 }, { 1, 0 }, { 1, 1 } };
    s.camera.maskShapes[1].points = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    // Two points enclose no area, so this shape is left out and the summary counts 2 of the 3.
    s.camera.maskShapes[2].points = { { 0, 0 }, { 1, 0 } };
    EXPECT_EQ (layers().buildRows()[3].detail, "Camera setup 1 · green screen + Mask: 2 areas");
}

TEST_F (EditViewTest, LayerListDragsAcrossTheCameraAndTogglesTheEye)
{
    make();
    // Later entries of the scene's list are drawn further in front, while the layer list shows the
    // front first, so the two orders run against each other.
    addLayer ("file:/tmp/back.png", true);   // 0
    addLayer ("file:/tmp/front1.png", false); // 1
    addLayer ("file:/tmp/front2.png", false); // 2
    auto& v = makeView();
    // Rows: header, front2, front1, spectrum, ambient, camera, back, background.
    ASSERT_EQ (layers().buildRows().size(), 8u);

    drag (2, -40); // front1 above the header
    auto rows = layers().buildRows();
    EXPECT_EQ (rows[0].kind, EditView::header);
    EXPECT_EQ (rows[1].layer, 2);
    // Right below the header is the front of the stack, which is the end of the scene's list. The
    // layer's index changes from 1 to 2, and the selection has to follow it.
    EXPECT_EQ (scene().layers.back().asset, "file:/tmp/front1.png");
    EXPECT_EQ (v.getSelectedLayer(), 2);

    drag (1, 2000); // front1 below the scene background: right above it
    rows = layers().buildRows();
    // The number of rows is still 8, so row 6 is the lowest picture and the background stays last.
    // Crossing the camera row also turned the overlay into a backdrop layer.
    EXPECT_EQ (rows[6].layer, v.getSelectedLayer());
    EXPECT_EQ (scene().layers[(size_t) rows[6].layer].asset, "file:/tmp/front1.png");
    EXPECT_TRUE (scene().layers[0].behind);
    EXPECT_EQ (rows[7].kind, EditView::background);

    // The only overlay dragged below the camera row.
    scene().layers.clear();
    addLayer ("file:/tmp/only.png", false);
    v.select (EditView::picture, 0);
    const auto tops = layers().rowTops (layers().buildRows());
    // The rows are now header, picture, spectrum, effects, camera and background, so the top of
    // row 5 is the place just below the camera.
    drag (1, tops[5]);
    ASSERT_EQ (scene().layers.size(), 1u);
    EXPECT_TRUE (scene().layers[0].behind);
    EXPECT_EQ (v.getSelectedKind(), EditView::picture);
    EXPECT_EQ (v.getSelectedLayer(), 0);

    // The eye zone: the right 33 px of a picture row; the camera row has none.
    v.select (EditView::background, -1);
    // The leftmost pixel column of the eye zone, which also checks how wide the zone is.
    const int x = layers().getWidth() - 33;
    rows = layers().buildRows();
    ASSERT_EQ (rows[4].kind, EditView::picture);
    click (layers(), x, rowCentre (4));
    // The eye changes the visibility without selecting the row. On the camera row, which has no
    // eye, a click at the same x selects as usual.
    EXPECT_FALSE (scene().layers[0].visible);
    EXPECT_EQ (v.getSelectedKind(), EditView::background);
    click (layers(), x, rowCentre (3));
    EXPECT_EQ (v.getSelectedKind(), EditView::camera);
}

TEST_F (EditViewTest, AHiddenLayerDimsItsTitleOnly)
{
    make();
    addLayer ("file:/tmp/picture.png", false);
    makeView();
    auto& list = layers();
    const int w = list.getWidth();
    const auto tops = list.rowTops (list.buildRows());
    const auto rowImage = [&] {
        // Only the text block: the area starts at 58 and ends 42 px before the right edge, clear
        // of the 33 px eye zone. The eye changes with the visibility too and would spoil the
        // comparison.
        return list.createComponentSnapshot ({ 58, tops[1], w - 100, tops[2] - tops[1] - 4 }, false, 1.0f);
    };
    // The brightest pixel of each half of the text block (title above, detail below).
    const auto brightest = [] (const juce::Image& image, bool top) {
        // Measures the contrast with the corner pixel, which shows the row's background, so the
        // result does not depend on the theme being dark or light.
        float best = 0.0f;
        const int h = image.getHeight();
        for (int y = top ? 0 : h / 2; y < (top ? h / 2 : h); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, std::abs (image.getPixelAt (x, y).getPerceivedBrightness()
                                                   - image.getPixelAt (0, 0).getPerceivedBrightness()));
        return best;
    };
    const auto shown = rowImage();
    scene().layers[0].visible = false;
    const auto hidden = rowImage();
    // The title loses more than a quarter of its contrast, while the detail line below it stays
    // the same to within 0.02.
    EXPECT_LT (brightest (hidden, true), brightest (shown, true) * 0.75f);
    EXPECT_NEAR (brightest (hidden, false), brightest (shown, false), 0.02f);
}

TEST_F (EditViewTest, StripTilesTooltipsMenuAndRename)
{
    make();
    auto& live = *context;
    live.scenes.resize (10);
    for (int i = 0; i < 10; ++i)
        live.scenes[(size_t) i].name = "S" + juce::String (i + 1);
    // The first scene must be the active one for the border check further down.
    live.activeIndex = 0;
    // Wide enough for ten tiles at once, since the strip shows only as many as fit.
    makeView (1700, 720);
    auto& strip = ui().strip;
    ASSERT_EQ (strip.shownTiles(), 10);
    const auto centreOf = [&] (int i) { return strip.tileBounds (i).getCentre(); };
    strip.mouseMove (mireltest::mouseEventAt (strip, centreOf (9).toFloat()));
    // The tenth scene has no key in its tooltip, unlike the first.
    EXPECT_EQ (strip.getTooltip(), "S10");
    strip.mouseMove (mireltest::mouseEventAt (strip, centreOf (0).toFloat()));
    EXPECT_EQ (strip.getTooltip(), "S1 (key 1)");
    EXPECT_EQ (strip.hoveredScene, 0);

    // The active tile hovered keeps its accent border; a tile without a thumbnail is plain wellBg.
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), false, 1.0f);
    const auto tile = strip.tileBounds (0);
    // The strip is painted without a parent behind it, so alpha is set to 255 on both sides and
    // only the colours are compared.
    EXPECT_EQ (image.getPixelAt (tile.getX() + 1, tile.getCentreY()).withAlpha ((juce::uint8) 255),
               lf.palette.accentBlue.withAlpha ((juce::uint8) 255));
    EXPECT_EQ (image.getPixelAt (tile.getCentreX(), tile.getY() + 30).withAlpha ((juce::uint8) 255),
               lf.palette.wellBg.withAlpha ((juce::uint8) 255));

    strip.setSize (600, 116);
    EXPECT_LT (strip.shownTiles(), 10);
    strip.setSize (300, 116);
    // With no room for a single tile the hint and the save button still have their places.
    EXPECT_EQ (strip.shownTiles(), 0);
    EXPECT_EQ (strip.hintBounds().getX(), 16);
    EXPECT_GT (strip.saveButton.getWidth(), 0);

    // Clicking a tile switches; the menu deletes only with two scenes or more.
    strip.setSize (1680, 116);
    // centreOf() asks for the tile's bounds at the time of the call, so the strip has to be wide
    // again before the click.
    click (strip, centreOf (2).x, centreOf (2).y);
    EXPECT_EQ (live.activeIndex, 2);
    const auto deleteEnabled = [&] {
        for (juce::PopupMenu::MenuItemIterator it (strip.sceneMenu()); it.next();)
            if (it.getItem().itemID == 2)
                return it.getItem().isEnabled;
        return true;
    };
    EXPECT_TRUE (deleteEnabled());
    live.scenes.resize (1);
    // The click made scene 2 active, and that index no longer exists after the list has shrunk to
    // one.
    live.activeIndex = 0;
    EXPECT_FALSE (deleteEnabled());

    // Rename: white space keeps the dialog; the name is stored trimmed.
    strip.showRenameDialog (0);
    OverlayDialog* dialog = nullptr;
    // The dialog opens as a child of the holder, next to the view, so it is searched for there.
    for (auto* c : holder->getChildren())
        if (auto* d = dynamic_cast<OverlayDialog*> (c))
            dialog = d;
    ASSERT_NE (dialog, nullptr);
    auto* box = dynamic_cast<QuickDialogs::RenameBox*> (dialog->getContent());
    ASSERT_NE (box, nullptr);
    // Only spaces leave nothing after trimming, so saving is refused: the dialog stays open and
    // the old name is kept.
    box->getEditor().setText ("   ");
    box->getSaveButton().onClick();
    EXPECT_TRUE (dialog->isVisible());
    EXPECT_EQ (live.scenes[0].name, "S1");
    box->getEditor().setText (" Intro ");
    box->getSaveButton().onClick();
    EXPECT_EQ (live.scenes[0].name, "Intro");
    // Gives the dialog time to close before the save button is tried.
    mireltest::runMessageLoopFor (40);

    mireltest::clearToast();
    strip.saveButton.onClick();
    EXPECT_EQ (mireltest::toastText(), "Scene saved | Intro");
}

TEST_F (EditViewTest, PendingRebuildsAndMenusDoNothingOnceTheViewIsGone)
{
    auto& v = makeView();
    // Leaves queued work behind on purpose. This call and the next ones start a rebuild, a menu
    // and a file chooser, each of which may call back later.
    v.requestRebuild();
    v.select (EditView::background, -1);
    v.showAddLayerMenu();
    v.pickPicture (true);
    // Lets the menu and the chooser open, so that the view is destroyed with them on screen and
    // not merely requested.
    mireltest::runMessageLoopFor (20);
    v.pickPicture (false); // replaces the open chooser
    ui().strip.mouseUp (mireltest::mouseEventAt (ui().strip, ui().strip.tileBounds (0).getCentre().toFloat(),
                                                 juce::ModifierKeys::rightButtonModifier));
    // From here on v refers to a destroyed view. Callbacks that are still pending have to notice
    // this by themselves.
    view.reset();
    // Closing the menus makes them report back, and the loop run after it delivers those reports
    // while the view no longer exists.
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::runMessageLoopFor (60);
    // There is no value to compare: the test passes by getting here without a crash.
    SUCCEED();
}

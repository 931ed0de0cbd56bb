// The picture pages of the Properties column: the overview with the library's pictures, and the
// page of one picture layer.
#include "ui/live/EditView.h"

#include "camera/CameraLibrary.h"
#include "ui/live/EditViewParts.h"

namespace mrlive
{
void EditView::buildPicturesPage()
{
    ui->propertiesColumn.setTitle (TRANS ("Picture layers"));
    auto& backdrops = addSection (TRANS ("Backdrop layers"), false);
    addNote (backdrops, TRANS ("A wall with a calendar, a window, a grocery shelf... behind you and in front of the "
                               "scene: the mask can stay loose, the gap shows the wall instead of the moving scene."));
    addLibraryList (backdrops, true);

    auto& overlays = addSection (TRANS ("Overlays"), true);
    addLibraryList (overlays, false);
    addNote (overlays, TRANS ("Stickers are transparent PNGs laid over the camera to hide desk legs, cables or the "
                              "edge of the mask. They download like scenes."));

    auto& own = addSection (TRANS ("Your pictures"), true);
    addTwoButtonRow (
        own, 115, TRANS ("As a backdrop layer..."), [this] { pickPicture (true); }, 115, TRANS ("As an overlay..."),
        [this] { pickPicture (false); });
    addNote (own, TRANS ("PNG with a transparent background works best; a JPG covers its whole rectangle."));
}

// Lists the library's stickers for one group, so the backdrop and overlay sections never show the
// same item.
void EditView::addLibraryList (kit::Stack& section, bool backdrop)
{
    std::vector<juce::String> ids;
    std::vector<juce::String> names;
    for (const auto& item : context->library->items())
        if (item.sticker && context->isBackdropAsset (item.id) == backdrop)
        {
            ids.push_back (item.id);
            names.push_back (item.name);
        }
    if (ids.empty())
    {
        addNote (section, TRANS ("The list loads from the Mirel library when online."));
        return;
    }
    auto* chips = section.add (std::make_unique<kit::Chips> (context->lookAndFeel));
    chips->setItems (std::move (names));
    // The click can come after the view has gone, so the view is reached through a SafePointer.
    // The ids are captured by copy, and chip n stands for ids[n] because both lists were filled in
    // the same loop.
    juce::Component::SafePointer<EditView> safe (this);
    auto* lc = context;
    chips->onClick = [safe, lc, ids] (int n) {
        if (n < 0 || n >= (int) ids.size())
            return;
        if (lc->addPictureLayer (ids[(size_t) n], -1))
            if (auto* view = safe.getComponent())
                view->select (picture, (int) lc->activeSceneRef().layers.size() - 1);
    };
}

// The page belongs to one layer index, fixed when it is built. After anything that reorders the
// layers it has to be built again, or its controls would edit a different layer. An index out of
// range leaves the page empty.
void EditView::buildPictureLayerPage()
{
    const int i = selectedLayer;
    if (i < 0 || i >= (int) scene().layers.size())
        return;
    ui->propertiesColumn.setTitle (context->assetDisplayName (scene().layers[(size_t) i].asset));
    auto* lc = context;
    // Looks the layer up on each call instead of keeping a reference, which would dangle once the
    // layers vector reallocates.
    auto layer = [lc, i]() -> mrcam::SceneLayer& { return lc->activeSceneRef().layers[(size_t) i]; };

    auto& section = addSection (TRANS ("Picture layer"), false);
    // Flips the flag in place without moving the layer, so backdrops and overlays can be mixed in
    // the stored order.
    addToggle (section, TRANS ("Backdrop layer"),
               TRANS ("Between the scene and the camera: a wall, a window or a shelf behind you"),
               [layer]() -> bool& { return layer().behind; });
    addTwoButtonRow (
        section, 9, TRANS ("Up a layer"), [this] { moveSelectedLayer (1); }, 8, TRANS ("Down a layer"),
        [this] { moveSelectedLayer (-1); });
    addSlider (section, TRANS ("Across"), 0.0, 1.0, 0.005, 2, [layer]() -> float& { return layer().x; });
    addSlider (section, TRANS ("Up / down"), 0.1, 1.3, 0.005, 2, [layer]() -> float& { return layer().y; });
    addSlider (section, TRANS ("Size"), 0.05, 1.6, 0.01, 2, [layer]() -> float& { return layer().scale; });
    addSlider (section, TRANS ("Sway"), 0.0, 1.0, 0.05, 2, [layer]() -> float& { return layer().sway; });
    juce::Component::SafePointer<EditView> safe (this);
    addButtonRow (section, 68, TRANS ("Remove layer"), [safe, lc, i] {
        auto* view = safe.getComponent();
        auto& layers = lc->activeSceneRef().layers;
        // The layer list may have become shorter since the page was built, so the index is checked
        // again before erasing.
        if (view == nullptr || i >= (int) layers.size())
            return;
        layers.erase (layers.begin() + i);
        view->select (header, -1);
        lc->sceneEdited();
    });
}

// Step 1 moves towards the end of the vector, which is the front of the picture; -1 moves towards
// the back. The layer trades places with its next neighbour in the same group, or crosses the
// camera when it is already at the edge of its group.
void EditView::moveSelectedLayer (int step)
{
    auto& layers = scene().layers;
    const int n = (int) layers.size();
    const int i = selectedLayer;
    if (i < 0 || i >= n || (step != 1 && step != -1))
        return;
    const bool behind = layers[(size_t) i].behind;
    int j = i + step;
    // Skips layers of the other group, since swapping with one would change nothing in the list.
    // With backdrop, overlay, backdrop, moving index 0 up swaps it with index 2.
    while (j >= 0 && j < n && layers[(size_t) j].behind != behind)
        j += step;
    if (j >= 0 && j < n)
    {
        std::swap (layers[(size_t) i], layers[(size_t) j]);
        selectedLayer = j;
    }
    else
    {
        // Only a backdrop going up or an overlay going down has the camera ahead of it; a top
        // overlay or a bottom backdrop stays put.
        if (behind != (step > 0))
            return;
        auto moved = layers[(size_t) i];
        moved.behind = ! behind;
        layers.erase (layers.begin() + i);
        // Inserting right after the leading backdrops suits both directions: a former backdrop
        // becomes the lowest overlay, a former overlay the front-most backdrop.
        int k = 0;
        while (k < (int) layers.size() && layers[(size_t) k].behind)
            ++k;
        layers.insert (layers.begin() + k, std::move (moved));
        selectedLayer = k;
    }
    context->sceneEdited();
    // The page's controls hold the old index, so they must be made anew for the layer's new
    // position.
    requestRebuild();
}
} // namespace mrlive

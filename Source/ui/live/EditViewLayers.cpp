// The Edit screen's layer list and the summaries its rows show.
#include "ui/live/EditViewParts.h"

#include "camera/AmbientState.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

namespace mrlive
{
// Titles keep the order in which activeAmbientEffects returns them. buildRows tests the same list
// for emptiness, so a row reading "Off" is also the one whose title is dimmed.
juce::String ambientSummary (const mrcam::SceneSettings& scene)
{
    juce::StringArray titles;
    for (const auto& effect : mrcam::activeAmbientEffects (scene))
        titles.add (TRANS (mrcam::ambientPresetForType ((int) effect.type).title));
    return titles.isEmpty() ? TRANS ("Off") : titles.joinIntoString (", ");
}

juce::String spectrumSummary (const mrcam::SceneSettings& scene)
{
    const auto& spectrum = scene.spectrum;
    if (! spectrum.enabled)
        return TRANS ("Off");
    // Styles 1 and 2 have names of their own; 0 and every other value read as "Bars".
    const auto style = spectrum.style == 1 ? TRANS ("Wave") : spectrum.style == 2 ? TRANS ("Ring") : TRANS ("Bars");
    // Depth 2 is not enough by itself: the scene must also have a cutout and a mode other than 1.
    // With depth 2 but no cutout, the row says the spectrum lies over the whole frame.
    const bool backgroundOnly = scene.mode != 1 && spectrum.depth == 2 && scene.hasCutout();
    return style + " · " + (backgroundOnly ? TRANS ("Only on the background") : TRANS ("Over the whole frame"));
}

namespace
{
// Rows are measured and drawn with the same two fonts. If the two uses differed, wrapped text
// would no longer fit the height worked out for it.
const juce::Font titleFont() { return juce::Font (12.5f, juce::Font::bold); }
const juce::Font detailFont() { return juce::Font (11.0f); }
constexpr int eyeZone = 34; // from the right edge
} // namespace

EditView::Layers::Layers (LiveContext& liveContext, EditView& editView) : context (liveContext), view (editView) {}

// Builds the text from its end: the area count first, then each prefix that applies. Two areas
// with chroma enabled and a setup named "Desk" give "Desk · green screen + Mask: 2 areas".
juce::String EditView::Layers::maskSummary()
{
    const auto& cam = context.activeSceneRef().camera;
    int areas = 0;
    // A shape with fewer than three points encloses nothing, so it is left out of the count.
    for (const auto& shape : cam.maskShapes)
        if (shape.points.size() >= 3)
            ++areas;
    auto text = TRANS ("Mask: %d areas").replace ("%d", juce::String (areas));
    if (cam.chromaEnabled)
        text = TRANS ("green screen") + " + " + text;
    const int setup = context.activeSceneSetupIndex();
    if (setup >= 0 && setup < (int) context.setups.size())
        text = context.setups[(size_t) setup].name + " · " + text;
    return text;
}

void EditView::Layers::addPictureRow (std::vector<Row>& rows, int layer)
{
    const auto& l = context.activeSceneRef().layers[(size_t) layer];
    Row row;
    row.kind = picture;
    row.layer = layer;
    row.icon = l.behind ? 94 : 119;
    row.title = context.assetDisplayName (l.asset);
    // The "file:" test comes first, so a picture of the user's own reads "Your picture" even when
    // it is a backdrop; then only the icon tells the two groups apart.
    row.detail = l.asset.startsWith ("file:") ? TRANS ("Your picture") : l.behind ? TRANS ("Backdrop") : TRANS ("Sticker");
    row.hasEye = true;
    row.visible = l.visible;
    row.indented = true;
    rows.push_back (row);
}

// Builds the rows from the active scene on every call and caches nothing, so row indices hold only
// until the scene changes. The order is header, overlays, spectrum, ambient, camera, backdrops,
// background; the five fixed rows are there even with no pictures.
std::vector<EditView::Layers::Row> EditView::Layers::buildRows()
{
    const auto& scene = context.activeSceneRef();
    const int count = (int) scene.layers.size();
    int overlays = 0;
    for (const auto& l : scene.layers)
        overlays += l.behind ? 0 : 1;

    std::vector<Row> rows;
    rows.push_back ({ header, -1, 119, TRANS ("Picture layers"),
                      TRANS ("%d overlays, %b backdrop layers")
                          .replace ("%d", juce::String (overlays))
                          .replace ("%b", juce::String (count - overlays)) });
    // The scene stores its layers back to front while the list shows the front-most first, hence
    // the backward loop. Each row keeps its index into scene.layers, which differs from its place
    // in the list.
    for (int i = count; --i >= 0;)
        if (! scene.layers[(size_t) i].behind)
            addPictureRow (rows, i);
    rows.push_back ({ spectrum, -1, 59, TRANS ("Spectrum"), spectrumSummary (scene), false, scene.spectrum.enabled });
    rows.push_back ({ ambient, -1, 1, TRANS ("Ambient effects"), ambientSummary (scene), false,
                      ! mrcam::activeAmbientEffects (scene).empty() });
    rows.push_back ({ camera, -1, 126, TRANS ("Camera"), maskSummary() });
    for (int i = count; --i >= 0;)
        if (scene.layers[(size_t) i].behind)
            addPictureRow (rows, i);
    rows.push_back ({ background, -1, 118, TRANS ("Scene background"), context.assetDisplayName (scene.backgroundAsset) });
    return rows;
}

// Takes off the indent, the 42 px icon column and the room for the eye, or a plain margin. An
// indented row with an eye in a 300 px list leaves 300 - 16 - 42 - 30 = 212. The result can be
// negative in a very narrow list, which paint checks before drawing text.
int EditView::Layers::textWidth (const Row& row, int width) const
{
    return width - (row.indented ? 16 : 0) - 42 - (row.hasEye ? 30 : 8);
}

int EditView::Layers::titleHeight (const Row& row, int width) const
{
    return juce::jmax (18, kit::textHeight (row.title, titleFont(), textWidth (row, width)));
}

int EditView::Layers::detailHeight (const Row& row, int width) const
{
    return juce::jmax (16, kit::textHeight (row.detail, detailFont(), textWidth (row, width)));
}

// The smallest title and detail plus padding, 18 + 16 + 10, give exactly the minimum of 44; longer
// text that wraps makes the row grow.
int EditView::Layers::rowHeight (const Row& row, int width) const
{
    return juce::jmax (44, titleHeight (row, width) + detailHeight (row, width) + 10);
}

// Returns one entry more than there are rows: the last is the end of the list, including the 4 px
// gap after the final row. Two rows of 44 px give 0, 48, 96. Hit tests and drop boundaries rely on
// that extra entry.
std::vector<int> EditView::Layers::rowTops (const std::vector<Row>& rows)
{
    std::vector<int> tops { 0 };
    for (const auto& row : rows)
        tops.push_back (tops.back() + rowHeight (row, getWidth()) + 4);
    return tops;
}

// The gap below a row counts as part of that row, so the pointer never falls between two rows.
// Above the first or past the last row the result is -1.
int EditView::Layers::rowAt (juce::Point<int> p)
{
    const auto tops = rowTops (buildRows());
    for (size_t i = 0; i + 1 < tops.size(); ++i)
        if (tops[i] <= p.y && p.y < tops[i + 1])
            return (int) i;
    return -1;
}

// Measures with the width passed in, whereas rowTops uses the current width of the component. The
// gap after the last row is taken off again.
int EditView::Layers::getPreferredHeight (int width)
{
    int sum = 0;
    for (const auto& row : buildRows())
        sum += rowHeight (row, width) + 4;
    return juce::jmax (0, sum - 4);
}

void EditView::Layers::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto rows = buildRows();
    const auto tops = rowTops (rows);
    const int width = getWidth();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const int x0 = row.indented ? 16 : 0;
        const float y = (float) tops[i];
        const int h = rowHeight (row, width);
        const auto box = juce::Rectangle<float> ((float) x0, y, (float) (width - x0), (float) h);
        const bool faded = dragging && row.kind == picture && row.layer == draggedLayer;
        if (faded)
        {
            g.saveState();
            g.beginTransparencyLayer (0.45f);
        }
        // All picture rows share one kind, so they need the layer index as well; for the other
        // rows the kind is unique.
        const bool selected = view.getSelectedKind() == row.kind
                              && (row.kind != picture || view.getSelectedLayer() == row.layer);
        g.setColour (selected                     ? pal.accentBlue.withAlpha ((juce::uint8) 0x26)
                     : hoveredRow == (int) i ? pal.controlHover
                                                  : pal.insetBg);
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (selected ? pal.accentBlue.withAlpha ((juce::uint8) 0x99) : pal.insetBorder);
        g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);

        const float mid = y + (float) h / 2.0f;
        g.setColour (pal.wellBg);
        g.fillRoundedRectangle ({ (float) x0 + 8.0f, mid - 13.0f, 26.0f, 26.0f }, 7.0f);
        StudioIcons::drawIcon (g, row.icon, { (float) x0 + 14.0f, mid - 7.0f, 14.0f, 14.0f },
                               selected ? pal.accentCyan : pal.textSecondary, 1.9f);

        const int tw = textWidth (row, width);
        if (tw > 0)
        {
            const int th = titleHeight (row, width), dh = detailHeight (row, width);
            // The detail is drawn 1 px up into the title's box, so the block to centre is th + dh
            // - 1 high. For 18 and 16 that is 33, starting 16.5 px above the middle.
            const float s = mid - (float) (th + dh - 1) / 2.0f;
            const float tx = (float) (x0 + 42);
            const auto titleColour = pal.textPrimary.withMultipliedAlpha (row.visible ? 1.0f : 0.5f);
            kit::drawText (g, row.title, titleFont(), titleColour, { tx, s, (float) tw, (float) th },
                           juce::Justification::centredLeft);
            kit::drawText (g, row.detail, detailFont(), pal.textMuted, { tx, s + (float) th - 1.0f, (float) tw, (float) dh },
                           juce::Justification::centredLeft);
        }
        if (row.hasEye)
            StudioIcons::drawIcon (g, row.visible ? 112 : 113, { (float) width - 26.0f, mid - 8.0f, 16.0f, 16.0f },
                                   pal.textSecondary, 1.8f);
        // Must mirror the block at the top of the loop, or the transparency and saved state would
        // carry over to the following rows.
        if (faded)
        {
            g.endTransparencyLayer();
            g.restoreState();
        }
    }
    if (dragging && dropBoundary >= 0)
    {
        const int b = juce::jlimit (0, (int) rows.size(), dropBoundary);
        g.setColour (pal.accentCyan);
        // The gap spans the 4 px above tops[b], so a 3 px bar starting 3.5 px above it sits in the
        // middle of the gap.
        g.fillRoundedRectangle ({ 12.0f, (float) tops[(size_t) b] - 3.5f, (float) juce::jmax (0, width - 24), 3.0f }, 1.5f);
    }
}

void EditView::Layers::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.getPosition());
    if (row != hoveredRow)
    {
        hoveredRow = row;
        repaint();
    }
    const auto rows = buildRows();
    if (row < 0)
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else
        setMouseCursor (rows[(size_t) row].kind == picture ? juce::MouseCursor::DraggingHandCursor
                                                           : juce::MouseCursor::PointingHandCursor);
}

void EditView::Layers::mouseExit (const juce::MouseEvent&)
{
    hoveredRow = -1;
    repaint();
}

// Only notes which layer might be dragged; selecting and toggling wait for mouseUp. A press on the
// eye leaves draggedLayer at -1, so it cannot turn into a drag.
void EditView::Layers::mouseDown (const juce::MouseEvent& e)
{
    dragging = false;
    draggedLayer = -1;
    const int row = rowAt (e.getPosition());
    if (row < 0)
        return;
    const auto rows = buildRows();
    const auto& r = rows[(size_t) row];
    if (r.kind == picture && ! (r.hasEye && e.x > getWidth() - eyeZone))
        draggedLayer = r.layer;
}

void EditView::Layers::mouseDrag (const juce::MouseEvent& e)
{
    // Under 5 px the press still counts as a click, so a shaky hand does not reorder layers.
    if (draggedLayer < 0 || juce::roundToInt (e.getPosition().getDistanceFrom (e.getMouseDownPosition()) * 1.0f) < 5)
        return;
    dragging = true;
    const auto rows = buildRows();
    const auto tops = rowTops (rows);
    const int y = e.y;
    // Picks the row edge nearest to the pointer. A boundary is the index of the row it lies above,
    // counted with the dragged row still in the list.
    int best = (int) tops.size() - 1;
    for (int i = 0; i < (int) tops.size(); ++i)
        if (std::abs (tops[(size_t) i] - y) < std::abs (tops[(size_t) best] - y))
            best = i;
    // Boundary 1 is just below the header and size - 1 just above the scene background, so both
    // rows keep their places.
    dropBoundary = juce::jlimit (1, juce::jmax (1, (int) rows.size() - 1), best);
    repaint();
}

void EditView::Layers::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        dropDraggedLayer();
        return;
    }
    draggedLayer = -1;
    const int index = rowAt (e.getPosition());
    if (index < 0)
        return;
    const auto rows = buildRows();
    const auto& row = rows[(size_t) index];
    if (row.kind == picture && row.hasEye && e.x > getWidth() - eyeZone)
    {
        auto& layer = context.activeSceneRef().layers[(size_t) row.layer];
        layer.visible = ! layer.visible;
        context.sceneEdited();
        repaint();
        return;
    }
    // Rows other than pictures pass -1, as they have no layer index.
    view.select (row.kind, row.kind == picture ? row.layer : -1);
}

// Moves the row within a fresh list, then derives both the new layer order and the behind flags
// from where the picture rows ended up. The drag state is copied and reset first, so the early
// return leaves none behind.
void EditView::Layers::dropDraggedLayer()
{
    const int dragged = draggedLayer;
    int boundary = dropBoundary;
    dragging = false;
    draggedLayer = -1;
    dropBoundary = -1;

    auto rows = buildRows();
    const auto found = std::find_if (rows.begin(), rows.end(),
                                     [dragged] (const Row& r) { return r.kind == picture && r.layer == dragged; });
    if (found == rows.end())
    {
        repaint();
        return;
    }
    const int countBefore = (int) rows.size();
    const int position = (int) (found - rows.begin());
    // Copied before the erase, which invalidates the iterator.
    const Row moved = *found;
    rows.erase (found);
    // Taking out a row above the boundary shifts the boundary up by one. With seven rows, moving
    // row 1 to boundary 6 becomes an insert at 5, right between the camera and the background.
    if (position < boundary)
        --boundary;
    const int insertAt = boundary <= 0 ? 1 : juce::jmin (boundary, countBefore - 2);
    rows.insert (rows.begin() + insertAt, moved);

    auto& scene = context.activeSceneRef();
    std::vector<int> overlays, backdrops; // top to bottom
    // The camera row alone splits the groups: a picture dropped between spectrum and camera is
    // still an overlay, and the next buildRows lists it above the spectrum again.
    bool belowCamera = false;
    for (const auto& row : rows)
    {
        if (row.kind == camera)
            belowCamera = true;
        else if (row.kind == picture)
            (belowCamera ? backdrops : overlays).push_back (row.layer);
    }
    std::vector<mrcam::SceneLayer> layers;
    int newIndex = -1;
    // Walks a group from bottom to top to return to the stored back-to-front order, and notes
    // where the dragged layer lands so it can be selected. It copies from scene.layers by old
    // index, so the scene's vector must stay untouched until both groups are done.
    const auto append = [&] (const std::vector<int>& group, bool behind) {
        for (auto it = group.rbegin(); it != group.rend(); ++it)
        {
            if (*it == dragged)
                newIndex = (int) layers.size();
            layers.push_back (scene.layers[(size_t) *it]);
            layers.back().behind = behind;
        }
    };
    append (backdrops, true);
    append (overlays, false);
    scene.layers = std::move (layers);
    context.sceneEdited();
    view.select (picture, newIndex);
    repaint();
}
} // namespace mrlive

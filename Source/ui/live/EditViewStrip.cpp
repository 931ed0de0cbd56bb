// The Edit screen's scene strip.
#include "ui/live/EditViewParts.h"

#include "ui/KitDrawing.h"
#include "ui/OverlayDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/StudioToast.h"

namespace mrlive
{
// The click handlers capture this directly, which works because both buttons are members of the
// strip and cannot outlive it. Saving comes before the toast, so the message names the active
// scene as it stands after the save.
EditView::Strip::Strip (LiveContext& liveContext)
    : saveButton (liveContext.lookAndFeel, 100, TRANS ("Save scene"), 0),
      saveAsButton (liveContext.lookAndFeel, 55, TRANS ("Save as a new scene"), 0),
      context (liveContext)
{
    saveButton.onClick = [this] {
        context.saveActiveScene();
        StudioToast::show (0, TRANS ("Scene saved"), context.activeSceneRef().name, 3600, context.toastAnchor);
    };
    saveAsButton.onClick = [this] { context.saveSceneAsNew(); };
    addAndMakeVisible (saveButton);
    addAndMakeVisible (saveAsButton);
}

void EditView::Strip::resized()
{
    // Laid out from right to left: "Save as" is placed first because Save takes its position from
    // that button's left edge. At a width of 800 the right edge is 776 + 12 = 788, so a 120 wide
    // "Save as" starts at 668. The tile count and the hint both read saveButton.getX(), so they
    // follow from this layout.
    const int y = (getHeight() - 30) / 2;
    const int saveAsWidth = saveAsButton.getIdealWidth();
    saveAsButton.setBounds (juce::jmax (getWidth() - 24, 0) + 12 - saveAsWidth, y, saveAsWidth, 30);
    const int saveWidth = saveButton.getIdealWidth();
    saveButton.setBounds (saveAsButton.getX() - 8 - saveWidth, y, saveWidth, 30);
}

int EditView::Strip::shownTiles() const
{
    // Counts tiles whose right edge, 12 + 62 * i + 54, stays at least 200 pixels left of the Save
    // button, which leaves room for the hint. With Save at 500 the limit is 300: edges 66, 128,
    // 190 and 252 fit, 314 does not, so four tiles show at most. Scenes past that count are
    // neither painted nor clickable.
    int fit = 0;
    while (66 + 62 * fit <= saveButton.getX() - 200)
        ++fit;
    return juce::jmin ((int) context.scenes.size(), fit);
}

juce::Rectangle<int> EditView::Strip::tileBounds (int index) const
{
    // The step of 62 is the tile width of 54 plus a gap of 8. The index is not checked here;
    // callers stay below shownTiles().
    return { 12 + 62 * index, (getHeight() - 96) / 2, 54, 96 };
}

juce::Rectangle<int> EditView::Strip::hintBounds() const
{
    const int n = shownTiles();
    // Starts 12 pixels after the last tile: with four tiles that one ends at 252 and the hint
    // begins at 62 * 4 + 16 = 264. The width is held at zero when the Save button leaves no room.
    const int x = n > 0 ? 62 * n + 16 : 16;
    return { x, 0, juce::jmax (0, saveButton.getX() - 12 - x), getHeight() };
}

int EditView::Strip::sceneAt (juce::Point<int> p) const
{
    // Tests the same rectangles that paint() draws, so a scene without a visible tile cannot be
    // hit. The gaps between tiles give -1.
    for (int i = 0; i < shownTiles(); ++i)
        if (tileBounds (i).contains (p))
            return i;
    return -1;
}

void EditView::Strip::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    drawCard (g, pal, getLocalBounds().toFloat(), 10.0f);
    for (int i = 0; i < shownTiles(); ++i)
    {
        const auto tile = tileBounds (i).toFloat();
        {
            // The saved state limits the rounded clip to the thumbnail. Without it the clip would
            // also cut the outline and badge, and would carry over to later tiles, where nothing
            // would show.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (tile, 7.0f);
            g.reduceClipRegion (clip);
            const auto thumbnail = context.thumbnailFor (context.scenes[(size_t) i].backgroundAsset);
            // fillDestination covers the whole tile and lets the longer side spill over; the clip
            // cuts off the excess.
            if (thumbnail.isValid())
                g.drawImage (thumbnail, tile, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
            else
            {
                g.setColour (pal.wellBg);
                g.fillRect (tile);
            }
        }
        if (i == context.activeIndex)
        {
            g.setColour (pal.accentBlue);
            // A stroke is centred on its path, so the inset is half the line width: 1 for this two
            // pixel line, 0.5 for the thin one below. Both stay inside the tile.
            g.drawRoundedRectangle (tile.reduced (1.0f), 7.0f, 2.0f);
        }
        else
        {
            g.setColour (i == hoveredScene ? pal.textPrimary.withAlpha ((juce::uint8) 0x66) : pal.cardBorder);
            g.drawRoundedRectangle (tile.reduced (0.5f), 7.0f, 1.0f);
        }
        // Only the first nine scenes have a number key. The 15 pixel badge sits 4 pixels from the
        // right and bottom edges, as 54 - 35 - 15 and 96 - 77 - 15.
        if (i < 9)
        {
            const juce::Rectangle<float> badge (tile.getX() + 35.0f, tile.getY() + 77.0f, 15.0f, 15.0f);
            g.setColour (juce::Colour (0x99000000));
            g.fillRoundedRectangle (badge, 4.0f);
            g.setColour (juce::Colour (0xffffffff));
            g.setFont (juce::Font (10.0f, juce::Font::bold));
            g.drawText (juce::String (i + 1), badge, juce::Justification::centred, false);
        }
    }
    g.setColour (pal.textMuted);
    g.setFont (juce::Font (11.5f));
    g.drawFittedText (TRANS ("Keys 1-9 switch scenes while live. Right-click a scene to rename or delete it."),
                      hintBounds(), juce::Justification::centredLeft, 3);
}

void EditView::Strip::mouseMove (const juce::MouseEvent& e)
{
    const int scene = sceneAt (e.getPosition());
    // Moves within one tile end here, so the cursor, tooltip and repaint are touched only when the
    // hovered scene changes.
    if (scene == hoveredScene)
        return;
    hoveredScene = scene;
    setMouseCursor (scene >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (scene < 0)
        setTooltip ({});
    else
    {
        // A copy, so adding the key hint leaves the scene's own name alone.
        auto tip = context.scenes[(size_t) scene].name;
        if (scene < 9)
            tip += " (" + TRANS ("key") + " " + juce::String (scene + 1) + ")";
        setTooltip (tip);
    }
    repaint();
}

void EditView::Strip::mouseExit (const juce::MouseEvent&)
{
    // Besides removing the highlight, this makes a return to the same tile count as a change in
    // mouseMove().
    hoveredScene = -1;
    repaint();
}

void EditView::Strip::mouseUp (const juce::MouseEvent& e)
{
    const int index = sceneAt (e.getPosition());
    if (index < 0)
        return;
    // JUCE's modifiers in a mouse-up still include the button being released, which is how a right
    // click is told apart here.
    if (! e.mods.isRightButtonDown())
    {
        context.switchScene (index);
        return;
    }
    // The menu is asynchronous and the strip may be deleted while it is open, so the callback goes
    // through a SafePointer. A result of 0 means the menu was closed without a choice, and nothing
    // happens.
    juce::Component::SafePointer<Strip> safe (this);
    sceneMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [safe, index] (int result) {
        auto* strip = safe.getComponent();
        if (strip == nullptr)
            return;
        if (result == 1)
            strip->showRenameDialog (index);
        else if (result == 2)
            strip->context.deleteScene (index);
    });
}

juce::PopupMenu EditView::Strip::sceneMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (1, TRANS ("Rename"));
    // Deleting is disabled for the last scene, so the menu cannot empty the list. The ids 1 and 2
    // must match the tests in mouseUp().
    menu.addItem (2, TRANS ("Delete scene"), context.scenes.size() >= 2);
    return menu;
}

void EditView::Strip::showRenameDialog (int index)
{
    // Checked again because the list may have become shorter while the menu was open.
    if (index < 0 || index >= (int) context.scenes.size())
        return;
    // The rename callback has to be built before the dialog exists. It shares this slot, which is
    // filled once show() returns, and the slot does not keep the dialog alive.
    auto holder = std::make_shared<juce::Component::SafePointer<OverlayDialog>>();
    juce::Component::SafePointer<Strip> safe (this);
    auto content = std::make_unique<QuickDialogs::RenameBox> (
        &context.lookAndFeel, context.scenes[(size_t) index].name,
        [holder, safe, index] (juce::String text) {
            // A blank name leaves the dialog open and the scene unchanged.
            const auto trimmed = text.trim();
            if (trimmed.isEmpty())
                return;
            if (auto* dialog = holder->getComponent())
                dialog->dismiss();
            // The strip has its own check, since it can be gone while the dialog is still there.
            if (auto* strip = safe.getComponent())
                strip->context.renameScene (index, trimmed);
        },
        40);
    auto* top = getTopLevelComponent();
    *holder = OverlayDialog::show (top != nullptr ? *top : *this, &context.lookAndFeel, TRANS ("Rename scene"), 66,
                                   std::move (content), 460, nullptr);
}
} // namespace mrlive

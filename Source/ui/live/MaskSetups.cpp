/*
 * Lists the saved camera setups, measures and draws their rows, and applies, renames or deletes
 * the one clicked. Row heights depend on how the texts wrap at the current width, and drawing, hit
 * testing and the preferred height all have to arrive at the same values. Rows are known only by
 * their index in the context's setups, so methods that can receive an outdated index check it
 * first.
 */
#include "ui/live/MaskSetups.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitText.h"

namespace mrlive
{
namespace
{
const juce::Font titleFont() { return juce::Font (12.5f, juce::Font::bold); }
const juce::Font detailFont() { return juce::Font (11.0f); }
const juce::Font emptyFont() { return juce::Font (11.5f); }
// Leaves the 67 pixels of textLeft and 8 at the right. The result can be zero or negative in a
// narrow list, which paint() checks before drawing text.
int textWidth (int width) { return width - 75; }
} // namespace

MaskView::Setups::Setups (LiveContext& liveContext, MaskView& maskView) : context (liveContext), view (maskView) {}

juce::String MaskView::Setups::emptyText()
{
    return TRANS ("No camera setup yet. Save this mask as one to use it again with one click.");
}

juce::String MaskView::Setups::detailText (int row) const
{
    if (row < 0 || row >= (int) context.setups.size())
        return {};
    const auto& setup = context.setups[(size_t) row];
    // Shapes with fewer than three points enclose nothing and are not counted.
    int areas = 0;
    for (const auto& shape : setup.maskShapes)
        if (shape.points.size() >= 3)
            ++areas;
    auto text = TRANS ("%d areas").replace ("%d", juce::String (areas));
    if (setup.chromaEnabled)
        text << " + " << TRANS ("green screen");
    int scenes = 0;
    // Scenes refer to a setup by its id, not by its row. A setup with two areas, green screen and
    // three scenes reads "2 areas + green screen", then the dot and "3 scenes".
    for (const auto& scene : context.scenes)
        if (scene.camera.setup == setup.id)
            ++scenes;
    // Wrapped as UTF-8 because juce::String expects plain ASCII from a bare char pointer.
    const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
    if (scenes > 0)
        text << dot << TRANS ("%d scenes").replace ("%d", juce::String (scenes));
    if (row == context.activeSceneSetupIndex())
        return TRANS ("In use") + dot + text;
    return text;
}

int MaskView::Setups::titleHeight (int row, int width) const
{
    if (row < 0 || row >= (int) context.setups.size())
        return 18;
    // One line gets at least 18 pixels; a longer name grows with its wrapped lines.
    return juce::jmax (18, kit::textHeight (context.setups[(size_t) row].name, titleFont(), textWidth (width)));
}

int MaskView::Setups::detailHeight (int row, int width) const
{
    return juce::jmax (15, kit::textHeight (detailText (row), detailFont(), textWidth (width)));
}

int MaskView::Setups::rowHeight (int row, int width) const
{
    // The smallest title and detail make 18 + 15 + 7 = 40, the minimum row. A title wrapped to 32
    // pixels gives 32 + 15 + 7 = 54.
    return juce::jmax (40, titleHeight (row, width) + detailHeight (row, width) + 7);
}

int MaskView::Setups::rowTop (int row, int width) const
{
    // Rows can differ in height, so the ones above are added up: after rows of 40 and 54, row 2
    // starts at 44 + 58 = 102.
    int y = 0;
    for (int j = 0; j < row; ++j)
        y += rowHeight (j, width) + gap;
    return y;
}

int MaskView::Setups::rowAt (int y) const
{
    const int W = getWidth();
    int top = 0;
    for (int i = 0; i < (int) context.setups.size(); ++i)
    {
        // The gap counts as part of the row above: with 40-pixel rows, y 42 is still row 0 and y
        // 44 is row 1. A position above the first row or below the last gives -1.
        const int next = top + rowHeight (i, W) + gap;
        if (y >= top && y < next)
            return i;
        top = next;
    }
    return -1;
}

int MaskView::Setups::getPreferredHeight (int width)
{
    const int n = (int) context.setups.size();
    if (n == 0)
        return juce::jmax (38, 6 + kit::textHeight (emptyText(), emptyFont(), width));
    int total = 0;
    for (int i = 0; i < n; ++i)
        total += rowHeight (i, width) + gap;
    // Each row added a gap, but none follows the last: three rows of 40 need 132 - 4 = 128.
    return total - gap;
}

void MaskView::Setups::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const int W = getWidth();
    const int n = (int) context.setups.size();
    if (n == 0)
    {
        kit::drawText (g, emptyText(), emptyFont(), pal.textMuted, getLocalBounds().toFloat(),
                       juce::Justification::centredLeft);
        return;
    }
    // This is -1 when the scene uses no setup, so no row is then highlighted.
    const int used = context.activeSceneSetupIndex();
    const int tw = textWidth (W);
    const int flags = juce::Justification::centredLeft;
    int y = 0;
    for (int i = 0; i < n; ++i)
    {
        const int th = titleHeight (i, W);
        const int dh = detailHeight (i, W);
        // Repeats the formula of rowHeight with the heights already measured. Change both
        // together, or clicks will land on other rows than those drawn.
        const int rh = juce::jmax (40, th + dh + 7);
        const float fy = (float) y;
        // The setup in use keeps its blue fill even under the mouse.
        g.setColour (i == used ? pal.accentBlue.withAlpha ((juce::uint8) 0x26)
                               : (i == hoveredRow ? pal.controlHover : pal.insetBg));
        g.fillRoundedRectangle (0.0f, fy, (float) W, (float) rh, 7.0f);
        g.setColour (i == used ? pal.accentBlue.withAlpha ((juce::uint8) 0x99) : pal.insetBorder);
        g.drawRoundedRectangle (0.5f, fy + 0.5f, juce::jmax ((float) W - 1.0f, 0.0f), juce::jmax ((float) rh - 1.0f, 0.0f),
                                7.0f, 1.0f);

        const float cy = fy + (float) rh / 2.0f;
        const juce::Rectangle<float> box (6.0f, cy - 15.0f, 53.0f, 30.0f);
        {
            // Limits the rounded clip to the thumbnail; without restoring the state, the texts and
            // later rows would be cut off by it.
            juce::Graphics::ScopedSaveState saved (g);
            juce::Path clip;
            clip.addRoundedRectangle (box, 4.0f);
            g.reduceClipRegion (clip);
            const auto thumbnail = context.setupThumbnail (i);
            if (thumbnail.isNull())
            {
                g.setColour (pal.wellBg);
                g.fillRect (box);
                auto icon = StudioIcons::getIcon (126);
                // The box centre is at x 32.5, so the icon's origin lies 8 pixels left of and
                // above the centre.
                icon.applyTransform (juce::AffineTransform::scale (2.0f / 3.0f).translated (24.5f, cy - 8.0f));
                g.setColour (pal.textMuted);
                g.strokePath (icon, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
            }
            else
            {
                // Images are drawn with the current colour's opacity, and the border colour set
                // above is translucent for the setup in use.
                g.setOpacity (1.0f);
                // The picture fills the box and keeps its proportions; what sticks out is cut by
                // the clip.
                g.drawImage (thumbnail, box, juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
            }
        }

        // Title and detail are centred in the row as one block, and each text is then centred
        // within its own measured height.
        const float y0 = cy - (float) (th + dh) / 2.0f;
        const auto& name = context.setups[(size_t) i].name;
        if (name.isNotEmpty() && tw > 0)
        {
            const auto layout = kit::makeTextLayout (name, titleFont(), (float) tw, flags, pal.textPrimary);
            const float top = y0 + (float) th / 2.0f - layout.getHeight() / 2.0f;
            kit::drawTextLayout (g, layout, { (float) textLeft, top, (float) tw, layout.getHeight() }, flags);
        }
        const auto detail = detailText (i);
        if (detail.isNotEmpty() && tw > 0)
        {
            const auto layout = kit::makeTextLayout (detail, detailFont(), (float) tw, flags,
                                                     i == used ? pal.accentText : pal.textMuted);
            const float top = y0 + (float) th + (float) dh / 2.0f - layout.getHeight() / 2.0f;
            kit::drawTextLayout (g, layout, { (float) textLeft, top, (float) tw, layout.getHeight() }, flags);
        }
        y += rh + gap;
    }
}

void MaskView::Setups::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row < 0)
        return;
    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (1, TRANS ("Rename"));
        menu.addItem (2, TRANS ("Delete camera setup"));
        // The menu answers later, when the list may already be gone; the safe pointer turns null
        // and the answer is dropped.
        juce::Component::SafePointer<Setups> list (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                            [list, row] (int result) {
                                if (auto* alive = list.getComponent())
                                    alive->onMenuResult (result, row);
                            });
        return;
    }
    // Clicking the setup already in use changes nothing and keeps the undo history.
    if (row == context.activeSceneSetupIndex())
        return;
    // The recorded steps belong to the mask that the chosen setup replaces.
    view.undoHistory.clear();
    context.useCameraSetup (row);
}

void MaskView::Setups::onMenuResult (int itemId, int row)
{
    // The list may have become shorter while the menu was open. A menu closed without a choice
    // returns 0, which matches neither item below.
    if (row < 0 || row >= (int) context.setups.size())
        return;
    if (itemId == 1)
    {
        // The callback holds the context rather than this list, so entering a name still works if
        // the list is deleted meanwhile.
        auto* ctx = &context;
        view.askSetupName (TRANS ("Rename camera setup"), context.setups[(size_t) row].name,
                           [ctx, row] (const juce::String& text) { ctx->renameCameraSetup (row, text); });
    }
    else if (itemId == 2)
    {
        context.deleteCameraSetup (row);
    }
}
} // namespace mrlive

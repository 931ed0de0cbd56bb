/*
 * Draws the active scene's mask areas as a list and turns a mouse release on it into a selection
 * or a deletion. Painting and hit testing both read the area list from the context afresh and
 * share one row pitch, so a row number is also the area's index. The selection lives in the
 * MaskView, which also takes the undo snapshot and passes a deletion on.
 */
#include "ui/live/MaskShapes.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"

#include <cmath>

namespace mrlive
{
MaskView::Shapes::Shapes (LiveContext& liveContext, MaskView& maskView) : context (liveContext), view (maskView) {}

int MaskView::Shapes::getPreferredHeight (int)
{
    const int n = (int) context.activeSceneRef().camera.maskShapes.size();
    // The last row has no gap below it, hence the minus 4: three areas need 3 * 38 - 4 = 110 px.
    // An empty list keeps 36 px for the two-line hint.
    return n > 0 ? n * rowPitch - 4 : 36;
}

int MaskView::Shapes::rowAt (int y) const
{
    const int n = (int) context.activeSceneRef().camera.maskShapes.size();
    // Integer division rounds towards zero, so without this test y = -5 would count as row 0.
    if (y < 0)
        return -1;
    // The 4 px gap belongs to the row above it: y = 36 gives row 0, y = 38 gives row 1.
    const int row = y / rowPitch;
    return row < n ? row : -1;
}

void MaskView::Shapes::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto& areas = context.activeSceneRef().camera.maskShapes;
    const int W = getWidth();
    if (areas.empty())
    {
        g.setColour (pal.textMuted);
        g.setFont (juce::Font (11.5f));
        g.drawFittedText (TRANS ("No area yet. Use Add area and click on the camera picture."), getLocalBounds(),
                          juce::Justification::centredLeft, 2);
        return;
    }
    const juce::Font badgeFont (9.5f, juce::Font::bold);
    for (int i = 0; i < (int) areas.size(); ++i)
    {
        const auto& area = areas[(size_t) i];
        const int y = rowPitch * i;
        const float fy = (float) y;
        const bool selected = i == view.selectedArea;
        g.setColour (selected ? pal.accentBlue.withAlpha ((juce::uint8) 0x26)
                              : (i == hoveredRow ? pal.controlHover : pal.insetBg));
        g.fillRoundedRectangle (0.0f, fy, (float) W, (float) rowHeight, 7.0f);
        g.setColour (selected ? pal.accentBlue.withAlpha ((juce::uint8) 0x99) : pal.insetBorder);
        // Half a pixel in on each side, so the 1 px outline stays inside the 34 px row.
        g.drawRoundedRectangle (0.5f, fy + 0.5f, juce::jmax ((float) W - 1.0f, 0.0f), 33.0f, 7.0f, 1.0f);

        const auto label = area.subtract ? TRANS ("CUT") : TRANS ("KEEP");
        const int bw = (int) std::ceil (badgeFont.getStringWidthFloat (label)) + 12;
        g.setColour ((area.subtract ? pal.accentRed : pal.accentGreen).withAlpha ((juce::uint8) 0x33));
        g.fillRoundedRectangle (8.0f, fy + 9.0f, (float) bw, 16.0f, 4.0f);
        g.setColour (area.subtract ? pal.errorText : pal.okText);
        g.setFont (badgeFont);
        g.drawText (label, 8, y + 9, bw, 16, juce::Justification::centred, false);

        g.setColour (pal.textPrimary);
        g.setFont (juce::Font (12.0f, juce::Font::bold));
        g.drawText (TRANS ("Area %d").replace ("%d", juce::String (i + 1)), bw + 16, y, 90, rowHeight,
                    juce::Justification::centredLeft, false);

        g.setColour (pal.textMuted);
        g.setFont (juce::Font (11.0f));
        g.drawText (TRANS ("%d points").replace ("%d", juce::String ((int) area.points.size())), 0, y, W - deleteZone,
                    rowHeight, juce::Justification::centredRight, false);

        auto icon = StudioIcons::getIcon (68);
        icon.applyTransform (juce::AffineTransform::scale (0.625f).translated ((float) W - 25.0f, fy + 9.5f));
        g.setColour (i == hoveredRow ? pal.errorText : pal.textMuted);
        g.strokePath (icon, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

void MaskView::Shapes::mouseUp (const juce::MouseEvent& e)
{
    const int row = rowAt (e.y);
    if (row < 0)
        return;
    // At a width of 300, x = 266 still selects and x = 267 deletes.
    if (e.x <= getWidth() - deleteZone)
    {
        view.selectedArea = row;
        view.selectedPoint = -1;
        view.refreshControls();
        return;
    }
    // The snapshot must come before the erase, or undo could not bring the area back.
    view.pushUndo();
    auto& areas = context.activeSceneRef().camera.maskShapes;
    areas.erase (areas.begin() + row);
    // Deleting the last of three selected areas moves the selection from 2 to 1; deleting the only
    // area leaves -1, no selection.
    view.selectedArea = juce::jmin (view.selectedArea, (int) areas.size() - 1);
    view.selectedPoint = -1;
    view.maskEdited();
}
} // namespace mrlive

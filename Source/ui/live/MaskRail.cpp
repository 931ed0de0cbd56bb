/*
 * Builds the button strip beside the canvas, keeps it in step with the view mode and zoom, and
 * draws the key colour row. Clicks go out to the view or the canvas; refresh() brings their state
 * back into the buttons and then lays the strip out again. resized() works out the separator and
 * label positions that paint() uses.
 */
#include "ui/live/MaskRail.h"

#include "ModernLookAndFeel.h"
#include "ui/live/MaskCanvas.h"

#include <cmath>

namespace mrlive
{
MaskView::Rail::Rail (LiveContext& liveContext, MaskView& maskView, Canvas& maskCanvas)
    : context (liveContext), view (maskView), canvas (maskCanvas),
      holdButton (liveContext.lookAndFeel, 112, {}, 2),
      zoomInButton (liveContext.lookAndFeel, 109, {}, 2),
      zoomOutButton (liveContext.lookAndFeel, 110, {}, 2),
      fitButton (liveContext.lookAndFeel, 111, {}, 2)
{
    // Icons, tips and view modes share one index, so reordering one list means reordering the
    // others and the mode numbers checked in refresh().
    static constexpr int icons[] = { 126, 16, 145, 125 };
    const juce::String tips[] = { TRANS ("Edit view: the camera picture and the areas"),
                                  TRANS ("Composite: edit the areas over the output picture"),
                                  TRANS ("Mask: what is kept (white) and cut (black)"),
                                  TRANS ("Split: camera on the left, mask on the right") };
    for (int i = 0; i < 4; ++i)
    {
        viewButtons[(size_t) i] = std::make_unique<kit::Btn> (context.lookAndFeel, icons[i], juce::String(), 2);
        viewButtons[(size_t) i]->setTooltip (tips[i]);
        viewButtons[(size_t) i]->onClick = [this, i] { view.setViewMode (i); };
    }
    holdButton.setTooltip (TRANS ("Hold to see the camera picture alone, without the background (or hold C)"));
    // Fires on both press and release, so the canvas is drawn again each time the held state
    // changes.
    holdButton.onStateChange = [this] { canvas.repaint(); };
    zoomInButton.setTooltip (TRANS ("Zoom in (Cmd/Ctrl + scroll)"));
    zoomInButton.onClick = [this] { canvas.zoomBy (1.5f); };
    zoomOutButton.setTooltip (TRANS ("Zoom out"));
    // The inverse of the zoom-in factor: 2.0 goes to 3.0 and back to 2.0.
    zoomOutButton.onClick = [this] { canvas.zoomBy (0.6666667f); };
    fitButton.setTooltip (TRANS ("Fit the picture (Cmd/Ctrl + 0). Space + drag moves a zoomed picture."));
    fitButton.onClick = [this] { canvas.fitPicture(); };

    for (auto& b : viewButtons)
        addAndMakeVisible (*b);
    for (auto* b : { &holdButton, &zoomInButton, &zoomOutButton, &fitButton })
        addAndMakeVisible (b);
    // Runs after the buttons are added, since it walks the child list. A click on the strip then
    // leaves the keyboard focus where it was.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }
}

// Has to be called after the view mode or the zoom changes; the click handlers do not update the
// buttons themselves.
void MaskView::Rail::refresh()
{
    // No notification is sent, because a toggle that counted as a click would call setViewMode
    // again.
    for (int i = 0; i < 4; ++i)
        viewButtons[(size_t) i]->setToggleState (i == view.viewMode, juce::dontSendNotification);
    holdButton.setVisible (view.viewMode == 1);
    // Zooming out and fitting stop at 1.0, the fitted picture, and zooming in stops at 8.0.
    zoomOutButton.setEnabled (canvas.zoom > 1.0f);
    fitButton.setEnabled (canvas.zoom > 1.0f);
    zoomInButton.setEnabled (canvas.zoom < 8.0f);
    // Showing or hiding the hold button moves the buttons below it, and a child's visibility
    // change does not lay out the parent.
    resized();
    repaint();
}

bool MaskView::Rail::isHoldButtonDown() const
{
    return holdButton.getState() == juce::Button::buttonDown;
}

void MaskView::Rail::resized()
{
    // The view buttons sit at y 6, 42, 78 and 114, leaving y at 150 and the first separator at
    // 153. With the hold button at 159 the zoom buttons start at 204; without it they start at
    // 159.
    const int x = (getWidth() - 32) / 2;
    int y = 6;
    for (auto& b : viewButtons)
    {
        b->setBounds (x, y, 32, 32);
        y += 36;
    }
    separatorY1 = y + 3;
    int next = y + 9;
    if (holdButton.isVisible())
    {
        holdButton.setBounds (x, next, 32, 32);
        separatorY2 = y + 48;
        next = y + 54;
    }
    else
        separatorY2 = -1;
    for (auto* b : { &zoomInButton, &zoomOutButton, &fitButton })
    {
        b->setBounds (x, next, 32, 32);
        next += 36;
    }
    zoomLabelY = fitButton.getY() + 32;
}

void MaskView::Rail::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const float W = (float) getWidth(), H = (float) getHeight();
    // The half-pixel inset puts the one-pixel border on whole pixels, and the lower limit of 0
    // keeps the box valid before the strip has a size.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (W - 1.0f, 0.0f), juce::jmax (H - 1.0f, 0.0f));
    g.setColour (pal.raisedTop);
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (box, 10.0f, 1.0f);
    for (const int y : { separatorY1, separatorY2 })
        if (y >= 0)
            g.fillRect (10, y, getWidth() - 20, 1);
    g.setColour (pal.textMuted);
    g.setFont (juce::Font (10.5f, juce::Font::bold));
    g.drawText (juce::String ((int) std::nearbyint (canvas.zoom * 100.0f)) + "%", 0, zoomLabelY, getWidth(), 20,
                juce::Justification::centred, false);
}

KeySwatchRow::KeySwatchRow (LiveContext& liveContext) : kit::Fixed (30), context (liveContext) {}

juce::String KeySwatchRow::text() const
{
    // Read from the active scene on each call, so the row needs a repaint, not an update, when the
    // colour changes.
    const auto& m = context.activeSceneRef().camera;
    return TRANS ("Key colour") + " R" + juce::String ((int) m.chromaR) + " G" + juce::String ((int) m.chromaG) + " B"
           + juce::String ((int) m.chromaB);
}

void KeySwatchRow::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto& m = context.activeSceneRef().camera;
    // Packs opaque ARGB: red 0, green 177 and blue 64 give 0xFF00B140. Each part must stay within
    // 0 to 255 or it would carry into the next channel.
    g.setColour (juce::Colour ((juce::uint32) 0xFF000000u + (juce::uint32) m.chromaR * 0x10000u
                               + (juce::uint32) m.chromaG * 0x100u + (juce::uint32) m.chromaB));
    g.fillRoundedRectangle (0.0f, 5.0f, 28.0f, 20.0f, 5.0f);
    g.setColour (pal.cardBorder);
    g.drawRoundedRectangle (0.5f, 5.5f, 27.0f, 19.0f, 5.0f, 1.0f);
    g.setColour (pal.textSecondary);
    g.setFont (juce::Font (11.5f));
    // Starts 8 pixels after the 28-pixel swatch.
    g.drawText (text(), 36, 0, getWidth() - 36, getHeight(), juce::Justification::centredLeft, true);
}
} // namespace mrlive

/*
 * Lets the user pick an ambient effect from a grid and a colour from a row of swatches with a
 * popup. In both rows one function computes the rectangles for a width, and height, painting and
 * hit testing all use it, so what is drawn and what reacts cannot drift apart. A click only
 * reports the choice through onPick; the rows do not change the scene or the selection themselves.
 * The grid reads which effects are on from the active scene at each paint, while the swatches show
 * the selectedIndex they were given. The popup passes its colours back to the swatches through a
 * callback.
 */
#include "ui/live/EffectWidgets.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/KitText.h"
#include "ui/live/LiveContext.h"

namespace mrlive
{
int ambientIcon (mrcam::AmbientType type)
{
    switch (type)
    {
        case mrcam::AmbientType::rain: return 136;
        case mrcam::AmbientType::snow: return 137;
        case mrcam::AmbientType::fireflies: return 1;
        case mrcam::AmbientType::petals: return 138;
        case mrcam::AmbientType::leaves: return 30;
        case mrcam::AmbientType::bokeh: return 139;
        case mrcam::AmbientType::glitter: return 140;
        case mrcam::AmbientType::lightLeak: return 27;
        case mrcam::AmbientType::hearts: return 141;
        // Falls out of the switch to the shared fallback, the same number fireflies uses.
        case mrcam::AmbientType::none: break;
    }
    return 1;
}

namespace
{
// Made on first use and shared by measuring and painting; a different font in either would make
// labels wrap to a height the tile was not given.
const juce::Font& tileFont()
{
    static const juce::Font font (11.0f, juce::Font::bold);
    return font;
}
} // namespace

EffectGrid::EffectGrid (LiveContext& liveContext) : context (liveContext) {}

std::vector<int> EffectGrid::rowHeights (int width) const
{
    // Two gaps of 6 are taken off before dividing by three. A width of 300 gives tiles of 96 and
    // labels of 88, with 4 pixels free on either side.
    const int tile = (width - 12) / 3;
    const int label = tile - 8;
    std::vector<int> heights;
    // Indexes 0 to 8 are read without a check, so the preset list must hold at least nine entries.
    const auto& presets = mrcam::ambientPresets();
    for (int r = 0; r < 3; ++r)
    {
        // A row is as tall as its tallest wrapped label, never less than 16. The 41 added below is
        // the 34 pixels above the label plus 7 under it, so a 30 pixel label gives a row of 71.
        int tallest = 16;
        for (int c = 0; c < 3; ++c)
        {
            const auto title = TRANS (presets[(size_t) (r * 3 + c)].title);
            // A very narrow grid leaves no label width; measuring is skipped and the row keeps its
            // minimum height.
            if (label > 0)
                tallest = juce::jmax (tallest, kit::textHeight (title, tileFont(), label));
        }
        heights.push_back (41 + tallest);
    }
    return heights;
}

std::vector<juce::Rectangle<int>> EffectGrid::tileRects (int width) const
{
    const int tile = (width - 12) / 3;
    const auto heights = rowHeights (width);
    // Filled row by row in preset order, so a rectangle's position is also its index into
    // ambientPresets(); paint() and mouseUp() rely on that. At a width of 300 the columns start at
    // 0, 102 and 204.
    std::vector<juce::Rectangle<int>> rects;
    int y = 0;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            rects.emplace_back (c * (tile + 6), y, tile, heights[(size_t) r]);
        y += heights[(size_t) r] + 6;
    }
    return rects;
}

int EffectGrid::getPreferredHeight (int width)
{
    int total = 0;
    for (int h : rowHeights (width))
        total += h + 6;
    // The loop adds a gap after every row, and the last one is taken off again. Rows of 57, 57 and
    // 71 give 203 - 6 = 197.
    return total - 6;
}

int EffectGrid::tileAt (juce::Point<int> p) const
{
    const auto rects = tileRects (getWidth());
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains (p))
            return (int) i;
    return -1;
}

void EffectGrid::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto& presets = mrcam::ambientPresets();
    const auto& effects = context.activeSceneRef().ambient;
    const auto rects = tileRects (getWidth());
    for (size_t i = 0; i < rects.size(); ++i)
    {
        const auto type = presets[i].type;
        bool active = false;
        // The first entry of the type decides, so a later duplicate is ignored. An effect that is
        // in the scene but disabled is drawn as off.
        for (const auto& effect : effects)
            if (effect.type == type)
            {
                active = effect.enabled;
                break;
            }
        const auto box = rects[i].toFloat();
        g.setColour (active ? pal.accentBlue.withAlpha ((juce::uint8) 0x29)
                            : ((int) i == hoveredTile ? pal.controlHover : pal.insetBg));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (active ? pal.accentBlue.withAlpha ((juce::uint8) 0xA6) : pal.insetBorder);
        g.drawRoundedRectangle (box.reduced (0.5f), 8.0f, 1.0f);
        // The 22 pixel icon is centred by subtracting half its size from the tile's middle. It
        // ends at 30, four pixels above the label, which starts at 34.
        StudioIcons::drawIcon (g, ambientIcon (type), { box.getX() + (float) rects[i].getWidth() / 2.0f - 11.0f,
                                                        box.getY() + 8.0f, 22.0f, 22.0f },
                               active ? pal.accentCyan : pal.textSecondary, 1.8f);
        const auto title = TRANS (presets[i].title);
        const int label = rects[i].getWidth() - 8;
        if (title.isNotEmpty() && label > 0)
            kit::drawText (g, title, tileFont(), active ? pal.textPrimary : pal.textSecondary,
                           { box.getX() + 4.0f, box.getY() + 34.0f, (float) label, box.getHeight() - 34.0f },
                           juce::Justification::horizontallyCentred | juce::Justification::top);
    }
}

void EffectGrid::mouseMove (const juce::MouseEvent& e)
{
    const int tile = tileAt (e.getPosition());
    // Nothing is repainted while the pointer stays on the same tile or in a gap.
    if (tile == hoveredTile)
        return;
    hoveredTile = tile;
    setMouseCursor (tile >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void EffectGrid::mouseExit (const juce::MouseEvent&)
{
    hoveredTile = -1;
    repaint();
}

void EffectGrid::mouseUp (const juce::MouseEvent& e)
{
    const int tile = tileAt (e.getPosition());
    // Only the type is passed on; switching the effect is up to the handler, and the grid does not
    // repaint itself.
    if (tile >= 0 && onPick)
        onPick (mrcam::ambientPresets()[(size_t) tile].type);
}

Swatches::Swatches (LiveContext& liveContext, bool automatic, std::array<juce::Colour, 6> presetColours)
    : context (liveContext), showAutomatic (automatic), colours (presetColours)
{
}

int Swatches::indexOf (juce::Colour colour, const std::array<juce::Colour, 6>& colours)
{
    // The mask drops the alpha byte, so 0x80FF0000 matches 0xFFFF0000. Results are one higher than
    // the array index because 0 stands for Automatic; of two equal colours the first wins.
    for (size_t k = 0; k < colours.size(); ++k)
        if ((colours[k].getARGB() & 0xFFFFFFu) == (colour.getARGB() & 0xFFFFFFu))
            return (int) k + 1;
    return 7;
}

int Swatches::chipWidth() const
{
    if (! showAutomatic)
        return 0;
    const juce::Font font (11.5f, juce::Font::bold);
    // The text width is rounded up so the label is not cut, plus 11 pixels on either side.
    return (int) std::ceil (font.getStringWidthFloat (TRANS ("Automatic"))) + 22;
}

std::array<juce::Rectangle<int>, 8> Swatches::cellRects (int width) const
{
    std::array<juce::Rectangle<int>, 8> cells;
    const int chip = chipWidth();
    cells[0] = { 0, 0, chip, 24 };
    int x = chip + 6;
    int y = 0;
    for (size_t k = 1; k < cells.size(); ++k)
    {
        if (x > 0 && x + 24 > width)
        {
            x = 0;
            y += 30;
        }
        cells[k] = { x, y, 24, 24 };
        x += 30;
    }
    return cells;
}

int Swatches::getPreferredHeight (int width)
{
    // Cells are placed left to right and downwards, so the last one is always in the lowest line:
    // 24 for one line, 54 for two.
    return cellRects (width).back().getBottom();
}

void Swatches::paint (juce::Graphics& g)
{
    const auto& pal = context.lookAndFeel.palette;
    const auto cells = cellRects (getWidth());
    if (showAutomatic)
    {
        const bool on = selectedIndex == 0;
        const auto pill = cells[0].toFloat().reduced (0.5f);
        // Half the height of the inset pill, (24 - 1) / 2 = 11.5, which makes its ends full half
        // circles.
        const float radius = ((float) cells[0].getHeight() - 1.0f) / 2.0f;
        g.setColour (on ? pal.accentBlue.withAlpha ((juce::uint8) 0x2E) : pal.insetBg);
        g.fillRoundedRectangle (pill, radius);
        g.setColour (on ? pal.accentBlue.withAlpha ((juce::uint8) 0x99) : pal.insetBorder);
        g.drawRoundedRectangle (pill, radius, 1.0f);
        g.setColour (on ? pal.accentText : pal.textSecondary);
        g.setFont (juce::Font (11.5f, juce::Font::bold));
        g.drawText (TRANS ("Automatic"), cells[0], juce::Justification::centred, false);
    }
    // Swatch k lies in cell k + 1 and has selection index k + 1. The seventh is the custom one and
    // has no entry in colours, so the custom test must come before that array is read.
    for (int k = 0; k < 7; ++k)
    {
        const auto circle = cells[(size_t) k + 1].toFloat().reduced (2.0f);
        const bool custom = k == 6;
        // The custom colour shows only while it is selected; otherwise the swatch looks empty.
        g.setColour (custom ? (selectedIndex == 7 ? customColour : pal.insetBg) : colours[(size_t) k]);
        g.fillEllipse (circle);
        if (custom && ! circle.reduced (4.0f).isEmpty())
            StudioIcons::drawIcon (g, 84, circle.withSizeKeepingCentre (12.0f, 12.0f),
                                   selectedIndex == 7 ? juce::Colour (0xffffffff) : pal.textSecondary, 1.6f);
        if (k + 1 == selectedIndex)
        {
            g.setColour (pal.accentCyan);
            g.drawEllipse (circle.expanded (1.5f), 2.0f);
        }
        else
        {
            g.setColour (pal.insetBorder);
            g.drawEllipse (circle, 1.0f);
        }
    }
}

int Swatches::cellAt (juce::Point<int> p) const
{
    const auto cells = cellRects (getWidth());
    // Without the chip the search starts at 1, so cell 0 is never returned.
    for (size_t i = showAutomatic ? 0 : 1; i < cells.size(); ++i)
        if (cells[i].contains (p))
            return (int) i;
    return -1;
}

void Swatches::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (cellAt (e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                  : juce::MouseCursor::NormalCursor);
}

void Swatches::openCustomColour()
{
    // The popup can outlive this row, so its callback checks a SafePointer on each change.
    juce::Component::SafePointer<Swatches> safe (this);
    auto pop = std::make_unique<ColourPop> (customColour, [safe] (juce::Colour colour) {
        auto* row = safe.getComponent();
        if (row == nullptr || ! row->onPick)
            return;
        // Stored before onPick runs, so a handler that reads the row finds the new colour. Without
        // a handler the colour is not kept.
        row->customColour = colour;
        row->onPick (7, colour);
    });
    const auto cell = cellRects (getWidth())[7];
    // With no parent component the box goes on the desktop, which is why the cell is given in
    // screen coordinates. The box owns the popup from here on.
    juce::CallOutBox::launchAsynchronously (std::move (pop), localAreaToGlobal (cell), nullptr);
}

void Swatches::mouseUp (const juce::MouseEvent& e)
{
    const int cell = cellAt (e.getPosition());
    if (cell == 7)
        openCustomColour();
    else if (cell == 0 && onPick)
        onPick (0, juce::Colour (0x00000000));
    else if (cell > 0 && cell < 7 && onPick)
        onPick (cell, colours[(size_t) cell - 1]);
}

ColourPop::ColourPop (juce::Colour initial, std::function<void (juce::Colour)> changed)
    : onChange (std::move (changed)),
      selector (juce::ColourSelector::showColourAtTop | juce::ColourSelector::showColourspace, 4, 0)
{
    // Set without a notification and before listening starts, so opening the popup does not report
    // a pick.
    selector.setCurrentColour (initial, juce::dontSendNotification);
    selector.addChangeListener (this);
    addAndMakeVisible (selector);
    // Comes last because it triggers resized(), which lays out the selector; the call-out box also
    // takes its size from this.
    setSize (260, 300);
}

ColourPop::~ColourPop()
{
    // Runs while the selector still exists, as members are destroyed only after this body.
    selector.removeChangeListener (this);
}

void ColourPop::resized()
{
    selector.setBounds (getLocalBounds());
}

void ColourPop::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Always reported opaque, since the popup offers no alpha and customColour starts out
    // transparent.
    if (onChange)
        onChange (selector.getCurrentColour().withAlpha ((juce::uint8) 0xFF));
}
} // namespace mrlive

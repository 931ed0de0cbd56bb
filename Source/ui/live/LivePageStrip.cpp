// The Livestream page's strip: tabs, first-time chips and the detach button, and the layout of
// the screens and the first-time card under it.
#include "ui/live/LivePage.h"

#include "ModernLookAndFeel.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"
#include "ui/live/LiveOnboarding.h"
#include "ui/live/LoadingPanel.h"

namespace mrlive
{
namespace
{
// The screens start at this y and repaintStrip stops at it, so the strip's items have to end above
// it: the tabs and the detach button run from y 8 to 36, the chips from 10 to 34.
constexpr int stripHeight = 44;

struct Tab
{
    const char* label;
    int icon;
};
// The order has to follow Screen: paint compares the index with currentScreen, and mouseUp casts
// it straight to a Screen. NEEDS_TRANS only marks the literal for translation; TRANS looks it up
// at each use, so measuring and drawing must both go through TRANS to agree.
constexpr Tab tabTable[] = { { NEEDS_TRANS ("Scenes"), 94 },
                             { NEEDS_TRANS ("Edit"), 16 },
                             { NEEDS_TRANS ("Mask"), 66 },
                             { NEEDS_TRANS ("Go live"), 42 },
                             { NEEDS_TRANS ("Stage"), 127 } };

struct Chip
{
    const char* label;
    Screen screen;
};
// The index is the onboarding step: it goes to isStepDone and currentStep, and the chip shows it
// as index + 1. Two steps may lead to the same screen, as the first and last do.
constexpr Chip chipTable[] = { { NEEDS_TRANS ("Choose camera"), Screen::output },
                               { NEEDS_TRANS ("Choose scene"), Screen::scenes },
                               { NEEDS_TRANS ("Check the background removal"), Screen::mask },
                               { NEEDS_TRANS ("Turn on the virtual camera"), Screen::output } };

// resized measures with these fonts and paint draws with them; a label set in another font would
// no longer fit the width reserved for it.
juce::Font tabFont() { return juce::Font (12.5f, juce::Font::bold); }
juce::Font chipFont() { return juce::Font (11.5f); }
} // namespace

void LivePage::repaintStrip()
{
    // Hover changes alter only the strip, so the screens under it are left out of the repaint.
    repaint (0, 0, getWidth(), juce::jmin (getHeight(), stripHeight));
}

void LivePage::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = 10;
    for (size_t t = 0; t < tabRects.size(); ++t)
    {
        // The 44 extra pixels are 20 for the icon and its gap, and 12 of margin on either side. A
        // 40 px label gives an 84 px tab whose 60 px of content starts 12 px in.
        const int width = textmeasure::width (TRANS (tabTable[t].label), tabFont()) + 44;
        tabRects[t] = { x, 8, width, 28 };
        x += width + 2;
    }
    detachButton = { w - 40, 8, 30, 28 };

    // Chips are placed from right to left, starting 10 px before the detach button, so the first
    // chip's x is known only after the loop. The 36 extra pixels are 26 for the number circle and
    // its gaps, and 10 after the text.
    int right = w - 50;
    for (int k = 3; k >= 0; --k)
    {
        const int width = textmeasure::width (TRANS (chipTable[k].label), chipFont()) + 36;
        chipRects[(size_t) k] = { right - width, 10, width, 24 };
        right = right - width - 6;
    }
    const int lead = textmeasure::width (TRANS ("First time:"), chipFont());
    // The chips go as a group when their lead text would come within 16 px of the last tab. With
    // tabs ending at 500, a first chip at 580 and a 60 px lead, 516 >= 514 clears them. Empty
    // rectangles contain no point, so hitTestStrip cannot return a chip either.
    if (tabRects.back().getRight() + 16 >= chipRects[0].getX() - lead - 6)
        for (auto& c : chipRects)
            c = {};

    // Below 45 px of height there is no room under the strip, and the area gets height 0 instead
    // of a negative one.
    const juce::Rectangle<int> area (0, stripHeight, w, h < 45 ? 0 : h - stripHeight);
    for (auto& v : views)
        if (v != nullptr)
            v->setBounds (area);
    if (loadingPanel != nullptr)
        loadingPanel->setBounds (area);

    if (onboarding != nullptr)
    {
        // The card keeps 16 px from the right and bottom edges and is at most 360 px wide: a 300
        // px page gives a 268 px card at x 16. On a low page it stops at y 52, below the strip,
        // and runs past the bottom instead.
        const int cardWidth = juce::jmin (w - 32, 360);
        const int cardHeight = onboarding->preferredHeight();
        onboarding->setBounds (w - cardWidth - 16, juce::jmax (52, h - cardHeight - 16), cardWidth, cardHeight);
        onboarding->toFront (false);
    }
}

int LivePage::hitTestStrip (juce::Point<int> p) const
{
    // The button is tested first, so it wins where a narrow page pushes tabs underneath it.
    if (detachButton.contains (p))
        return detachItem;
    for (size_t t = 0; t < tabRects.size(); ++t)
        if (tabRects[t].contains (p))
            return (int) t;
    for (size_t k = 0; k < chipRects.size(); ++k)
        if (chipRects[k].contains (p))
            return chipItem + (int) k;
    return -1;
}

void LivePage::paint (juce::Graphics& g)
{
    const auto& pal = lookAndFeel.palette;
    const int w = getWidth();
    g.fillAll (pal.windowBgTop);
    g.setColour (pal.sectionBorder);
    g.fillRect (0, stripHeight, w, 1);

    // One plate lies behind the whole row; joining the first and last tab is enough because the
    // tabs share one y and height.
    const auto back = tabRects.front().getUnion (tabRects.back()).expanded (3).toFloat();
    g.setColour (pal.insetBg);
    g.fillRoundedRectangle (back, 9.0f);
    g.setColour (pal.insetBorder);
    g.drawRoundedRectangle (back.reduced (0.5f), 9.0f, 1.0f);

    for (size_t t = 0; t < tabRects.size(); ++t)
    {
        const auto r = tabRects[t];
        const bool current = (size_t) currentScreen == t, hovered = hoveredItem == (int) t;
        if (current)
        {
            g.setColour (pal.raisedTop);
            g.fillRoundedRectangle (r.toFloat(), 7.0f);
            g.setColour (pal.cardBorder);
            g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 7.0f, 1.0f);
        }
        else if (hovered)
        {
            g.setColour (pal.controlHover);
            g.fillRoundedRectangle (r.toFloat(), 7.0f);
        }
        const auto label = TRANS (tabTable[t].label);
        const int labelWidth = textmeasure::width (label, tabFont());
        // Centres icon and label as one block: 13 px of icon, a 7 px gap, then the text.
        const float iconX = (float) r.getX() + (float) r.getWidth() / 2.0f - (float) (labelWidth + 20) / 2.0f;
        const float iconY = (float) r.getY() + (float) r.getHeight() / 2.0f - 6.5f;
        StudioIcons::drawIcon (g, tabTable[t].icon, { iconX, iconY, 13.0f, 13.0f },
                               current ? pal.accentCyan : pal.textSecondary, 1.9f);
        g.setColour (current || hovered ? pal.textPrimary : pal.textSecondary);
        g.setFont (tabFont());
        g.drawText (label, juce::Rectangle<float> (iconX + 20.0f, (float) r.getY(), (float) r.getWidth(), (float) r.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    // resized clears the chips together, so the first one tells whether any are shown.
    if (chipRects[0].getWidth() > 0 && chipRects[0].getHeight() > 0)
    {
        const auto lead = TRANS ("First time:");
        const int leadWidth = textmeasure::width (lead, chipFont());
        const auto first = chipRects[0];
        g.setFont (chipFont());
        g.setColour (pal.textMuted);
        g.drawText (lead, first.getX() - leadWidth - 6, first.getY(), leadWidth, first.getHeight(),
                    juce::Justification::centredRight, false);
        for (size_t k = 0; k < chipRects.size(); ++k)
        {
            const auto r = chipRects[k];
            const bool hovered = hoveredItem == chipItem + (int) k;
            if (hovered)
            {
                g.setColour (pal.controlHover);
                g.fillRoundedRectangle (r.toFloat(), 7.0f);
            }
            const juce::Rectangle<float> circle ((float) r.getX() + 4.0f, (float) r.getY() + (float) r.getHeight() / 2.0f - 8.0f,
                                                 16.0f, 16.0f);
            // Without an onboarding card no step counts as done, and the chips show their numbers.
            if (onboarding != nullptr && onboarding->isStepDone ((int) k))
            {
                g.setColour (pal.accentGreen);
                g.fillEllipse (circle);
                StudioIcons::drawIcon (g, 46, { circle.getX() + 3.5f, circle.getY() + 3.5f, 9.0f, 9.0f }, pal.onAccent, 2.2f);
            }
            else
            {
                g.setColour (pal.insetBg);
                g.fillEllipse (circle);
                g.setColour (pal.insetBorder);
                g.drawEllipse (circle.getX() + 0.5f, circle.getY() + 0.5f, 15.0f, 15.0f, 1.0f);
                g.setColour (pal.textSecondary);
                g.setFont (juce::Font (10.0f, juce::Font::bold));
                g.drawText (juce::String ((int) k + 1), circle, juce::Justification::centred, false);
            }
            g.setColour (hovered ? pal.textPrimary : pal.textSecondary);
            g.setFont (chipFont());
            g.drawText (TRANS (chipTable[k].label), r.getX() + 26, r.getY(), r.getWidth() - 26, r.getHeight(),
                        juce::Justification::centredLeft, false);
        }
    }

    const bool detachHovered = hoveredItem == detachItem;
    const auto d = detachButton.toFloat();
    g.setColour (detachHovered ? pal.controlHover : pal.insetBg);
    g.fillRoundedRectangle (d, 7.0f);
    g.setColour (detachHovered ? pal.accentBlue.withAlpha ((juce::uint8) 0x8c) : pal.insetBorder);
    g.drawRoundedRectangle (d.reduced (0.5f), 7.0f, 1.0f);
    StudioIcons::drawIcon (g, detached ? 98 : 85, d.withSizeKeepingCentre (14.0f, 14.0f),
                           detachHovered ? pal.textPrimary : pal.textSecondary, 1.9f);
}

void LivePage::mouseMove (const juce::MouseEvent& e)
{
    const int item = hitTestStrip (e.getPosition());
    // Mouse moves within one item end here, so the strip is redrawn only when the hovered item
    // changes.
    if (item == hoveredItem)
        return;
    hoveredItem = item;
    setMouseCursor (item >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaintStrip();
}

void LivePage::mouseExit (const juce::MouseEvent&)
{
    if (hoveredItem == -1)
        return;
    hoveredItem = -1;
    repaintStrip();
}

void LivePage::mouseUp (const juce::MouseEvent& e)
{
    // Taking the focus first lets keyPressed receive the keys after a click on the strip.
    grabKeyboardFocus();
    const int item = hitTestStrip (e.getPosition());
    if (item == detachItem)
    {
        if (detached)
            attachToMainWindow();
        else
            detachToWindow();
    }
    else if (item >= 0 && item < (int) tabRects.size())
        showScreen ((Screen) item);
    else if (item >= chipItem && item < chipItem + (int) chipRects.size())
    {
        const int k = juce::jlimit (0, 3, item - chipItem);
        // The screen is switched before the card is shown and raised, so that the card ends up
        // above the new screen.
        showScreen (chipTable[k].screen);
        if (onboarding != nullptr)
        {
            onboarding->currentStep = k;
            onboarding->refresh();
            onboarding->setVisible (true);
            onboarding->toFront (false);
        }
    }
}

juce::String LivePage::getTooltip()
{
    // Asks for the mouse position afresh instead of using hoveredItem. An empty text means no
    // tooltip, which is the case for tabs and chips.
    if (hitTestStrip (getMouseXYRelative()) != detachItem)
        return {};
    return detached ? TRANS ("Put Livestream back in the main window (keeps streaming)")
                    : TRANS ("Open Livestream in a window of its own (for a second screen)");
}
} // namespace mrlive

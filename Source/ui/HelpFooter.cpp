/*
 * Paints links from the right edge inwards and gives the message whatever width is left. Each
 * paint also records the links' hit areas and whether the message was shown whole; the mouse
 * handlers and the tooltip rely on these results, so they reflect the last paint. Hovering changes
 * the link's colour and adds an underline, and a press opens the guide page.
 */
#include "ui/HelpFooter.h"

#include "ModernLookAndFeel.h"
#include "services/ServiceAddress.h"
#include "platform/Process.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

// A null messageKey counts as an empty message, which is neither painted nor offered as a tooltip.
HelpFooter::HelpFooter (ModernLookAndFeel* lf, const char* messageKey, std::vector<Link> footerLinks, bool topLine,
                        int offset)
    : lookAndFeel (lf), message (juce::CharPointer_UTF8 (messageKey != nullptr ? messageKey : "")),
      links (std::move (footerLinks)), showTopLine (topLine), verticalOffset (offset)
{
    setInterceptsMouseClicks (true, false);
}

void HelpFooter::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel->palette;
    const int W = getWidth(), H = getHeight();

    if (showTopLine)
    {
        g.setColour (p.sectionBorder);
        g.fillRect (0, 0, W, 1);
    }

    // Centres the 16-high row; because of the halving, a verticalOffset of 4 moves it down by 2.
    const int t = (H + verticalOffset - 16) / 2;
    // Sized before the loop because the links are visited last to first but stored under their own
    // index.
    linkAreas.assign (links.size(), {});
    int a = W;

    const juce::Font linkFont (11.5f, juce::Font::bold);
    g.setFont (linkFont);
    for (int i = (int) links.size() - 1; i >= 0; --i)
    {
        const auto text = TRANS (links[(size_t) i].title);
        const int w = (int) std::ceil (linkFont.getStringWidthFloat (text));
        // The 25 are 5 before the text, 4 between text and icon, 11 for the icon and 5 after it.
        // With W 400 and text 60 wide, the area runs from 315 to 400, the text starts at 320 and
        // the icon at 384. Once a reaches 0, further links get zero width and cannot be hit.
        const int gw = juce::jmin (a, w + 25);
        a -= gw;
        const juce::Rectangle<int> area (a, t, gw, 16);
        linkAreas[(size_t) i] = area;
        const auto c = i == hovered ? p.accentCyan : p.accentBlue;
        a -= juce::jmin (a, 8);

        const int drawnWidth = juce::jmin (juce::jmax (gw - 5, 0), w);
        g.setColour (c);
        g.drawText (text, juce::Rectangle<int> (area.getX() + 5, t, drawnWidth, 16), juce::Justification::centredLeft, false);
        if (i == hovered)
            g.fillRect (area.getX() + 5, t + 15, w, 1);

        const int textRight = area.getX() + 5 + drawnWidth;
        const int r = juce::jmax (gw - 5 - drawnWidth - 4, 0);
        auto icon = StudioIcons::getIcon (105);
        icon.applyTransform (juce::AffineTransform::scale (11.0f / 24.0f)
                                 .translated ((float) (textRight + 4) + (float) (juce::jmin (r, 11) - 11) / 2.0f, (float) t + 2.5f));
        g.strokePath (icon, juce::PathStrokeType (1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    messageShownWhole = true;
    if (message.isEmpty())
        return;
    // Too little room for a readable message: it is dropped and the tooltip takes over. At 140 the
    // text would still get 140 - 12 - 14 - 7 = 107.
    if (a <= 139)
    {
        messageShownWhole = false;
        return;
    }

    a -= juce::jmin (a, 12);
    const int e = juce::jmin (a, 14);
    const int m = juce::jmin (a - e, 7);
    const juce::Font font (11.5f);
    const auto text = TRANS (message);

    // A message too long for one line takes a second one above it where the strip has the room,
    // rather than ending in an ellipsis.
    const float textWidth = font.getStringWidthFloat (text);
    // The second line goes above the link row and needs 14 more pixels, so t must be at least 16.
    // The block then spans t - 14 to t + 16, and its lower end stays level with the links.
    const bool twoLines = textWidth > (float) (a - e - m) && t >= 16;
    messageShownWhole = twoLines ? textmeasure::lineCount (text, font, a - e - m) <= 2 : textWidth <= (float) (a - e - m);
    const int top = twoLines ? t - 14 : t;
    StudioIcons::drawIcon (g, 4, { (float) (e - 13) / 2.0f, (float) top + 1.5f, 13.0f, 13.0f }, p.textMuted, 1.7f);

    g.setColour (p.textSecondary);
    g.setFont (font);
    g.drawFittedText (text, { e + m, top, a - e - m, twoLines ? 30 : 16 },
                      twoLines ? juce::Justification::topLeft : juce::Justification::centredLeft,
                      twoLines ? 2 : 1, 1.0f);
}

juce::String HelpFooter::getTooltip()
{
    // Translated again here, so the tooltip follows the current language.
    return messageShownWhole ? juce::String() : TRANS (message);
}

void HelpFooter::mouseMove (const juce::MouseEvent& e)
{
    // Before the first paint linkAreas is empty and no link is found.
    int index = -1;
    for (size_t i = 0; i < linkAreas.size(); ++i)
        if (linkAreas[i].contains (e.getPosition()))
        {
            index = (int) i;
            break;
        }
    if (index == hovered)
        return;
    hovered = index;
    setMouseCursor (index >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void HelpFooter::mouseExit (const juce::MouseEvent&)
{
    if (hovered < 0)
        return;
    hovered = -1;
    repaint();
}

void HelpFooter::mouseDown (const juce::MouseEvent& e)
{
    // Updates hovered from the press itself, as a press can arrive without a move before it.
    mouseMove (e);
    if (hovered < 0 || hovered >= (int) links.size())
        return;
    // Through the argument-list launcher: the address never passes a shell.
    const auto url = guideUrl (links[(size_t) hovered].slug);
    if (! url.isEmpty())
        mirel::platform::openWithDefaultApp (url.toString (false));
}

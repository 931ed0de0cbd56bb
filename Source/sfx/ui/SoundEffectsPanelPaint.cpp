// The panel's painting order, the tab strip and the bottom bar.

#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "ui/Icons.h"

#include <cmath>

namespace
{
// Indexed by tab, in the order of the Tab enum.
const int tabIcons[4] = { 45, 1, 11, 36 };
// In the order of manageLabels and of the indices mouseDown handles for kind 8.
const int manageIcons[4] = { 2, 26, 51, 81 };
} // namespace

// The number for a tab's badge; -1 tells tabShowsCount to leave the badge out. The library count
// is summed over its groups on each call, and paintTabs asks for it more than once per paint.
int SoundEffectsPanel::tabCount (int forTab) const
{
    switch (forTab)
    {
        case padsTab: return (int) quickActions.pads.size();
        case libraryTab:
        {
            const auto& library = quickActions.getLibrary();
            int count = 0;
            for (const auto& group : library.getGroups())
                count += (int) library.listItems (group.id, false).size();
            return count;
        }
        case mySoundsTab: return (int) padsForTab (mySoundsTab).size();
        default: return -1;
    }
}

// Uncompressed tabs all show their label. Once compressed, just the selected one does, and only if
// updateLayout could give it its natural width.
bool SoundEffectsPanel::tabShowsLabel (int forTab) const
{
    return ! (tabsCompressed && (forTab != tab || ! selectedTabFull));
}

bool SoundEffectsPanel::tabShowsCount (int forTab) const
{
    return tabCount (forTab) >= 0 && tabRects[(size_t) juce::jlimit (0, 3, forTab)].getWidth() >= 40;
}

// Draws the tabs, then the clipped and scrolled content, then the scroll thumb and the bottom bar.
// It relies on the rectangles of the last updateLayout and computes no content layout of its own.
void SoundEffectsPanel::paint (juce::Graphics& g)
{
    paintTabs (g);
    {
        // The inner scope restores the clip and the origin, so the thumb and the bottom bar are
        // drawn in panel coordinates again.
        juce::Graphics::ScopedSaveState state (g);
        // The clip has to come before the origin moves, because contentArea is in panel
        // coordinates. The shift below it is the reverse of the conversion in targetAt.
        g.reduceClipRegion (contentArea);
        g.setOrigin ({ contentArea.getX(), contentArea.getY() - scrollY });
        if (tab == libraryTab)
        {
            for (int i = 0; i < (int) libraryGroups.size(); ++i)
                paintLibraryGroup (g, libraryGroups[(size_t) i], i);
            for (int i = 0; i < (int) libraryRowRects.size(); ++i)
                paintLibraryTile (g, libraryRowRects[(size_t) i], libraryRowIds[(size_t) i],
                                  (hoverKind == 10 || hoverKind == 11) && hoverIndex == i, hoverKind == 11 && hoverIndex == i);
        }
        else if (tab == manageTab)
        {
            const bool full = (int) quickActions.pads.size() >= QuickActions::maxPads;
            for (int i = 0; i < 4; ++i)
            {
                juce::Graphics::ScopedSaveState buttonState (g);
                // Matches mouseDown, which ignores the first button when the pads are full.
                const bool dimmed = i == 0 && full;
                if (dimmed)
                    g.beginTransparencyLayer (0.45f);
                paintManageButton (g, manageButtonRects[(size_t) i], manageIcons[i], manageButtonLabel (i),
                                   lookAndFeel.palette.accentCyan, hoverKind == 8 && hoverIndex == i);
                // Must pair with beginTransparencyLayer under the same condition, before
                // buttonState restores the context.
                if (dimmed)
                    g.endTransparencyLayer();
            }
            for (size_t i = 0; i < manageRowRects.size() && i < shownPads.size(); ++i)
                paintManageRow (g, manageRowRects[i], shownPads[i]);
        }
        else
        {
            for (size_t i = 0; i < tileRects.size(); ++i)
            {
                if (i >= shownPads.size())
                {
                    // A drop target of -1 means a new pad, so the add tile lights up during such a
                    // drag. A pad index rings that pad's tile below, and the initial -2 matches
                    // neither.
                    paintAddTile (g, tileRects[i], TRANS ("Add sound"), hoverKind == 4 || dropTarget == -1);
                    continue;
                }
                const int pad = shownPads[i];
                paintPadTile (g, tileRects[i], pad, (hoverKind == 2 || hoverKind == 3) && hoverIndex == pad,
                              hoverKind == 3 && hoverIndex == pad);
                if (dropTarget == pad)
                {
                    g.setColour (lookAndFeel.palette.accentCyan);
                    g.drawRoundedRectangle (tileRects[i].toFloat().reduced (1.0f), 8.0f, 2.0f);
                }
            }
        }
        // Still inside the scrolled scope, so the hint moves with the content.
        if (emptyText.isNotEmpty())
        {
            g.setColour (lookAndFeel.palette.textMuted);
            g.setFont (juce::Font (12.0f));
            g.drawFittedText (emptyText, emptyTextArea, juce::Justification::centredLeft, 2);
        }
    }
    const float view = (float) contentArea.getHeight();
    // Besides hiding the thumb when everything fits, this test keeps the divisor below above zero.
    if ((float) contentHeight > view)
    {
        // The thumb's share of the view equals the view's share of the content, but at least 24
        // pixels. A view of 200 over 800 gives a thumb of 50 with 150 of travel; scrollY = 300,
        // half of the 600 range, puts it 75 down.
        const float thumb = juce::jmax (24.0f, view * view / (float) contentHeight);
        const float y = (float) contentArea.getY() + (view - thumb) * (float) scrollY / ((float) contentHeight - view);
        g.setColour (sfxpanel::alpha (lookAndFeel.palette.textMuted, 115));
        g.fillRoundedRectangle ((float) contentArea.getRight() - 3.0f, y, 3.0f, thumb, 1.5f);
    }
    paintBottomBar (g);
}

void SoundEffectsPanel::paintTabs (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    const juce::Font labelFont (12.5f, juce::Font::bold), countFont (10.5f, juce::Font::bold);
    for (int t = 0; t < 4; ++t)
    {
        const auto rect = tabRects[(size_t) t];
        const auto f = rect.toFloat();
        const bool selected = t == tab, hovered = hoverKind == 1 && hoverIndex == t;
        // The selected fill is a little stronger on dark palettes: alpha 41 against 31.
        g.setColour (selected ? sfxpanel::alpha (p.accentCyan, juce::roundToInt (255.0 * (p.isDark ? 0.16 : 0.12)))
                              : hovered ? p.controlHover : p.comboBg);
        g.fillRoundedRectangle (f, 7.0f);
        g.setColour (selected ? sfxpanel::alpha (p.accentCyan, 178) : p.comboBorder);
        g.drawRoundedRectangle (f.reduced (0.5f), 7.0f, selected ? 1.3f : 1.0f);

        const auto label = tabLabel (t);
        const int count = tabCount (t);
        const bool showLabel = tabShowsLabel (t), showCount = tabShowsCount (t);
        const auto countText = juce::String (count);
        // l and m add up to the width of the icon, label and badge together, so the group can be
        // centred. The 7 is the gap after the icon. The 30 is the icon's 15, a gap of 5 and the
        // badge's 10 of padding. With a label of 40 and a count of 12 the sum is 89, so in a tab
        // 130 wide the icon starts 21 from the left.
        const int l = showLabel ? sfxpanel::ceilWidth (label, labelFont) + 7 : 0;
        const int m = showCount ? sfxpanel::ceilWidth (countText, countFont) + 30 : 15;
        const int x0 = rect.getX() + rect.getWidth() / 2 - (l + m) / 2;
        const auto iconColour = selected ? p.accentCyan : hovered ? p.textPrimary : p.textSecondary;
        StudioIcons::drawIcon (g, tabIcons[t], { (float) x0, (float) rect.getCentreY() - 7.5f, 15.0f, 15.0f }, iconColour, 1.9f);
        if (showLabel)
        {
            g.setColour (selected || hovered ? p.textPrimary : p.textSecondary);
            // The label starts 22 after x0: the icon's 15 plus the gap of 7.
            g.setFont (labelFont);
            g.drawText (label, x0 + 22, rect.getY(), l, rect.getHeight(), juce::Justification::centredLeft, false);
        }
        if (showCount)
        {
            const int b = sfxpanel::ceilWidth (countText, countFont) + 10;
            // Without a label l is 0, and the badge follows the icon directly after its gap of 5.
            const juce::Rectangle<float> badge ((float) (x0 + 15 + l + 5), (float) rect.getCentreY() - 8.0f, (float) b, 16.0f);
            g.setColour (sfxpanel::alpha (iconColour, 41));
            g.fillRoundedRectangle (badge, 8.0f);
            g.setColour (iconColour);
            g.setFont (countFont);
            g.drawText (countText, badge, juce::Justification::centred, false);
        }
    }
}

void SoundEffectsPanel::paintBottomBar (juce::Graphics& g) const
{
    const auto& p = lookAndFeel.palette;
    if (getWidth() > 0)
    {
        g.setColour (sfxpanel::alpha (p.sectionBorder, 178));
        // The dividing line lies in the 8 pixel gap between the content and the bar.
        g.fillRect (0, bottomBar.getY() - 4, getWidth(), 1);
    }
    StudioIcons::drawIcon (g, 41, speakerIconArea.toFloat(), p.textMuted, 1.7f);
    // The stop mark turns red for any playing slot, including ones that belong to no visible pad.
    const bool anyPlaying = anySlotPlaying();
    const bool hovered = hoverKind == 9;
    if (hovered)
    {
        g.setColour (p.controlHover);
        g.fillRoundedRectangle (stopAllArea.toFloat(), 6.0f);
    }
    g.setColour (anyPlaying ? p.accentRed : p.textMuted);
    g.fillRoundedRectangle ((float) stopAllArea.getX() + 8.0f, stopAllArea.toFloat().getCentreY() - 3.5f, 7.0f, 7.0f, 1.5f);
    g.setColour (anyPlaying || hovered ? p.textPrimary : p.textSecondary);
    g.setFont (juce::Font (11.5f, juce::Font::bold));
    // The text begins after a margin of 8, the square of 7 and a gap of 7, and ends 4 before the
    // button's edge. jmax keeps the width from going negative.
    g.drawText (TRANS ("Stop all"), stopAllArea.getX() + 22, stopAllArea.getY(), juce::jmax (0, stopAllArea.getWidth() - 26),
                stopAllArea.getHeight(), juce::Justification::centredLeft, true);
    // Reads the flag stored by the last timer step instead of asking numberKeysActive again, so
    // the painted hint agrees with the value timerCallback compares against. A key code of 0 means
    // there is no key to show.
    if (numberKeysShown)
        if (const auto key = quickActions.bareKeyFor (quickActions.stopAllKey); key.getKeyCode() != 0)
        {
            const int left = volumeSlider.getRight() + 8;
            g.setColour (p.textMuted);
            g.setFont (juce::Font (11.0f, juce::Font::bold));
            // Right-aligned against the button, in the space the slider leaves free.
            g.drawText (hotkeyDisplayText (key), left, stopAllArea.getY(), stopAllArea.getX() - left - 4, stopAllArea.getHeight(),
                        juce::Justification::centredRight, false);
        }
}

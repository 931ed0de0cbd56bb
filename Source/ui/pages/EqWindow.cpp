/*
 * Switches one content area between three pages and draws the tab strip above it. A click goes
 * from mouseDown through tabAt to setTab, which deletes the old page, builds the new one and
 * reports the tab. The page variable owns the component, while eqPage is a plain pointer to the
 * same object when it is an EQ page and null for the tools page. The two must change together.
 */
#include "ui/pages/EqWindow.h"

#include "ModernLookAndFeel.h"
#include "I18n.h"
#include "ui/Icons.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/MusicTools.h"

#include <cmath>

EqWindow::EqWindow (LarimonAudioProcessor& p, ModernLookAndFeel& l, Tab initialTab) : processor (p), lf (l)
{
    setSize (860, 606);
    setTab (initialTab);
}

// Clears the borrowed pointer before its owner deletes the page, so getEqPage never returns a
// deleted object.
EqWindow::~EqWindow()
{
    eqPage = nullptr;
    page.reset();
}

juce::String EqWindow::tabKey (Tab tab)
{
    return tab == Tab::music ? "music" : tab == Tab::tools ? "tools" : "voice";
}

EqWindow::Tab EqWindow::tabFromKey (const juce::String& key)
{
    return key == "music" ? Tab::music : key == "tools" ? Tab::tools : Tab::voice;
}

void EqWindow::setTab (Tab tab)
{
    // The null test matters for the first call: current already starts as voice, so opening on
    // that tab would otherwise build nothing.
    if (page == nullptr || tab != current)
    {
        current = tab;
        eqPage = nullptr;
        page.reset();
        if (tab == Tab::tools)
            page = std::make_unique<MusicToolsPage> (processor, lf);
        else
        {
            auto eq = std::make_unique<EqPage> (processor, lf, tab == Tab::music);
            eq->onChange = [this] {
                // Reads current when the change happens, so edits on the music page are not
                // reported as voice changes.
                if (current == Tab::voice && onVoiceEqChanged)
                    onVoiceEqChanged();
            };
            // setTab deletes the EqPage whose callback is still running, so the switch waits for a
            // later message. The weak reference covers the window closing before that message
            // arrives.
            juce::WeakReference<EqWindow> weak (this);
            eq->onOpenMusicTools = [weak] {
                juce::MessageManager::callAsync ([weak] {
                    if (auto* w = weak.get())
                        w->setTab (Tab::tools);
                });
            };
            eqPage = eq.get();
            page = std::move (eq);
        }
        addAndMakeVisible (*page);
        // The window's size has not changed, so JUCE would not call this by itself and the new
        // page would keep empty bounds.
        resized();
    }
    // Runs even when the tab was already current. During the constructor no handler is set yet, so
    // the initial tab is not reported.
    if (onTabChanged)
        onTabChanged (tab);
    repaint();
}

void EqWindow::resized()
{
    // setSize in the constructor gets here before a page exists. At 860 x 606 the page gets 860 x
    // 562 below the 44 px strip.
    if (page != nullptr)
        page->setBounds (0, 44, getWidth(), juce::jmax (0, getHeight() - 44));
}

int EqWindow::tabAt (juce::Point<int> p) const
{
    for (int i = 0; i < 3; ++i)
        if (tabs[(size_t) i].contains (p))
            return i;
    return -1;
}

void EqWindow::mouseMove (const juce::MouseEvent& e)
{
    const int t = tabAt (e.getPosition());
    if (t != hovered)
    {
        hovered = t;
        setMouseCursor (t >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        repaint();
    }
}

void EqWindow::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void EqWindow::mouseDown (const juce::MouseEvent& e)
{
    const int t = tabAt (e.getPosition());
    // The cast relies on the tabs array having the order of the Tab values 0 to 2.
    if (t >= 0)
        setTab ((Tab) t);
}

void EqWindow::paint (juce::Graphics& g)
{
    const auto& p = lf.palette;
    const auto strip = tabs[0].getUnion (tabs[2]).expanded (3).toFloat();
    g.setColour (p.comboBg);
    g.fillRoundedRectangle (strip, 10.0f);
    g.setColour (p.comboBorder);
    g.drawRoundedRectangle (strip.reduced (0.5f), 10.0f, 1.0f);

    static const char* const labels[] = { NEEDS_TRANS ("Voice"), NEEDS_TRANS ("Music"), NEEDS_TRANS ("Music tools") };
    static const int icons[] = { 0, 11, 132 };
    const juce::Font font (13.0f, juce::Font::bold);
    for (int i = 0; i < 3; ++i)
    {
        const auto r = tabs[(size_t) i];
        const bool isCurrent = i == (int) current;
        if (isCurrent)
        {
            g.setColour (p.cardBgTop);
            g.fillRoundedRectangle (r.toFloat(), 8.0f);
            g.setColour (p.comboBorder);
            g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 8.0f, 1.0f);
        }
        else if (i == hovered)
        {
            g.setColour (p.cardBgBottom);
            g.fillRoundedRectangle (r.toFloat(), 8.0f);
        }
        const auto colour = isCurrent ? p.textPrimary : p.textSecondary;
        const auto label = TRANS (labels[i]);
        const int w = (int) std::ceil (font.getStringWidthFloat (label));
        // Centres icon and label as one block: 16 px icon, 7 px gap, then the text. For a 57 px
        // label in the first tab (centre 73) the block is 80 wide, so the icon starts at 33 and
        // the text at 56.
        const float x0 = (float) r.getCentreX() - (float) (w + 23) / 2.0f;
        StudioIcons::drawIcon (g, icons[i], { x0, (float) r.getCentreY() - 8.0f, 16.0f, 16.0f }, colour, 1.85f);
        g.setColour (colour);
        g.setFont (font);
        g.drawText (label, juce::Rectangle<float> (x0 + 23.0f, (float) r.getY(), (float) w + 2.0f, (float) r.getHeight()),
                    juce::Justification::centredLeft, false);
    }
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <memory>

class EqPage;
class LarimonAudioProcessor;
class ModernLookAndFeel;

// The EQ dialog's content: the tabs Voice, Music and Music tools over the current tab's page.
// Only the current tab's page exists. The host keeps the last tab (onTabChanged).
class EqWindow : public juce::Component
{
public:
    enum class Tab
    {
        voice = 0,
        music = 1,
        tools = 2
    };

    EqWindow (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, Tab initialTab);
    ~EqWindow() override;

    // Shows the tab's page (a new one unless it is the current tab) and reports the tab.
    void setTab (Tab tab);
    Tab getTab() const noexcept { return current; }
    juce::Component* getPage() const { return page.get(); }
    EqPage* getEqPage() const { return eqPage; }
    juce::Rectangle<int> getTabBounds (Tab tab) const { return tabs[(size_t) tab]; }

    // The tab property text of the host ("voice", "music", "tools") and back (anything else: voice).
    static juce::String tabKey (Tab tab);
    static Tab tabFromKey (const juce::String& key);

    std::function<void()> onVoiceEqChanged;
    std::function<void (Tab)> onTabChanged;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;

private:
    int tabAt (juce::Point<int> p) const;

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lf;
    Tab current = Tab::voice;
    std::unique_ptr<juce::Component> page;
    EqPage* eqPage = nullptr;
    int hovered = -1;
    std::array<juce::Rectangle<int>, 3> tabs { { { 3, 4, 140, 32 }, { 143, 4, 140, 32 }, { 283, 4, 196, 32 } } };

    JUCE_DECLARE_WEAK_REFERENCEABLE (EqWindow)
    JUCE_DECLARE_NON_COPYABLE (EqWindow)
};

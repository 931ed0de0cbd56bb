#include "assistant/ui/AssistantController.h"

#include "ModernLookAndFeel.h"

namespace assistant
{
// The panel of this version: a kit card that says the assistant comes later.
class AssistantController::Panel : public juce::Component
{
public:
    explicit Panel (ModernLookAndFeel& owner) : lookAndFeel (owner) { setOpaque (true); }

    void paint (juce::Graphics& g) override
    {
        const auto& p = lookAndFeel.palette;
        g.fillAll (p.sectionBg);
        g.setColour (p.sectionBorder);
        g.fillRect (0, 0, 1, getHeight());

        auto area = getLocalBounds().reduced (20, 18);
        g.setColour (p.textPrimary);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (TRANS ("Mirel Assistant"), area.removeFromTop (24), juce::Justification::centredLeft, true);
        area.removeFromTop (10);
        g.setColour (p.textSecondary);
        g.setFont (juce::Font (12.5f));
        g.drawFittedText (TRANS ("The assistant comes with a later version of Mirel Studio."),
                          area.removeFromTop (60), juce::Justification::topLeft, 4, 1.0f);
    }

private:
    ModernLookAndFeel& lookAndFeel;
};

AssistantController::AssistantController (ModernLookAndFeel& paletteOwner,
                                          juce::AudioProcessorValueTreeState& tree, juce::StringArray presetIds,
                                          juce::StringArray presetNames, juce::StringArray keys, Callbacks hooks,
                                          UiHost& uiHost)
    : parameters (tree),
      studioPresetParameterIds (std::move (presetIds)),
      studioPresetNames (std::move (presetNames)),
      themeKeys (std::move (keys)),
      callbacks (std::move (hooks)),
      host (uiHost),
      panel (std::make_unique<Panel> (paletteOwner))
{
}

AssistantController::~AssistantController() = default;

juce::Component& AssistantController::getPanel() { return *panel; }

void AssistantController::panelShown() { ++panelShownCount; }

void AssistantController::reloadPanel()
{
    ++reloadCount;
    panel->repaint();
}
} // namespace assistant

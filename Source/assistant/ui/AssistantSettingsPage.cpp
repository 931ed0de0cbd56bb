#include "assistant/ui/AssistantSettingsPage.h"

#include "ModernLookAndFeel.h"

namespace assistant::ui
{
AssistantSettingsPage::AssistantSettingsPage (ModernLookAndFeel& paletteOwner) : lookAndFeel (paletteOwner) {}

void AssistantSettingsPage::paint (juce::Graphics& g)
{
    g.setColour (lookAndFeel.palette.textSecondary);
    g.setFont (juce::Font (12.5f));
    g.drawFittedText (TRANS ("The assistant comes with a later version of Mirel Studio."),
                      getLocalBounds().reduced (12), juce::Justification::topLeft, 4, 1.0f);
}
} // namespace assistant::ui

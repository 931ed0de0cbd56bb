// The take editor's Voice tab: the voice panel in the mode's place, fed from the document.

#include "takes/editor/ui/TakeEditor.h"

#include "PluginProcessor.h"
#include "takes/editor/ui/TakeVoicePanel.h"

void TakeEditor::createVoicePanel()
{
    takeVoicePanel = std::make_unique<TakeVoicePanel> (lookAndFeel, processor);
    takeVoicePanel->onBeforeChange = [this] { pushUndo(); };
    takeVoicePanel->onChainChanged = [this] (const juce::var& value) {
        document.setChain (value);
        editsChanged();
    };
    takeVoicePanel->onCleanupChanged = [this] (const juce::var& value) {
        document.setCleanup (value);
        editsChanged();
    };
    // The panel draws its own status line.
    voiceStatusLabel.setVisible (false);
    panelScrollers[0].setViewedComponent (takeVoicePanel.get(), false);
}

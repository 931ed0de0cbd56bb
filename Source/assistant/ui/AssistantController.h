#pragma once

#include "assistant/AppState.h"
#include "assistant/UiHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class ModernLookAndFeel;

namespace assistant
{
// Ties the assistant to the main window. This version carries no assistant: its panel says that
// the assistant comes with a later version, and the controller only counts what the window asks.
class AssistantController
{
public:
    // The hooks through which the assistant reads the application and acts on the window.
    struct Callbacks
    {
        std::function<AppState()> appState;
        std::function<void (const juce::String& pageId)> openPage;
        std::function<void (int index)> loadStudioPreset;
        std::function<void()> savePreset;
        std::function<void()> openAssistantSettings;
        std::function<void()> closePanel;
        std::function<juce::String (const juce::String& themeKey)> themeDisplayName;
        std::function<void (const juce::StringArray& parameterIds)> highlightChanges;
        std::function<juce::String (const juce::String& presetName)> studioPresetDisplayName;
        std::function<juce::StringArray()> musicProfileKeys;
        std::function<void (const juce::String& profileKey)> applyMusicProfile;
        std::function<juce::String (const juce::String& profileKey)> musicProfileDisplayName;
    };

    AssistantController (ModernLookAndFeel& paletteOwner, juce::AudioProcessorValueTreeState& parameters,
                         juce::StringArray studioPresetParameterIds, juce::StringArray studioPresetNames,
                         juce::StringArray themeKeys, Callbacks callbacks, UiHost& host);
    ~AssistantController();

    // The chat panel; the window adds it as a hidden child and places it.
    juce::Component& getPanel();

    // The panel became visible.
    void panelShown();
    // The provider settings changed.
    void reloadPanel();

    int getPanelShownCount() const { return panelShownCount; }
    int getReloadCount() const { return reloadCount; }
    const Callbacks& getCallbacks() const { return callbacks; }
    UiHost& getHost() { return host; }
    // The parameter tree the assistant reads and changes.
    juce::AudioProcessorValueTreeState& getParameters() { return parameters; }
    const juce::StringArray& getStudioPresetNames() const { return studioPresetNames; }
    const juce::StringArray& getThemeKeys() const { return themeKeys; }

    static constexpr int panelWidth = 360;

private:
    class Panel;

    juce::AudioProcessorValueTreeState& parameters;
    const juce::StringArray studioPresetParameterIds, studioPresetNames, themeKeys;
    const Callbacks callbacks;
    UiHost& host;
    std::unique_ptr<Panel> panel;
    int panelShownCount = 0, reloadCount = 0;

    JUCE_DECLARE_NON_COPYABLE (AssistantController)
};
} // namespace assistant

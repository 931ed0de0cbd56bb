#pragma once

#include "assistant/AppState.h"
#include "assistant/AssistantSettings.h"
#include "assistant/AssistantTools.h"
#include "assistant/AssistantTurn.h"
#include "assistant/UiHost.h"
#include "I18n.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

namespace assistant
{
class AssistantSession;
class PatchApplier;
class ProviderClient;

namespace ui
{
class AssistantPanel;
class PatchCard;
} // namespace ui

// Ties the assistant to the main window: turns the user's text into a turn, and a finished turn
// into chat messages and cards. Message thread only.
class AssistantController : private i18n::Listener
{
public:
    // The hooks through which the assistant reads the application and acts on the window; any may
    // be empty, and an empty one is skipped.
    struct Callbacks
    {
        std::function<AppState()> makeAppState;
        std::function<void (const juce::String& pageId)> openPage;
        std::function<void (int index)> loadStudioPreset;
        std::function<void()> savePreset;
        std::function<void()> openAssistantSettings;
        std::function<void()> closePanel;
        std::function<juce::String (const juce::String& themeKey)> themeLabel;
        std::function<void (const juce::StringArray& parameterIds)> glowChanged;
        std::function<juce::String (const juce::String& presetName)> studioPresetLabel;
        juce::StringArray musicProfileKeys;
        std::function<void (const juce::String& profileKey)> loadMusicProfile;
        std::function<juce::String (const juce::String& profileKey)> musicProfileLabel;
    };

    // One sound card and what applying it means.
    struct CardData
    {
        ui::PatchCard* card = nullptr;
        std::vector<ToolResult::Change> changes;
        juce::String preset, profile;
        std::vector<int> changeIds; // of the last application, in order
    };

    AssistantController (ModernLookAndFeel& lookAndFeel, juce::AudioProcessorValueTreeState& parameters,
                         juce::StringArray soundParameterIds, juce::StringArray studioPresetNames,
                         juce::StringArray themeKeys, Callbacks callbacks, UiHost* host);
    ~AssistantController() override;

    // The chat panel; the window adds it as a hidden child and places it.
    ui::AssistantPanel& getPanel();

    // Reads the assistant settings again and connects anew.
    void reloadConnection();
    // The panel became visible.
    void panelOpened();
    void sendMessage (const juce::String& text);
    // Ends the running turn; nothing of it is delivered.
    void stopTurn();
    bool isReady (juce::String& missingField) const;
    void onTurnOutcome (const TurnOutcome& outcome, const AppState& snapshot);

    // The sound card operations.
    void applyCard (size_t index);
    void undoCard (size_t index);
    void listenCard (size_t index);
    void refreshCards();

    const std::vector<CardData>& getCards() const { return cards; }
    ui::PatchCard* getSetupCard() const { return setupCard; }
    PatchApplier& getApplier() { return *applier; }
    AssistantSession* getSession() { return session.get(); }
    std::shared_ptr<ProviderClient> getClient() const { return client; }
    const Settings& getSettings() const { return settings; }
    const ToolContext& getTools() const { return tools; }
    const Callbacks& getCallbacks() const { return callbacks; }
    UiHost* getHost() { return host; }

    static constexpr int panelWidth = 360;

private:
    void languageChanged() override;
    void showSetupCard();
    void removeSetupCard();
    void addSoundCard (const TurnOutcome& outcome, const AppState& snapshot);
    void addAppearanceCard (int changeId, const ToolResult& change, const juce::String& theme,
                            const juce::String& textSize, const juce::String& language);
    void glow (const CardData& data);
    juce::String presetLabel (const juce::String& name) const;
    juce::String profileLabel (const juce::String& key) const;
    juce::String providerName() const;

    ModernLookAndFeel& lookAndFeel;
    juce::AudioProcessorValueTreeState& parameters;
    const Callbacks callbacks;
    UiHost* host = nullptr;
    const juce::StringArray soundIds, presetNames, themeKeys;
    juce::StringArray describedIds;
    ToolContext tools;
    Settings settings;
    std::shared_ptr<ProviderClient> client;

    // Declared so that the session goes first, then the cards, the panel and the applier.
    std::unique_ptr<PatchApplier> applier;
    std::unique_ptr<ui::AssistantPanel> panel;
    std::vector<CardData> cards;
    ui::PatchCard* setupCard = nullptr;
    std::unique_ptr<AssistantSession> session;
    bool welcomed = false;

    JUCE_DECLARE_NON_COPYABLE (AssistantController)
};
} // namespace assistant

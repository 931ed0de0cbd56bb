#pragma once

#include "assistant/AssistantSettings.h"
#include "assistant/KeyStore.h"
#include "assistant/ProviderInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ModernLookAndFeel;

namespace mirel::platform
{
class JobQueue;
}

namespace assistant
{
class HttpTransport;
class ProviderClient;
} // namespace assistant

namespace assistant::ui
{
// Connects the assistant to a chat service: the provider chips, a form for the user's own
// OpenAI-compatible servers, the key, the model, a connection test and how far changes apply by
// themselves. Every change is saved at once and announced through onSettingsChanged. Keys are
// never refilled into an editor; only a has-key flag and the masked key are kept, read at load and
// after each key action.
class AssistantSettingsPage : public juce::Component, public juce::TextEditor::Listener
{
public:
    enum class FormMode : int
    {
        closed = 0,
        adding = 1,
        editing = 2
    };

    enum class StatusKind : int
    {
        none = 0,
        busy = 1,
        ok = 2,
        warning = 3,
        error = 4
    };

    struct HitRegion
    {
        enum class Kind : int
        {
            providerChip = 0,
            addChip = 1,
            modeOption = 2,
            keyLink = 3
        };
        juce::Rectangle<int> area;
        juce::String id;
        Kind kind = Kind::providerChip;
    };

    struct RowLabel
    {
        juce::Rectangle<int> area;
        juce::String title, subtitle;
    };

    static constexpr int maxMenuModels = 200;

    explicit AssistantSettingsPage (ModernLookAndFeel& paletteOwner);
    ~AssistantSettingsPage() override;

    // Called after every saved change.
    std::function<void()> onSettingsChanged;

    // Makes the transport of each model-list or test client; tests point it at their peers.
    std::function<std::shared_ptr<HttpTransport>()> makeTransport;

    // The model menu: the first maxMenuModels names, ids from 1, the current one ticked.
    static juce::PopupMenu modelMenu (const juce::StringArray& names, const juce::String& current);

    // The base address shown as an example.
    static const char* const exampleBaseUrl;

    // What the page shows, for its tests and the gallery.
    const std::vector<HitRegion>& hitRegions() const { return regions; }
    const std::vector<RowLabel>& rowLabels() const { return labels; }
    StatusKind statusKind() const { return status; }
    const juce::String& statusText() const { return statusMessage; }
    const juce::String& formError() const { return formErrorText; }
    FormMode formMode() const { return form; }
    const Settings& currentSettings() const { return settings; }
    juce::String keyLineText() const;
    juce::Rectangle<int> keyLineArea() const { return keyLineRect; }
    juce::Rectangle<int> formCardArea() const { return formCardRect; }

    // The steps behind the controls.
    void selectProvider (const juce::String& id);
    void saveKey();
    void deleteSavedKey();
    void commitModel();
    void fetchModelList();
    void testConnection();
    void openAddForm();
    void openEditForm();
    void closeForm();
    void saveCustomProvider();
    void removeCustomProvider();
    void setApplyMode (const juce::String& id);
    void setStatus (StatusKind kind, const juce::String& text);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

private:
    const ProviderInfo* currentProvider() const;
    void readKeyState();
    void keyNotSaved (KeySave outcome, bool askToUnlock);
    void saveAndNotify();
    void refresh();
    int layOut (int width);
    void act (const HitRegion& region);
    std::shared_ptr<ProviderClient> makeClient (const ProviderInfo& provider);
    void forgetFinishedClients();

    ModernLookAndFeel& lookAndFeel;
    Settings settings;
    std::vector<ProviderInfo> providers;

    juce::TextEditor keyEditor, modelEditor, formNameEditor, formAddressEditor, formModelEditor, formKeyEditor;
    juce::TextButton saveKeyButton, deleteKeyButton, modelListButton, testButton, saveButton, cancelButton, editButton,
        removeButton;

    FormMode form = FormMode::closed;
    StatusKind status = StatusKind::none;
    juce::String statusMessage, formErrorText;

    // The key of the current provider as far as the page shows it.
    bool keySaved = false, keyringLocked = false;
    juce::String maskedKey;
    bool unlockPending = false;

    std::vector<HitRegion> regions;
    int hovered = -1;
    std::vector<RowLabel> labels;
    juce::Rectangle<int> addressRect, keyLineRect, statusRect, formErrorRect, formCardRect;
    bool laying = false;

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);
    std::vector<std::weak_ptr<ProviderClient>> clients; // of the jobs started, cancelled at destruction
    std::unique_ptr<mirel::platform::JobQueue> jobs;
    std::unique_ptr<mirel::platform::JobQueue> keyringJobs; // the unlock prompt's wait, apart from the requests

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AssistantSettingsPage)
};
} // namespace assistant::ui

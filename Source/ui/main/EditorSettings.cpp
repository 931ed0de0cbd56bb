// File menu and the quit question.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "ui/ConfirmDialog.h"

namespace
{
// A callback that acts only while its window exists.
struct GuardedCallback
{
    juce::Component::SafePointer<LarimonAudioProcessorEditor> window;
    std::function<void()> onDone;
};
} // namespace

bool LarimonAudioProcessorEditor::isQuitConfirmationOpen() const
{
    return quitDialog != nullptr;
}

void LarimonAudioProcessorEditor::confirmQuit (std::function<void()> onDone)
{
    // A second request brings the open question forward and drops its action.
    if (quitDialog != nullptr)
    {
        studioModal->toFront (true);
        return;
    }

    QuitState state;
    state.recording = processor.recorder.recording.load();
    state.onAir = processor.isMixOutRunning()
                  || (livePage != nullptr && livePage->getCameraPill().state == 1);
    state.karaoke = false; // the karaoke window comes with the karaoke pages
    state.virtualCamera = livePage != nullptr; // the Livestream page owns the camera's picture
    if (settingsUnsaved())
        state.unsavedSettingsFile = settingsFileLocation().getFullPathName();

    GuardedCallback confirm { this, std::move (onDone) };
    juce::Component::SafePointer<LarimonAudioProcessorEditor> cancel (this);
    auto dialog = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), makeQuitConfirmOptions (state),
        [confirm] {
            auto* window = confirm.window.getComponent();
            if (window == nullptr)
                return;
            window->studioModal->close();
            // What was recorded is kept.
            if (window->processor.recorder.recording.load())
                window->processor.recorder.stop();
            if (confirm.onDone)
                confirm.onDone();
        },
        [cancel] {
            if (cancel != nullptr)
                cancel->studioModal->close();
        });
    quitDialog = dialog.get();
    studioModal->show (TRANS ("Quit Mirel Studio?"), {}, 10, std::move (dialog), 500);
}

void LarimonAudioProcessorEditor::closeFromDrawnButton()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
    {
        window->closeButtonPressed();
        return;
    }
    if (! context.application)
        return;
    confirmQuit ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
}

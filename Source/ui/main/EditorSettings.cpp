// Settings page, File menu and the quit question.
#include "ui/PluginEditor.h"

#include "PluginProcessor.h"
#include "ui/ConfirmDialog.h"

void LarimonAudioProcessorEditor::openSettingsPage() {}
void LarimonAudioProcessorEditor::showFileMenu() {}

bool LarimonAudioProcessorEditor::isQuitConfirmationOpen() const
{
    return quitQuestion != nullptr && studioModal->isVisible()
           && studioModal->getContent() == quitQuestion.getComponent();
}

void LarimonAudioProcessorEditor::confirmQuit (std::function<void()> onDone)
{
    if (isQuitConfirmationOpen())
    {
        studioModal->toFront (true);
        return;
    }

    QuitState state;
    state.recording = processor.recorder.recording.load();
    auto done = std::make_shared<std::function<void()>> (std::move (onDone));
    auto question = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), makeQuitConfirmOptions (state),
        [this, done] {
            studioModal->close();
            if (*done)
                (*done)();
        },
        [this] { studioModal->close(); });
    quitQuestion = question.get();
    studioModal->show (TRANS ("Quit Mirel Studio?"), {}, 10, std::move (question));
}

// The File menu: the recordings, and in the program the session file and the factory reset.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "StandaloneHost.h"
#include "ui/FactoryResetConfirm.h"
#include "ui/FileManagerShowing.h"
#include "ui/StudioToast.h"
#include "ui/main/SessionStateFile.h"

using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

namespace
{
// Returns at once and leaves the box open, so code after the call runs before the user has
// answered.
void showSessionAlert (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

// The item ids are the ones fileMenuItemChosen() switches on. None of them may be 0, which JUCE
// reports for a menu closed without a choice. The session items appear only with a device holder,
// and their handlers test for it again.
juce::PopupMenu LarimonAudioProcessorEditor::buildFileMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (TRANS ("Recordings"));
    menu.addItem (recordingsBrowser, TRANS ("Recordings & Preview..."));
    menu.addItem (recordingsFolder, TRANS ("Open WAV Recordings Folder..."));
    if (context.deviceHolder)
    {
        menu.addSeparator();
        menu.addSectionHeader (TRANS ("Session"));
        menu.addItem (saveState, TRANS ("Save current state... [Export every setting to a file]"));
        menu.addItem (loadState, TRANS ("Load a saved state... [Restore settings from a file]"));
        menu.addItem (factoryReset, TRANS ("Reset to default state [Restore factory settings]"));
    }
    return menu;
}

void LarimonAudioProcessorEditor::showFileMenu()
{
    // Attached to the button's area only: a click elsewhere in the window (the close button)
    // closes the menu and does what it would do without one.
    Self self (this);
    showIconPopupMenu (buildFileMenu(), this, localAreaToGlobal (layout.fileButton),
                       [self] (int id) { fileMenuItemChosen (self, id); });
}

// Takes a weak pointer because the menu answers later, when the editor may already be gone. Ids
// without a case are ignored.
void LarimonAudioProcessorEditor::fileMenuItemChosen (Self window, int itemId)
{
    auto* e = window.getComponent();
    if (e == nullptr || itemId == 0)
        return;
    switch (itemId)
    {
        case recordingsFolder: return e->openRecordingsFolder();
        case recordingsBrowser: return e->openRecordings ({}, false);
        case saveState: return e->saveSessionState();
        case loadState: return e->loadSessionState();
        case factoryReset: return e->confirmFactoryReset();
        default: return;
    }
}

void LarimonAudioProcessorEditor::openRecordingsFolder()
{
    // The last take's folder, selected in the file manager, while it is still there.
    const auto take = processor.recorder.getLastTake().folder;
    // A take whose folder was deleted or moved fails this test, and the recordings folder is
    // opened instead.
    if (take != juce::File() && take.isDirectory())
        return showInFileManager (take, true);

    const auto root = getRecordingsFolder();
    if (! root.isDirectory())
        root.createDirectory();
    // The disk is asked again instead of using the result of createDirectory(). A plain file
    // sitting at that path also ends up here, since it is not a directory.
    if (! root.isDirectory())
    {
        StudioToast::show (StudioToast::failure, TRANS ("Can't create folder %path%").replace ("%path%", root.getFullPathName()),
                           {}, 6000, nullptr);
        return;
    }
    showInFileManager (root, false);
}

void LarimonAudioProcessorEditor::showInFileManager (const juce::File& item, bool selected)
{
    // The hook that belongs to the mode, revealTake for a selected item and openFolder otherwise,
    // replaces the file manager call when it is set.
    if (const auto& hook = selected ? takeHooks.revealTake : takeHooks.openFolder)
        return hook (item);

    showInFileManagerOrSay (item, selected, this);
}

// Two routes: without session.chooseFile the holder does the whole job, and with it the file is
// chosen by the hook and written here.
void LarimonAudioProcessorEditor::saveSessionState()
{
    if (! context.deviceHolder)
        return;
    if (! session.chooseFile)
    {
        // The holder's chooser, its "lastStateFile" and its write through a temporary file.
        askStandaloneToSaveState();
        return;
    }
    Self self (this);
    session.chooseFile (true, standaloneLastStateFile(), [self] (const juce::File& file) {
        auto* e = self.getComponent();
        // An empty file means the choice was cancelled; nothing is remembered or written then.
        if (e == nullptr || file == juce::File())
            return;
        // Noted before the write, so the file stays remembered even when saving fails and the
        // alert comes up.
        rememberStandaloneStateFile (file);
        if (! mainwindow::saveStateFile (e->processor, file))
            showSessionAlert (TRANS ("Error whilst saving"), TRANS ("Couldn't write to the specified file!"));
    });
}

void LarimonAudioProcessorEditor::loadSessionState()
{
    if (! context.deviceHolder)
        return;
    Self self (this);
    // Shared by both choosers below. It ignores a cancelled choice and an editor that has closed
    // in the meantime.
    auto chosen = [self] (const juce::File& file) {
        if (auto* e = self.getComponent(); e != nullptr && file != juce::File())
            e->loadSessionStateFrom (file);
    };
    // Moving the callback is fine because this branch returns; the code below uses it only when it
    // has not been moved.
    if (session.chooseFile)
        return session.chooseFile (false, standaloneLastStateFile(), std::move (chosen));

    // The holder's chooser flow and texts; the file is read by loadSessionStateFrom.
    stateFileChooser = std::make_unique<juce::FileChooser> (TRANS ("Load a saved state"), standaloneLastStateFile(),
                                                            juce::String());
    // launchAsync() returns while the dialog is still open, and destroying a FileChooser ends its
    // dialog, so the object lives in a member and not on the stack.
    stateFileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                   [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
}

void LarimonAudioProcessorEditor::loadSessionStateFrom (const juce::File& file)
{
    rememberStandaloneStateFile (file);
    // Every result other than loaded gives the same message, whatever the cause. The file has been
    // remembered by then, as it is when saving.
    if (mainwindow::loadStateFile (processor, file) != mainwindow::StateLoad::loaded)
        showSessionAlert (TRANS ("Error whilst loading"), TRANS ("Couldn't read from the specified file!"));
}

// Confirming resets nothing on the spot: it sets factoryResetRequested and asks the program to
// quit. Cancelling only closes the modal.
void LarimonAudioProcessorEditor::confirmFactoryReset()
{
    if (! context.deviceHolder)
        return;
    Self self (this);
    auto card = std::make_unique<FactoryResetConfirm> (
        lookAndFeel.get(),
        [self] {
            // Runs after the card's own click handling.
            juce::MessageManager::callAsync ([self] {
                // The flag is set before the quit is asked for, so it is already in place when
                // shutdown begins. It does not depend on the editor, which may have closed before
                // this runs.
                factoryResetRequested.exchange (true);
                // A requestQuit hook takes the place of the application's own quit; the return
                // keeps both from running.
                if (auto* e = self.getComponent(); e != nullptr && e->session.requestQuit)
                    return e->session.requestQuit();
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        },
        [self] {
            if (auto* e = self.getComponent())
                e->studioModal->close();
        });
    studioModal->showCompact (TRANS ("Restore factory settings?"),
                              TRANS ("Use this when a setting seems stuck and nothing else helps"), 1, std::move (card), 600);
}

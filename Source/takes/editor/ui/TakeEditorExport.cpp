// The take editor's export bar actions: normalise and its target, the file type, the export with
// its save dialog, refusals and job, and the hand-over to the video maker.

#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "platform/FileManager.h"
#include "takes/export/ExportFormats.h"
#include "takes/export/LameLibrary.h"
#include "video/ui/VideoMakerWindow.h"
#include "ui/ConfirmDialog.h"
#include "ui/FileChooserPlacement.h"
#include "ui/OverlayDialog.h"
#include "ui/StudioToast.h"

// Drives the export bar, from loudness and file type choices to a finished file or an open video
// maker. An export runs through exportTake, exportChosen and checkExportName, then as a job on the
// pool, and its result comes back to exportFinished through a Delivery. The exporting flag goes up
// just before the job is posted and comes down when the result arrives, so a second export is
// turned away in between. Menu, dialog and job answers arrive later, so they reach the editor
// through a SafePointer or a Delivery. Making a video saves the edit first and then hides the
// editor's window behind the new one.
void TakeEditor::toggleNormalise()
{
    pushUndo();
    edit().normalize = ! edit().normalize;
    editsChanged();
}

ChoiceMenu TakeEditor::loudnessMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Loudness of the file");
    menu.note = TRANS ("What you hear is what you export. Louder files sound bigger in chats and on Facebook; streaming apps "
                       "turn anything above -14 LUFS down.");
    MenuSection section;
    const auto& e = document.edit();
    // A row is ticked only while normalising is on, so with it off no target looks chosen. The
    // levels are floats, hence the 0.01 tolerance instead of an exact comparison.
    for (const auto& t : takeexport::loudnessTargets)
        section.choices.push_back (MenuChoice::make (t.id, takeexport::loudnessTargetText (t.lufs), TRANS (t.detail),
                                                     e.normalize && std::abs (t.lufs - e.targetLufs) < 0.01f, true, 17));
    menu.sections.push_back (std::move (section));
    return menu;
}

void TakeEditor::loudnessChosen (int id)
{
    // Picking a target also turns normalising on, since the target means nothing without it. An id
    // that matches no target leaves both the edit and the undo history alone.
    for (const auto& t : takeexport::loudnessTargets)
        if (t.id == id)
        {
            pushUndo();
            edit().targetLufs = t.lufs;
            edit().normalize = true;
            editsChanged();
        }
}

ChoiceMenu TakeEditor::formatMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("File type");
    menu.note = TRANS ("MP3 plays everywhere. M4A is smaller at the same quality (iPhone's own format). WAV is for editing.");
    MenuSection section;
    // A null lame_init means the encoder is not loaded. Formats 0 and 1 depend on it and are then
    // listed but disabled, with the reason in place of the size text.
    const bool mp3 = mp3Encoder->lame_init != nullptr;
    for (int f = 0; f < exportFormatCount; ++f)
    {
        const bool missing = f <= 1 && ! mp3;
        // Menu ids are the format index plus one, which keeps 0 out of use: format 2 gets id 3,
        // and formatChosen turns 3 back into 2.
        section.choices.push_back (MenuChoice::make (
            f + 1, exportFormatNames (f),
            missing ? TRANS ("MP3 encoder (LAME) not found") : takeexport::aboutSizeText (f, document.edit(), takeAudio.get()),
            f == exportFormat, ! missing, 59));
    }
    menu.sections.push_back (std::move (section));
    return menu;
}

void TakeEditor::formatChosen (int id)
{
    // Keeps exportFormat a valid index from 0 to exportFormatCount - 1; any other id changes
    // nothing.
    if (id < 1 || id > exportFormatCount)
        return;
    exportFormat = id - 1;
    repaint();
}

void TakeEditor::showLoudnessMenu()
{
    // The choice arrives after this method has returned. If the editor has been deleted by then,
    // the SafePointer is null and the choice is dropped.
    juce::Component::SafePointer<TakeEditor> self (this);
    ChoiceMenu::show (loudnessMenu(), this, localAreaToGlobal (layout.loudnessTargetButton), [self] (int id) {
        if (auto* e = self.getComponent())
            e->loudnessChosen (id);
    });
}

void TakeEditor::showFormatMenu()
{
    juce::Component::SafePointer<TakeEditor> self (this);
    ChoiceMenu::show (formatMenu(), this, localAreaToGlobal (layout.fileType), [self] (int id) {
        if (auto* e = self.getComponent())
            e->formatChosen (id);
    });
}

void TakeEditor::renderNotice (bool video)
{
    StudioToast::show (StudioToast::notice, TRANS ("Edited voice"),
                       video ? TRANS ("The edited voice is still being rendered. Make the video once it is ready.")
                             : TRANS ("The edited voice is still being rendered. Export once it is ready."),
                       3500, this);
}

//==============================================================================
void TakeEditor::exportTake()
{
    if (takeAudio == nullptr || exporting)
        return;
    // The menu only disables the MP3 rows; it does not change a format that is already set. The
    // encoder is therefore checked again before a dialog is opened.
    if (exportFormat <= 1 && mp3Encoder->lame_init == nullptr)
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("Export"),
                           TRANS ("MP3 encoder (LAME) not found. Reinstall Mirel Studio or export M4A / WAV."), 4000, this);
        return;
    }
    processor.takePlayer.transport.stop();
    const int format = exportFormat;
    const auto initial = takeexport::suggestedExportFile (takeexport::exportFolder(), takeName, format);
    const auto pattern = "*." + takeexport::extensionFor (format);
    juce::Component::SafePointer<TakeEditor> self (this);
    // Shared by both dialog routes below. The chooser gives an empty File when it is cancelled,
    // and that ends the export without a message.
    auto chosen = [self, format] (const juce::File& file) {
        if (auto* e = self.getComponent(); e != nullptr && file != juce::File())
            e->exportChosen (file, format);
    };
    // When saveDialog is set it takes the place of the native chooser and must hand its result to
    // the same callback.
    if (saveDialog)
    {
        saveDialog (initial, pattern, chosen);
        return;
    }
    // Held in a member because the dialog is asynchronous: the FileChooser has to outlive this
    // call, or the dialog would go away with it.
    fileChooser = std::make_unique<juce::FileChooser> (TRANS ("Export"), initial, pattern);
    // The question before an existing file is replaced is the program's own (exportChosen).
    fileChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [chosen] (const juce::FileChooser& fc) { chosen (fc.getResult()); });
    centreOpenFileDialogOver (*this);
}

bool TakeEditor::refuseTakeFile (const juce::File& destination)
{
    // Returns true when the name was refused, and has then already told the user why; callers only
    // need to stop.
    if (! takeexport::isPartOfTake (document.folder(), destination))
        return false;
    StudioToast::show (StudioToast::failure, TRANS ("Export"), TRANS ("Pick another name: that file is part of the take"), 4000,
                       this);
    return true;
}

void TakeEditor::exportChosen (const juce::File& chosen, int format)
{
    // An existing file, under the name as typed or as corrected, is asked about here. The export
    // is of the format the dialog was opened for.
    exportFormat = format;
    // The extension is settled before exists() is asked, so the question concerns the file that
    // will really be written and not the name as typed.
    const auto target = takeexport::withFormatExtension (chosen, format);
    // A file of the take skips the replace question, because checkExportName refuses it anyway and
    // asking first would be misleading.
    if (! target.exists() || takeexport::isPartOfTake (document.folder(), target))
    {
        checkExportName (target);
        return;
    }
    // Destructive: Enter does not replace.
    const ConfirmDialog::Options options { 1, 61, TRANS ("Replace %name%?").replace ("%name%", target.getFileName()),
                                           TRANS ("A file with this name already exists in that folder."), {},
                                           TRANS ("Replace it"), 61, TRANS ("Cancel") };
    juce::Component::SafePointer<TakeEditor> self (this);
    const auto answer = [self, target] (bool replace) {
        if (auto* e = self.getComponent())
        {
            // Either answer closes the dialog; only a yes carries on to the export.
            if (auto* d = e->replaceDialog.getComponent())
                d->dismiss();
            if (replace)
                e->checkExportName (target);
        }
    };
    auto dialog = std::make_unique<ConfirmDialog> (&lookAndFeel, options, [answer] { answer (true); },
                                                   [answer] { answer (false); });
    replaceDialog = OverlayDialog::show (*this, &lookAndFeel, TRANS ("Export"), 61, std::move (dialog), 460, {});
}

void TakeEditor::checkExportName (const juce::File& destination)
{
    // The state is checked again because time has passed in the dialogs: the audio may have gone
    // or another export may have started since exportTake looked.
    if (refuseTakeFile (destination) || takeAudio == nullptr || exporting)
        return;
    // The mix's level comes from the audio read from the files it mixes: while they are read
    // again (the vocal line just switched), the export waits for them.
    if (loadsDelivered != loadsPosted)
    {
        // Only the destination is kept, and exporting stays false while waiting. A later name
        // chosen during the wait replaces this one.
        exportWhenLoaded = destination;
        return;
    }
    // A failed save does not stop the export.
    document.saveNow();
    exporting = true;
    // The job's own flag: a cancelled export leaves no raised flag behind for a later job.
    exportCancel = std::make_shared<std::atomic<bool>> (false);
    // The job reports into this same shared value, so it is reset before posting; otherwise the
    // bar would start from where the last export ended.
    progress->store (0.0f);
    repaint();

    takeexport::ExportRequest request;
    request.files = takeAudioFiles;
    // The edit holds juce::var values, which share their objects when copied plainly. The deep
    // copy keeps edits made during the export out of the file.
    request.edit = edit().deepCopy();
    request.audio = takeAudio;
    request.format = exportFormat;
    request.destination = destination;
    request.tags = { takeName, {}, "Recorded with Mirel Studio" };
    request.cancelFlag = exportCancel;
    request.progress = progress;
    const Delivery deliver (*this);
    const auto* lame = mp3Encoder;
    // The job works on its own copy of the request and touches no editor member. The encoder is
    // passed as a plain pointer, so it has to stay alive until the job ends.
    pool->post ([request, deliver, lame] (mirel::platform::JobQueue::Control&) {
        const auto result = takeexport::runExport (request, *lame);
        deliver ([result] (TakeEditor& e) { e.exportFinished (result); });
    });
}

void TakeEditor::exportFinished (const takeexport::ExportResult& result)
{
    // Cleared before the outcome is looked at, so success, failure and cancelling all allow the
    // next export. A cancelled one ends without a toast.
    exporting = false;
    repaint();
    if (result.ok)
    {
        StudioToast::show (StudioToast::done, TRANS ("Exported %name%").replace ("%name%", result.destination.getFileName()),
                           result.destination.getParentDirectory().getFullPathName(), 5000, this);
        const auto file = result.destination;
        // Runs on its own thread so that a slow file manager does not hold up the interface.
        juce::Thread::launch ([file] { mirel::platform::revealInFileManager (file); });
    }
    else if (! result.cancelled)
    {
        StudioToast::show (StudioToast::failure, TRANS ("Export"), result.error, 5000, this);
    }
}

void TakeEditor::cancelExport()
{
    // Only raises the flag. The editor counts as exporting until the job has noticed it and
    // exportFinished has run.
    exportCancel->store (true);
}

void TakeEditor::makeVideo()
{
    // Tested before the audio check so that the user is told to wait instead of seeing nothing
    // happen.
    if (needsRender())
    {
        renderNotice (true);
        return;
    }
    if (takeAudio == nullptr)
        return;
    document.saveNow();
    auto* window = openVideoMakerWindow (processor, lookAndFeel, document.folder(), edit(), false,
                                         isShowing() ? getScreenBounds() : juce::Rectangle<int>());
    if (window == nullptr)
        return;
    // The editor's window is hidden only once the video window exists; a failed opening above
    // leaves the editor visible. hiddenOwner tells the new window which one was hidden.
    if (auto* top = getTopLevelComponent(); top != nullptr && top->isVisible())
    {
        window->hiddenOwner = top;
        top->setVisible (false);
        window->resized();
        window->repaint();
    }
}

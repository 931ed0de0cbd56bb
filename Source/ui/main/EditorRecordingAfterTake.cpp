// The tracks guide and what happens after a take: punch-in, the saved-take dialog, deleting.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "takes/FormatDuration.h"
#include "takes/CompClips.h"
#include "takes/PunchIn.h"
#include "takes/TakeFolders.h"
#include "ui/ConfirmDialog.h"
#include "takes/ui/SavedTakeDialog.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "ui/StudioToast.h"
#include "ui/TextPanel.h"
#include "ui/main/MainWindowFunctions.h"

using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

namespace
{
// Stacks a text panel over a right-aligned button and works out its own height from them. The
// owner decides the width; the height follows the text, so a height set from outside lasts only
// until the next placeButton().
class GuideWithOptOut : public juce::Component
{
public:
    GuideWithOptOut (juce::AttributedString text, const juce::String& buttonText, std::function<void()> onOptOut)
        : panel (std::move (text))
    {
        button.setButtonText (buttonText);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.onClick = std::move (onOptOut);
        addAndMakeVisible (panel);
        addAndMakeVisible (button);
        // The 400 px width gives the text something to wrap to. The height of 1 is provisional:
        // this call runs resized(), and placeButton() then sets the real one.
        setSize (400, 1);
    }

    ~GuideWithOptOut() override = default;

    void resized() override
    {
        // Only the width is imposed. The panel keeps the height it has, and a later change of it
        // arrives through childBoundsChanged().
        panel.setBounds (0, 0, getWidth(), panel.getHeight());
        placeButton();
    }

    void childBoundsChanged (juce::Component* child) override
    {
        // Moving the button also lands here, from inside placeButton(). Reacting to the panel
        // alone keeps that from calling placeButton() again.
        if (child == &panel)
            placeButton();
    }

private:
    void placeButton()
    {
        const int w = juce::jmin (getWidth(), button.getBestWidthForHeight (32) + 28);
        button.setBounds (getWidth() - w, panel.getBottom() + 14, w, 32);
        // A changed height runs resized() and so this method once more; the second pass finds the
        // heights equal and stops. With the panel ending at 300, the button spans 314 to 346 and
        // the height becomes 348.
        if (getHeight() != button.getBottom() + 2)
            setSize (getWidth(), button.getBottom() + 2);
    }

    TextPanel panel;
    juce::TextButton button;
};
} // namespace

juce::AttributedString LarimonAudioProcessorEditor::tracksGuideText (int mask, double rate, const ThemePalette& pal)
{
    // The heading takes its number from stemFileCount() while the list below tests the bits
    // itself, so the two must agree on what a mask means.
    const int n = mainwindow::stemFileCount (mask);
    const juce::Font heading (11.5f, juce::Font::bold), fileFont (13.5f, juce::Font::bold), plain (13.5f);
    juce::AttributedString text;
    text.setLineSpacing (4.0f);
    text.setJustification (juce::Justification::topLeft);
    text.setWordWrap (juce::AttributedString::byWord);
    text.append (TRANS ("EACH TAKE IS A FOLDER WITH %n% FILES").replace ("%n%", juce::String (n)) + "\n", heading,
                 pal.textMuted);
    struct Entry
    {
        int bit;
        const char* file;
        const char* description;
    };
    // NEEDS_TRANS only marks the literals for translation and leaves them as they are; the lookup
    // happens at TRANS (e.description) in the loop. File names are not translated.
    const Entry entries[] = {
        { 1, "Mix.wav", NEEDS_TRANS ("voice + music + sound pads, exactly what the audience hears. Post this one as it is.") },
        { 2, "Vocal (processed).wav",
          NEEDS_TRANS ("your voice alone with tune, EQ, compressor and reverb. Put it over the original beat in CapCut / Premiere to balance voice and music yourself.") },
        { 4, "Vocal (dry).wav",
          NEEDS_TRANS ("the raw microphone (mono, 32-bit float, never clips) with no effects. For re-mixing later in a DAW with your own plugins.") },
        { 8, "Backing.wav",
          NEEDS_TRANS ("the music and sound pads without your voice, lined up with Vocal (processed). Together they make the Mix, so you can turn the music or the voice up afterwards.") },
    };
    int number = 0;
    for (const auto& e : entries)
    {
        // Mix.wav is listed whatever the mask says; the other files need their bit. Mask 5 (1 + 4)
        // gives "1.  Mix.wav" and "2.  Vocal (dry).wav", and so does mask 4, because the number
        // counts listed entries and not bits.
        if (e.bit != 1 && (mask & e.bit) == 0)
            continue;
        text.append (juce::String (++number) + ".  " + e.file, fileFont, pal.textPrimary);
        text.append ("  -  " + TRANS (e.description) + "\n", plain, pal.textSecondary);
    }
    text.append ("\n" + TRANS ("GOOD TO KNOW") + "\n", heading, pal.textMuted);
    text.append (TRANS ("All files start at the same instant: line them up at 0:00 and they stay in sync.") + "\n", plain,
                 pal.textPrimary);
    // The comparison figure uses mask 1, the mix alone, at the same sample rate. Replacing "%mb%"
    // first leaves "%mb1%" intact, since the shorter placeholder does not occur inside the longer
    // one.
    text.append (TRANS ("More tracks use more disk space: about %mb% MB per minute instead of %mb1% MB.")
                         .replace ("%mb%", juce::String (mainwindow::takeMegabytesPerMinute (mask, rate)))
                         .replace ("%mb1%", juce::String (mainwindow::takeMegabytesPerMinute (1, rate)))
                     + "\n",
                 plain, pal.textPrimary);
    text.append (TRANS ("Not editing videos? Right-click Audio Rec and go back to [1]: Mix.wav is all you need."), plain,
                 pal.accentBlue);
    return text;
}

// Shows the guide unconditionally. The opt-out flag is not read here, so honouring it is up to the
// caller.
void LarimonAudioProcessorEditor::showTracksGuide (int mask)
{
    const int n = mainwindow::stemFileCount (mask);
    const auto text = tracksGuideText (mask, processor.getSampleRate(), lookAndFeel->palette);
    Self self (this);
    auto guide = std::make_unique<GuideWithOptOut> (text, TRANS ("Don't show again"), [self] {
        if (auto* e = self.getComponent())
            e->optOutOfTracksGuide();
    });
    studioModal->prepare (TRANS ("Recording %n% tracks").replace ("%n%", juce::String (n)),
                          TRANS ("What each file is for"), 2, 560);
    studioModal->open (std::move (guide));
}

void LarimonAudioProcessorEditor::optOutOfTracksGuide()
{
    // A ValueTree copy refers to the same shared data, so setting the property on this local
    // changes the processor's state. The null undo manager keeps the choice out of any undo
    // history.
    auto state = processor.parameters.state;
    if (! (bool) state.getProperty ("recordTracksGuideHidden", false))
        state.setProperty ("recordTracksGuideHidden", true, nullptr);
    studioModal->close();
}

//==============================================================================
std::pair<juce::String, juce::String> LarimonAudioProcessorEditor::savedTakeReport (const juce::File& folder,
                                                                                    double seconds) const
{
    const auto files = takes::countTakeFiles (folder);
    auto title = TRANS ("Saved %duration%").replace ("%duration%", formatDuration (seconds));
    // A report of lost audio takes the place of the file count and size, which appear only when
    // there is no such text.
    auto message = savedTakeLossText (processor.recorder);
    if (message.isEmpty())
        message = TRANS ("%n% files, %size%")
                      .replace ("%n%", juce::String (files.count))
                      .replace ("%size%", formatDecimalSize (files.bytes));
    return { title, message };
}

juce::Component* LarimonAudioProcessorEditor::takeCardAnchor (bool karaokeContext)
{
    // The karaoke window can be missing or hidden even for a karaoke take; the card then goes over
    // the editor.
    if (karaokeContext && karaokeWindow != nullptr && karaokeWindow->isShowing())
        return karaokeWindow.get();
    return this;
}

// An armed punch-in gets the take first. The saved-take dialog follows when none was armed or when
// the phrase could not be put in, so the recording stays within reach either way.
void LarimonAudioProcessorEditor::showSavedTake (const juce::File& folder, double seconds, bool karaokeContext)
{
    auto& punch = pendingPunchIn();
    if (punch.armed)
    {
        // The request is copied out before the shared record is reset. Resetting before the
        // attempt makes a punch-in good for one take: a failure is not retried with the next
        // recording, nor when this method runs again for the same take after a cancelled delete.
        const CompStretchRequest request { punch.targetFolder, punch.start, punch.end };
        punch = {};
        TakeEdit::Comp comp;
        TakeAlignment alignment;
        juce::String error;
        if (compStretchFromTake (request, folder, comp, alignment, error))
        {
            // The match is a fraction shown as a whole percentage: 0.934 becomes 93, and the sign
            // after "%pct%" stays in the text to give "93%".
            StudioToast::show (StudioToast::done, TRANS ("Phrase sung again put in"),
                               TRANS ("\"%1\" now has the new phrase (music matched %pct%%). The short recording stays in Recordings.")
                                   .replace ("%1", request.take.getFileName())
                                   .replace ("%pct%", juce::String ((int) std::lround (alignment.correlation * 100.0f))),
                               6000, this);
            openTakeEditor (request.take);
            return;
        }
        StudioToast::show (StudioToast::failure, TRANS ("Can't put the phrase in"), TRANS (error), 7000, this);
    }

    const auto [title, message] = savedTakeReport (folder, seconds);

    auto dialog = std::make_unique<SavedTakeDialog> (lookAndFeel.get(), folder, karaokeContext);
    Self self (this);
    dialog->onRenamed = [self] (const juce::File& oldFolder, const juce::File& newFolder) {
        // Only a rename of the most recent take moves the remembered path. The emptiness test
        // keeps an unset path from matching an invalid File.
        if (auto* e = self.getComponent())
            if (juce::File (e->lastTakeFolder) == oldFolder && e->lastTakeFolder.isNotEmpty())
                e->lastTakeFolder = newFolder.getFullPathName();
    };
    dialog->onAction = [self] (int id, const juce::File& take) {
        if (auto* e = self.getComponent())
            e->handleSavedTakeAction (id, take);
    };
    dialog->onDelete = [self, seconds, karaokeContext] (const juce::File& take) {
        // Deferred so that the dialog's callback has returned before confirmDeleteTake() puts
        // another card into the same modal. The editor may be gone by then, hence the pointer
        // check.
        juce::MessageManager::callAsync ([self, take, seconds, karaokeContext] {
            if (auto* e = self.getComponent())
                e->confirmDeleteTake (take, seconds, karaokeContext);
        });
    };
    dialog->onClose = [self] {
        if (auto* e = self.getComponent())
            e->studioModal->close();
    };
    // The anchor is changed for this one showCompact() call and set back to the editor right
    // after, so later cards do not inherit the karaoke window.
    studioModal->anchor = takeCardAnchor (karaokeContext);
    studioModal->showCompact (title, message, 2, std::move (dialog), 520);
    studioModal->anchor = this;
}

void LarimonAudioProcessorEditor::handleSavedTakeAction (int action, const juce::File& take)
{
    studioModal->close();
    Self self (this);
    juce::MessageManager::callAsync ([self, action, take] {
        auto* e = self.getComponent();
        if (e == nullptr)
            return;
        // Any id other than makeVideo and seeTake ends in the file manager, so a new action needs
        // its own branch before the last one.
        if (action == SavedTakeDialog::makeVideo)
            e->openVideoMaker (take, e);
        else if (action == SavedTakeDialog::seeTake)
            e->openRecordings (take, true);
        else
            e->showInFileManager (take, true);
    });
}

// Ends in one of three ways: confirming runs deleteTake(), while cancelling or dismissing the card
// leads back to showSavedTake(). The duration and karaoke flag are carried along only for that
// return trip.
void LarimonAudioProcessorEditor::confirmDeleteTake (const juce::File& take, double seconds, bool karaokeContext)
{
    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 68;
    o.title = TRANS ("\"%1\" will be deleted permanently").replace ("%1", take.getFileName());
    o.message = TRANS ("The take you just recorded is deleted from your disk. **This can't be undone.**");
    o.confirmText = TRANS ("Delete permanently");
    o.confirmIcon = 68;
    o.cancelText = TRANS ("Keep it");

    Self self (this);
    // Shared by both button callbacks and the close handler below, which uses it to tell a pressed
    // button from a dismissal. It must be set before anything closes the modal, as deleteTake()
    // does at once.
    auto answered = std::make_shared<bool> (false);
    auto card = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), o,
        [self, take, karaokeContext, answered] {
            *answered = true;
            if (auto* e = self.getComponent())
                e->deleteTake (take, karaokeContext);
        },
        [self, take, seconds, karaokeContext, answered] {
            *answered = true;
            juce::MessageManager::callAsync ([self, take, seconds, karaokeContext] {
                if (auto* e = self.getComponent())
                    e->showSavedTake (take, seconds, karaokeContext);
            });
        });
    // Taken before ownership of the card moves to the modal. It turns null when the card is
    // destroyed and otherwise identifies this card in the close handler.
    juce::Component::SafePointer<juce::Component> shown (card.get());
    studioModal->anchor = takeCardAnchor (karaokeContext);
    studioModal->showCompact (TRANS ("Delete this recording?"), {}, 2, std::move (card), 480);
    studioModal->anchor = this;

    // Dismissing the card (its close button, a click beside it) brings the saved-take dialog back.
    auto previous = studioModal->onClose;
    // Wraps the callback installed before and puts it back on the first close, so the wrapper
    // serves a single card.
    studioModal->onClose = [self, previous, shown, answered, take, seconds, karaokeContext] {
        auto* e = self.getComponent();
        if (e == nullptr)
            return;
        // Evaluated while the modal still holds its content. After "Keep it" the flag is true and
        // this is false, so only the cancel callback reopens the dialog; without the flag it would
        // be opened twice.
        const bool dismissed = ! *answered && shown != nullptr && e->studioModal->getContent() == shown.getComponent();
        // Reinstalling the earlier callback ends this one: everything it needs is copied first.
        const auto restored = previous;
        const auto keep = std::make_tuple (self, take, seconds, karaokeContext);
        e->studioModal->onClose = restored;
        if (restored)
            restored();
        auto [owner, folder, length, inKaraoke] = keep;
        // The captures are spelled out as initialisers because lambdas could not capture
        // structured bindings by name before C++20.
        if (dismissed)
            juce::MessageManager::callAsync ([owner = owner, folder = folder, length = length, inKaraoke = inKaraoke] {
                if (auto* ed = owner.getComponent())
                    ed->showSavedTake (folder, length, inKaraoke);
            });
    };
}

void LarimonAudioProcessorEditor::deleteTake (const juce::File& take, bool karaokeContext)
{
    studioModal->close();
    const auto name = take.getFileName();
    const juce::File loaded (processor.takePlayer.loadedPath);
    // The player may have loaded the folder itself or a file inside it. Unloading comes before the
    // delete because a file still held open can block its removal on some platforms.
    if (processor.takePlayer.hasTake() && (loaded == take || loaded.isAChildOf (take)))
        processor.takePlayer.unload();

    const bool allowed = takes::isDeletableTake (take, getRecordingsFolder());
    // The short circuit means nothing is removed unless isDeletableTake() accepted the folder.
    // Symbolic links are not followed, and success also requires that the folder is really gone.
    const bool deleted = allowed && take.deleteRecursively (false) && ! take.exists();
    // The remembered path is dropped only after a successful delete; after a failure it still
    // names an existing take.
    if (deleted && juce::File (lastTakeFolder) == take && lastTakeFolder.isNotEmpty())
        lastTakeFolder.clear();
    if (deleted)
        showTakeToast (StudioToast::done, TRANS ("Deleted"), name, 4000, karaokeContext);
    else
        showTakeToast (StudioToast::failure, TRANS ("Delete"),
                       TRANS ("Can't delete %name%").replace ("%name%", "\"" + name + "\""), 4000, karaokeContext);
}

// Bringing sounds onto pads (file drops, the open dialog, the Add sound menu) and the pad dialogs.

#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "quick/QuickActions.h"
#include "ui/QuickDialogs.h"
#include "ui/ShortcutCapture.h"
#include "ui/StudioModal.h"
#include "ui/TextPanel.h"

namespace
{
// NEEDS_TRANS only marks the text for translation; the lookup happens in TRANS where the title is
// shown, so it follows the language in use then.
const char* const loadErrorTitle = NEEDS_TRANS ("Could not load the sound");
// The subtitle in showRenameBox spells out the same 24, so the two must change together.
constexpr int maxNameLength = 24;

juce::String loadErrorText (const juce::File& file, const juce::String& error)
{
    return file.getFileName() + "\n" + error;
}
} // namespace

bool SoundEffectsPanel::hasSoundExtension (const juce::String& path)
{
    static const juce::StringArray extensions { "wav", "mp3", "flac", "ogg", "aif", "aiff" };
    // The dot is cut off and case is ignored, so "Song.MP3" matches "mp3". Only the name is looked
    // at, never the file.
    const auto ext = juce::File::createFileWithoutCheckingPath (path).getFileExtension().fromFirstOccurrenceOf (".", false, false);
    return extensions.contains (ext, true);
}

// One usable file is enough to accept the drag; filesDropped tests each file again and skips the
// others.
bool SoundEffectsPanel::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& f : files)
        if (hasSoundExtension (f))
            return true;
    return false;
}

// dropTarget holds the index of the pad under the pointer, -1 elsewhere on the panel, where a drop
// makes new pads, and -2 when no drag is going on. It repaints only on a change, since moves come
// in quick succession.
void SoundEffectsPanel::fileDragMove (const juce::StringArray&, int x, int y)
{
    const auto t = targetAt (x, y);
    const bool onPad = t.kind == 2 || t.kind == 3 || t.kind == 5 || t.kind == 6 || t.kind == 7;
    const int target = onPad ? t.index : -1;
    if (target == dropTarget)
        return;
    dropTarget = target;
    repaint();
}

void SoundEffectsPanel::fileDragExit (const juce::StringArray&)
{
    dropTarget = -2;
    repaint();
}

void SoundEffectsPanel::filesDropped (const juce::StringArray& files, int x, int y)
{
    // Finds the target anew from the drop point, then keeps it in a local, because the member is
    // reset before any sound is loaded.
    fileDragMove (files, x, y);
    const int target = dropTarget;
    dropTarget = -2;
    bool added = false;
    // Off the pads each usable file makes a new pad; on a pad only the first one is used. Dropping
    // a.wav, b.txt and c.mp3 on free space adds two pads, on a pad it sets a.wav. The first
    // failure ends the loop, and pads added before it stay.
    for (const auto& path : files)
    {
        if (! hasSoundExtension (path) || ! juce::File::isAbsolutePath (path))
            continue;
        const juce::File file (path);
        // A FIFO or device named like a sound would block the decoder.
        if (! mirel::platform::isRegularFile (file))
            continue;
        juce::String error;
        const bool ok = target < 0 ? quickActions.addPadFromFile (file, error) >= 0
                                   : quickActions.setPadSound (target, file, error);
        if (! ok)
        {
            showLoadError (TRANS (loadErrorTitle), loadErrorText (file, error));
            break;
        }
        if (target >= 0)
            break;
        added = true;
    }
    if (added && tab == libraryTab)
        setTab (mySoundsTab);
    updateLayout();
    // Comes after updateLayout because scrollToEnd works from contentHeight.
    if (added)
        scrollToEnd();
}

void SoundEffectsPanel::scrollToEnd()
{
    // Content of 900 px in an area of 400 scrolls to 500; content shorter than the area stays at
    // 0.
    scrollY = juce::jmax (0, contentHeight - contentArea.getHeight());
    repaint();
}

juce::File SoundEffectsPanel::soundChooserFolder()
{
    if (const auto music = mirel::platform::musicFolder(); music.isDirectory())
        return music;
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void SoundEffectsPanel::chooseSoundFile (int padIndex)
{
    // Held in a member because launchAsync returns at once and the chooser must live until the
    // dialog has answered.
    fileChooser = std::make_unique<juce::FileChooser> (TRANS ("Choose a sound"), soundChooserFolder(),
                                                       "*.wav;*.mp3;*.flac;*.ogg;*.aif;*.aiff", true);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [receive = soundFileReceiver (padIndex)] (const juce::FileChooser& chooser) {
                                  receive (chooser.getResult());
                              });
}

// The receiver holds a SafePointer, which turns null when the panel is deleted, so an answer that
// comes later is dropped. A negative index stands for a new pad.
std::function<void (const juce::File&)> SoundEffectsPanel::soundFileReceiver (int padIndex)
{
    juce::Component::SafePointer<SoundEffectsPanel> self (this);
    return [self, padIndex] (const juce::File& file) {
        if (auto* panel = self.getComponent())
            panel->onSoundFileChosen (padIndex, file);
    };
}

void SoundEffectsPanel::onSoundFileChosen (int padIndex, const juce::File& file)
{
    // A cancelled dialog gives an empty File and ends here without an error message.
    if (file == juce::File() || ! mirel::platform::isRegularFile (file))
    {
        updateLayout();
        return;
    }
    juce::String error;
    const bool newPad = padIndex < 0;
    const bool ok = newPad ? quickActions.addPadFromFile (file, error) >= 0 : quickActions.setPadSound (padIndex, file, error);
    if (! ok)
        showLoadError (TRANS (loadErrorTitle), loadErrorText (file, error));
    else if (newPad && tab == libraryTab)
        setTab (mySoundsTab);
    updateLayout();
}

void SoundEffectsPanel::showAddSoundMenu()
{
    ChoiceMenu menu;
    menu.title = TRANS ("Add sound");
    menu.note = TRANS ("A PK library sound, or your own file (WAV, MP3, FLAC or OGG - up to 60 seconds)");
    menu.number = 5;
    MenuSection section;
    // The numbers 2 and 1 are what handleAddSoundMenu tests, whatever the order on screen.
    section.choices.push_back (MenuChoice::make (2, TRANS ("Pick from the PK library..."), {}, false, true, 1));
    section.choices.push_back (MenuChoice::make (1, TRANS ("Choose a file from this computer..."), {}, false, true, 1));
    menu.sections.push_back (std::move (section));
    showMenu (menu, [] (SoundEffectsPanel& panel, int choice) { panel.handleAddSoundMenu (choice); });
}

// Both ways go through runLater, so the next dialog opens after the menu's own callback has
// returned. Any other number does nothing.
void SoundEffectsPanel::handleAddSoundMenu (int choice)
{
    if (choice == 1)
        runLater ([] (SoundEffectsPanel& panel) { panel.chooseSoundFile (-1); });
    else if (choice == 2)
        runLater ([] (SoundEffectsPanel& panel) {
            panel.showLibraryChooser (TRANS ("Add sound"), {}, [&panel] (const juce::String& id) {
                if (panel.quickActions.addLibraryPad (id) >= 0)
                {
                    panel.updateLayout();
                    panel.scrollToEnd();
                }
            });
        });
}

void SoundEffectsPanel::showLoadError (const juce::String& title, const juce::String& message)
{
    juce::AttributedString text;
    text.append (message, juce::Font (13.5f), lookAndFeel.palette.textSecondary);
    modal.show (title, {}, 5, std::make_unique<TextPanel> (text), 460);
}

void SoundEffectsPanel::showRenameBox (int padIndex)
{
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return;
    juce::Component::SafePointer<SoundEffectsPanel> self (this);
    auto* host = &modal;
    auto box = std::make_unique<QuickDialogs::RenameBox> (
        &lookAndFeel, quickActions.getPadDisplayName (padIndex),
        [self, host, padIndex] (juce::String text) {
            if (auto* panel = self.getComponent())
                panel->renamePad (padIndex, text);
            host->close();
        },
        maxNameLength);
    modal.showCompact (TRANS ("Rename pad"), TRANS ("Shown on the pad - up to 24 characters"), 5, std::move (box), 460);
}

void SoundEffectsPanel::renamePad (int padIndex, const juce::String& text)
{
    // Tested again, since the pads may have changed while the box was open.
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return;
    // Trimmed before it is cut, so leading spaces do not use up any of the 24 characters.
    quickActions.pads[(size_t) padIndex].name = text.trim().substring (0, maxNameLength);
    quickActions.saveAndNotify();
}

void SoundEffectsPanel::showShortcutCapture (const juce::String& subtitle, std::function<bool (const juce::KeyPress&)> onKey)
{
    auto* host = &modal;
    auto dialog = std::make_unique<QuickDialogs::ShortcutCapture> (lookAndFeel, quickActions, juce::KeyPress(), std::move (onKey),
                                                                    [host] { host->close(); });
    modal.showCompact (TRANS ("Set shortcut"), subtitle, 8, std::move (dialog), 480);
}

// Posts the work to the message thread, where it runs after the present event is done; if the
// panel is gone by then, the work is dropped.
void SoundEffectsPanel::runLater (std::function<void (SoundEffectsPanel&)> fn)
{
    juce::Component::SafePointer<SoundEffectsPanel> self (this);
    juce::MessageManager::callAsync ([self, fn = std::move (fn)] {
        if (auto* panel = self.getComponent())
            fn (*panel);
    });
}

// onMenuShown, when set, gets the menu before it opens. The handler runs only if the panel still
// exists when the choice arrives, so it may use its panel reference without a test.
void SoundEffectsPanel::showMenu (const ChoiceMenu& menu, std::function<void (SoundEffectsPanel&, int)> handler)
{
    if (onMenuShown)
        onMenuShown (menu);
    juce::Component::SafePointer<SoundEffectsPanel> self (this);
    ChoiceMenu::show (menu, this, {}, [self, handler = std::move (handler)] (int choice) {
        if (auto* panel = self.getComponent())
            handler (*panel, choice);
    });
}

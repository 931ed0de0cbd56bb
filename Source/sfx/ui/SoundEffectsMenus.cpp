// The pad options menu, the confirmations, the library chooser and the shortcut options.

#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/PanelDrawing.h"

#include "GlobalHotkeys.h"
#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"

#include <cmath>
#include <memory>

namespace
{
// The position in this list is part of the choice number in padMenu and is turned back into a gain
// in handlePadMenu. Both count on exactly 4 entries, so a new preset means changing them too.
constexpr float volumePresets[] = { 0.5f, 0.75f, 1.0f, 1.5f };
// The bases keep the number ranges apart: the fixed pad choices are 1 to 6, the volumes 30 to 33.
// Library sounds count up from 1000 in a menu of their own.
constexpr int firstVolumeChoice = 30, firstSoundChoice = 1000;
} // namespace

// Finds the preset to tick for a gain that need not be a preset itself. The strict comparison lets
// the earlier, lower preset win a tie: 1.25 is 0.25 away from both 1.0 and 1.5 and gives 1.0. The
// result is an element of the list unchanged, which is why padMenu can compare it with ==.
float SoundEffectsPanel::nearestVolumePreset (float gain)
{
    float best = volumePresets[0];
    for (const float preset : volumePresets)
        if (std::abs (preset - gain) < std::abs (best - gain))
            best = preset;
    return best;
}

// Builds the options for one pad; handlePadMenu acts on the numbers used here. An index out of
// range gives a menu without sections, and showPadMenu then opens nothing.
ChoiceMenu SoundEffectsPanel::padMenu (int padIndex) const
{
    ChoiceMenu menu;
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return menu;
    const auto& pad = quickActions.pads[(size_t) padIndex];
    const auto name = quickActions.getPadDisplayName (padIndex);
    menu.title = name;
    menu.note = pad.missing ? TRANS ("The sound file is missing - choose it again") : TRANS ("Sound pad options");
    menu.number = 5;
    MenuSection sound { TRANS ("Sound"), {} };
    // The present sound is named only if it comes from the library, which the source shows by its
    // "lib:" prefix.
    sound.choices.push_back (MenuChoice::make (6, TRANS ("Pick from the PK library..."), pad.source.startsWith ("lib:") ? name : juce::String()));
    sound.choices.push_back (MenuChoice::make (1, TRANS ("Choose a file from this computer..."), TRANS ("WAV, MP3, FLAC or OGG - up to 60 seconds")));
    MenuSection padSection { TRANS ("Pad"), {} };
    const bool hasKey = pad.key.isValid();
    padSection.choices.push_back (MenuChoice::make (3, TRANS ("Set shortcut..."), hasKey ? hotkeyDisplayText (pad.key) : TRANS ("None")));
    padSection.choices.push_back (MenuChoice::make (4, TRANS ("Remove shortcut"), {}, false, hasKey));
    padSection.choices.push_back (MenuChoice::make (2, TRANS ("Rename...")));
    padSection.choices.push_back (MenuChoice::make (5, TRANS ("Remove pad")));
    MenuSection volume { TRANS ("Pad volume"), {} };
    const float nearest = nearestVolumePreset (pad.gain);
    for (int i = 0; i < 4; ++i)
        volume.choices.push_back (MenuChoice::make (firstVolumeChoice + i, juce::String (juce::roundToInt (volumePresets[i] * 100.0f)) + "%", {},
                                    volumePresets[i] == nearest));
    menu.sections = { std::move (sound), std::move (padSection), std::move (volume) };
    return menu;
}

void SoundEffectsPanel::showPadMenu (int padIndex)
{
    const auto menu = padMenu (padIndex);
    if (menu.sections.empty())
        return;
    showMenu (menu, [padIndex] (SoundEffectsPanel& panel, int choice) { panel.handlePadMenu (padIndex, choice); });
}

// The pad is known by its index alone, so the range is checked again here, as pads may have been
// removed while the menu was open.
void SoundEffectsPanel::handlePadMenu (int padIndex, int choice)
{
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return;
    switch (choice)
    {
        case 6:
            // The chooser opens in a delayed call, after this handler has returned. The pads can
            // change before that, hence the second range check inside.
            runLater ([padIndex] (SoundEffectsPanel& panel) {
                if (! juce::isPositiveAndBelow (padIndex, (int) panel.quickActions.pads.size()))
                    return;
                // Passing the pad's present library id lets the chooser mark the sound in use.
                panel.showLibraryChooser (TRANS ("Pick from the PK library..."), panel.quickActions.getPadLibraryId (padIndex),
                                          [&panel, padIndex] (const juce::String& id) {
                                              panel.quickActions.setPadLibrarySound (padIndex, id);
                                          });
            });
            break;
        case 1: runLater ([padIndex] (SoundEffectsPanel& panel) { panel.chooseSoundFile (padIndex); }); break;
        case 3:
            showShortcutCapture (quickActions.getPadDisplayName (padIndex), [this, padIndex] (const juce::KeyPress& key) {
                return quickActions.setPadShortcut (padIndex, key);
            });
            break;
        // An empty key press clears the shortcut.
        case 4: quickActions.setPadShortcut (padIndex, {}); break;
        case 2: showRenameBox (padIndex); break;
        case 5: runLater ([padIndex] (SoundEffectsPanel& panel) { panel.confirmRemovePad (padIndex); }); break;
        default:
            // Turns the number back into a preset: choice 32 is index 2 and sets the gain to 1.0.
            // Any other number, such as from a menu closed without a choice, falls through without
            // a change.
            if (choice >= firstVolumeChoice && choice < firstVolumeChoice + 4)
            {
                quickActions.pads[(size_t) padIndex].gain = juce::jlimit (0.0f, 2.0f, volumePresets[choice - firstVolumeChoice]);
                // The gain is written straight into the pad, so saving and notifying has to be
                // asked for here.
                quickActions.saveAndNotify();
            }
            break;
    }
    updateLayout();
}

// Asks before a removal, and the note depends on the source: a library sound stays in the library,
// while for a pad with its own file the copy goes too.
ChoiceMenu SoundEffectsPanel::removePadMenu (int padIndex) const
{
    ChoiceMenu menu;
    if (! juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        return menu;
    menu.title = TRANS ("Remove pad") + " \"" + quickActions.getPadDisplayName (padIndex) + "\"?";
    menu.note = quickActions.pads[(size_t) padIndex].source.startsWith ("lib:") ? TRANS ("The sound stays in the Library tab")
                                                                                : TRANS ("Mirel's copy of the sound file is deleted too");
    menu.number = 5;
    MenuSection section;
    section.choices.push_back (MenuChoice::make (1, TRANS ("Remove pad"), {}, false, true, 68, lookAndFeel.palette.accentRed));
    section.choices.push_back (MenuChoice::make (2, TRANS ("Cancel")));
    menu.sections.push_back (std::move (section));
    return menu;
}

void SoundEffectsPanel::confirmRemovePad (int padIndex)
{
    const auto menu = removePadMenu (padIndex);
    if (menu.sections.empty())
        return;
    showMenu (menu, [padIndex] (SoundEffectsPanel& panel, int choice) { panel.handleRemovePad (padIndex, choice); });
}

// Anything but choice 1 leaves the pad alone. The range is checked again because the pad list may
// have become shorter while the question was open.
void SoundEffectsPanel::handleRemovePad (int padIndex, int choice)
{
    if (choice == 1 && juce::isPositiveAndBelow (padIndex, (int) quickActions.pads.size()))
        quickActions.removePad (padIndex);
    updateLayout();
}

// Fills ids next to the menu so that a choice can be turned back into a sound: choice 1000 + n
// stands for ids[n]. The list is emptied first, so the caller may pass one that was used before.
ChoiceMenu SoundEffectsPanel::libraryChooser (const juce::String& title, const juce::String& currentId,
                                              std::vector<juce::String>& ids) const
{
    const auto& library = quickActions.getLibrary();
    ChoiceMenu menu;
    menu.title = title;
    menu.note = TRANS ("Sounds not downloaded yet are in the Library tab");
    menu.number = 5;
    ids.clear();
    for (const auto& group : library.getGroups())
    {
        MenuSection section { PkLibrary::displayName (group), {} };
        // Passes true, so sounds hidden in the Library tab can still be picked for a pad.
        for (const auto* item : library.listItems (group.id, true))
        {
            // Skipped sounds use up no number. With two available sounds in the first group they
            // get 1000 and 1001, and the next group starts at 1002.
            if (! library.isAvailable (item->id))
                continue;
            const bool used = quickActions.findPadByLibraryId (item->id) >= 0;
            section.choices.push_back (MenuChoice::make (firstSoundChoice + (int) ids.size(), item->name,
                                         used ? TRANS ("Already on a pad") : formatSeconds (item->seconds), item->id == currentId,
                                         true, soundIconFor (item->id, item->group), groupColour (item->group, lookAndFeel.palette)));
            // Must follow the choice above, which takes its number from the size of ids before the
            // sound is added.
            ids.push_back (item->id);
        }
        // Leaves out the heading of a group that has no available sound.
        if (! section.choices.empty())
            menu.sections.push_back (std::move (section));
    }
    return menu;
}

// Opens the chooser and passes the id of the picked sound to onPick, which may be empty. The ids
// live in a shared pointer held by the callback, because the menu answers after this method has
// returned.
void SoundEffectsPanel::showLibraryChooser (const juce::String& title, const juce::String& currentId,
                                            std::function<void (const juce::String&)> onPick)
{
    auto ids = std::make_shared<std::vector<juce::String>>();
    const auto menu = libraryChooser (title, currentId, *ids);
    showMenu (menu, [ids, onPick = std::move (onPick)] (SoundEffectsPanel& panel, int choice) {
        // A number below 1000 gives a negative index and is ignored, so onPick runs only for a
        // real sound.
        const int index = choice - firstSoundChoice;
        if (index >= 0 && index < (int) ids->size() && onPick)
            onPick ((*ids)[(size_t) index]);
        panel.updateLayout();
    });
}

ChoiceMenu SoundEffectsPanel::shortcutOptionsMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Shortcut options");
    menu.note = TRANS ("Applause, laughs and PK music - in your stream and recordings");
    menu.number = 8;
    MenuSection section;
    section.choices.push_back (MenuChoice::make (2, TRANS ("Shortcuts work in other apps"),
                                 TRANS ("Press them while TikTok Live Studio or OBS is in front"), quickActions.globalHotkeys));
    const auto& key = quickActions.stopAllKey;
    section.choices.push_back (MenuChoice::make (3, TRANS ("Stop all shortcut..."), key.isValid() ? hotkeyDisplayText (key) : TRANS ("None")));
    menu.sections.push_back (std::move (section));
    return menu;
}

void SoundEffectsPanel::showShortcutOptions()
{
    showMenu (shortcutOptionsMenu(), [] (SoundEffectsPanel& panel, int choice) { panel.handleShortcutOptions (choice); });
}

// Choice 2 flips the setting at once, while choice 3 opens the capture dialog, whose result is the
// answer of setStopAllShortcut.
void SoundEffectsPanel::handleShortcutOptions (int choice)
{
    if (choice == 2)
    {
        quickActions.globalHotkeys = ! quickActions.globalHotkeys;
        // Runs after the flag is flipped, so that the registration is redone under the new
        // setting.
        quickActions.registerHotkeys();
        quickActions.saveAndNotify();
    }
    else if (choice == 3)
    {
        showShortcutCapture (TRANS ("Stop all sounds"),
                             [this] (const juce::KeyPress& key) { return quickActions.setStopAllShortcut (key); });
    }
    // Flipping the setting moves no pad or group, so a repaint does where the other handlers redo
    // the layout.
    repaint();
}

// Needs no index and always has its section, which is why confirmRestoreDefaults shows it without
// a check.
ChoiceMenu SoundEffectsPanel::restoreDefaultsMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Restore the default pads");
    menu.note = TRANS ("Replaces all pads with 8 sounds from the PK library");
    menu.number = 5;
    MenuSection section;
    section.choices.push_back (MenuChoice::make (1, TRANS ("Restore defaults"), TRANS ("Your own sounds are removed, with Mirel's copies of their files"),
                                 false, true, 51, lookAndFeel.palette.accentAmber));
    section.choices.push_back (MenuChoice::make (2, TRANS ("Cancel")));
    menu.sections.push_back (std::move (section));
    return menu;
}

void SoundEffectsPanel::confirmRestoreDefaults()
{
    showMenu (restoreDefaultsMenu(), [] (SoundEffectsPanel& panel, int choice) { panel.handleRestoreDefaults (choice); });
}

// Only choice 1 replaces the pads, and it then switches to the pads tab so that the result is in
// view. Cancel leaves pads and tab as they are.
void SoundEffectsPanel::handleRestoreDefaults (int choice)
{
    if (choice == 1)
    {
        quickActions.restoreDefaultPads();
        setTab (padsTab);
    }
    updateLayout();
}

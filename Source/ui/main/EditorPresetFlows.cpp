// Saving, renaming and deleting the user's own presets, in the window's modal.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetNames.h"
#include "presets/PresetReference.h"
#include "presets/StudioPresets.h"
#include "ui/ConfirmDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/StudioToast.h"

namespace
{
using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

// Both name boxes get this limit, and both dialog subtitles spell out 24 in their text, so a new
// limit means new subtitles as well.
constexpr int maxNameLength = 24;

// Dialog actions run after the dialog's own click handling: most of them replace or close it.
void postToWindow (Self self, std::function<void (LarimonAudioProcessorEditor&)> action)
{
    // The SafePointer is resolved when the queued message runs, not when it is posted: a window
    // closed in between simply drops the action. Callers capture by value, since their locals are
    // gone by then.
    juce::MessageManager::callAsync ([self, action = std::move (action)] {
        if (auto* e = self.getComponent())
            action (*e);
    });
}

juce::String presetInUse (const LarimonAudioProcessor& p) { return studiopresets::readUserPresetName (p); }
} // namespace

// Save, replace, rename and delete all open through here, in the one studioModal, which takes over
// the content. That sharing is why a dialog has to be closed before its answer opens another.
void LarimonAudioProcessorEditor::showPresetDialog (const juce::String& title, const juce::String& subtitle, int width,
                                                    std::unique_ptr<juce::Component> content)
{
    studioModal->showCompact (title, subtitle, 7, std::move (content), width);
    studioModal->anchor = this;
}

// Tries 1, 2, 3 and so on until findUserPreset reports no match: with "My preset 1" and "My preset
// 3" stored it returns "My preset 2". It searches the list in memory, so the caller refreshes that
// first.
juce::String LarimonAudioProcessorEditor::freeUserPresetName() const
{
    const auto stem = TRANS ("My preset");
    for (int n = 1;; ++n)
        if (const auto name = stem + " " + juce::String (n); findUserPreset (presetList.users, name) < 0)
            return name;
}

void LarimonAudioProcessorEditor::showSavePresetDialog (juce::String suggested)
{
    refreshPresetSources (false);
    auto name = suggested;
    if (name.isEmpty())
        name = presetInUse (processor);
    if (name.isEmpty())
        name = freeUserPresetName();

    Self self (this);
    auto box = std::make_unique<QuickDialogs::RenameBox> (
        lookAndFeel.get(), name,
        [self] (juce::String typed) {
            postToWindow (self, [typed] (LarimonAudioProcessorEditor& e) { e.saveUserPresetNamed (typed, false); });
        },
        maxNameLength);
    showPresetDialog (TRANS ("Save preset"), TRANS ("Saved under My presets in the Preset list - up to 24 characters"),
                      460, std::move (box));
}

// Runs once or twice per save. The first pass comes with replaceConfirmed false and, when the name
// is taken, ends in the replace question; agreeing calls it again with true, which skips that
// branch and writes.
void LarimonAudioProcessorEditor::saveUserPresetNamed (juce::String name, bool replaceConfirmed)
{
    const auto clean = sanitisePresetName (name);
    if (clean.isEmpty())
        return; // the dialog stays open

    // Another instance may have written the file while the dialog was open, so the clash is tested
    // against a fresh list.
    refreshPresetSources (false);
    if (const int i = findUserPreset (presetList.users, clean); i >= 0 && ! replaceConfirmed)
    {
        Self self (this);
        confirmReplacePreset (
            presetList.users[(size_t) i],
            [self, clean] {
                if (auto* e = self.getComponent())
                    e->saveUserPresetNamed (clean, true);
            },
            [self, clean] {
                if (auto* e = self.getComponent())
                    e->showSavePresetDialog (clean);
            });
        return;
    }

    studioModal->close();
    // The values are captured at this moment, so a sound changed while a dialog was open is saved
    // as it is now.
    const UserPreset preset { clean, processor.capturePresetValues() };
    if (! preset.saveTo (userPresetsFile()))
    {
        StudioToast::show (StudioToast::failure, TRANS ("Preset not saved"),
                           TRANS ("Mirel could not write to its data folder"), 5000, this);
        return;
    }
    // The reference moves after a successful write; a failed one has returned above with the old
    // reference intact. It is set before the refresh because filling the combo selects by that
    // reference.
    setUserPresetReference (processor, clean);
    processor.setPresetReference();
    refreshPresetSources (true);
    syncPresetSelection();
    StudioToast::show (StudioToast::done, TRANS ("Preset saved"),
                       TRANS ("\"%1\" is in My presets").replace ("%1", clean), 3600, this);
}

// Both answers close the question before running their callback. The other way round, a callback
// that opens the name box again would have it closed at once, since both use the same modal.
void LarimonAudioProcessorEditor::confirmReplacePreset (const UserPreset& existing, std::function<void()> onReplace,
                                                        std::function<void()> onChooseAnother)
{
    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 100;
    o.title = TRANS ("The saved \"%1\" takes the current sound").replace ("%1", existing.name);
    o.message = TRANS ("Its old sound can't be brought back. To keep both, choose another name.");
    o.confirmText = TRANS ("Replace it");
    o.confirmIcon = 100;
    o.cancelText = TRANS ("Choose another name");

    Self self (this);
    auto dialog = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), o,
        [self, onReplace] {
            postToWindow (self, [onReplace] (LarimonAudioProcessorEditor& e) {
                e.studioModal->close();
                if (onReplace)
                    onReplace();
            });
        },
        [self, onChooseAnother] {
            postToWindow (self, [onChooseAnother] (LarimonAudioProcessorEditor& e) {
                e.studioModal->close();
                if (onChooseAnother)
                    onChooseAnother();
            });
        });
    showPresetDialog (TRANS ("Replace preset?"), {}, 500, std::move (dialog));
}

// An empty oldName stands for the preset in use. suggested is filled when the user comes back from
// the replace question: the box then shows the rejected name, while old still tells which preset
// is being renamed.
void LarimonAudioProcessorEditor::showRenamePresetDialog (juce::String suggested, juce::String oldName)
{
    const auto old = oldName.isNotEmpty() ? oldName : presetInUse (processor);
    if (findUserPreset (presetList.users, old) < 0)
        return; // an online or built-in preset keeps its name

    Self self (this);
    auto box = std::make_unique<QuickDialogs::RenameBox> (
        lookAndFeel.get(), suggested.isNotEmpty() ? suggested : old,
        [self, old] (juce::String typed) {
            postToWindow (self, [typed, old] (LarimonAudioProcessorEditor& e) { e.renameUserPresetTo (typed, false, old); });
        },
        maxNameLength);
    showPresetDialog (TRANS ("Rename preset"), TRANS ("Up to 24 characters"), 460, std::move (box));
}

void LarimonAudioProcessorEditor::renameUserPresetTo (juce::String newName, bool replaceConfirmed, juce::String oldName)
{
    const auto target = sanitisePresetName (newName);
    // Two names are kept apart: old is the preset being renamed, current the one the processor
    // refers to. They differ when the picker renames a preset that is not in use.
    const auto current = presetInUse (processor);
    const auto old = oldName.isNotEmpty() ? oldName : current;
    if (target.isEmpty() || old.isEmpty())
        return;

    refreshPresetSources (false);
    const auto file = userPresetsFile();
    // A change of letter case alone is not a clash: for "warm" to "Warm" the second test skips
    // this branch, which could otherwise ask to replace the preset with itself and then delete it.
    if (const int i = findUserPreset (presetList.users, target); i >= 0 && ! equalsIgnoringCase (target, old))
    {
        if (! replaceConfirmed)
        {
            Self self (this);
            confirmReplacePreset (
                presetList.users[(size_t) i],
                [self, target, old] {
                    if (auto* e = self.getComponent())
                        e->renameUserPresetTo (target, true, old);
                },
                [self, target, old] {
                    if (auto* e = self.getComponent())
                        e->showRenamePresetDialog (target, old);
                });
            return;
        }
        // The replaced preset goes, and its star with it: the renamed one keeps only its own.
        deleteUserPreset (target, file);
        removeUserPresetFavorite (target, presetFavoritesFile());
        // Example: "Warm" is in use and "Bright" is renamed to "Warm". The sound behind the
        // reference is gone, so the reference is cleared instead of pointing at what was "Bright".
        if (equalsIgnoringCase (target, current))
        {
            setUserPresetReference (processor, {});
            processor.clearPresetReference();
        }
    }

    studioModal->close();
    // This comparison respects case, so "warm" to "Warm" is still written, while an unchanged name
    // needs no write and goes on to the refresh.
    if (target != old && ! renameUserPreset (old, target, file))
    {
        StudioToast::show (StudioToast::failure, TRANS ("Preset not renamed"),
                           TRANS ("Mirel could not write to its data folder"), 5000, this);
        refreshPresetSources (true);
        return;
    }
    renameUserPresetFavorite (old, target, presetFavoritesFile());
    if (equalsIgnoringCase (old, current))
        setUserPresetReference (processor, target);
    refreshPresetSources (true);
    syncPresetSelection();
}

// The name is settled here and captured, so the preset named in the question is the one deleted,
// whatever is in use by the time of the answer.
void LarimonAudioProcessorEditor::confirmDeletePreset (juce::String name)
{
    const auto n = name.isNotEmpty() ? name : presetInUse (processor);
    if (findUserPreset (presetList.users, n) < 0)
        return;

    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 68;
    o.title = TRANS ("\"%1\" will be removed from My presets").replace ("%1", n);
    o.message = TRANS ("Your current sound stays as it is.");
    o.confirmText = TRANS ("Delete preset");
    o.confirmIcon = 68;
    o.cancelText = TRANS ("Keep it");

    Self self (this);
    auto dialog = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), o,
        [self, n] {
            postToWindow (self, [n] (LarimonAudioProcessorEditor& e) {
                e.studioModal->close();
                e.deleteUserPresetNamed (n);
            });
        },
        [self] { postToWindow (self, [] (LarimonAudioProcessorEditor& e) { e.studioModal->close(); }); });
    showPresetDialog (TRANS ("Delete preset?"), {}, 500, std::move (dialog));
}

void LarimonAudioProcessorEditor::deleteUserPresetNamed (juce::String name)
{
    const auto current = presetInUse (processor);
    const auto n = name.isNotEmpty() ? name : current;
    if (n.isEmpty())
        return;
    deleteUserPreset (n, userPresetsFile());
    removeUserPresetFavorite (n, presetFavoritesFile());
    if (equalsIgnoringCase (n, current))
    {
        // The parameters keep their values: only the reference goes.
        setUserPresetReference (processor, {});
        processor.clearPresetReference();
    }
    // With no user reference left, the selection falls back to the online key or the built-in
    // parameter.
    refreshPresetSources (true);
    syncPresetSelection();
}

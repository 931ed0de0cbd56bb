// The preset list in the key row and the described menus of the mode combos.
#include "ui/main/PluginEditor.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetNames.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/StudioPresets.h"
#include "ui/ChoiceMenu.h"
#include "ui/Icons.h"
#include "ui/TextMeasure.h"

#include <cmath>

namespace
{
using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

bool englishShown() { return i18n::instance().english.load(); }

juce::String onlineName (const serverpresets::OnlinePreset& p, bool english) { return english ? p.nameEn : p.nameVi; }

// The picker object stays alive after it is dismissed, so a non-null pointer alone does not mean
// it is on screen.
bool pickerShowing (const PresetPicker* picker)
{
    return picker != nullptr && picker->isVisible() && picker->getParentComponent() != nullptr;
}
} // namespace

// The stores are shared with other instances and the plug-in: the periodic refresh reads them
// again only when their stamp moved, the window's own writes force the read.
void LarimonAudioProcessorEditor::refreshPresetList (bool quietly)
{
    refreshPresetSources (! quietly);
}

void LarimonAudioProcessorEditor::refreshPresetSources (bool force)
{
    // Favourites, user presets and the online catalogue are checked independently, and the three
    // flags decide what is rebuilt: favourites alone leave the combo's items as they are, since
    // stars appear in the star button and the picker, not in the item list.
    auto& s = presetList;
    bool favouritesRead = false, usersRead = false, onlineRead = false;

    // The stamp is taken before the read: a write in between is seen at the next refresh.
    const auto favouritesFile = presetFavoritesFile();
    if (const auto stamp = mirel::platform::fileStamp (favouritesFile); force || stamp != s.favouritesStamp)
    {
        s.favouritesStamp = stamp;
        s.favourites = loadFavorites (favouritesFile);
        favouritesRead = true;
    }

    const auto usersFile = userPresetsFile();
    if (const auto stamp = mirel::platform::fileStamp (usersFile); force || stamp != s.usersStamp)
    {
        s.usersStamp = stamp;
        s.users = loadUserPresets (usersFile);
        usersRead = true;
    }

    if (processor.studioPresets != nullptr)
    {
        auto snapshot = processor.studioPresets->getSnapshot();
        const bool english = englishShown();
        // A language switch counts as a change too, because the item names and headings are built
        // in the shown language. A null snapshot leaves the previous list in place.
        if (snapshot != nullptr
            && (force || s.catalogue == nullptr || snapshot->rev != s.catalogueRevision || english != s.catalogueEnglish))
        {
            s.catalogue = snapshot;
            s.catalogueRevision = snapshot->rev;
            s.catalogueEnglish = english;
            s.online.clear();
            for (const auto* p : studiopresets::visibleOnlinePresets (*snapshot))
                s.online.push_back (*p);
            onlineRead = true;
        }
    }

    // The combo is filled before the layout and the picker, which both read its selected id.
    if (usersRead || onlineRead)
        fillPresetCombo();
    if (favouritesRead || usersRead || onlineRead)
    {
        s.reloads += (int) favouritesRead + (int) usersRead + (int) onlineRead;
        layoutPresetCell();
        if (pickerShowing (presetPicker.get()))
            presetPicker->setItems (buildPresetEntries(), presetCombo.getSelectedId());
    }
}

// The item id encodes the source: row + 1 for built-ins, firstOnlineIndex + j and firstUserIndex +
// j for the lists. presetKeyForId and choosePreset turn ids back into indexes, so the three must
// change together. An entry without a name is skipped but its number is not reused, so later ids
// do not shift.
void LarimonAudioProcessorEditor::fillPresetCombo()
{
    presetCombo.clear (juce::dontSendNotification);
    for (int row = 0; row < studiopresets::firstFolkRow; ++row)
        if (const auto name = studiopresets::builtinListName (row); name.isNotEmpty())
            presetCombo.addItem (name, row + 1);

    if (const auto folk = TRANS ("Folk & traditional"); folk.isNotEmpty())
        presetCombo.addSectionHeading (folk);
    for (int row = studiopresets::firstFolkRow; row < numBuiltinStudioPresets; ++row)
        if (const auto name = studiopresets::builtinListName (row); name.isNotEmpty())
            presetCombo.addItem (name, row + 1);

    const bool english = englishShown();
    if (! presetList.online.empty())
    {
        presetCombo.addSectionHeading (TRANS ("New from Mirel"));
        for (size_t j = 0; j < presetList.online.size(); ++j)
            if (const auto name = onlineName (presetList.online[j], english); name.isNotEmpty())
                presetCombo.addItem (name, studiopresets::firstOnlineIndex + (int) j);
    }
    if (! presetList.users.empty())
    {
        presetCombo.addSectionHeading (TRANS ("My presets"));
        for (size_t j = 0; j < presetList.users.size(); ++j)
            if (presetList.users[j].name.isNotEmpty())
                presetCombo.addItem (presetList.users[j].name, studiopresets::firstUserIndex + (int) j);
    }
    // Clearing dropped the selection, and ids can have moved with the list, so it is worked out
    // again from the processor's reference.
    syncPresetSelection();
}

// Shows what the processor refers to, without telling listeners, so nothing is applied from here.
// A user preset name wins over an online key, and the built-in parameter counts when both are
// empty.
void LarimonAudioProcessorEditor::syncPresetSelection()
{
    const auto user = studiopresets::readUserPresetName (processor);
    const auto online = studiopresets::readOnlinePresetKey (processor);
    int id = 0;
    juce::String text;
    if (user.isNotEmpty())
    {
        // A preset missing from the list, for example deleted by another instance, gives id 0: its
        // name is then shown as plain text with no item selected.
        const int at = findUserPreset (presetList.users, user);
        id = at >= 0 ? studiopresets::firstUserIndex + at : 0;
        text = user;
    }
    else if (online.isNotEmpty())
    {
        for (size_t j = 0; j < presetList.online.size() && id == 0; ++j)
            if (presetList.online[j].key == online)
                id = studiopresets::firstOnlineIndex + (int) j;
        if (id == 0)
        {
            const auto stored = studiopresets::readOnlinePresetName (processor);
            text = stored.isNotEmpty() ? stored : online;
        }
    }
    else
    {
        const auto* raw = processor.parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET);
        const float v = raw != nullptr ? raw->load() : 0.0f;
        // The raw value is forced into the id range: 4.0 gives id 5, a negative value id 1, one
        // past the end the last built-in, and a value that is not finite counts as 0 and gives id
        // 1.
        const long rounded = std::isfinite (v) ? std::lround (v) : 0;
        id = rounded < 0 ? 1 : (rounded < numBuiltinStudioPresets ? (int) rounded + 1 : numBuiltinStudioPresets);
    }

    if (id != 0)
    {
        if (presetCombo.getSelectedId() != id)
            presetCombo.setSelectedId (id, juce::dontSendNotification);
    }
    else if (presetCombo.getText() != text || presetCombo.getSelectedId() != 0)
        presetCombo.setText (text, juce::dontSendNotification);

    if (presetStar != nullptr)
    {
        const bool starred = isFavouritePresetId (presetCombo.getSelectedId());
        if (starred != presetStar->favourite)
        {
            presetStar->favourite = starred;
            presetStar->repaint();
        }
    }

    const bool changed = processor.hasChangedSincePreset();
    // The layout depends on both: the flag decides on room for the Save button, the text on one
    // line or two. changedShown is set first because layoutPresetCell reads it.
    if (changed != presetList.changedShown || presetCombo.getText() != presetList.comboLastText)
    {
        presetList.changedShown = changed;
        layoutPresetCell();
        requestRepaint (layout.presetCell.expanded (2));
    }
}

void LarimonAudioProcessorEditor::layoutPresetCell()
{
    const auto cell = layout.presetCell;
    if (cell.getWidth() <= 0 || cell.getHeight() <= 0)
        return;
    // Centres a 26 px row: with a key row at y 100 and 44 high, 100 + 22 - 13 gives 109, and 109
    // to 135 has its middle at 122. Below, x and a track the free space left, 14 px in from both
    // edges.
    int y = layout.keyRow.getY() + layout.keyRow.getHeight() / 2 - 13;
    int x = cell.getX() + 14;
    int a = cell.getWidth() - 28;
    layout.saveButton = {};

    if (presetList.changedShown)
    {
        const int c = textmeasure::width (TRANS ("Save"), juce::Font (10.5f, juce::Font::bold)) + 31;
        // The labelled button needs 116 px left over, else it shrinks to 28 px. With c = 56, a =
        // 172 keeps the label and a = 171 does not.
        const int d = juce::jmin (a, a - c >= 116 ? c : 28);
        layout.saveButton = { x + a - d, y, d, 26 };
        // The gap is 6 px or whatever is left, so this step cannot push a below zero: 172 - 56 - 6
        // leaves 110.
        a = a - d - juce::jmin (a - d, 6);
    }

    if (presetStar != nullptr)
    {
        const int selected = presetCombo.getSelectedId();
        // The star takes 26 px plus a 4 px gap, and the limit of 139 means at least 110 px remain
        // for the combo. At id 0 there is nothing to star.
        if (selected != 0 && a > 139)
        {
            presetStar->setBounds (x, y, 26, 26);
            x += 30;
            a -= 30;
            const bool starred = isFavouritePresetId (selected);
            if (starred != presetStar->favourite)
            {
                presetStar->favourite = starred;
                presetStar->repaint();
            }
            presetStar->setTooltip (starred ? TRANS ("Remove from Favourites") : TRANS ("Add to Favourites"));
            presetStar->setVisible (true);
        }
        else
            presetStar->setVisible (false);
    }

    const auto text = presetCombo.getText();
    int height = 26;
    // A name that wraps gets a taller combo, up to 36 px with 8 px of the row kept free. In a 44
    // px row that is 36, and y moves up by 5 to stay centred.
    if (textmeasure::lineCount (text, lookAndFeel->getComboBoxFont (presetCombo), a - 30) >= 2)
    {
        height = juce::jmin (36, layout.keyRow.getHeight() - 8);
        y += (26 - height) / 2;
    }
    presetCombo.setBounds (x, y, juce::jmax (0, a), height);
    presetList.comboLastText = text;
}

std::vector<PresetPicker::Entry> LarimonAudioProcessorEditor::buildPresetEntries() const
{
    // Before the first catalogue arrives a fresh one stands in, so the builder gets a valid
    // reference either way. The local pointer keeps it alive during the call.
    const auto catalogue = presetList.catalogue != nullptr ? presetList.catalogue
                                                           : std::make_shared<const serverpresets::Catalog> (
                                                               serverpresets::Catalog::fresh());
    return studiopresets::buildStudioPresetEntries (processor, presetList.users, presetList.favourites, *catalogue,
                                                    englishShown());
}

// Favourites are stored under these keys, not under ids, which shift as the lists change. The
// built-in key uses the fixed name in the table, so a star survives a language switch. Id 1 maps
// to entry 0; an id that fits none of the ranges gives an empty key.
juce::String LarimonAudioProcessorEditor::presetKeyForId (int id) const
{
    if (id >= 1 && id <= numBuiltinStudioPresets)
        return "mirel:" + juce::String::fromUTF8 (builtinStudioPresets[(size_t) (id - 1)].name);
    if (const int j = id - studiopresets::firstUserIndex; j >= 0 && j < (int) presetList.users.size())
        return "user:" + presetList.users[(size_t) j].name;
    if (const int j = id - studiopresets::firstOnlineIndex; j >= 0 && j < (int) presetList.online.size())
        return "online:" + presetList.online[(size_t) j].key;
    return {};
}

bool LarimonAudioProcessorEditor::isFavouritePresetId (int id) const
{
    const auto key = presetKeyForId (id);
    return key.isNotEmpty() && indexOfIgnoringCase (presetList.favourites, key) >= 0;
}

void LarimonAudioProcessorEditor::toggleShownPresetFavourite()
{
    const auto key = presetKeyForId (presetCombo.getSelectedId());
    if (key.isEmpty())
        return;
    toggleFavorite (key, presetFavoritesFile());
    refreshPresetSources (true);
    syncPresetSelection();
}

void LarimonAudioProcessorEditor::showPresetPicker()
{
    if (pickerShowing (presetPicker.get()))
    {
        presetPicker->dismiss();
        return;
    }
    refreshPresetSources (false);

    presetPicker.reset();
    presetPicker = std::make_unique<PresetPicker> (*lookAndFeel);
    Self self (this);
    presetPicker->onChoose = [self] (int id) {
        if (auto* e = self.getComponent())
            e->choosePreset (id);
    };
    presetPicker->onToggleFavourite = [self] (const juce::String& key) {
        if (auto* e = self.getComponent())
        {
            toggleFavorite (key, presetFavoritesFile());
            e->refreshPresetSources (true);
            e->syncPresetSelection();
        }
    };
    // Rename and delete pass on the name the picker reports, which need not be the preset in use;
    // the actions menu passes empty names and means the one in use.
    presetPicker->onRename = [self] (const juce::String& name) {
        if (auto* e = self.getComponent())
            e->showRenamePresetDialog ({}, name);
    };
    presetPicker->onDelete = [self] (const juce::String& name) {
        if (auto* e = self.getComponent())
            e->confirmDeletePreset (name);
    };
    presetPicker->onSaveCurrent = [self] {
        if (auto* e = self.getComponent())
            e->showSavePresetDialog ({});
    };
    presetPicker->setItems (buildPresetEntries(), presetCombo.getSelectedId());
    presetPicker->showAt (*this, presetCombo.getBounds(), false);
}

// Serves the picker and the actions menu. 900 to 902 are the menu's commands and are caught first;
// other ids are tested against the current lists, so 0 or an id left over from a longer list does
// nothing.
void LarimonAudioProcessorEditor::choosePreset (int id)
{
    switch (id)
    {
        case 900: return showSavePresetDialog ({});
        case 901: return showRenamePresetDialog ({}, {});
        case 902: return confirmDeletePreset ({});
        default: break;
    }

    const bool builtIn = id >= 1 && id <= numBuiltinStudioPresets;
    const int user = id - studiopresets::firstUserIndex, online = id - studiopresets::firstOnlineIndex;
    const bool isUser = user >= 0 && user < (int) presetList.users.size();
    const bool isOnline = online >= 0 && online < (int) presetList.online.size();
    if (! builtIn && ! isUser && ! isOnline)
        return;

    // Talk ends first, so that the music comes back while the preset's own switches stay as it sets them.
    if (processor.quickActions != nullptr)
        processor.quickActions->cancelTalk();

    // The online list is the window's copy: its key goes to the processor, whose catalogue may be newer.
    const bool applied = isOnline ? processor.applyStudioPreset (presetList.online[(size_t) online].key)
                                  : studiopresets::applyPresetByIndex (processor, id, presetList.users);
    if (applied)
        syncPresetSelection();
}

ModalComboBox& LarimonAudioProcessorEditor::getModeCombo (int which)
{
    // Any other value, 0 included, gives the tune combo.
    switch (which)
    {
        case 1: return eqPresetCombo;
        case 2: return compModeCombo;
        case 3: return reverbModeCombo;
        default: return tuneModeCombo;
    }
}

juce::PopupMenu LarimonAudioProcessorEditor::buildDescribedMenu (ModalComboBox& combo,
                                                                 const std::function<juce::String (int)>& describe)
{
    juce::PopupMenu menu;
    const int selected = combo.getSelectedId();
    // Counts real items, not positions, and is what describe receives: with heading, A, heading, B
    // the positions run from 0 to 3, but A and B get 0 and 1.
    int index = 0;
    for (int i = 0; i < combo.getNumItems(); ++i)
    {
        const int itemId = combo.getItemId (i);
        if (itemId == 0)
            continue; // separators and headings carry no id
        const auto description = describe ? describe (index) : juce::String();
        auto text = combo.getItemText (i);
        if (description.isNotEmpty())
            text << " [" << description << "]";
        menu.addItem (itemId, text, combo.isItemEnabled (itemId), itemId == selected);
        ++index;
    }
    return menu;
}

void LarimonAudioProcessorEditor::showDescribedMenu (ModalComboBox& combo, std::function<juce::String (int)> describe,
                                                     std::function<void (int)> onChosen)
{
    juce::Component::SafePointer<ModalComboBox> box (&combo);
    showIconPopupMenu (buildDescribedMenu (combo, describe), &combo, combo.getScreenBounds(),
                       [box, onChosen] (int id) {
                           // Id 0 means the menu closed without a choice; the SafePointer covers a
                           // combo destroyed while it was open.
                           if (id == 0 || box == nullptr)
                               return;
                           // The change message is asynchronous, so the combo's listeners hear of
                           // it after onChosen has run.
                           box->setSelectedId (id, juce::sendNotificationAsync);
                           if (onChosen)
                               onChosen (id);
                       });
}

juce::PopupMenu LarimonAudioProcessorEditor::buildPresetActionsMenu()
{
    juce::PopupMenu menu;
    StudioIcons::addMenuItem (menu, 900, TRANS ("Save current sound as a preset..."), 100);
    const int selected = presetCombo.getSelectedId();
    // The range test uses the combo's selection, so a user preset missing from the list, shown at
    // id 0, gets no rename or delete entry.
    if (selected >= studiopresets::firstUserIndex
        && selected < studiopresets::firstUserIndex + (int) presetList.users.size())
    {
        StudioIcons::addMenuItem (menu, 901, TRANS ("Rename this preset..."), 66);
        StudioIcons::addMenuItem (menu, 902, TRANS ("Delete this preset"), 68);
    }
    return menu;
}

void LarimonAudioProcessorEditor::showPresetActions()
{
    Self self (this);
    showIconPopupMenu (buildPresetActionsMenu(), &presetCombo, {}, [self] (int id) {
        if (auto* e = self.getComponent())
            e->choosePreset (id);
    });
}

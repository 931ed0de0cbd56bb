/*
 * Runs a page with two tabs: a library of community presets to browse, apply, rate and publish to,
 * and a quick share tab that turns the current sound into a code or JSON and imports codes from
 * the clipboard. The library tab works through a filtered list of indices into the library, so
 * that list is rebuilt after the library or the genre changes. An import is first shown as a list
 * of changes, is applied once confirmed, and leaves the earlier values for one undo. Outcomes are
 * reported through one status line and a toast.
 */
#include "presets/ui/CommunityPage.h"

#include "PluginProcessor.h"
#include "assistant/ParamDescription.h"
#include "assistant/ParameterDisplayName.h"
#include "assistant/ParameterValueText.h"
#include "presets/CommunityPresets.h"
#include "presets/PresetShareCodes.h"
#include "services/JsonWriter.h"
#include "ui/ConfirmDialog.h"
#include "I18n.h"
#include "ui/OverlayDialog.h"
#include "ui/StudioToast.h"

namespace
{
// Pasted texts go into the dialog's message, where "**" switches bold: a run of asterisks
// becomes one, so the text cannot change the formatting around it.
juce::String withoutBoldMarkers (juce::String text)
{
    // One pass is not enough: "****" becomes "**" first and "*" on the second turn.
    while (text.contains ("**"))
        text = text.replace ("**", "*");
    return text;
}

// Puts the text on the system clipboard. Reading it back asks the X server for the owner, which
// sends the ownership claim at once rather than with the next event the program happens to get.
void putOnClipboard (const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard (text);
    juce::ignoreUnused (juce::SystemClipboard::getTextFromClipboard());
}
} // namespace

CommunityPage::CommunityPage (LarimonAudioProcessor& p, ModernLookAndFeel* owner, CommunityLibrary& lib, int initialTab)
    : processor (p), paletteOwner (owner), library (lib)
{
    tab = initialTab == 1 ? Tab::quickShare : Tab::communityPresets;

    nameField.setTextToShowWhenEmpty (TRANS ("Ex: Sweet Bolero Echo"), juce::Colours::grey);
    nameField.setText (TRANS ("My Live Vocal Chain"), false);
    authorField.setTextToShowWhenEmpty (TRANS ("Your name / Studio"), juce::Colours::grey);
    authorField.setText ("Studio User", false);
    descriptionField.setTextToShowWhenEmpty (TRANS ("Short note on mic & singing style..."), juce::Colours::grey);
    // The fields are added hidden; showFields at the end of the constructor shows them when the
    // quick share tab is the first one.
    for (auto* field : { &nameField, &authorField, &descriptionField })
    {
        field->setMultiLine (false);
        field->setJustification (juce::Justification::centredLeft);
        field->setIndents (10, 0);
        field->onTextChange = [this] { repaint(); };
        addChildComponent (*field);
    }

    styleTextFields();
    refilter();
    setSize (860, 540);
    showFields();
}

CommunityPage::~CommunityPage()
{
    // The import dialog belongs to this page's work, so it closes with the page. The pointer is
    // null when no dialog is open.
    if (auto* dialog = importDialog.getComponent())
        dialog->dismiss();
}

juce::StringArray CommunityPage::communityGenreChips()
{
    // Chip 0 is "All", so chip n stands for genre n - 1. selectGenre and refilter count the same
    // way.
    juce::StringArray chips { TRANS ("All") };
    for (const auto& genre : communityGenres())
        chips.add (TRANS (genre));
    return chips;
}

void CommunityPage::setTab (int newTab)
{
    tab = newTab == 1 ? Tab::quickShare : Tab::communityPresets;
    // The old tab's message is cleared here, so a caller that switches tabs and reports something
    // must set its status after this call.
    statusText.clear();
    statusIsError = false;
    styleTextFields();
    showFields();
    layOut();
    repaint();
}

void CommunityPage::showFields()
{
    // The three text fields are child components that draw themselves, so they have to be hidden
    // on the library tab.
    const bool visible = tab == Tab::quickShare;
    nameField.setVisible (visible);
    authorField.setVisible (visible);
    descriptionField.setVisible (visible);
}

void CommunityPage::setStatus (const juce::String& message, bool failure, const juce::String& title)
{
    // With a title, the short title goes to the status line and the full message to the toast;
    // without one, the message serves both. An empty message shows no toast.
    statusText = title.isNotEmpty() ? title : message;
    statusIsError = failure;
    if (message.isNotEmpty())
        showKindToast (failure ? 2 : 1, message, 3400, this);
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void CommunityPage::reportSaveFailure()
{
    setStatus (TRANS ("Couldn't save the community library: the change is kept only until Mirel closes."), true, {});
}

void CommunityPage::refilter()
{
    filtered.clear();
    const auto& genres = communityGenres();
    // Filter 0, or one outside the list, gives an empty text, which lets each preset through.
    // Filter 2 picks genres[1].
    const juce::String wanted = genreFilter <= 0 || genreFilter > genres.size() ? juce::String() : genres[genreFilter - 1];
    for (int i = 0; i < (int) library.presets.size(); ++i)
        if (wanted.isEmpty() || library.presets[(size_t) i].genre.equalsIgnoreCase (wanted))
            filtered.push_back (i);
    // When the list has become too short for the current page, the view returns to the first page
    // instead of showing an empty one.
    if (pageOffset >= (int) filtered.size())
        pageOffset = 0;
}

void CommunityPage::selectGenre (int chip)
{
    // The upper limit is the genre count itself, not one less, because chip 0 is taken by "All".
    genreFilter = juce::jlimit (0, communityGenres().size(), chip);
    pageOffset = 0;
    refilter();
    repaint();
}

bool CommunityPage::canPageBack() const { return pageOffset >= cardsPerPage; }
// The strict comparison matters when the last page is full: with exactly cardsPerPage entries
// there is no further page.
bool CommunityPage::canPageForward() const { return pageOffset + cardsPerPage < (int) filtered.size(); }

void CommunityPage::pageBack()
{
    if (canPageBack())
    {
        pageOffset -= cardsPerPage;
        repaint();
    }
}

void CommunityPage::pageForward()
{
    if (canPageForward())
    {
        pageOffset += cardsPerPage;
        repaint();
    }
}

int CommunityPage::shownCardCount() const
{
    // The last page may be partly filled, and an empty list gives 0.
    return juce::jlimit (0, (int) cardsPerPage, (int) filtered.size() - pageOffset);
}

// Returns null for a slot without a card. The pointer leads into library.presets, so it must not
// be kept across a change to that vector.
const PresetMeta* CommunityPage::presetInSlot (int slot) const
{
    if (slot < 0 || slot >= cardsPerPage)
        return nullptr;
    // Negative slots were refused above, since they would turn into huge numbers here.
    const auto at = (size_t) (pageOffset + slot);
    if (at >= filtered.size())
        return nullptr;
    const auto index = (size_t) filtered[at];
    // Checks the stored index against the library as well, in case it became shorter since the
    // last refilter.
    return index < library.presets.size() ? &library.presets[index] : nullptr;
}

// Finds the record to change by id, where the slot lookup gives read-only access. Null when no
// record has that id.
PresetMeta* CommunityPage::recordWithId (const juce::String& id)
{
    for (auto& record : library.presets)
        if (record.id == id)
            return &record;
    return nullptr;
}

void CommunityPage::applyCardPreset (int slot)
{
    const auto* shown = presetInSlot (slot);
    if (shown == nullptr)
        return;
    // Works on a copy, so the id and name stay usable whatever happens to the library's records
    // during the calls below.
    const PresetMeta preset = *shown;
    applyCommunityPreset (processor, preset);
    if (auto* record = recordWithId (preset.id))
        ++record->downloads;
    // A failed save does not take back the sound or the raised download count; it just changes the
    // message at the end.
    const bool saved = library.save();
    appliedPresetId = preset.id;
    if (onSettingsChanged)
        onSettingsChanged();
    if (saved)
        setStatus (TRANS ("Applied preset: %name%").replace ("%name%", TRANS (preset.name)), false, {});
    else
        reportSaveFailure();
}

void CommunityPage::rateCardPreset (int slot, int stars)
{
    const auto* shown = presetInSlot (slot);
    if (shown == nullptr)
        return;
    auto* record = recordWithId (shown->id);
    if (record == nullptr)
        return;
    // The stars are kept within 1 to 5, since a userRating of 0 means that the user has not rated
    // yet.
    const int k = juce::jlimit (1, 5, stars);
    int count = record->ratingCount;
    // The sum of all ratings is recovered from the average, using the count before any new vote.
    // Four ratings averaging 4.5 give 18; a first vote of 5 makes it 23 / 5 = 4.6.
    float total = (float) count * record->ratingAvg;
    int divisor = 0;
    if (record->userRating != 0)
    {
        // A changed vote replaces the old one, and the count stays. Going from 5 to 3 with five
        // ratings at 4.6 gives (23 - 5 + 3) / 5 = 4.2.
        total -= (float) record->userRating;
        // Keeps the divisor above zero when the record holds a user rating but a count of 0.
        divisor = juce::jmax (count, 1);
    }
    else
    {
        count += 1;
        record->ratingCount = count;
        divisor = juce::jmax (count, 1);
    }
    record->ratingAvg = (total + (float) k) / (float) divisor;
    record->userRating = k;
    const auto name = TRANS (record->name);
    if (library.save())
        setStatus (TRANS ("Rated %name%: %n% stars").replace ("%name%", name).replace ("%n%", juce::String (k)), false, {});
    else
        reportSaveFailure();
}

SharedPreset CommunityPage::makeShareSnapshot() const
{
    auto name = nameField.getText().trim();
    // A name of blanks counts as empty and gets the default; the author and description are passed
    // on as typed.
    if (name.isEmpty())
        name = TRANS ("My vocal chain");
    return captureSharedPreset (processor.parameters, name, authorField.getText(), descriptionField.getText());
}

// Returns the share code of the current sound, kept from the last call while its key still
// matches. The key has to contain whatever the code depends on, so a new input to the export must
// be added to it too.
juce::String CommunityPage::currentCode()
{
    // The export compresses; it runs again only when the values or the field texts changed.
    juce::String key;
    auto addValues = [&] (const juce::StringArray& ids) {
        for (const auto& id : ids)
            if (auto* value = processor.parameters.getRawParameterValue (id))
                key << id << '=' << juce::String (value->load(), 6) << ';';
    };
    addValues (sharedSoundParameterIds());
    addValues (sharedDeviceParameterIds());
    // The line breaks keep the fields apart, so moving a word from the end of the name to the
    // start of the author changes the key.
    key << '\n' << nameField.getText() << '\n' << authorField.getText() << '\n' << descriptionField.getText();
    // An empty code is never reused, so an export that gave nothing is tried again on the next
    // call.
    if (key != codeKey || cachedCode.isEmpty())
    {
        cachedCode = exportPresetCode (makeShareSnapshot(), processor.parameters);
        codeKey = key;
    }
    return cachedCode;
}

void CommunityPage::copyPresetCode()
{
    putOnClipboard (currentCode());
    setStatus (TRANS ("Preset code copied. Paste it in a message or a post."), false, TRANS ("Code copied"));
}

void CommunityPage::copyPresetJson()
{
    // The JSON is built afresh on each copy; the cache above covers the code alone.
    const auto json = presetToJson (makeShareSnapshot(), false, nullptr);
    putOnClipboard (writeJson (json, JsonLayout::multiLine, 4));
    setStatus (TRANS ("Preset JSON copied."), false, TRANS ("JSON copied"));
}

// Reads a code from the clipboard and opens a dialog with what it would change. No parameter is
// touched here; that happens in applyImport after confirmation.
void CommunityPage::pasteAndPreview()
{
    SharedPreset preset;
    juce::String error;
    // The importer's own error text goes to the toast, under a short fixed title on the page.
    if (! importPresetCode (juce::SystemClipboard::getTextFromClipboard(), processor.parameters, preset, error))
    {
        setStatus (error, true, TRANS ("No preset imported"));
        return;
    }

    const auto changes = diffSharedPreset (preset, processor.parameters);
    // A preset that matches the current settings ends here, so the dialog has at least one change
    // to show and an earlier undo is not replaced by an empty step.
    if (changes.empty())
    {
        setStatus (TRANS ("\"%name%\" sounds the same as your current settings: nothing to change.")
                       .replace ("%name%", preset.name),
                   false, TRANS ("Nothing to change"));
        return;
    }

    // Gathers the ids of the changes and of the sharer's device levels together, so one set of
    // descriptions serves both lists in the dialog.
    juce::StringArray ids;
    for (const auto& change : changes)
        ids.addIfNotAlreadyThere (change.id);
    for (const auto& entry : preset.device)
        ids.addIfNotAlreadyThere (entry.name.toString());
    const auto descriptions = assistant::buildParamDescriptions (processor.parameters, ids);
    auto valueText = [&] (const juce::String& id, double value) {
        // A parameter without a description is still shown, as a plain number with two decimals.
        const auto found = descriptions.find (id);
        return found != descriptions.end() ? assistant::formatParameterValue (found->second, value)
                                           : juce::String (value, 2);
    };

    ConfirmDialog::Options options;
    options.kind = 0;
    options.icon = 61;
    options.title = TRANS ("Apply the preset \"%name%\"?").replace ("%name%", preset.name);
    juce::String message;
    if (preset.author.isNotEmpty())
        message << TRANS ("Shared by **%author%**.").replace ("%author%", withoutBoldMarkers (preset.author)) << " ";
    if (preset.desc.isNotEmpty())
        message << withoutBoldMarkers (preset.desc) << "\n";
    message << TRANS ("%n% voice settings change. Your mic, input and headphone levels stay as they are: how it sounds "
                      "also depends on your mic, sound card and voice, so check Input Trim and Mic against the meter "
                      "afterwards.")
                   .replace ("%n%", juce::String ((int) changes.size()));
    if (! preset.completeSound)
        message << "\n" << TRANS ("Old code (MR1): only Tune, EQ, De-Esser, Compressor and Reverb are set.");
    options.message = message;

    // The dialog lists at most shownChanges lines; any beyond that are summed up in one line with
    // their number.
    for (size_t i = 0; i < changes.size() && i < (size_t) shownChanges; ++i)
    {
        const auto& c = changes[i];
        options.bullets.add (assistant::parameterDisplayName (c.id) + ": " + valueText (c.id, c.current)
                             + juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")) + valueText (c.id, c.target));
    }
    if (changes.size() > (size_t) shownChanges)
        options.bullets.add (TRANS ("and %n% more changes").replace ("%n%", juce::String ((int) changes.size() - shownChanges)));
    // The device levels come from the sharer's equipment and are listed for comparison, outside
    // the count of changes above.
    if (! preset.device.isEmpty())
    {
        juce::StringArray levels;
        for (const auto& entry : preset.device)
        {
            const auto id = entry.name.toString();
            levels.add (assistant::parameterDisplayName (id) + " " + valueText (id, (double) entry.value));
        }
        options.bullets.add (TRANS ("The sharer's levels, for reference only (not applied): %list%")
                                 .replace ("%list%", levels.joinIntoString (juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")))));
    }
    options.confirmText = TRANS ("Apply preset");
    options.confirmIcon = 46;
    options.cancelText = TRANS ("Keep my settings");

    // The buttons may be pressed when the page is already gone, so they hold a safe pointer, which
    // then turns null, and their own copy of the preset.
    const juce::Component::SafePointer<CommunityPage> self (this);
    auto content = std::make_unique<ConfirmDialog> (
        paletteOwner, options, [self, preset] { closeImportDialog (self, true, preset); },
        [self] { closeImportDialog (self, false, {}); });
    // A second paste closes the earlier preview first, so one import dialog at most stays open for
    // this page.
    if (auto* open = importDialog.getComponent())
        open->dismiss();
    importDialog = OverlayDialog::show (*this, paletteOwner, TRANS ("Import preset"), 61, std::move (content), 520, nullptr);
}

// Both buttons end here. The arguments are taken by value because dismissing destroys the button
// callbacks that hold the originals.
void CommunityPage::closeImportDialog (juce::Component::SafePointer<CommunityPage> page, bool apply,
                                       SharedPreset preset)
{
    auto* self = page.getComponent();
    if (self == nullptr)
        return;
    if (auto* dialog = self->importDialog.getComponent())
        dialog->dismiss(); // deletes the dialog and its buttons: only copies are used from here on
    if (apply)
        self->applyImport (preset);
}

void CommunityPage::applyImport (const SharedPreset& preset)
{
    // The returned values are the settings to restore. There is one level of undo: a second import
    // replaces the values kept from the first.
    importUndo = applySharedPreset (preset, processor.parameters);
    importedPresetName = preset.name;
    if (onSettingsChanged)
        onSettingsChanged();
    // The buttons are laid out again after importUndo has changed, here and in undoImport.
    layoutShareButtons();
    setStatus (TRANS ("Applied \"%name%\". Undo puts your settings back.").replace ("%name%", preset.name), false,
               TRANS ("Preset applied"));
}

void CommunityPage::undoImport()
{
    // Nothing is held before the first import or after an undo, so a repeated call has no effect.
    if (importUndo.isEmpty())
        return;
    for (const auto& entry : importUndo)
        if (auto* parameter = processor.parameters.getParameter (entry.name.toString()))
        {
            // The kept values are in the parameter's real units, while the host expects 0 to 1. On
            // a linear range of 0 to 100, 60 is sent as 0.6. Snapping first keeps the value on a
            // step that the parameter allows.
            const auto& range = parameter->getNormalisableRange();
            const auto value = range.snapToLegalValue ((float) (double) entry.value);
            parameter->setValueNotifyingHost (range.convertTo0to1 (value));
        }
    importUndo.clear();
    // The name is copied before it is cleared, because the message at the end still needs it.
    const auto name = importedPresetName;
    importedPresetName.clear();
    if (onSettingsChanged)
        onSettingsChanged();
    layoutShareButtons();
    setStatus (TRANS ("Your settings from before \"%name%\" are back.").replace ("%name%", name), false, TRANS ("Undone"));
}

void CommunityPage::publishPreset()
{
    const auto& genres = communityGenres();
    const auto& voiceTypes = communityVoiceTypes();
    // The chosen positions are limited to the lists, so an outdated choice picks the nearest end
    // instead of reading past it.
    const auto genre = genres[juce::jlimit (0, genres.size() - 1, publishGenre)];
    const auto voiceType = voiceTypes[juce::jlimit (0, voiceTypes.size() - 1, publishVoiceType)];
    auto preset = snapshotCommunityPreset (processor, nameField.getText(), authorField.getText(),
                                           descriptionField.getText(), genre, voiceType);
    // The id and name are copied out first, since the preset itself is moved into the library
    // below.
    const auto id = preset.id;
    const auto name = preset.name;
    const bool saved = library.addOrReplace (std::move (preset));
    appliedPresetId = id;
    // The filter goes back to "All" and the first page, so the chosen genre cannot hide the new
    // preset. Refiltering has to follow the insertion for the preset to get an index.
    genreFilter = 0;
    pageOffset = 0;
    refilter();
    // Comes before the status below, because setTab clears the message.
    setTab ((int) Tab::communityPresets);
    if (saved)
        setStatus (TRANS ("Published preset to Community Library: %name%").replace ("%name%", name), false, {});
    else
        reportSaveFailure();
}

void CommunityPage::stepPublishGenre (int direction)
{
    const int n = communityGenres().size();
    // Steps around in both directions: with five genres, going back from 0 gives -1, then 4.
    // Adding n is needed because the remainder of -1 is negative. A direction of 0 counts as
    // forward.
    publishGenre = ((publishGenre + (direction < 0 ? -1 : 1)) % n + n) % n;
    repaint();
}

void CommunityPage::stepPublishVoiceType (int direction)
{
    const int n = communityVoiceTypes().size();
    // Wraps in the same way over the voice types: with three of them, forward from 2 leads to 0.
    publishVoiceType = ((publishVoiceType + (direction < 0 ? -1 : 1)) % n + n) % n;
    repaint();
}

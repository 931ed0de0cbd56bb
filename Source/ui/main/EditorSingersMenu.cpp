// The singers menu of the key strip: the suggestion, who is singing, measuring a range, adding a
// singer, the main voice, renaming and removing. Choices act on the singer that was active when
// the menu opened.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "presets/PresetNames.h"
#include "ui/ConfirmDialog.h"
#include "ui/QuickDialogs.h"
#include "ui/StudioToast.h"
#include "ui/TextFunctions.h"
#include "ui/TextMeasure.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

// Ids 1..99 pick a singer; the fixed entries follow.
enum SingerMenuId
{
    // The fixed entries start right after the singers' ids. This value also sets how many singers
    // can be listed, so moving it changes that limit.
    measureRange = 100,
    addSinger = 101,
    makeMain = 102,
    renameSinger = 103,
    removeSinger = 104,
    suggestion = 200
};
// 100 - 1 = 99, the last id that still means a singer. Both the menu builder and the choice
// handler use it, so they agree on where singers end.
constexpr int maxListedSingers = measureRange - 1;

// Source 0 is live singing and 1 a learned melody. Any other number falls through to the song's
// key, including the 2 that onSingersMenuChoice sets after a change of singer.
juce::String suggestionDetail (int source, const juce::String& singerName)
{
    if (source == 0)
        return TRANS ("From what %1 is singing over this song").replace ("%1", singerName);
    if (source == 1)
        return TRANS ("From this song's melody, learned when it was sung before");
    return TRANS ("From the song's key - it gets more precise as you sing");
}

MenuChoice choice (int id, const juce::String& label, const juce::String& detail, int icon,
                   juce::Colour iconColour = juce::Colours::transparentBlack)
{
    return MenuChoice::make (id, label, detail, false, true, icon, iconColour);
}
} // namespace

// Reads the singers as they were last loaded and changes nothing. Without an active singer the
// menu has a title and no sections, since the entries below need a name and an id.
ChoiceMenu LarimonAudioProcessorEditor::buildSingersMenu() const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Singer");
    const auto* active = mainwindow::findActiveSinger (processor);
    if (active == nullptr)
        return menu;
    const auto& pal = lookAndFeel->palette;
    const auto& store = processor.singers;
    const auto& fit = processor.keyFit;
    const auto name = active->name;

    // The suggestion leads the menu, but only while there is one. Its id, 200, is handled by
    // applyKeySuggestion.
    if (fit.suggestion.on)
        menu.sections.push_back ({ {},
                                   { choice (suggestion,
                                             TRANS ("Suggested %1").replace ("%1", halfStepText (fit.suggestion.semitones)),
                                             suggestionDetail (fit.suggestionSource, name), 1, pal.caution) } });

    MenuSection who { TRANS ("Who is singing"), {} };
    // Ids are the position plus one, because the handler treats 0 and below as nothing chosen. The
    // limit keeps a hundredth singer from getting id 100, which would start a measurement instead.
    for (int i = 0; i < (int) store.singers.size() && i < maxListedSingers; ++i)
    {
        const auto& s = store.singers[(size_t) i];
        // Main and active are separate: the main voice gets the star row and is the one chosen
        // when the program opens, while the tick marks whoever is singing now. One singer can be
        // both.
        const bool main = s.id == store.main;
        auto c = main ? choice (i + 1, s.name, TRANS ("Main voice") + textmeasure::separator() + voiceRangeText (s.range),
                                49, pal.accentAmber)
                      : choice (i + 1, s.name, voiceRangeText (s.range), 102);
        c.ticked = s.id == active->id;
        who.choices.push_back (c);
    }
    menu.sections.push_back (who);

    menu.sections.push_back (
        { TRANS ("Voice range"),
          { choice (measureRange, TRANS ("Measure %1's range again").replace ("%1", name),
                    TRANS ("Sing a few lines of any song on the Tune page"), 59),
            choice (addSinger, TRANS ("Add a singer"), TRANS ("Measure someone else who sings on this computer"), 26) } });

    MenuSection manage { TRANS ("Manage"), {} };
    // Offered only when the active singer is not the main voice already.
    if (active->id != store.main)
        manage.choices.push_back (choice (makeMain, TRANS ("Make %1 the main voice").replace ("%1", name),
                                          TRANS ("Chosen each time Mirel opens"), 49));
    manage.choices.push_back (choice (renameSinger, TRANS ("Rename %1").replace ("%1", name), {}, 66));
    manage.choices.push_back (choice (removeSinger, TRANS ("Remove %1").replace ("%1", name), {}, 68));
    menu.sections.push_back (manage);
    return menu;
}

// The singers are reloaded before the active one is looked up, because a reload may replace the
// list that the pointer refers to. No menu appears without an active singer.
void LarimonAudioProcessorEditor::showSingersMenu (juce::Rectangle<int> screenArea)
{
    processor.reloadSingers();
    layoutKeyStrip();
    const auto* active = mainwindow::findActiveSinger (processor);
    if (active == nullptr)
        return;
    const auto menu = buildSingersMenu();
    // Copies the id of the singer who is active now. The menu answers later, when someone else may
    // be active, and renaming or removing must still act on the singer the menu named.
    std::function<void (int)> onChosen = [self = Self (this), singerId = active->id] (int id) {
        if (auto* w = self.getComponent())
            w->onSingersMenuChoice (id, singerId);
    };
    // When showMenu is set it takes over the display, and the choice still comes back through the
    // same callback.
    if (keyStripState.showMenu)
        return keyStripState.showMenu (menu, std::move (onChosen));
    // Without a given area the menu opens at the singer button, whose local bounds are first
    // turned into screen coordinates.
    const auto area = screenArea.isEmpty() && ! layout.singerButton.isEmpty() ? localAreaToGlobal (layout.singerButton)
                                                                              : screenArea;
    ChoiceMenu::show (menu, this, area, std::move (onChosen));
}

// Singer ids are positions in the list, while the fixed entries act on singerId. An id of 0 or
// less does nothing, not even the layout at the end.
void LarimonAudioProcessorEditor::onSingersMenuChoice (int id, const juce::String& singerId)
{
    if (id <= 0)
        return;
    auto& p = processor;
    if (id <= maxListedSingers)
    {
        // The list may have become shorter while the menu was open, so the position is checked
        // against its present size. Id 3 reads index 2.
        if (id <= (int) p.singers.singers.size())
        {
            const auto chosen = p.singers.singers[(size_t) (id - 1)].id;
            if (chosen != p.singerState.activeSingerId)
            {
                p.singerState.activeSingerId = chosen;
                // The suggestion and its candidate were worked out for the previous singer, so
                // they are dropped and the timing starts from zero. Picking the singer who is
                // already active skips this and keeps the suggestion.
                p.keyFit.suggestion = {};
                p.keyFit.suggestionSource = 2;
                p.keyFit.candidate = {};
                p.keyFit.candidateSeconds = 0.0f;
                // Publishes the new active singer and counts the change.
                p.reloadSingers();
            }
        }
    }
    else if (id == measureRange)
        openTunePageForSinger (singerId);
    else if (id == addSinger)
        openTunePageForSinger ({});
    else if (id == makeMain)
        p.setDefaultSinger (singerId);
    else if (id == renameSinger)
        renameSingerDialog (singerId);
    else if (id == removeSinger)
        confirmRemoveSinger (singerId);
    else if (id == suggestion)
        applyKeySuggestion();
    layoutKeyStrip();
    // Covers 10 pixels more above and below the key row, with the width unchanged.
    requestRepaint (layout.keyRow.expanded (0, 10));
}

// The singer may have been removed since the menu opened, in which case no dialog appears. The
// callback keeps the id and not the pointer, because commitSingerRename reloads the list.
void LarimonAudioProcessorEditor::renameSingerDialog (const juce::String& singerId)
{
    const auto* singer = processor.singers.findById (singerId);
    if (singer == nullptr)
        return;
    auto box = std::make_unique<QuickDialogs::RenameBox> (
        lookAndFeel.get(), singer->name,
        [self = Self (this), singerId] (juce::String typed) {
            if (auto* w = self.getComponent())
                w->commitSingerRename (singerId, typed);
        },
        24);
    studioModal->showCompact (TRANS ("Rename singer"), TRANS ("Up to 24 characters"), 2, std::move (box), 460);
    studioModal->anchor = this;
}

// The dialog closes only at the end. An empty or taken name, or a failed write, returns early and
// leaves it open so the user can correct the name.
void LarimonAudioProcessorEditor::commitSingerRename (const juce::String& singerId, const juce::String& typed)
{
    const auto cleaned = sanitisePresetName (typed);
    if (cleaned.isEmpty())
        return;
    auto& p = processor;
    // Loads the stored singers first, so the check for a taken name does not work on an old list.
    p.reloadSingers();
    const auto* same = p.singers.findByName (cleaned);
    // Finding the same singer is no clash, so confirming an unchanged name goes through.
    if (same != nullptr && same->id != singerId)
    {
        StudioToast::show (StudioToast::headsUp, TRANS ("\"%1\" already exists").replace ("%1", same->name),
                           TRANS ("Each singer needs their own name"), 4000, this);
        return;
    }
    p.renameSinger (singerId, cleaned);
    // What the file holds now: a write that failed keeps the dialog with the typed name.
    p.reloadSingers();
    // Compares the reloaded name with the wanted one to learn whether the write succeeded. If the
    // singer is no longer there, nothing is left to rename and the dialog closes as usual.
    if (const auto* now = p.singers.findById (singerId); now != nullptr && now->name != cleaned)
    {
        StudioToast::show (StudioToast::failure, TRANS ("Singer not renamed"),
                           TRANS ("Mirel could not write the singers file. Check that the folder can be written to."),
                           5000, this);
        return;
    }
    studioModal->close();
    layoutKeyStrip();
    requestRepaint (layout.keyRow.expanded (0, 10));
}

void LarimonAudioProcessorEditor::confirmRemoveSinger (const juce::String& singerId)
{
    const auto* singer = processor.singers.findById (singerId);
    if (singer == nullptr)
        return;
    // The name is copied because it is needed for two texts below, the question in the card and
    // the dialog's title.
    const auto name = singer->name;
    ConfirmDialog::Options o;
    o.kind = 1;
    o.icon = 68;
    o.title = TRANS ("%1's saved voice range will be deleted").replace ("%1", name);
    o.message = TRANS ("No more key suggestions for them until they are measured again.");
    o.confirmText = TRANS ("Remove");
    o.confirmIcon = 68;
    o.cancelText = TRANS ("Keep it");
    auto card = std::make_unique<ConfirmDialog> (
        lookAndFeel.get(), o,
        [self = Self (this), singerId] {
            if (auto* w = self.getComponent())
            {
                w->studioModal->close();
                // The singer is deleted before the key strip is laid out, so the strip is arranged
                // from the list without them.
                w->processor.deleteSinger (singerId);
                w->layoutKeyStrip();
                w->requestRepaint (w->layout.keyRow.expanded (0, 10));
            }
        },
        [self = Self (this)] {
            if (auto* w = self.getComponent())
                w->studioModal->close();
        });
    studioModal->showCompact (TRANS ("Remove %1?").replace ("%1", name), {}, 2, std::move (card), 500);
    studioModal->anchor = this;
}

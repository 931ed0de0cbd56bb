// The "Other takes" menu: a phrase from another take of the song, lined up by the music, taking the
// take's own voice back, and the punch-in that sings the phrase again.

#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/CompClips.h"
#include "takes/PunchIn.h"
#include "takes/TakeAlignment.h"
#include "takes/editor/TakeEditGestures.h"
#include "ui/ChoiceMenu.h"
#include "ui/ConfirmDialog.h"
#include "ui/StudioToast.h"

#include <cmath>

namespace
{
constexpr double shortestPhrase = 0.02;
constexpr size_t maxListedTakes = 40;
// A match with a peakRatio above this is still put in, but with a request to check it: 0.8 warns
// and 0.6 does not.
constexpr float repeatedMusicRatio = 0.7f;

bool overlaps (const TakeEdit::Comp& c, double start, double end)
{
    // Both comparisons are strict, so phrases that merely touch, such as 2 to 4 s and 4 to 6 s, do
    // not overlap.
    return c.end > start && end > c.start;
}
} // namespace

ChoiceMenu TakeEditor::otherTakesMenu (const juce::StringArray& others) const
{
    ChoiceMenu menu;
    menu.title = TRANS ("Other takes");
    menu.note = TRANS ("Replace the selected phrase with the same phrase from another take of this song, or sing it again. The takes are lined up by their music.");

    MenuSection from { TRANS ("Take this phrase from"), {} };
    // Ids from 100 up are positions in the list of takes, so id 103 is others[3]. The lower ids
    // belong to the fixed rows: 0 for the empty notice, 1 for the punch-in and 2 for going back to
    // the take's own voice.
    for (int i = 0; i < juce::jmin ((int) maxListedTakes, others.size()); ++i)
    {
        const juce::File folder (others[i]);
        from.choices.push_back (MenuChoice::make (100 + i, folder.getFileName(),
                                                  folder.getLastModificationTime().formatted ("%d/%m/%Y %H:%M"), false, true, 16));
    }
    if (from.choices.empty())
        from.choices.push_back (MenuChoice::make (0, TRANS ("No other take of this song with a dry voice and its music"),
                                                  TRANS ("Takes recorded with Audio Rec [4] in the same folder show here"), false,
                                                  false));

    MenuSection again { TRANS ("Sing it again"), {} };
    again.choices.push_back (MenuChoice::make (1, TRANS ("Punch in this phrase..."),
                                               TRANS ("Record the phrase once more: it goes in by itself when you stop"), false,
                                               ! processor.recorder.recording.load(), 12));
    const double a = timeView.selectionStart, b = timeView.selectionEnd;
    const auto& comps = document.edit().comps;
    // Going back is offered only when a phrase from another take reaches into the selection.
    if (std::any_of (comps.begin(), comps.end(), [&] (const TakeEdit::Comp& c) { return overlaps (c, a, b); }))
        again.choices.push_back (MenuChoice::make (2, TRANS ("Back to this take's own voice here"),
                                                   TRANS ("Removes the phrases put in from other takes in the selection"), false,
                                                   true, 107));
    menu.sections = { std::move (from), std::move (again) };
    return menu;
}

void TakeEditor::showOtherTakesMenu()
{
    // A phrase needs a selection of at least 0.02 s and a take with a dry voice.
    if (timeView.selectionEnd - timeView.selectionStart < shortestPhrase || ! timeView.hasSelection() || ! hasDryVoice())
        return;
    const auto others = listCompSources (document.folder());
    juce::Component::SafePointer<TakeEditor> self (this);
    // The list goes along with the callback, so an id still points at the take that was shown even
    // if the folder changes while the menu is open.
    ChoiceMenu::show (otherTakesMenu (others), this, localAreaToGlobal (otherTakesChipBounds()), [self, others] (int id) {
        if (auto* e = self.getComponent())
            e->otherTakesChosen (id, others);
    });
}

void TakeEditor::otherTakesChosen (int id, const juce::StringArray& others)
{
    if (id < 1)
        return;
    if (id == 1)
    {
        showPunchIn();
        return;
    }
    if (id == 2)
    {
        const double a = timeView.selectionStart, b = timeView.selectionEnd;
        pushUndo();
        auto& comps = edit().comps;
        // The loop walks a copy because it erases from the real list as it goes.
        const auto touched = comps;
        bool removed = false;
        for (const auto& c : touched)
        {
            if (! overlaps (c, a, b))
                continue;
            // A phrase is removed whole, found by its middle, even if the selection covers only
            // part of it. With a phrase at 2 to 6 s and a selection of 5 to 8 s, the middle is 4 s
            // and all of 2 to 6 s goes.
            const double middle = (c.start + c.end) / 2.0;
            const auto before = comps.size();
            comps.erase (std::remove_if (comps.begin(), comps.end(),
                                         [middle] (const TakeEdit::Comp& x) { return x.start <= middle && x.end > middle; }),
                         comps.end());
            removed = removed || comps.size() != before;
        }
        if (removed)
            editsChanged();
        return;
    }
    // The upper bound keeps the position inside the list the menu was built from.
    if (id >= 100 && id - 100 < others.size())
        replacePhraseFrom (juce::File (others[id - 100]));
}

void TakeEditor::replacePhraseFrom (const juce::File& otherTake)
{
    // The range is fixed now, so the phrase lands where it was asked for even if the selection
    // moves while the job runs.
    const double start = timeView.selectionStart, end = timeView.selectionEnd;
    if (phraseBusy || ! timeView.hasSelection() || end - start < shortestPhrase)
        return;
    // Blocks a second phrase until phraseArrived clears it, which it does on success and failure
    // alike.
    phraseBusy = true;
    repaint();
    StudioToast::show (StudioToast::notice, TRANS ("Other takes"),
                       TRANS ("Lining up \"%1\" with this take by the music...").replace ("%1", otherTake.getFileName()), 2500,
                       this);
    const auto take = document.folder();
    const Delivery deliver (*this);
    pool->post ([deliver, take, otherTake, start, end] (mirel::platform::JobQueue::Control&) {
        TakeEdit::Comp comp;
        const double stretch[2] = { start, juce::jmax (end, start) };
        const auto match = alignTakesByBacking (take, otherTake, stretch);
        juce::String error = match.error;
        bool ok = false;
        // The segment is written only after the two takes have been lined up. Otherwise the
        // alignment's own error is the one delivered.
        if (match.ok)
        {
            error = {};
            ok = writeCompSegment (take, otherTake, match, start, end, false, comp, error);
        }
        deliver ([ok, comp, match, error, otherTake] (TakeEditor& e) { e.phraseArrived (ok, comp, match, error, otherTake); });
    });
}

void TakeEditor::phraseArrived (bool ok, const TakeEdit::Comp& comp, const TakeAlignment& match, const juce::String& error,
                                const juce::File& otherTake)
{
    phraseBusy = false;
    if (! ok)
    {
        // An empty error text is shown as music that does not match, so the toast is never left
        // without a reason.
        StudioToast::show (StudioToast::failure, TRANS ("Can't take the phrase from that take"),
                           error.isEmpty() ? TRANS ("The music of the two takes doesn't match") : TRANS (error), 6000, this);
        repaint();
        return;
    }
    // The undo step is taken when the phrase arrives, not when it was asked for, so undoing it
    // keeps edits made during the wait.
    pushUndo();
    edit().addComp (comp);
    editsChanged();
    // A correlation of 0.934 reads as 93%: the placeholder ends at the first closing percent sign
    // and the last one stays in the text.
    const auto matched = TRANS ("Music matched %pct%%").replace ("%pct%", juce::String ((int) std::lround (match.correlation * 100.0)));
    if (match.peakRatio > repeatedMusicRatio)
        StudioToast::show (StudioToast::headsUp, TRANS ("Phrase put in: check it"),
                           matched + ". "
                               + TRANS ("The music repeats in this song, so the phrase may come from another chorus: listen, and undo if it's the wrong one."),
                           7000, this);
    else
        StudioToast::show (StudioToast::done, TRANS ("Phrase put in"),
                           TRANS ("From \"%1\". ").replace ("%1", otherTake.getFileName()) + matched, 4000, this);
}

void TakeEditor::showPunchIn()
{
    const double start = timeView.selectionStart, end = timeView.selectionEnd;
    if (! timeView.hasSelection() || end - start < shortestPhrase || ! hasDryVoice())
        return;
    ConfirmDialog::Options o;
    o.title = TRANS ("Sing %from% - %to% again")
                  .replace ("%from%", takegestures::formatTakeTime (start, true))
                  .replace ("%to%", takegestures::formatTakeTime (end, true));
    o.message = TRANS ("The editor closes. Play the song from a few seconds before the phrase, record, sing the phrase and stop. **The new phrase goes into this take by itself**, lined up by the music, and the editor opens again.");
    o.bullets = { TRANS ("Use the same song and the same voice settings"),
                  TRANS ("Sing a little before and after the phrase: the join is placed at a quiet point") };
    o.confirmText = TRANS ("Get ready to record");
    o.cancelText = TRANS ("Cancel");
    juce::Component::SafePointer<TakeEditor> self (this);
    // The folder and range are copied for the answer, so the dialog decides about the phrase named
    // in its title and not a later selection.
    const auto take = document.folder();
    const auto answer = [self, take, start, end] (bool confirmed) {
        if (auto* e = self.getComponent())
            e->punchInDecided (confirmed, take, start, end);
    };
    auto dialog = std::make_unique<ConfirmDialog> (&lookAndFeel, o, [answer] { answer (true); }, [answer] { answer (false); });
    punchDialog = OverlayDialog::show (*this, &lookAndFeel, TRANS ("Punch in"), 12, std::move (dialog), 480, nullptr);
}

void TakeEditor::punchInDecided (bool confirmed, const juce::File& take, double start, double end)
{
    // The dialog closes on both answers; only a yes prepares the recording.
    if (auto* dialog = punchDialog.getComponent())
        dialog->dismiss();
    if (! confirmed)
        return;
    // The edit is saved before the editor closes. The request is then put in pendingPunchIn,
    // outside this object, because it has to be found when the recording stops.
    document.saveNow();
    pendingPunchIn() = { true, take, start, end };
    // Given no owner, unlike the other toasts here, because the editor is about to close.
    StudioToast::show (StudioToast::notice, TRANS ("Punch-in ready"),
                       TRANS ("Record the phrase now: it goes into the take when you stop."), 6000, nullptr);
    juce::Component::SafePointer<StudioModal> modal (findParentComponentOfClass<StudioModal>());
    // Closing is put off until this call has returned, since it may destroy the editor and the
    // dialog whose button handler is still running. The SafePointer covers a modal that is missing
    // or already gone by then.
    juce::MessageManager::callAsync ([modal] {
        if (auto* m = modal.getComponent())
            m->close();
    });
}

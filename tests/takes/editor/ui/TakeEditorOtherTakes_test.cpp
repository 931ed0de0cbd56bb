// The take editor's "Other takes" menu, the phrase job and its toasts, taking the own voice back
// and the punch-in dialog, on takes of one song made at test time.
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/PunchIn.h"
#include "takes/TakeAlignment.h"
#include "takes/analysis/PitchAnalysis.h"
#include "ui/ChoiceMenu.h"
#include "ui/ConfirmDialog.h"
#include "ui/StudioModal.h"

#include "support/MenuWindows.h"
#include "support/MessagePump.h"
#include "support/MidiBacking.h"
#include "support/SongFixtures.h"
#include "support/SungVoice.h"
#include "support/SyntheticMouse.h"
#include "support/TakeEditorRig.h"
#include "support/TempFolder.h"
#include "support/ToastState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double rate = 48000.0;

std::vector<float> tone (size_t n, double sampleRate, double hz)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = 0.2f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate);
    return x;
}

// Names a clip that isn't written to disk, for tests that look at the list of comps and not at
// their sound.
TakeEdit::Comp comp (double start, double end)
{
    TakeEdit::Comp c;
    c.file = "comp/x.wav";
    c.start = start;
    c.end = end;
    c.source = "Other";
    return c;
}

class TakeEditorOtherTakesTest : public mireltest::TakeEditorRig
{
protected:
    // The pending punch-in is reached through a function and lives outside the editor. It is
    // cleared on both sides of a test, so that one armed here can't reach the next.
    void SetUp() override
    {
        TakeEditorRig::SetUp();
        pendingPunchIn() = {};
    }

    void closeViews() override
    {
        TakeEditorRig::closeViews();
        pendingPunchIn() = {};
    }

    // A take of the song: the backing, a dry voice singing one steady note, and its processed line.
    juce::File songTake (const juce::String& name, const std::vector<float>& backing, double sampleRate, double hz)
    {
        // The voice is as long as the backing and its pitch depends on the take, so a copied
        // phrase can be traced to the take it came from. The processed line is the same signal as
        // the dry one.
        const auto dry = tone (backing.size(), sampleRate, hz);
        const auto folder = mireltest::writeTake (root.getChildFile (name), backing, sampleRate, dry);
        mireltest::writeFloatWav (folder.getChildFile ("Vocal (processed).wav"), dry, sampleRate);
        mireltest::writeLeads (folder, 0, 0);
        return folder;
    }

    // Runs the phrase from the other take and waits for its result.
    void takePhrase (TakeEditor& e, const juce::File& other)
    {
        e.replacePhraseFrom (other);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! e.phraseBusy; }, 60000));
    }

    // Holds the rendered music apart from the takes under root, so it doesn't lie among the
    // folders that are searched for other takes.
    mireltest::ScopedTempFolder sounds { "other-takes-kit" };
};

std::vector<juce::String> labels (const MenuSection& s)
{
    std::vector<juce::String> out;
    for (const auto& c : s.choices)
        out.push_back (c.label);
    return out;
}
} // namespace

TEST_F (TakeEditorOtherTakesTest, MenuListsTheSongsTakesAndTheWaysToSingAgain)
{
    const auto take = makeTake ("Song", { "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" });
    auto& e = open (take);
    e.setSelection (2.0, 3.0);

    // 45 takes beside it list 40.
    for (int i = 0; i < 45; ++i)
    {
        // Empty files are enough here: the listing below finds all 45 takes without any audio in
        // them.
        const auto f = root.getChildFile ("Song " + juce::String (i + 2));
        f.createDirectory();
        f.getChildFile ("Vocal (dry).wav").create();
        f.getChildFile ("Backing.wav").create();
    }
    const auto others = listCompSources (take);
    ASSERT_EQ (others.size(), 45);

    struct Case
    {
        const char* name;
        bool withTakes, recording, comp;
        int listed;
        std::vector<juce::String> again;
    };
    // In order: whether other takes are passed in, whether a recording runs, whether a comp
    // overlaps the selection, how many takes the menu lists, and the entries for singing again.
    const Case cases[] = {
        { "45 takes", true, false, false, 40, { "Punch in this phrase..." } },
        { "none", false, false, false, 0, { "Punch in this phrase..." } },
        { "recording", true, true, false, 40, { "Punch in this phrase..." } },
        { "comp over the selection", false, false, true, 0,
          { "Punch in this phrase...", "Back to this take's own voice here" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Sets the recorder's flag alone; nothing is really recorded.
        processor->recorder.recording.store (c.recording);
        e.edit().comps.clear();
        // The selection is 2.0 to 3.0. A comp from 2.9 overlaps it by 0.1 s and brings the entry
        // for the own voice; one from 3.0 shares just the border and must not.
        e.edit().comps.push_back (comp (c.comp ? 2.9 : 3.0, 4.0)); // ending at the selection only touches it
        const auto menu = e.otherTakesMenu (c.withTakes ? others : juce::StringArray());
        EXPECT_EQ (menu.title, "Other takes");
        EXPECT_TRUE (menu.note.startsWith ("Replace the selected phrase"));
        ASSERT_EQ (menu.sections.size(), 2u);
        const auto& from = menu.sections[0];
        EXPECT_EQ (from.title, "Take this phrase from");
        if (c.listed > 0)
        {
            ASSERT_EQ ((int) from.choices.size(), c.listed);
            for (int i = 0; i < c.listed; ++i)
            {
                const auto& item = from.choices[(size_t) i];
                const juce::File folder (others[i]);
                // Takes are numbered from 100 in list order, so the id minus 100 is the index into
                // the same list, which otherTakesChosen() has to be given along with the id. The
                // ids 1 and 2 belong to the entries for singing again.
                EXPECT_EQ (item.id, 100 + i);
                EXPECT_EQ (item.label, folder.getFileName());
                EXPECT_EQ (item.detail, folder.getLastModificationTime().formatted ("%d/%m/%Y %H:%M"));
                EXPECT_TRUE (item.enabled);
                EXPECT_EQ (item.icon, 16);
            }
        }
        else
        {
            ASSERT_EQ (from.choices.size(), 1u);
            // With no other take the section holds one disabled row with id 0, a notice that can't
            // be chosen.
            EXPECT_EQ (from.choices[0].id, 0);
            EXPECT_FALSE (from.choices[0].enabled);
            EXPECT_EQ (from.choices[0].icon, -1);
            EXPECT_EQ (from.choices[0].label, "No other take of this song with a dry voice and its music");
            EXPECT_EQ (from.choices[0].detail, "Takes recorded with Audio Rec [4] in the same folder show here");
        }
        const auto& again = menu.sections[1];
        EXPECT_EQ (again.title, "Sing it again");
        EXPECT_EQ (labels (again), c.again);
        EXPECT_EQ (again.choices[0].id, 1);
        EXPECT_EQ (again.choices[0].icon, 12);
        // A running recording blocks the punch-in alone; the takes above stay enabled.
        EXPECT_EQ (again.choices[0].enabled, ! c.recording);
        if (again.choices.size() > 1)
        {
            EXPECT_EQ (again.choices[1].id, 2);
            EXPECT_EQ (again.choices[1].icon, 107);
        }
    }
    processor->recorder.recording.store (false);

    // A press on the chip opens it.
    e.mouseDown (mireltest::mouseEventAt (e, e.otherTakesChipBounds().getCentre().toFloat()));
    // The window appears through the message loop, so the test pumps until it is there, and pumps
    // again after dismissing it so that no menu is left open for the steps below.
    EXPECT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() != nullptr; }));
    juce::PopupMenu::dismissAllActiveMenus();
    mireltest::pumpUntil ([] { return mireltest::openMenuWindow() == nullptr; });

    // Every text of the menu is translated.
    i18n::setLanguage (false);
    // This comp lies inside the selection and brings the second entry, which the last check reads
    // by index. The empty list puts the notice in the first section.
    e.edit().comps = { comp (2.5, 2.6) };
    const auto vi = e.otherTakesMenu ({});
    EXPECT_NE (vi.sections[0].title, "Take this phrase from");
    EXPECT_NE (vi.sections[1].choices[0].label, "Punch in this phrase...");
    EXPECT_NE (vi.sections[1].choices[1].label, "Back to this take's own voice here");
}

TEST_F (TakeEditorOtherTakesTest, BackToOwnVoiceRemovesEveryCompTheSelectionTouchesInOneStep)
{
    auto& e = open (makeTake ("Song", { "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }));
    // One reaching from before the selection far beyond it, one inside, one apart.
    e.edit().comps = { comp (1.0, 9.0), comp (9.2, 9.5) };
    // Inserted in second place to keep the list ordered by start: 1.0, 2.2, 9.2. The long comp
    // ends after the one that follows it, so the order of the ends differs from that of the
    // starts, and both have to be found.
    e.edit().comps.insert (e.edit().comps.begin() + 1, comp (2.2, 2.4));
    const auto before = e.edit();
    e.setSelection (2.0, 3.0);
    const int steps = e.getDocument().undoSteps();
    // Id 2 is the entry for the own voice, which needs no list of takes. A touched comp goes as a
    // whole: the one from 1.0 to 9.0 isn't cut down to the parts outside the selection.
    e.otherTakesChosen (2, {});
    ASSERT_EQ (e.edit().comps.size(), 1u);
    EXPECT_DOUBLE_EQ (e.edit().comps[0].start, 9.2);
    EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
    e.undo();
    EXPECT_TRUE (e.edit().sameAs (before));

    // Ids that do nothing: dismissed, the notice, a take past the list.
    for (int id : { -1, 0, 100, 140 })
        e.otherTakesChosen (id, {});
    // With an empty list even id 100, index 0, points past the end. Such ids must neither change
    // the edit nor start a job.
    EXPECT_TRUE (e.edit().sameAs (before));
    EXPECT_FALSE (e.phraseBusy);
}

TEST_F (TakeEditorOtherTakesTest, PhraseToastsFollowTheMatch)
{
    auto& e = open (makeTake ("Song", { "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }));
    e.setSelection (2.0, 3.0);
    struct Case
    {
        float match, repeat;
        int kind;
        const char* text;
    };
    // 0.866 is rounded to 87%, not cut to 86%. A repeat value of exactly 0.7 still passes as a
    // plain success; the warning about another chorus starts above it.
    const Case cases[] = {
        { 0.866f, 0.2f, StudioToast::done, "Phrase put in | From \"Song 2\". Music matched 87%" },
        { 0.9f, 0.7f, StudioToast::done, "Phrase put in | From \"Song 2\". Music matched 90%" },
        { 0.9f, 0.71f, StudioToast::headsUp,
          "Phrase put in: check it | Music matched 90%. The music repeats in this song, so the phrase may come from another chorus: listen, and undo if it's the wrong one." },
    };
    for (const auto& c : cases)
    {
        TakeAlignment m;
        m.ok = true;
        m.correlation = c.match;
        m.peakRatio = c.repeat;
        const int steps = e.getDocument().undoSteps();
        // The result is handed over directly, as the job would do it, so the wording can be
        // checked without audio. The comp covers the same 2.0 to 3.0 in each round, so one remains
        // while each arrival adds its own undo step.
        e.phraseArrived (true, comp (2.0, 3.0), m, {}, root.getChildFile ("Song 2"));
        EXPECT_EQ (mireltest::toastKind(), c.kind) << c.text;
        EXPECT_EQ (mireltest::toastText(), c.text);
        EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
        ASSERT_EQ (e.edit().comps.size(), 1u) << "the new comp replaces the one it overlaps";
    }
    // A failure without a text.
    e.phraseArrived (false, {}, {}, {}, root.getChildFile ("Song 2"));
    EXPECT_EQ (mireltest::toastKind(), StudioToast::failure);
    // With no error text in the result, the toast falls back to saying that the music doesn't
    // match.
    EXPECT_EQ (mireltest::toastText(), "Can't take the phrase from that take | The music of the two takes doesn't match");
}

TEST_F (TakeEditorOtherTakesTest, PhraseFromAnotherTakeOfTheSong)
{
    // Two kits at different rates, so that the same song can be made once at 48 kHz and once at
    // 44.1 kHz.
    const mireltest::SongKit kit (sounds.folder, rate), kit44 (sounds.folder, 44100.0);
    ASSERT_TRUE (kit.ok() && kit44.ok());
    const auto song = kit.song (20.0, 7);
    auto loop = kit.song (8.0, 3);
    std::vector<float> looped;
    // Four times the same 8 s: a stretch of it fits equally well 8 s earlier or later.
    for (int i = 0; i < 4; ++i)
        looped.insert (looped.end(), loop.begin(), loop.end());
    const auto sec = [] (double s) { return (juce::int64) (s * rate); };

    struct Case
    {
        const char* name;
        std::vector<float> a, b;
        double rateB, start, end;
        int kind;
        const char* error; // for a failure
    };
    // The first pair is the song and a noisy part of it that starts 1 s later. In the loop the
    // phrase at 12 s also fits one round of 8 s away, so it is put in with a warning. The third
    // pair differs in rate, and in the fourth the other take ends long before the phrase at 14 s.
    const Case cases[] = {
        { "same song", song, mireltest::withNoise (mireltest::excerpt (song, sec (1.0), sec (18.0)), 5, 0.01f), rate, 5.0,
          6.0, StudioToast::done, nullptr },
        { "repeating loop", looped, mireltest::withNoise (mireltest::excerpt (looped, sec (8.5), sec (20.0)), 5, 0.01f), rate,
          12.0, 13.0, StudioToast::headsUp, nullptr },
        { "other rate", song, kit44.song (20.0, 7), 44100.0, 5.0, 6.0, StudioToast::failure,
          "The takes were recorded at different sample rates" },
        { "not covered", song, mireltest::withNoise (mireltest::excerpt (song, sec (1.0), sec (8.0)), 5, 0.01f), rate, 14.0,
          15.0, StudioToast::failure, "The other take does not cover this stretch" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The voices are 220 Hz here and 330 Hz in the other take, so the clip's samples tell
        // which one was copied.
        const auto a = songTake (juce::String (c.name), c.a, rate, 220.0);
        const auto b = songTake (juce::String (c.name) + " 2", c.b, c.rateB, 330.0);
        auto& e = open (a);
        ASSERT_TRUE (e.isLoaded());
        e.setSelection (c.start, c.end);
        mireltest::clearToast();
        const int steps = e.getDocument().undoSteps();
        takePhrase (e, b);
        EXPECT_EQ (mireltest::toastKind(), c.kind) << mireltest::toastText();
        if (c.error != nullptr)
        {
            EXPECT_EQ (mireltest::toastText(), juce::String ("Can't take the phrase from that take | ") + c.error);
            EXPECT_TRUE (e.edit().comps.empty());
            // A phrase that can't be taken leaves neither a comp nor an undo step behind.
            EXPECT_EQ (e.getDocument().undoSteps(), steps);
            // The same failure in Vietnamese.
            i18n::setLanguage (false);
            takePhrase (e, b);
            EXPECT_EQ (mireltest::toastText(), TRANS ("Can't take the phrase from that take") + " | " + TRANS (c.error));
            // TRANS returns the text itself when it has no translation, so the comparison above
            // would also pass for an untranslated error; this line rules that out.
            EXPECT_NE (TRANS (c.error), c.error);
            // Back to English, because the next case compares English texts again.
            i18n::setLanguage (true);
        }
        else
        {
            const double stretch[2] = { c.start, c.end };
            // Runs the same alignment once more on the two folders to get the number that the
            // toast must show, rounded the same way.
            const auto m = alignTakesByBacking (a, b, stretch);
            const auto pct = "Music matched " + juce::String ((int) std::lround (m.correlation * 100.0)) + "%";
            EXPECT_TRUE (mireltest::toastText().contains (pct)) << mireltest::toastText();
            ASSERT_EQ (e.edit().comps.size(), 1u);
            // A copy, because it is still read after the editor and its edit are gone.
            const auto put = e.edit().comps[0];
            EXPECT_EQ (put.source, b.getFileName());
            EXPECT_FALSE (put.punch);
            // The edges may move a little from the selection, here by up to 0.16 s each.
            EXPECT_NEAR (put.start, c.start, 0.16);
            EXPECT_NEAR (put.end, c.end, 0.16);
            EXPECT_TRUE (a.getChildFile (put.file).existsAsFile());
            EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
            if (c.kind == StudioToast::done)
            {
                // The clip holds the other take's voice, whose sample 0 lies 1 s into this take.
                const auto clip = mireltest::readMono (a.getChildFile (put.file));
                // Checked just for the clear match: in the loop the phrase may come from another
                // round, and then the offset of 1 s needn't hold.
                const auto voiceB = mireltest::readMono (b.getChildFile ("Vocal (dry).wav"));
                ASSERT_GT (clip.size(), 1000u);
                // put.at + k is a sample position in this take. The other take starts 48000
                // samples later, so its own index is that position minus 48000. The 200 samples
                // from the middle of the clip stay away from its edges, and the tolerance allows
                // no change of level.
                for (size_t k = clip.size() / 2; k < clip.size() / 2 + 200; ++k)
                    ASSERT_NEAR (clip[k], voiceB[(size_t) (put.at + (juce::int64) k - sec (1.0))], 1e-6) << k;
            }
            // It reaches take.json.
            editor.reset();
            // Closing the editor has written its edit, so reading the folder again shows what was
            // saved.
            const auto saved = loadTakeEdit (a);
            ASSERT_EQ (saved.comps.size(), 1u);
            EXPECT_EQ (saved.comps[0].file, put.file);
        }
        editor.reset();
    }
}

TEST_F (TakeEditorOtherTakesTest, ASecondPhraseWaitsForTheFirstAndAClosedEditorDropsItsResult)
{
    const mireltest::SongKit kit (sounds.folder, rate);
    ASSERT_TRUE (kit.ok());
    const auto song = kit.song (20.0, 7);
    const auto a = songTake ("Song", song, rate, 220.0);
    const auto b = songTake ("Song 2", mireltest::excerpt (song, 48000, 18 * 48000), rate, 330.0);
    const auto c = songTake ("Song 3", mireltest::excerpt (song, 96000, 17 * 48000), rate, 440.0);
    auto& e = open (a);
    e.setSelection (5.0, 6.0);
    ASSERT_FALSE (e.otherTakesChipBounds().isEmpty());

    // The queue is held by a job before it: the phrase waits behind it.
    auto hold = std::make_shared<std::atomic<bool>> (true);
    // The flag is shared with the job, so it stays valid for as long as the job needs it. The loop
    // also ends when the job is cancelled, so a test that stops early doesn't leave the queue
    // waiting.
    e.jobQueue().post ([hold] (mirel::platform::JobQueue::Control& control) {
        while (hold->load() && ! control.cancelled.load())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    });
    e.replacePhraseFrom (b);
    // Busy from the moment of the request, although the job can't start yet, and the chip is
    // hidden for as long as that lasts.
    EXPECT_TRUE (e.phraseBusy);
    EXPECT_TRUE (e.otherTakesChipBounds().isEmpty());
    EXPECT_EQ (mireltest::toastText(), "Other takes | Lining up \"Song 2\" with this take by the music...");
    e.replacePhraseFrom (c);
    // Id 101 is index 1, Song 3. The request is turned down by this way too, and the toast still
    // names Song 2.
    e.otherTakesChosen (101, { b.getFullPathName(), c.getFullPathName() });
    EXPECT_EQ (mireltest::toastText(), "Other takes | Lining up \"Song 2\" with this take by the music...");
    hold->store (false);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! e.phraseBusy; }, 60000));
    EXPECT_FALSE (e.otherTakesChipBounds().isEmpty());
    ASSERT_EQ (e.edit().comps.size(), 1u);
    // Nothing of Song 3 was put in or left in the queue.
    EXPECT_EQ (e.edit().comps[0].source, "Song 2");

    // Closed while its job runs: the result is dropped and take.json stays as it was.
    editor.reset();
    // Read after the first editor has closed, so it already holds the phrase from Song 2.
    const auto savedBefore = a.getChildFile ("take.json").loadFileAsString();
    auto& again = open (a);
    again.setSelection (10.0, 11.0);
    again.replacePhraseFrom (c);
    // Closed right after the request, without pumping messages in between. The wait below gives a
    // late result time to arrive, and it must then find no editor to change.
    editor.reset();
    mireltest::pumpFor (200);
    EXPECT_EQ (a.getChildFile ("take.json").loadFileAsString(), savedBefore);
}

TEST_F (TakeEditorOtherTakesTest, PunchInSavesArmsAndClosesTheModal)
{
    const auto take = makeTake ("Song", { "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" });
    for (bool confirm : { false, true })
    {
        SCOPED_TRACE (confirm ? "confirm" : "cancel");
        // The modal takes over the page, so the test keeps a SafePointer, which turns null once
        // the page is deleted.
        StudioModal modal (lf);
        modal.prepare ("Edit & export", "", 2, 860);
        auto page = std::make_unique<TakeEditor> (*processor, lf, take);
        juce::Component::SafePointer<TakeEditor> e (page.get());
        modal.open (std::move (page));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return e->isLoaded(); }));
        e->setSelection (2.0, 3.25);
        // A change with its undo step and notification gives the confirm something to save:
        // without it the check on the file would prove nothing.
        e->pushUndo();
        e->edit().lineGainDb[0] = -3.0f;
        e->editsChanged();

        // A punch-in armed before is replaced; a cancel leaves it.
        pendingPunchIn() = { confirm, root.getChildFile ("Earlier"), 1.0, 2.0 };
        // Id 1 is the punch-in entry. The dialog opens in a modal of its own, and its content is
        // cast to read the texts and to press keys on it.
        e->otherTakesChosen (1, {});
        ASSERT_NE (e->punchDialog.getComponent(), nullptr);
        auto* dialog = dynamic_cast<ConfirmDialog*> (e->punchDialog->getContent());
        ASSERT_NE (dialog, nullptr);
        const auto& o = dialog->getOptions();
        // The title shows one decimal, 00:03.2 for 3.25, but the time that gets armed is the exact
        // 3.25.
        EXPECT_EQ (o.title, "Sing 00:02.0 - 00:03.2 again");
        EXPECT_EQ (o.bullets.size(), 2);
        EXPECT_EQ (o.confirmText, "Get ready to record");
        EXPECT_EQ (o.cancelText, "Cancel");
        EXPECT_EQ (e->punchDialog->getCardBounds().getWidth(), 480);

        // The selection moves while the dialog is open: the phrase stays the one it was opened for.
        e->setSelection (6.0, 7.0);
        if (confirm)
            dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        if (! confirm)
        {
            // The earlier entry was stored with its armed flag equal to confirm, so it is false in
            // this run; the flag and the folder together show that the cancel wrote nothing.
            EXPECT_FALSE (pendingPunchIn().armed);
            EXPECT_EQ (pendingPunchIn().targetFolder, root.getChildFile ("Earlier"));
            // After the cancel the dialog may already be deleted or just hidden, and both count as
            // closed. The editor's own modal has to stay open.
            EXPECT_TRUE (e->punchDialog == nullptr || ! e->punchDialog->isVisible());
            EXPECT_NE (modal.getContent(), nullptr);
            modal.close();
            mireltest::pumpFor (50);
            continue;
        }
        // Saved before the modal closes.
        EXPECT_NE (e.getComponent(), nullptr);
        // The page still exists at this point, so the file was written by the confirm itself and
        // not by closing the editor.
        EXPECT_FLOAT_EQ (loadTakeEdit (take).lineGainDb[0], -3.0f);
        EXPECT_EQ (mireltest::toastText(), "Punch-in ready | Record the phrase now: it goes into the take when you stop.");
        const auto& p = pendingPunchIn();
        EXPECT_TRUE (p.armed);
        EXPECT_EQ (p.targetFolder, take);
        // The phrase is the one the dialog was opened for, not the 6.0 to 7.0 selected since.
        EXPECT_DOUBLE_EQ (p.start, 2.0);
        EXPECT_DOUBLE_EQ (p.end, 3.25);
        // The modal closes through the message loop, so the page goes away only while messages are
        // pumped.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return e.getComponent() == nullptr; }));
    }
}

TEST_F (TakeEditorOtherTakesTest, PhrasePutInIsRenderedWithTheOtherTakesMelody)
{
    if (const auto missing = mireltest::fluidSynthMissing(); missing.isNotEmpty())
        GTEST_SKIP() << missing.toStdString();
    // Ten bars of different chords, so that no stretch of the music repeats.
    mireltest::Backing backing;
    backing.bars = 10;
    // Ten different roots, each with the notes 4 and 7 semitones above it, which makes ten major
    // chords.
    for (int root : { 48, 53, 55, 50, 57, 52, 51, 56, 49, 54 })
        backing.chords.push_back ({ root, root + 4, root + 7 });
    const auto wav = sounds.folder.getChildFile ("backing.wav");
    juce::String error;
    ASSERT_TRUE (mireltest::renderBacking (backing, wav, rate, error)) << error;
    const auto song = mireltest::excerpt (mireltest::readMono (wav), 0, (juce::int64) (20.0 * rate));
    // Notes of 0.7 s every second from 0.3 s; the other take starts 1 s later, so the notes of
    // both lie on the same grid of this take, with different melodies.
    const auto melody = [] (double base, int notes) {
        std::vector<double> hz;
        // Alternates between the base and 1.125 times the base, 220 and 247.5 Hz or 330 and 371.25
        // Hz. Neighbours differ, so a phrase put in one note too early or too late has the wrong
        // pitch.
        for (int k = 0; k < notes; ++k)
            hz.push_back (base * (k % 2 == 0 ? 1.0 : 1.125));
        return hz;
    };
    const auto hzA = melody (220.0, 19), hzB = melody (330.0, 17);
    const auto dryA = mireltest::sungPhrase (rate, hzA, 20.0, 0.7, 0.3);
    const auto dryB = mireltest::sungPhrase (rate, hzB, 20.0, 0.7, 0.3);
    const auto a = mireltest::writeTake (root.getChildFile ("Song"), mireltest::excerpt (song, 0, (juce::int64) dryA.size()), rate, dryA);
    // The music is cut from sample 48000, 1 s in, while the voice starts its own count at 0. Note
    // k of this take therefore lies where note k + 1 of the other one does.
    const auto b = mireltest::writeTake (root.getChildFile ("Song 2"), mireltest::excerpt (song, 48000, (juce::int64) dryB.size()), rate, dryB);
    for (const auto& [take, dry] : { std::pair { a, &dryA }, std::pair { b, &dryB } })
    {
        mireltest::writeFloatWav (take.getChildFile ("Vocal (processed).wav"), *dry, rate);
        ASSERT_TRUE (take.getChildFile ("recording.json").replaceWithText (R"({"start":{"params":{"REVERB_MIX":0}}})"));
    }

    auto& e = open (a);
    // Reports no held button, whatever the real mouse does during the run.
    e.mouseButtonHeld = [] { return false; };
    // Note k sounds from k + 0.3 to k + 1.0, so the selection begins in the pause before 5.3 and
    // ends in the one after 7.0.
    e.setSelection (5.15, 7.15); // notes 5 and 6 of this take, 4 and 5 of the other
    takePhrase (e, b);
    ASSERT_EQ (e.edit().comps.size(), 1u) << mireltest::toastText();
    const double stretch[2] = { 5.15, 7.15 };
    const auto match = alignTakesByBacking (a, b, stretch);
    EXPECT_EQ (mireltest::toastText(),
               "Phrase put in | From \"Song 2\". Music matched " + juce::String ((int) std::lround (match.correlation * 100.0)) + "%");
    const auto put = e.edit().comps[0];
    // Both edges have to stay within the pauses, 5.0 to 5.3 and 7.0 to 7.3, so that no note is
    // cut.
    EXPECT_GT (put.start, 5.0);
    EXPECT_LT (put.start, 5.3);
    EXPECT_GT (put.end, 7.0);
    EXPECT_LT (put.end, 7.3);

    // The edited vocal once the user pauses.
    const auto key = makeRenderKey (e.edit());
    // Each poll moves the test's clock on by 100 ms, so the pause passes without real waiting. The
    // render is current once its key equals that of the edit, and an error ends the wait too
    // instead of running into the limit.
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        clockMs += 100.0;
        e.updateVoiceRender();
        return e.renderKeys().rendered == key || e.getRenderError().isNotEmpty();
    }, 120000));
    ASSERT_EQ (e.renderKeys().rendered, key) << e.getRenderError();
    editor.reset();
    EXPECT_EQ (loadTakeEdit (a).comps.size(), 1u);

    double editedRate = 0.0;
    const auto edited = mireltest::readMono (a.getChildFile ("analysis/Vocal (edited).wav"), &editedRate);
    ASSERT_FALSE (edited.empty());
    const auto pitch = pitchanalysis::analysePitch (edited.data(), (int) edited.size(), editedRate, nullptr);
    // Each sung note of this take's timeline: the other take's inside the phrase, its own elsewhere.
    int checked = 0;
    // Eighteen notes are checked, all of which this take sings.
    for (int k = 0; k < 18; ++k)
    {
        // The middle of the note that sounds from k + 0.3 to k + 1.0. The search below takes the
        // detected note that spans this time, so small errors at the note's ends don't matter.
        const double middle = k + 0.65;
        const auto found = std::find_if (pitch.notes.begin(), pitch.notes.end(),
                                         [middle] (const auto& n) { return n.start < middle && n.end > middle; });
        ASSERT_NE (found, pitch.notes.end()) << "note " << k;
        const bool inPhrase = middle > put.start && middle < put.end;
        // The other take's note has the index k - 1 because of the 1 s offset: notes 5 and 6
        // should be 330 and 371.25 Hz in place of 247.5 and 220. The subtraction is done just
        // inside the phrase, so k is never 0 there.
        const double expected = inPhrase ? hzB[(size_t) k - 1] : hzA[(size_t) k];
        // Compared as MIDI pitch, so the tolerance is a fifth of a semitone at any height.
        EXPECT_NEAR (found->centerMidi, pitchanalysis::midiOf ((float) expected), 0.2) << "note " << k << (inPhrase ? " (put in)" : "");
        checked += inPhrase ? 1 : 0;
    }
    // Makes sure that the phrase covered two notes: if it covered none, each note would be
    // compared with this take's own melody and the loop would still pass.
    EXPECT_EQ (checked, 2);
}

/*
 * Builds real takes in folders, opens them in a live TakeEditor and checks what a user would see,
 * hear or find on disk. The fixture holds the editor: open() returns a reference into it, and
 * editor.reset() plays the part of closing, after which that reference must not be used. Saving is
 * driven by hand, by moving clockMs forward and calling timerCallback, while loading, focus and
 * job results need the message loop pumped. Two tests hand the editor to a StudioModal instead,
 * which then owns it, so they watch it through a SafePointer.
 */
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/SessionRecorder.h"
#include "takes/editor/ui/PitchEditorView.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/OnAirStrip.h"
#include "ui/StudioModal.h"

#include "support/ScopedTmpfs.h"
#include "support/TakeEditorRig.h"
#include "support/MessagePump.h"
#include "support/ToastState.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
class TakeEditorTest : public mireltest::TakeEditorRig
{
protected:
    // Hides the rig's version to fix the length at 10 s. Kept ranges such as 2 to 8 s and overview
    // times up to 7.5 s rely on it.
    juce::File makeTake (const juce::String& name, juce::StringArray lines) { return TakePreviewRig::makeTake (name, lines, 10.0); }
};
} // namespace

TEST_F (TakeEditorTest, LinesRowsAndChipsFollowTheTakesFiles)
{
    struct Case
    {
        const char* name;
        juce::StringArray files;
        int lines, height;
        juce::StringArray names;
        bool otherTakes;
        const char* status;
    };
    // The stems are named out of order on purpose. With a vocal and a backing present, the mix
    // gets no line and the vocal comes first, whatever the order of the files. The second line
    // adds 94 pixels, 464 to 558.
    const Case cases[] = {
        { "Mix only", { "Mix.wav" }, 1, 464, { "Mix" }, false, "" },
        { "Apart", { "Mix.wav", "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" }, 2, 558,
          { "Vocal (processed)", "Backing" }, true, "" },
        { "Apart without dry voice", { "Vocal (processed).wav", "Backing.wav" }, 2, 558, { "Vocal (processed)", "Backing" },
          false, "" },
        { "Empty", {}, 0, 420, {}, false, "This take has no audio file" },
    };
    for (const auto& c : cases)
    {
        auto& e = open (makeTake (c.name, c.files));
        EXPECT_EQ (e.lineCount(), c.lines) << c.name;
        EXPECT_EQ (e.getHeight(), c.height) << c.name;
        EXPECT_EQ (e.getWidth(), 830);
        // Both sliders can be asked for whatever the take holds, so a spare one must be hidden.
        // Names are compared just for shown lines, since the expected list has no more entries
        // than that.
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ (e.lineGainSlider (i).isVisible(), i < c.lines) << c.name << " slider " << i;
            if (i < c.lines)
            {
                EXPECT_EQ (e.lineName (i), c.names[i]) << c.name;
            }
        }
        EXPECT_EQ (e.getStatusText(), c.status) << c.name;
        // The chips are looked at with a selection in place; a take without lines must show no
        // silence chip even then.
        e.setSelection (2.0, 3.0);
        EXPECT_EQ (e.silenceChipBounds().isEmpty(), c.lines == 0) << c.name;
        EXPECT_EQ (! e.otherTakesChipBounds().isEmpty(), c.otherTakes) << c.name;
        if (! e.silenceChipBounds().isEmpty())
        {
            EXPECT_EQ (e.hitTestZone (e.silenceChipBounds().getCentre()), TakeEditorLayout::silenceChip) << c.name;
            EXPECT_EQ (e.silenceChipBounds().getY(), e.getLayout().content.getY() + 8);
        }
        // Closes this take before the next is opened; the reference dies with the loop body.
        editor.reset();
    }
}

TEST_F (TakeEditorTest, ModesHaveTheirSizesKeysAndChildren)
{
    auto& e = open (makeTake ("Apart", { "Vocal (processed).wav", "Backing.wav" }));
    struct Case
    {
        int mode;
        const char* key;
        int height, minimumHeight;
    };
    // Waveform comes last, so the way back from another mode is tested too. Its 558 is the
    // two-line height of the test above.
    for (const auto& c : { Case { TakeEditor::pitchMode, "takeEditor.pitch", 698, 488 },
                           Case { TakeEditor::voiceMode, "takeEditor.voice", 824, 488 },
                           Case { TakeEditor::masterMode, "takeEditor.master", 728, 488 },
                           Case { TakeEditor::waveformMode, "takeEditor.wave", 558, 468 } })
    {
        // Set again in each pass, because the mode change clears it; otherwise the check for a
        // cleared selection would prove nothing after the first pass.
        e.setSelection (1.0, 2.0);
        e.setMode (c.mode);
        EXPECT_EQ (e.sizeKey(), c.key);
        EXPECT_EQ (e.getHeight(), c.height) << c.key;
        EXPECT_EQ (e.minimumContentSize().second, c.minimumHeight) << c.key;
        EXPECT_FALSE (e.timeAxis().hasSelection()) << "a mode change clears the selection";
        // Counts from pitch to master, so these mode numbers have to stay consecutive.
        for (int m = TakeEditor::pitchMode; m <= TakeEditor::masterMode; ++m)
            EXPECT_EQ (e.modeChild (m).isVisible(), m == c.mode) << c.key;
        EXPECT_EQ (e.lineGainSlider (0).isVisible(), c.mode == TakeEditor::waveformMode);
    }
    // The size key changes with the mode, but the modal key is the same for the whole editor.
    EXPECT_EQ (e.modalKey(), "takeEditor");

    // The chips and tabs fit at the smallest width in both languages.
    for (bool english : { true, false })
    {
        i18n::setLanguage (english);
        // Asked for after the language is set, as label widths depend on it. The setSize that
        // follows lays the row out again before the bounds are read.
        const auto [w, h] = e.minimumContentSize();
        EXPECT_GE (w, 638);
        e.setSize (w, h);
        const auto& l = e.getLayout();
        EXPECT_GE (l.undo.getX(), l.recordings.getRight() + 28) << (english ? "en" : "vi");
        EXPECT_LE (l.tabs[3].getRight(), l.zoomOut.getX()) << (english ? "en" : "vi");
        EXPECT_EQ (l.tabs[3].getWidth(), RecordingsBrowser::chipWidthFor (TRANS ("Song colour & music")));
        EXPECT_GE (l.video.getX(), l.fileType.getRight());
    }
    // Other tests compare English texts, so the language must not stay Vietnamese.
    i18n::setLanguage (true);
}

TEST_F (TakeEditorTest, PitchModeGivesThePitchViewTheKeys)
{
    auto& e = open (makeTake ("Apart", { "Vocal (processed).wav", "Backing.wav" }));
    // A component can take the keyboard focus only inside a window that is on screen. The window
    // does not own the editor, which is detached again at the end.
    juce::DocumentWindow window ("Mirel Studio", juce::Colours::black, 0);
    window.setContentNonOwned (&e, true);
    window.setVisible (true);
    e.grabKeyboardFocus();
    // The editor itself must hold the focus first, children not counted. Only then does the check
    // below show that the mode change moved it, to the pitch view or one of its children.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return e.hasKeyboardFocus (false); }));
    e.setMode (TakeEditor::pitchMode);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return e.pitchEditor().hasKeyboardFocus (true); }));
    window.clearContentComponent();
}

TEST_F (TakeEditorTest, InPitchModeTheOverviewBarSpansThePianoRoll)
{
    auto& e = open (makeTake ("Apart", { "Vocal (processed).wav", "Backing.wav" }));
    ASSERT_TRUE (e.isLoaded());
    juce::DocumentWindow window ("Mirel Studio", juce::Colours::black, 0);
    window.setContentNonOwned (&e, true);
    window.setVisible (true);
    e.setMode (TakeEditor::pitchMode);
    for (int width : { 830, 1100 })
    {
        e.setSize (width, e.getHeight());
        auto& view = e.pitchEditor();
        // The roll's area is in the pitch view's coordinates and the bar's in the editor's, so it
        // is converted, and only after setSize has laid both out.
        const auto roll = e.getLocalArea (&view, view.rollArea());
        const auto bar = e.getLayout().overview;
        ASSERT_FALSE (roll.isEmpty());
        EXPECT_EQ (bar.getX(), roll.getX()) << width;
        EXPECT_EQ (bar.getWidth(), roll.getWidth()) << width;
        // Over the whole take, a time on the bar lies where the roll draws it.
        for (double t : { 0.0, 2.5, 7.5 })
        {
            const auto rollX = (float) e.getLocalPoint (&view, juce::Point<float> (view.timeToX (t), 0.0f)).x;
            // The tolerance is the time one pixel of the bar covers: on a bar 800 wide, 10 s / 800
            // = 0.0125 s. Rounding to a whole pixel uses up at most half of that.
            EXPECT_NEAR (e.overviewTime (juce::roundToInt (rollX)), t, e.takeLength() / bar.getWidth()) << width << " at " << t;
        }
    }
    e.setMode (TakeEditor::waveformMode);
    EXPECT_EQ (e.getLayout().overview.getX(), 0) << "the full width elsewhere";
    window.clearContentComponent();
}

TEST_F (TakeEditorTest, PlayStartsInTheKeptRangeAndNotWhileRecording)
{
    const auto other = makeTake ("Other", { "Mix.wav" });
    // Another take is playing in the shared player beforehand, so opening the editor has something
    // to replace.
    ASSERT_TRUE (player().loadFile (other.getChildFile ("Mix.wav")));
    player().play();
    auto& e = open (makeTake ("Song", { "Mix.wav" }));
    EXPECT_FALSE (juce::File (player().loadedPath).isAChildOf (other)) << "opening stops the other preview";
    ASSERT_TRUE (e.isLoaded());
    ASSERT_NEAR (e.takeLength(), 10.0, 1e-9);
    e.edit().in = 2.0;
    e.edit().out = 8.0;

    struct Case
    {
        double at, selectionStart, selectionEnd, startsAt;
        const char* what;
    };
    // With the range 2 to 8 s, 7.96 is 0.04 s short of the end and starts over at 2.0. A selection
    // counts from 0.02 s upwards: 3.0 to 3.019 is ignored and play goes on from 5.0, while 3.0 to
    // 4.0 starts at 3.0.
    const Case cases[] = {
        { 7.96, 0.0, 0.0, 2.0, "within 0.05 s of the end: the in point" },
        { 0.5, 0.0, 0.0, 2.0, "before the in point: the in point" },
        { 5.0, 0.0, 0.0, 5.0, "inside: where it stands" },
        { 5.0, 3.0, 3.019, 5.0, "a 0.019 s selection plays the kept range" },
        { 5.0, 3.0, 4.0, 3.0, "a selection from its start" },
    };
    for (const auto& c : cases)
    {
        player().setPosition (c.at);
        e.setSelection (c.selectionStart, c.selectionEnd);
        e.togglePlay();
        EXPECT_TRUE (playing()) << c.what;
        EXPECT_NEAR (player().getPosition(), c.startsAt, 1e-3) << c.what;
        EXPECT_EQ (e.playSelectionOnly, c.selectionEnd - c.selectionStart >= 0.02) << c.what;
        // The second toggle stops playback, so each case starts from a stopped player.
        e.togglePlay();
        EXPECT_FALSE (playing()) << c.what;
    }

    // The tick stops at the kept end and goes back to the in point.
    e.clearSelection();
    player().setPosition (5.0);
    e.togglePlay();
    // Jumps to the kept end instead of waiting 3 s for it, then runs one tick by hand.
    player().setPosition (8.0);
    e.timerCallback();
    EXPECT_FALSE (playing());
    EXPECT_NEAR (player().getPosition(), 2.0, 1e-3);

    // Only the flag is set, nothing is recorded. It is cleared again below so that the processor
    // is not torn down as if it were recording.
    processor->recorder.recording.store (true);
    e.togglePlay();
    EXPECT_FALSE (playing());
    EXPECT_EQ (mireltest::toastText(), "Recording | Recording: stop it to listen to a take");
    processor->recorder.recording.store (false);
}

TEST_F (TakeEditorTest, EditsAreSavedWhenTheyRestAfterADragAndOnClosing)
{
    const auto take = makeTake ("Song", { "Mix.wav" });
    auto& e = open (take);
    e.pushUndo();
    e.edit().in = 1.5;
    e.editsChanged();
    // Pretends that the in line is held by the mouse. The 2000 ms that follow would be rest enough
    // for a save, so only the drag holds it back.
    e.dragZone = TakeEditorLayout::inLine;
    clockMs += 2000.0;
    e.timerCallback();
    EXPECT_FALSE (take.getChildFile ("take.json").exists()) << "not while the drag runs";
    // The clock is not moved again: the rest counts from the edit, not from the release, and the
    // next tick saves.
    e.dragZone = 0;
    e.timerCallback();
    EXPECT_DOUBLE_EQ (loadTakeEdit (take).in, 1.5);

    // A line gain's double-click is one undo step too.
    e.lineGainSlider (0).setValue (-6.0, juce::sendNotificationSync);
    // The synchronous notification has already written the gain, so nothing needs pumping. No
    // pushUndo is called here: the slider has to make its own undo step.
    EXPECT_FLOAT_EQ (e.edit().lineGainDb[0], -6.0f);
    e.undo();
    EXPECT_FLOAT_EQ (e.edit().lineGainDb[0], 0.0f);
    // Undo must move the slider back as well, or it would still show -6 dB over an edit that holds
    // 0.
    EXPECT_DOUBLE_EQ (e.lineGainSlider (0).getValue(), 0.0);

    // Closing 100 ms after an edit still writes it.
    e.pushUndo();
    e.edit().out = 7.0;
    e.editsChanged();
    clockMs += 100.0;
    e.timerCallback();
    // 100 ms is too short a rest, so the file still holds the earlier save, with the out point
    // untouched.
    EXPECT_DOUBLE_EQ (loadTakeEdit (take).out, 0.0);
    editor.reset();
    EXPECT_DOUBLE_EQ (loadTakeEdit (take).out, 7.0);
    EXPECT_FALSE (player().hasTake()) << "closing unloads the preview";
}

// A take on a disk that turns read-only under the editor (root ignores file modes, not a
// read-only mount): the failure is said once with its reason, the edits stay, and closing hands
// them over to be saved elsewhere.
TEST_F (TakeEditorTest, EditsThatCannotBeSavedAreSaidAndOfferedAtClosing)
{
    mireltest::ScopedTmpfs disk ("editor-read-only", 4 << 20);
    if (! disk.mounted)
        GTEST_SKIP() << disk.error;
    const auto take = disk.folder.getChildFile ("Song");
    ASSERT_TRUE (take.createDirectory().wasOk());
    mireltest::writeNoiseStem (take.getChildFile ("Mix.wav"), 2.0);
    auto& e = open (take);
    // Read-only comes only now, since the folder and its stem had to be written first.
    ASSERT_TRUE (disk.setReadOnly (true));
    e.pushUndo();
    e.edit().in = 1.25;
    e.editsChanged();
    clockMs += 2000.0;
    e.timerCallback();
    EXPECT_EQ (mireltest::toastText(), "Can't save your edits: Read-only file system | They stay in the editor: saving is "
                                       "tried again at your next change and when you close it.");
    // Emptied so that a second message would show. The bare separator expected below means no
    // title and no text.
    mireltest::clearToast();
    clockMs += 100.0;
    e.timerCallback();
    EXPECT_EQ (mireltest::toastText(), " | ") << "said once for the same change";
    EXPECT_DOUBLE_EQ (e.edit().in, 1.25);

    juce::String reason, name, text;
    // Called while the editor is being destroyed, so it touches only these local strings, which
    // outlive it, and not the editor.
    e.unsavedAtClose = [&] (const juce::String& r, const juce::String& n, const juce::String& t) {
        reason = r;
        name = n;
        text = t;
    };
    editor.reset();
    EXPECT_EQ (reason, "Read-only file system");
    EXPECT_EQ (name, "Song");
    juce::var parsed;
    ASSERT_TRUE (juce::JSON::parse (text, parsed).wasOk());
    EXPECT_DOUBLE_EQ ((double) parsed["in"], 1.25) << "the whole document, as take.json holds it";
    EXPECT_FALSE (take.getChildFile ("take.json").exists());
}

TEST_F (TakeEditorTest, ASlowJobOutlivesTheEditorWithoutBeingKilledAndItsResultIsDropped)
{
    auto& e = open (makeTake ("Song", { "Mix.wav" }));
    // Even all three waits together, 300 ms, end well before the job's 700 ms sleep.
    e.shutdownWaitMs = { 100, 100, 100 };
    // Shared and copied into the job, because the job may still be running when the editor, or
    // even this test, has ended.
    auto started = std::make_shared<std::atomic<bool>> (false);
    auto finished = std::make_shared<std::atomic<bool>> (false);
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    const TakeEditor::Delivery deliver (e);
    e.jobQueue().post ([=] (mirel::platform::JobQueue::Control&) {
        started->store (true);
        juce::Thread::sleep (700); // deaf to its cancel flag
        deliver ([delivered] (TakeEditor&) { delivered->store (true); });
        finished->store (true);
    });
    // The job has to be running before the editor closes; one still waiting in the queue would not
    // test a job that ignores its cancel.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return started->load(); }));
    editor.reset();
    EXPECT_FALSE (finished->load()) << "the editor did not wait for the job";
    EXPECT_GE (mirel::platform::JobQueue::lingeringThreads(), 1);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return finished->load(); }, 10000)) << "the job ran on";
    // Gives a wrongly posted result time to arrive; without pumping, the check below could pass
    // too early.
    mireltest::pumpFor (100);
    EXPECT_FALSE (delivered->load()) << "its result found no editor";
}

TEST_F (TakeEditorTest, OnA1280By800ScreenThePlayButtonAndTheExportRowStayInView)
{
    const auto take = makeTake ("Song", { "Vocal (processed).wav", "Backing.wav", "Vocal (dry).wav" });
    StudioModal modal (lf);
    // 1280 x 800 less a 40-pixel panel, at the 112 % text size.
    modal.workAreaAt = [] (juce::Point<int>) { return juce::Rectangle<int> (0, 0, 1143, 678); };
    modal.prepare ("Edit & export", "", 2, 860);
    auto page = std::make_unique<TakeEditor> (*processor, lf, take);
    // Taken before the move: the modal owns the page from then on, and this pointer turns null
    // when the page is deleted.
    juce::Component::SafePointer<TakeEditor> safe (page.get());
    modal.open (std::move (page));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return safe->isLoaded(); }));
    auto& e = *safe;
    for (int mode : { TakeEditor::pitchMode, TakeEditor::voiceMode, TakeEditor::masterMode, TakeEditor::waveformMode })
    {
        SCOPED_TRACE (mode);
        e.setMode (mode);
        // Lets the modal follow the editor's new size before the two are compared.
        mireltest::pumpFor (20);
        auto& view = modal.getCard().viewport;
        EXPECT_LE (e.getHeight(), view.getHeight()) << "no scrolling in the modal";
        EXPECT_LE (modal.getHeight(), 678);
        const auto& l = e.getLayout();
        for (const auto& r : { l.play, l.timeText, l.exportArea, l.video, l.fileType })
        {
            EXPECT_FALSE (r.isEmpty());
            EXPECT_TRUE (view.getViewArea().contains (r)) << r.toString() << " in " << view.getViewArea().toString();
        }
        if (mode != TakeEditor::waveformMode)
        {
            EXPECT_GE (l.content.getHeight(), 260);
        }
    }
    // The Voice panel keeps its height and scrolls in its place.
    e.setMode (TakeEditor::voiceMode);
    // Found by its place among the children, so reordering them ends in the failure below rather
    // than in a wrong measurement.
    auto* panelScroller = e.modeChild (TakeEditor::voiceMode).getChildComponent (1);
    if (auto* scroller = dynamic_cast<juce::Viewport*> (panelScroller); scroller != nullptr && scroller->getViewedComponent() != nullptr)
    {
        EXPECT_EQ (scroller->getViewedComponent()->getHeight(), TakeEditorLayout::voicePanelHeight);
        EXPECT_LT (scroller->getHeight(), TakeEditorLayout::voicePanelHeight);
    }
    else
        ADD_FAILURE() << "the Voice panel lies in a scroller";
    modal.close();
}

TEST_F (TakeEditorTest, TheInAndOutTagsOfAnUntrimmedTakeLieInsideTheWave)
{
    auto& e = open (makeTake ("Untrimmed", { "Mix.wav" }));
    ASSERT_TRUE (e.isLoaded());
    e.edit().in = 0.0;
    e.edit().out = 0.0;
    e.editsChanged();
    const auto wave = e.getLayout().content;
    // At scale 1 a pixel of the picture is a pixel of the layout, so the wave's bounds can be used
    // directly.
    const auto picture = e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f);
    const auto blue = lf.palette.accentBlue;
    // Adds up the differences of the three channels to allow for blending: 0.04 off in each gives
    // 0.12 and still counts as blue.
    const auto near = [&blue] (juce::Colour c) {
        return std::abs (c.getFloatRed() - blue.getFloatRed()) + std::abs (c.getFloatGreen() - blue.getFloatGreen())
                   + std::abs (c.getFloatBlue() - blue.getFloatBlue()) < 0.15f;
    };
    const int y = wave.getBottom() - 2 - 4;
    EXPECT_TRUE (near (picture.getPixelAt (wave.getX() + 27, y))) << "the IN tag's right end, 30 wide from the wave's left";
    EXPECT_TRUE (near (picture.getPixelAt (wave.getRight() - 27, y))) << "the OUT tag's left end";
}

TEST_F (TakeEditorTest, RecordingsChipGoesBackToTheListInTheSameModal)
{
    const auto take = makeTake ("Song", { "Mix.wav" });
    StudioModal modal (lf);
    modal.prepare ("Edit & export", "", 2, 860);
    auto page = std::make_unique<TakeEditor> (*processor, lf, take);
    juce::Component::SafePointer<TakeEditor> safe (page.get());
    modal.open (std::move (page));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return safe->isLoaded(); }));
    safe->backToRecordings();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return dynamic_cast<RecordingsBrowser*> (modal.getContent()) != nullptr; }));
    // The swap and the deletion are waited for separately, as the old page may outlive the moment
    // the list appears.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return safe.getComponent() == nullptr; })) << "the editor is gone";
    EXPECT_EQ (modal.getTitle(), "Recordings");
    auto* list = dynamic_cast<RecordingsBrowser*> (modal.getContent());
    // Must hold before the index is cast to size_t, where -1 would become a huge one.
    ASSERT_GE (list->getSelectedIndex(), 0);
    EXPECT_EQ (list->getTakes()[(size_t) list->getSelectedIndex()].folder, take);

    // The editor went after the list had loaded its stem: the list's preview is left alone.
    EXPECT_EQ (juce::File (player().loadedPath), take.getChildFile ("Mix.wav"));
    list->togglePlay();
    EXPECT_TRUE (playing()) << "space plays the selected take";
    modal.close();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! player().hasTake(); })) << "closing the list stops its preview";
}

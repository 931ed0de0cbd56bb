#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/ui/PitchEditorView.h"

#include "support/FfmpegDecode.h"
#include "support/FileManagerStub.h"
#include "support/FloatWav.h"
#include "support/MessagePump.h"
#include "support/SongFixtures.h"
#include "support/SungVoice.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/TakePreviewRig.h"

#include <gtest/gtest.h>

namespace
{
constexpr double rate = 48000.0;

class TakeEditorVoiceRenderTest : public mireltest::TakePreviewRig
{
protected:
    void closeViews() override { editor.reset(); }

    // Two lines with a sung dry voice, its recording params and a backing.
    juce::File makeSungTake (const juce::String& name)
    {
        const auto folder = makeTake (name, { "Backing.wav", "Mix.wav" }, 4.0);
        const auto voice = mireltest::sungPhrase (rate, { 220.0, 247.0, 196.0, 220.0 }, 20.0, 0.7, 0.3);
        EXPECT_TRUE (mireltest::writeFloatWav (folder.getChildFile ("Vocal (dry).wav"), voice, rate));
        EXPECT_TRUE (mireltest::writeFloatWav (folder.getChildFile ("Vocal (processed).wav"), voice, rate));
        EXPECT_TRUE (folder.getChildFile ("recording.json").replaceWithText (R"({"start":{"params":{"REVERB_MIX":20}}})"));
        return folder;
    }

    TakeEditor& open (const juce::File& take)
    {
        editor = std::make_unique<TakeEditor> (*processor, lf, take);
        editor->clock = [this] { return clockMs; };
        editor->mouseButtonHeld = [] { return false; };
        editor->saveDialog = [this] (const juce::File&, const juce::String&, std::function<void (const juce::File&)> chosen) {
            chosen (nextExport);
        };
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return editor->isLoaded(); }));
        editor->resized();
        return *editor;
    }

    void readPitch()
    {
        editor->setMode (TakeEditor::pitchMode);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! editor->isPitchReading(); }, 60000));
        ASSERT_NE (editor->getPitchResult(), nullptr) << editor->getPitchError();
        ASSERT_GE (editor->getPitchResult()->notes.size(), 3u);
    }

    // One edit of the first note, as the pitch view makes it.
    juce::String moveFirstNote (float cents)
    {
        editor->pushUndo();
        TakeEdit::NoteEdit change;
        change.id = editor->getPitchResult()->notes.front().id;
        change.pitchShiftCents = cents;
        editor->edit().setNoteEdit (change);
        editor->editsChanged();
        return makeRenderKey (editor->edit());
    }

    void pause (double ms = 500.0)
    {
        clockMs += ms;
        editor->updateVoiceRender();
    }

    // Every job queued so far on the render queue has ended and its result was delivered.
    void drainRenderQueue()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        editor->renderQueue().post ([done] (auto&) {
            juce::MessageManager::callAsync ([done] { done->store (true); });
        });
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return done->load(); }, 60000));
    }

    void waitForRender()
    {
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return editor->renderKeys().rendering.isEmpty(); }, 60000));
    }

    juce::String pitchLine() const { return editor->pitchView().status.text; }

    // The editor's own export to a 24-bit WAV, decoded by ffmpeg.
    std::vector<float> exportDecoded (const juce::String& name)
    {
        nextExport = exports.folder.getChildFile (name + ".wav");
        editor->exportFormat = 3;
        editor->exportTake();
        // An export chosen while the files are read again waits for them.
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return nextExport.existsAsFile() && ! editor->exporting; }, 60000))
            << editor->getStatusText();
        return mireltest::decodeWithFfmpeg (nextExport);
    }

    mireltest::ScopedTempFolder exports { "voice-render-exports" };
    mireltest::FileManagerStub fileManager { exports.folder };
    juce::File nextExport;

    double clockMs = 1000.0;
    std::unique_ptr<TakeEditor> editor;
};

juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    if (file.existsAsFile())
        file.loadFileAsData (block);
    return block;
}
} // namespace

TEST_F (TakeEditorVoiceRenderTest, RenderStatesFollowEditsPausesAndPlays)
{
    const auto take = makeSungTake ("Sung");
    open (take);
    readPitch();
    editor->updateVoiceRender();
    EXPECT_EQ (pitchLine(), "Playing the voice as recorded");
    EXPECT_FALSE (editor->needsRender());

    // An edit waits for the pause, then renders.
    const auto k1 = moveFirstNote (100.0f);
    editor->updateVoiceRender();
    EXPECT_TRUE (editor->renderKeys().rendering.isEmpty());
    EXPECT_EQ (pitchLine(), "Edited: the voice is rendered when you pause");
    EXPECT_TRUE (editor->needsRender());
    pause();
    EXPECT_EQ (editor->renderKeys().rendering, k1);
    EXPECT_TRUE (pitchLine().startsWith ("Rendering the edited voice... "));

    // Editing again before it ends: a new render after the next pause, the first one's result never taken.
    const auto k2 = moveFirstNote (200.0f);
    editor->updateVoiceRender();
    EXPECT_EQ (editor->renderKeys().rendering, k1);
    pause();
    EXPECT_EQ (editor->renderKeys().rendering, k2);
    waitForRender();
    EXPECT_EQ (editor->renderKeys().rendered, k2);
    EXPECT_TRUE (editor->renderKeys().failed.isEmpty());
    EXPECT_FALSE (editor->needsRender());
    EXPECT_TRUE (editor->getTakeFiles().vocalEdited);
    EXPECT_EQ (editor->lineName (0), "Vocal (edited)");
    editor->updateVoiceRender();
    EXPECT_EQ (pitchLine(), "Playing the edited voice");

    // Play while an edit waits renders at once; playing again before it ends cancels the playback.
    const auto k3 = moveFirstNote (300.0f);
    editor->togglePlay();
    EXPECT_EQ (editor->renderKeys().rendering, k3);
    EXPECT_FALSE (playing());
    editor->togglePlay();
    EXPECT_FALSE (editor->playWhenRendered);
    waitForRender();
    drainRenderQueue();
    EXPECT_EQ (editor->renderKeys().rendered, k3);
    EXPECT_FALSE (playing());

    // Play while an edit waits, left alone: playback once the voice is rendered.
    const auto k4 = moveFirstNote (400.0f);
    editor->togglePlay();
    EXPECT_FALSE (playing());
    waitForRender();
    EXPECT_EQ (editor->renderKeys().rendered, k4);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return playing(); }, 20000));
    player().transport.stop();
}

TEST_F (TakeEditorVoiceRenderTest, FailedRenderStaysUntilTheNextEdit)
{
    const auto take = makeSungTake ("Failing");
    const auto dry = take.getChildFile ("Vocal (dry).wav");
    const auto voice = bytesOf (dry);
    open (take);
    readPitch();
    editor->setMode (TakeEditor::voiceMode);

    ASSERT_TRUE (dry.replaceWithText ("not a wave file"));
    const auto k1 = moveFirstNote (100.0f);
    pause();
    waitForRender();
    EXPECT_EQ (editor->renderKeys().failed, k1);
    EXPECT_TRUE (editor->getRenderError().isNotEmpty());
    EXPECT_FALSE (editor->needsRender());
    for (int tick = 0; tick < 3; ++tick)
    {
        pause();
        EXPECT_TRUE (editor->renderKeys().rendering.isEmpty());
        EXPECT_TRUE (editor->voicePanel().status.error);
        EXPECT_TRUE (editor->voicePanel().status.text.startsWith ("Can't render the edited voice: "));
    }

    ASSERT_TRUE (dry.replaceWithData (voice.getData(), voice.getSize()));
    const auto k2 = moveFirstNote (150.0f);
    pause();
    EXPECT_EQ (editor->renderKeys().rendering, k2);
    waitForRender();
    EXPECT_EQ (editor->renderKeys().rendered, k2);
    editor->updateVoiceRender();
    EXPECT_EQ (editor->voicePanel().status.text, "Playing the voice rendered with this chain");
    EXPECT_FALSE (editor->voicePanel().status.error);
}

TEST_F (TakeEditorVoiceRenderTest, RemovingTheLastEditGoesBackToTheRecordedVocal)
{
    struct Case
    {
        const char* name;
        bool failAnotherKeyFirst;
    };
    for (const Case c : { Case { "after a render", false }, Case { "after a failed render of another key", true } })
    {
        SCOPED_TRACE (c.name);
        const auto take = makeSungTake (c.name);
        const auto dry = take.getChildFile ("Vocal (dry).wav");
        const auto voice = bytesOf (dry);
        open (take);
        const auto unedited = exportDecoded (juce::String ("unedited ") + (c.failAnotherKeyFirst ? "b" : "a"));
        ASSERT_FALSE (unedited.empty());
        readPitch();
        moveFirstNote (100.0f);
        pause();
        waitForRender();
        ASSERT_TRUE (editor->getTakeFiles().vocalEdited);
        if (c.failAnotherKeyFirst)
        {
            ASSERT_TRUE (dry.replaceWithText ("not a wave file"));
            const auto failing = moveFirstNote (250.0f);
            pause();
            waitForRender();
            ASSERT_EQ (editor->renderKeys().failed, failing);
            ASSERT_TRUE (dry.replaceWithData (voice.getData(), voice.getSize()));
        }

        // The note edit reset by hand: no render edit is left.
        editor->pushUndo();
        editor->edit().noteEdits.clear();
        editor->editsChanged();
        ASSERT_TRUE (makeRenderKey (editor->edit()).isEmpty());
        editor->updateVoiceRender();
        EXPECT_TRUE (editor->renderKeys().rendered.isEmpty());
        EXPECT_TRUE (editor->renderKeys().rendering.isEmpty());
        EXPECT_FALSE (editor->getTakeFiles().vocalEdited);
        EXPECT_EQ (editor->lineName (0), "Vocal (processed)");
        EXPECT_EQ (editor->getTakeFiles().lineFile (0), take.getChildFile ("Vocal (processed).wav"));
        EXPECT_FALSE (editor->needsRender());
        EXPECT_EQ (pitchLine(), "Playing the voice as recorded");
        EXPECT_EQ (exportDecoded (juce::String ("reset ") + (c.failAnotherKeyFirst ? "b" : "a")), unedited)
            << "the export is the unedited take's";
        editor.reset();
    }
}

TEST_F (TakeEditorVoiceRenderTest, UndoToTheRenderedDocumentDropsTheRunningRender)
{
    const auto take = makeSungTake ("Undo");
    open (take);
    readPitch();
    const auto k1 = moveFirstNote (100.0f);
    pause();
    waitForRender();
    ASSERT_EQ (editor->renderKeys().rendered, k1);

    moveFirstNote (300.0f);
    pause();
    ASSERT_FALSE (editor->renderKeys().rendering.isEmpty());
    editor->undo();
    ASSERT_EQ (makeRenderKey (editor->edit()), k1);
    editor->updateVoiceRender();
    EXPECT_TRUE (editor->renderKeys().rendering.isEmpty());
    drainRenderQueue();
    EXPECT_EQ (editor->renderKeys().rendered, k1);
    EXPECT_TRUE (editor->renderKeys().failed.isEmpty());
    EXPECT_FALSE (editor->needsRender());
}

TEST_F (TakeEditorVoiceRenderTest, PitchReadingMessagesAndPruning)
{
    // A take with only the Mix: its message, no job.
    open (makeTake ("Mix only", { "Mix.wav" }));
    editor->setMode (TakeEditor::pitchMode);
    EXPECT_FALSE (editor->isPitchReading());
    EXPECT_TRUE (editor->pitchView().status.error);
    EXPECT_TRUE (editor->pitchView().status.text.startsWith ("This take has only the Mix: "));
    drainRenderQueue();
    EXPECT_EQ (editor->getPitchResult(), nullptr);
    EXPECT_FALSE (editor->getDocument().folder().getChildFile ("analysis").exists());
    editor.reset();

    // A note edit of a note the reading does not find goes, without an undo step.
    const auto take = makeSungTake ("Prune");
    open (take);
    TakeEdit::NoteEdit ghost;
    ghost.id = 3999;
    ghost.pitchShiftCents = 100.0f;
    editor->edit().setNoteEdit (ghost);
    const int steps = editor->getDocument().undoSteps();
    readPitch();
    EXPECT_EQ (editor->edit().findNoteEdit (3999), nullptr);
    EXPECT_EQ (editor->getDocument().undoSteps(), steps);
    EXPECT_TRUE (editor->pitchView().status.text.isEmpty() || ! editor->pitchView().status.error);
    EXPECT_EQ (editor->pitchView().analysis, editor->getPitchResult());
}

TEST_F (TakeEditorVoiceRenderTest, PitchModeShowsThePitchViewOnTheEditorsDocument)
{
    // Without a dry voice the view shows the message as an error, in place of the notes.
    open (makeTake ("Mix only view", { "Mix.wav" }));
    editor->setMode (TakeEditor::pitchMode);
    auto* view = &editor->pitchEditor();
    EXPECT_TRUE (view->isVisible() && view->getParentComponent() == &editor->modeChild (TakeEditor::pitchMode));
    EXPECT_TRUE (editor->modeChild (TakeEditor::pitchMode).isVisible());
    EXPECT_EQ (view->getBounds(), editor->modeChild (TakeEditor::pitchMode).getLocalBounds());
    EXPECT_TRUE (view->statusIsError);
    EXPECT_TRUE (view->status.startsWith ("This take has only the Mix: "));
    EXPECT_FALSE (view->hasUsableAnalysis());
    editor.reset();

    open (makeSungTake ("Pitch view"));
    readPitch();
    view = &editor->pitchEditor();
    EXPECT_EQ (view->analysis, editor->getPitchResult());
    EXPECT_EQ (view->notes.size(), editor->getPitchResult()->notes.size());
    EXPECT_EQ (&view->getEdit(), &editor->edit());
    EXPECT_FALSE (view->statusIsError);
    EXPECT_EQ (view->status, pitchLine());
    // The hooks answer with the editor's time axis, backing and beats.
    EXPECT_NEAR (view->timeToX (editor->timeAxis().viewStart()), (float) view->roll.getX(), 1.0e-3f);
    EXPECT_NEAR (view->timeToX (editor->timeAxis().viewStart() + editor->visibleSeconds()), (float) view->roll.getRight(), 1.0e-2f);
    EXPECT_EQ (view->validBeats(), editor->getBeats().get());

    // An edit through the view's hooks, then undo: the view drops the note edit from its curve.
    const int first = view->notes.front().id;
    view->selection = { first };
    moveFirstNote (150.0f);
    view->rebuildNotes();
    const auto moved = view->editedCurve;
    EXPECT_TRUE (std::any_of (moved.begin(), moved.end(), [] (float c) { return std::abs (c - 150.0f) < 1.0f; }));
    editor->undo();
    EXPECT_EQ (editor->edit().findNoteEdit (first), nullptr);
    EXPECT_TRUE (std::all_of (view->editedCurve.begin(), view->editedCurve.end(), [] (float c) { return std::abs (c) < 0.5f; }));
    EXPECT_EQ (view->selection, std::vector<int> { first });
}

TEST_F (TakeEditorVoiceRenderTest, ClosingDuringARenderLeavesTheFolderUnchanged)
{
    const auto take = makeSungTake ("Closing");
    open (take);
    readPitch();
    moveFirstNote (100.0f);
    pause();
    waitForRender();
    const auto stem = take.getChildFile ("analysis/Vocal (edited).wav");
    const auto key = take.getChildFile ("analysis/render.json");
    const auto stemBefore = bytesOf (stem), keyBefore = bytesOf (key);
    ASSERT_GT (stemBefore.getSize(), 0u);

    moveFirstNote (500.0f);
    pause();
    ASSERT_FALSE (editor->renderKeys().rendering.isEmpty());
    // The destructor raises the flag and waits for the queue.
    editor.reset();
    EXPECT_TRUE (bytesOf (stem) == stemBefore);
    EXPECT_TRUE (bytesOf (key) == keyBefore);
}

TEST_F (TakeEditorVoiceRenderTest, AddingAPhraseReadsThePitchAgain)
{
    const auto take = makeSungTake ("Comped");
    const auto phrase = take.getChildFile ("phrases/other.wav");
    ASSERT_TRUE (phrase.getParentDirectory().createDirectory());
    ASSERT_TRUE (take.getChildFile ("Vocal (dry).wav").copyFileTo (phrase));
    open (take);
    readPitch();
    const auto first = editor->getPitchResult();

    editor->pushUndo();
    editor->edit().addComp ({ "phrases/other.wav", 0, 1.0, 2.0, 20.0f, "Other", false });
    editor->editsChanged();
    ASSERT_EQ (editor->edit().comps.size(), 1u);
    editor->updateVoiceRender();
    EXPECT_TRUE (editor->isPitchReading());
    EXPECT_EQ (editor->getPitchResult(), nullptr);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! editor->isPitchReading(); }, 60000));
    ASSERT_NE (editor->getPitchResult(), nullptr) << editor->getPitchError();
    EXPECT_NE (editor->getPitchResult(), first);
    EXPECT_TRUE (take.getChildFile ("analysis/Vocal (comp).wav").existsAsFile());

    // The same comps: no further reading.
    editor->updateVoiceRender();
    EXPECT_FALSE (editor->isPitchReading());
}

TEST_F (TakeEditorVoiceRenderTest, FixedAndMovedNotesRenderWhereTheViewShowsThem)
{
    // Four notes sung 30 to 40 cents sharp.
    // The editor counts the 8 kHz stems' samples at the voice's 48 kHz: six times as long to cover the voice.
    const auto take = makeTake ("Off pitch", { "Backing.wav", "Mix.wav" }, 6.0 * 4.3);
    std::vector<double> hz;
    for (const auto& [midi, cents] : { std::pair { 57, 30.0 }, std::pair { 59, 40.0 }, std::pair { 55, 35.0 }, std::pair { 57, 38.0 } })
        hz.push_back (440.0 * std::pow (2.0, (midi + cents / 100.0 - 69.0) / 12.0));
    const auto voice = mireltest::sungPhrase (rate, hz, 20.0, 0.7, 0.3);
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("Vocal (dry).wav"), voice, rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("Vocal (processed).wav"), voice, rate));
    ASSERT_TRUE (take.getChildFile ("recording.json").replaceWithText (R"({"start":{"params":{"REVERB_MIX":20}}})"));
    open (take);
    readPitch();
    auto& view = editor->pitchEditor();
    const auto sung = view.notes;
    ASSERT_EQ (sung.size(), 4u);

    view.level = 2;
    view.fixOffPitchNotes();
    EXPECT_TRUE (view.leftAsSung.empty());

    // The third note dragged 60 ms later (Alt: off the beat grid), the whole take in view.
    editor->setView (0.0, editor->takeLength());
    const auto& span = view.spans[2];
    const juce::Point<float> from (view.timeToX ((span.start + span.end) / 2.0), view.pitchToY (view.editedCentre (view.notes[2])));
    const float dx = (float) (0.06 / editor->visibleSeconds() * view.roll.getWidth());
    ASSERT_EQ (view.partAt (from.x, from.y), PitchEditorView::noteBody);
    view.mouseDown (mireltest::mouseEventAt (view, from, juce::ModifierKeys::altModifier));
    view.mouseDrag (mireltest::mouseEventAt (view, from + juce::Point<float> (dx, 0.0f), juce::ModifierKeys::altModifier, from, true));
    view.mouseUp (mireltest::mouseEventAt (view, from + juce::Point<float> (dx, 0.0f), juce::ModifierKeys::altModifier, from, true));
    const auto* moved = editor->edit().findNoteTime (sung[2].id);
    ASSERT_NE (moved, nullptr);
    EXPECT_NEAR (moved->shiftMs, 60.0f, 1000.0 * editor->visibleSeconds() / view.roll.getWidth() + 0.5);
    const double shift = moved->shiftMs / 1000.0;

    pause();
    waitForRender();
    ASSERT_TRUE (editor->renderKeys().failed.isEmpty());
    ASSERT_TRUE (editor->getTakeFiles().vocalEdited);

    double renderedRate = 0.0;
    const auto rendered = mireltest::readMono (take.getChildFile ("analysis/Vocal (edited).wav"), &renderedRate);
    ASSERT_FALSE (rendered.empty());
    const auto result = pitchanalysis::analysePitch (rendered.data(), (int) rendered.size(), renderedRate, {});
    // The sung notes; the reverb's tails read as quiet notes of their own.
    std::vector<pitchanalysis::Note> notes;
    std::copy_if (result.notes.begin(), result.notes.end(), std::back_inserter (notes),
                  [] (const auto& n) { return n.levelDb > -30.0f; });
    ASSERT_EQ (notes.size(), 4u);
    // The rendered onsets read a little later than the dry ones: compare with the unmoved notes.
    const double lag = (notes[0].start - sung[0].start + notes[1].start - sung[1].start + notes[3].start - sung[3].start) / 3.0;
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        const float target = view.key.snapToKey (sung[i].centerMidi);
        EXPECT_GT (std::abs (sung[i].centerMidi - target) * 100.0f, 29.0f);
        EXPECT_NEAR ((notes[i].centerMidi - target) * 100.0f, 0.0f, 8.0f);
        // 10 ms: the pitch of this re-pitched note reads 12.5 ms late even unmoved, and the overlap-add's
        // search lets its onset after the stretched pause sound about 5 ms early.
        EXPECT_NEAR (notes[i].start - lag, sung[i].start + (i == 2 ? shift : 0.0), 0.010);
    }
}

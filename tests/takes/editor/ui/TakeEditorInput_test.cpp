/*
 * Drives a TakeEditor through synthetic mouse, wheel and key events and through its edit commands,
 * and reads the results back from the edit, the time axis, the undo count, the player and the last
 * toast. The fixture opens a 10 s take, waits for its loading and turns times into pixels for the
 * gestures. The noise and tidy tests write their own audio instead, with sound and pauses at known
 * times, and build the editor on that folder themselves. Toasts are cleared before an action whose
 * message is checked, since the last one stays readable.
 */
#include "takes/editor/ui/TakeEditor.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "takes/editor/TakeEditGestures.h"

#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/TakePreviewRig.h"
#include "support/ToastState.h"

#include <gtest/gtest.h>

namespace
{
// Takes the wheel events the editor leaves to its parent.
struct WheelParent : juce::Component
{
    // Counts the event and passes it no further, so the count tells which wheel moves the editor
    // handed on and which it kept.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

class TakeEditorInputTest : public mireltest::TakePreviewRig
{
protected:
    void closeViews() override { editor.reset(); }

    TakeEditor& open (juce::StringArray stems = { "Vocal (processed).wav", "Backing.wav" })
    {
        // The counter gives each opened take its own folder name, so a second open() in one test
        // doesn't meet the files of the first.
        const auto take = makeTake ("Take " + juce::String (++takes), stems, 10.0);
        editor = std::make_unique<TakeEditor> (*processor, lf, take);
        parent.addAndMakeVisible (*editor);
        // A status text ends the wait too, so a load that fails doesn't run into the time limit.
        // The editor may therefore come back not loaded, which is why tests assert isLoaded().
        mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
        // Lays the editor out again now that the take is loaded, before a test reads positions
        // from getLayout() or timeToX().
        editor->resized();
        mireltest::clearToast();
        return *editor;
    }

    // Rounds to a whole pixel, so a time that went through a gesture comes back slightly off.
    // Checks on dragged times allow 0.05 s for this, while values that are limited or copied are
    // compared almost exactly.
    int xOf (double t) { return juce::roundToInt (editor->timeToX (t)); }
    int waveY() { return editor->getLayout().content.getCentreY(); }

    // Leaves the button down, so a test can send several drags or look at the drag zone before it
    // sends the release itself.
    void press (juce::Point<int> at) { editor->mouseDown (mireltest::mouseEventAt (*editor, at.toFloat())); }
    // A whole gesture with a single move: the drag event already lies at the end point, and the
    // press point goes along with both the drag and the release.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        editor->mouseDown (mireltest::mouseEventAt (*editor, from.toFloat()));
        editor->mouseDrag (mireltest::mouseEventAt (*editor, to.toFloat(), {}, from.toFloat(), true));
        editor->mouseUp (mireltest::mouseEventAt (*editor, to.toFloat(), {}, from.toFloat(), true));
    }
    // The braces zero the other wheel fields, so just the vertical movement and the modifiers
    // differ between calls.
    void wheel (juce::Point<int> at, float dy, juce::ModifierKeys mods = {})
    {
        juce::MouseWheelDetails w {};
        w.deltaY = dy;
        editor->mouseWheelMove (mireltest::mouseEventAt (*editor, at.toFloat(), mods), w);
    }
    // Calls the handler directly, so no keyboard focus is needed. The result is false when the
    // editor leaves the key to others.
    bool key (int code, juce::ModifierKeys mods = {}, juce::juce_wchar text = 0)
    {
        return editor->keyPressed (juce::KeyPress (code, mods, text));
    }

    WheelParent parent;
    int takes = 0;
    // Declared after the parent it is added to, so it is destroyed first, while that parent still
    // exists.
    std::unique_ptr<TakeEditor> editor;
};
} // namespace

TEST_F (TakeEditorInputTest, GesturesChangeTheDocumentAndTheView)
{
    using Z = TakeEditorLayout;
    auto& e = open();
    parent.setSize (e.getWidth(), e.getHeight());
    ASSERT_TRUE (e.isLoaded());
    ASSERT_NEAR (e.takeLength(), 10.0, 1e-3);
    const auto& tv = e.timeAxis();

    // A 3 px drag is a click: the selection goes, the playhead moves there.
    e.setSelection (1.0, 2.0);
    drag ({ xOf (5.0), waveY() }, { xOf (5.0) + 3, waveY() });
    EXPECT_FALSE (tv.hasSelection());
    // The playhead is expected at the pixel that was pressed, not at the one 3 px further where
    // the button was released.
    EXPECT_NEAR (player().getPosition(), e.xToTime (xOf (5.0)), 0.05); // the player seeks by its blocks

    // A longer drag selects, without touching the document.
    const int undoBefore = e.getDocument().undoSteps();
    // Dragged from right to left: the selection still comes out ordered, with 3 as its start and 6
    // as its end.
    drag ({ xOf (6.0), waveY() }, { xOf (3.0), waveY() });
    EXPECT_NEAR (tv.selectionStart, 3.0, 0.05);
    EXPECT_NEAR (tv.selectionEnd, 6.0, 0.05);
    EXPECT_EQ (e.getDocument().undoSteps(), undoBefore);

    // The start edge dragged past the end becomes the end edge.
    e.setSelection (2.0, 4.0);
    ASSERT_EQ (e.hitTestZone ({ xOf (2.0), waveY() }), Z::selectionStartEdge);
    // Pressed and dragged in separate steps because the zone has to be read while the button is
    // still down.
    press ({ xOf (2.0), waveY() });
    e.mouseDrag (mireltest::mouseEventAt (e, juce::Point<float> ((float) xOf (6.0), (float) waveY()), {}, {}, true));
    EXPECT_EQ (e.dragZone, Z::selectionEndEdge);
    // The old end, 4.0, becomes the start unchanged, hence the tight tolerance. The other edge
    // follows the mouse and carries the pixel rounding.
    EXPECT_NEAR (tv.selectionStart, 4.0, 1e-9);
    EXPECT_NEAR (tv.selectionEnd, 6.0, 0.05);
    e.mouseUp (mireltest::mouseEventAt (e, juce::Point<float> ((float) xOf (6.0), (float) waveY()), {}, {}, true));
    e.clearSelection();

    // The in line dragged past the out line stops 0.5 s before the end; one undo step per drag.
    e.edit().out = 6.0;
    // Counted after out was written straight into the edit, so the difference below comes from the
    // drag alone.
    const int steps = e.getDocument().undoSteps();
    ASSERT_EQ (e.hitTestZone ({ xOf (0.0), waveY() }), Z::inLine);
    press ({ xOf (0.0), waveY() });
    for (double t : { 2.0, 5.0, 8.0, 9.9 })
        e.mouseDrag (mireltest::mouseEventAt (e, juce::Point<float> ((float) xOf (t), (float) waveY()), {}, {}, true));
    e.mouseUp (mireltest::mouseEventAt (e, juce::Point<float> ((float) xOf (9.9), (float) waveY()), {}, {}, true));
    // With out at 6.0 the in line stops at 6.0 - 0.5 = 5.5, although the last two moves go on to
    // 8.0 and 9.9. Four moves still make one undo step, and the playhead ends up at the new in
    // point.
    EXPECT_DOUBLE_EQ (e.edit().in, 5.5);
    EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
    EXPECT_NEAR (player().getPosition(), 5.5, 0.02);
    e.undo();

    // A fade-in dragged far right stops at the fade-out.
    e.edit().out = 0.0;
    e.edit().fadeOut = 2.0;
    // At the same x the height decides what is hit: the middle of the wave gave the in line above,
    // and 10 px under its top edge lies the fade-in handle.
    const auto handle = juce::Point<int> (xOf (0.0), e.getLayout().content.getY() + 10);
    ASSERT_EQ (e.hitTestZone (handle), Z::fadeInHandle);
    drag (handle, { xOf (9.5), handle.y });
    // With out at 0 the kept part runs to the end of the take, here 10 s. The fade-out holds the
    // last 2 s, so the fade-in stops at 10 - 2 = 8 while the drag goes on to 9.5, and the fade-out
    // keeps its length.
    EXPECT_NEAR (e.edit().fadeIn, 8.0, 1e-9);
    EXPECT_NEAR (e.edit().fadeOut, 2.0, 1e-9);

    // A double-click inside a silence selects it.
    e.edit().addSilence (7.0, 8.0);
    e.mouseDoubleClick (mireltest::mouseEventAt (e, juce::Point<float> ((float) xOf (7.5), (float) waveY() + 20)));
    EXPECT_DOUBLE_EQ (tv.selectionStart, 7.0);
    EXPECT_DOUBLE_EQ (tv.selectionEnd, 8.0);

    // A plain wheel on the unzoomed wave changes nothing and stays with the editor.
    wheel ({ xOf (5.0), waveY() }, 0.5f);
    // A view length of 0 stands for the whole take, not for an empty view.
    EXPECT_EQ (tv.viewLength(), 0.0);
    EXPECT_EQ (parent.wheels, 0);
    // Outside the wave and the bar it goes to the parent.
    wheel (e.getLayout().title.getCentre(), 0.5f);
    EXPECT_EQ (parent.wheels, 1);

    // Ctrl + wheel over the overview bar zooms around the view's middle.
    wheel (e.getLayout().overview.getCentre().translated (-100, 0), 0.5f, juce::ModifierKeys::ctrlModifier);
    // Zooming in halves the 10 s view to 5 s around its middle at 5.0, which puts the start at 5.0
    // - 2.5 = 2.5. The pointer is 100 px left of the bar's centre, so a zoom around the pointer
    // would give another start.
    EXPECT_NEAR (tv.viewLength(), 5.0, 1e-9);
    EXPECT_NEAR (tv.viewStart(), 2.5, 1e-9);
    // Zoomed, a plain wheel scrolls.
    wheel ({ xOf (5.0), waveY() }, 0.1f);
    // A wheel delta of 0.1 moves the 5 s view back by 0.1 * 5 = 0.5 s, from 2.5 to 2.0.
    EXPECT_NEAR (tv.viewStart(), 2.0, 1e-6);
}

TEST_F (TakeEditorInputTest, KeysFollowTheirTable)
{
    auto& e = open();
    const auto& tv = e.timeAxis();
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    player().setPosition (0.0);

    EXPECT_TRUE (key ('i', {}, 'i'));
    // Setting the in point also fills in the out point: it now holds the take's end as a time,
    // about 10.0, and no longer the 0 that means the end.
    EXPECT_EQ (e.edit().in, 0.0);
    EXPECT_NEAR (e.edit().out, 10.0, 1e-3);
    player().setPosition (4.0);
    // The shifted capital has to work like the small letter. The out point is taken from the
    // playhead, so the tolerance covers the player's seeking by blocks.
    EXPECT_TRUE (key ('O', juce::ModifierKeys::shiftModifier, 'O'));
    EXPECT_NEAR (e.edit().out, 4.0, 0.02);

    // Without a selection Esc, Delete and Backspace go on; M with Ctrl is never used.
    EXPECT_FALSE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (key (juce::KeyPress::deleteKey));
    EXPECT_FALSE (key (juce::KeyPress::backspaceKey));
    EXPECT_FALSE (key ('m', ctrl, 0));
    EXPECT_FALSE (key ('q', {}, 'q'));

    e.setSelection (1.0, 2.0);
    // The selection outlives both M and Delete: Delete removes the stretch that M has just made
    // over it, and Esc is still used afterwards because there is a selection left to clear.
    EXPECT_TRUE (key ('m', {}, 'm'));
    EXPECT_TRUE (e.edit().isSilenced (1.0, 2.0));
    EXPECT_TRUE (key (juce::KeyPress::deleteKey));
    EXPECT_TRUE (e.edit().silences.empty());
    EXPECT_TRUE (key (juce::KeyPress::escapeKey));
    EXPECT_FALSE (tv.hasSelection());

    // Zoom around the playhead, and back.
    player().setPosition (3.0);
    EXPECT_TRUE (key ('+', {}, '+'));
    // One step in shows half of the 10 s take.
    EXPECT_NEAR (tv.viewLength(), 5.0, 1e-9);
    EXPECT_TRUE (key ('-', {}, '-'));
    EXPECT_TRUE (key ('=', {}, '='));
    EXPECT_TRUE (key ('0', {}, '0'));
    // Back to 0, the value for the whole take, and not to a length of 10 s.
    EXPECT_EQ (tv.viewLength(), 0.0);

    // Undo (of the Delete above) and the two redo keys.
    EXPECT_TRUE (key ('z', ctrl, 0));
    // Undo brings the deleted stretch back, redo removes it again, and the same round is made once
    // more with Ctrl+Y. The last check on out shows that none of this reached the older step that
    // set it.
    EXPECT_EQ (e.edit().silences.size(), 1u);
    EXPECT_TRUE (key ('z', ctrl | juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (e.edit().silences.empty());
    EXPECT_TRUE (key ('z', ctrl, 0));
    EXPECT_TRUE (key ('y', ctrl, 0));
    EXPECT_TRUE (e.edit().silences.empty());
    EXPECT_NEAR (e.edit().out, 4.0, 0.02);
}

TEST_F (TakeEditorInputTest, SilencesOverTheSelection)
{
    auto& e = open();
    e.edit().addSilence (2.0, 3.0);

    // An exact selection of a stretch unsilences it.
    e.setSelection (2.0 + 5e-7, 3.0 - 5e-7);
    // The selection is 0.5 microseconds short at both ends and still counts as the whole stretch.
    // Without such a tolerance the toggle would leave two tiny silences at the edges.
    EXPECT_EQ (e.silenceChipLabel(), "Unsilence");
    e.toggleSilence();
    EXPECT_TRUE (e.edit().silences.empty());

    // A partial overlap silences and merges.
    e.edit().addSilence (2.0, 3.0);
    e.setSelection (2.5, 4.0);
    // Only 2.5 to 3.0 of the selection is silent already. Since part of it still sounds, the
    // toggle adds silence, and the union of 2.0-3.0 and 2.5-4.0 is one stretch from 2.0 to 4.0.
    EXPECT_EQ (e.silenceChipLabel(), "Silence");
    e.toggleSilence();
    ASSERT_EQ (e.edit().silences.size(), 1u);
    EXPECT_EQ (e.edit().silences[0].start, 2.0);
    EXPECT_EQ (e.edit().silences[0].end, 4.0);

    // Unsilencing a middle part splits the stretch.
    e.setSelection (2.5, 3.0);
    e.unsilenceSelection();
    // Taking 2.5-3.0 out of 2.0-4.0 leaves 2.0-2.5 and 3.0-4.0.
    ASSERT_EQ (e.edit().silences.size(), 2u);

    // At 128 stretches the next one, and a merge too, is refused with the toast.
    e.edit().silences.clear();
    // Stretches of 0.03 s every 0.07 s leave gaps of 0.04 s, so none of them merge and the count
    // reaches 128. The last one ends at 127 * 0.07 + 0.03 = 8.92, which leaves 9.5-9.8 free for
    // the next attempt.
    for (int i = 0; i < 128; ++i)
        e.edit().addSilence (i * 0.07, i * 0.07 + 0.03);
    ASSERT_EQ (e.edit().silences.size(), 128u);
    const int steps = e.getDocument().undoSteps();
    // The first pair would be stretch 129. The second overlaps the first stretch, 0 to 0.03, and
    // ends before the next one at 0.07, so merging would keep the count at 128, yet it is refused
    // as well.
    for (auto [a, b] : { std::pair { 9.5, 9.8 }, std::pair { 0.02, 0.05 } })
    {
        mireltest::clearToast();
        e.setSelection (a, b);
        e.toggleSilence();
        EXPECT_EQ (mireltest::toastText(), "Silence | This take already has 128 silenced stretches. Join some of them first.");
        EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
    }
    EXPECT_EQ (e.edit().silences.size(), 128u);
    // A refused toggle must not leave an undo step that changes nothing.
    EXPECT_EQ (e.getDocument().undoSteps(), steps);
}

TEST_F (TakeEditorInputTest, MixOnlyTakeNoticesComeOnce)
{
    auto& e = open ({ "Mix.wav" });
    ASSERT_TRUE (e.isLoaded());
    e.setSelection (1.0, 2.0);
    EXPECT_EQ (e.silenceChipLabel(), "Silence the mix");
    e.toggleSilence();
    EXPECT_TRUE (mireltest::toastText().startsWith ("Silence the mix | This take has only the Mix, so the music"));
    mireltest::clearToast();
    e.setSelection (4.0, 5.0);
    e.toggleSilence();
    // A cleared toast reads as the bare separator between an empty title and an empty text: the
    // second silence was made without a notice.
    EXPECT_EQ (mireltest::toastText(), " | ");
    EXPECT_EQ (e.edit().silences.size(), 2u);

    e.cleanNoise();
    EXPECT_TRUE (mireltest::toastText().startsWith ("Clean noise | This take has only the Mix: the music plays"));
    // On a take with just the Mix, cleaning explains itself and leaves the two stretches made by
    // hand alone.
    EXPECT_EQ (e.edit().silences.size(), 2u);
}

TEST_F (TakeEditorInputTest, ResetGivesAFreshDocumentAsOneStep)
{
    auto& e = open();
    // The step is recorded before the fields are written directly, and the count is read after
    // that, so the reset has to add exactly one step of its own.
    e.pushUndo();
    e.edit().in = 1.0;
    e.edit().lineGainDb[0] = -6.0f;
    e.edit().targetLufs = -16.0f;
    e.edit().normalize = false;
    e.edit().addSilence (3.0, 4.0);
    e.setSelection (3.0, 4.0);
    const int steps = e.getDocument().undoSteps();
    e.resetEdits();
    EXPECT_TRUE (e.edit().sameAs (TakeEdit {}));
    EXPECT_FLOAT_EQ (e.edit().targetLufs, -11.0f);
    EXPECT_FALSE (e.timeAxis().hasSelection());
    // The sliders have to follow the edit when it is replaced as a whole, both by the reset and by
    // the undo below.
    EXPECT_EQ (e.lineGainSlider (0).getValue(), 0.0);
    EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
    e.undo();
    EXPECT_EQ (e.edit().in, 1.0);
    EXPECT_EQ (e.lineGainSlider (0).getValue(), -6.0);
}

namespace
{
// Low enough to keep takes of up to 130 s small, and still far above twice the 220 Hz and 110 Hz
// tones written with it.
constexpr double fixtureRate = 8000.0;

// A vocal of loud phrases with noise at -50 dBFS in the gaps (the gaps' [start, end] in seconds),
// over a steady backing; amplitude 0 gives digital silence in place of the phrases.
juce::File writeGappedTake (const juce::File& folder, double seconds, const std::vector<std::pair<double, double>>& gaps,
                            float phraseAmp = 0.4f)
{
    folder.createDirectory();
    const int n = (int) (seconds * fixtureRate);
    juce::AudioBuffer<float> vocal (1, n), backing (1, n);
    // A fixed seed gives the same noise in each run.
    juce::Random rng (7);
    // Uniform noise between -a and a has an RMS of a / sqrt(3), so the peak is raised by sqrt(3):
    // -50 dBFS is an RMS of 0.00316 and needs a peak of about 0.0055.
    const float noiseAmp = std::pow (10.0f, -50.0f / 20.0f) * std::sqrt (3.0f); // uniform noise of -50 dBFS power
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fixtureRate;
        bool gap = false;
        // A gap includes its start and excludes its end. Without gaps the tone fills the whole
        // vocal.
        for (const auto& [a, b] : gaps)
            gap = gap || (t >= a && t < b);
        vocal.setSample (0, i, gap ? noiseAmp * (2.0f * rng.nextFloat() - 1.0f)
                                   : phraseAmp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
        backing.setSample (0, i, 0.2f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
    }
    mireltest::saveWav (folder.getChildFile ("Vocal (processed).wav"), vocal, fixtureRate, 16);
    mireltest::saveWav (folder.getChildFile ("Backing.wav"), backing, fixtureRate, 16);
    return folder;
}
} // namespace

TEST_F (TakeEditorInputTest, CleanNoiseSilencesTheNoiseBetweenThePhrases)
{
    std::vector<std::pair<double, double>> gaps;
    // Eight gaps of 1.5 s, the first from 6.0 to 7.5 and the last from 55.0 to 56.5, with 5.5 s of
    // tone between them.
    for (double a = 6.0; a < 56.0; a += 7.0)
        gaps.push_back ({ a, a + 1.5 });
    const auto folder = writeGappedTake (root.getChildFile ("Gapped"), 60.0, gaps);
    editor = std::make_unique<TakeEditor> (*processor, lf, folder);
    mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
    ASSERT_TRUE (editor->isLoaded()) << editor->getStatusText();
    auto& e = *editor;
    mireltest::clearToast();

    e.cleanNoise();
    const auto& s = e.edit().silences;
    ASSERT_EQ (s.size(), gaps.size());
    double total = 0.0;
    for (size_t i = 0; i < gaps.size(); ++i)
    {
        // Each stretch starts 0.25 s into the gap and ends 0.12 s before its end, to one block.
        EXPECT_NEAR (s[i].start, gaps[i].first + 0.25, 0.1 + 1e-9) << i;
        EXPECT_NEAR (s[i].end, gaps[i].second - 0.12, 0.1 + 1e-9) << i;
        // The tolerance above may not reach into a phrase: for the gap 6.0-7.5 the stretch is
        // expected near 6.25-7.38, but it has to stay inside 6.0-7.5 in any case.
        EXPECT_GE (s[i].start, gaps[i].first - 1e-9) << "a phrase silenced at " << i;
        EXPECT_LE (s[i].end, gaps[i].second + 1e-9) << "a phrase silenced at " << i;
        total += s[i].end - s[i].start;
    }
    EXPECT_EQ (mireltest::toastKind(), StudioToast::done);
    EXPECT_EQ (mireltest::toastText(), "Clean noise | Silenced " + juce::String ((int) gaps.size()) + " noise-only stretches ("
                                           + takegestures::formatSeconds (total) + " s). Double-click one to check it, Ctrl+Z to undo.");

    // Twice: nothing more, and no undo step.
    const int steps = e.getDocument().undoSteps();
    e.cleanNoise();
    EXPECT_TRUE (mireltest::toastText().startsWith ("Clean noise | No noise found between the phrases"));
    EXPECT_EQ (e.getDocument().undoSteps(), steps);
    // A single undo takes back all eight stretches, so the cleaning was one step.
    e.undo();
    EXPECT_TRUE (e.edit().silences.empty());
}

TEST_F (TakeEditorInputTest, CleanNoiseSaysWhatTheLimitRefused)
{
    std::vector<std::pair<double, double>> gaps;
    // 140 gaps of 0.5 s, 12 more than the limit allows, the last from 126.1 to 126.6. After the
    // margins of 0.25 s and 0.12 s about 0.13 s of each is left to silence.
    for (int i = 0; i < 140; ++i)
        gaps.push_back ({ 1.0 + i * 0.9, 1.0 + i * 0.9 + 0.5 });
    const auto folder = writeGappedTake (root.getChildFile ("Many gaps"), 130.0, gaps);
    editor = std::make_unique<TakeEditor> (*processor, lf, folder);
    mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
    ASSERT_TRUE (editor->isLoaded());
    mireltest::clearToast();
    editor->cleanNoise();
    // Cleaning fills the edit up to the limit and reports the rest, where a toggle at the limit
    // changes nothing. The toast therefore carries both the number silenced and the limit's
    // message.
    EXPECT_EQ (editor->edit().silences.size(), TakeEdit::maxSilences);
    EXPECT_EQ (mireltest::toastKind(), StudioToast::headsUp);
    EXPECT_TRUE (mireltest::toastText().startsWith ("Clean noise | Silenced 128 noise-only stretches")) << mireltest::toastText();
    EXPECT_TRUE (mireltest::toastText().endsWith ("This take already has 128 silenced stretches. Join some of them first."));
}

TEST_F (TakeEditorInputTest, AutoTidyTrimsAsTheTrimmerSaysAndReports)
{
    struct Case
    {
        const char* name;
        float phraseAmp;
    };
    for (const auto& c : { Case { "Sung", 0.4f }, Case { "Silent", 0.0f } })
    {
        // 2 s of silence before the song and 3 s after it.
        const auto folder = writeGappedTake (root.getChildFile (c.name), 20.0, {}, c.phraseAmp);
        {
            juce::AudioBuffer<float> vocal (1, (int) (20.0 * fixtureRate)), backing (1, (int) (20.0 * fixtureRate));
            vocal.clear(), backing.clear();
            // The sound runs from 2 s to 17 s of the 20 s. With an amplitude of 0 the backing
            // falls silent too, since its level is half the phrase's.
            for (int i = (int) (2.0 * fixtureRate); i < (int) (17.0 * fixtureRate); ++i)
            {
                const double t = i / fixtureRate;
                vocal.setSample (0, i, c.phraseAmp * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t));
                backing.setSample (0, i, c.phraseAmp * 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t));
            }
            mireltest::saveWav (folder.getChildFile ("Vocal (processed).wav"), vocal, fixtureRate, 16);
            mireltest::saveWav (folder.getChildFile ("Backing.wav"), backing, fixtureRate, 16);
        }
        editor = std::make_unique<TakeEditor> (*processor, lf, folder);
        mireltest::pumpUntil ([&] { return editor->isLoaded() || editor->getStatusText().isNotEmpty(); });
        ASSERT_TRUE (editor->isLoaded()) << c.name;
        auto& e = *editor;
        // Turned off beforehand, so that the comparison fails unless the tidying turns it on
        // again.
        e.edit().normalize = false;
        TakeEdit expected = e.edit();
        TakeAudio audio;
        juce::String error;
        // Loads the same files with a cancel check that never cancels and a progress callback that
        // does nothing, so the trimmer can be run apart from the editor on a copy of its edit.
        ASSERT_TRUE (loadTakeAudio (audio, e.getTakeFiles(), error, [] { return false; }, [] (double) {}));
        autoTrimTake (audio, expected);
        expected.normalize = true;
        mireltest::clearToast();
        const int steps = e.getDocument().undoSteps();

        e.autoTidy();
        EXPECT_TRUE (e.edit().sameAs (expected)) << c.name;
        EXPECT_EQ (e.getDocument().undoSteps(), steps + 1);
        const double L = e.takeLength();
        const double head = e.edit().in, tail = L - e.edit().effectiveOut (L);
        if (c.phraseAmp > 0.0f)
        {
            // The sound starts at 2.0 s and 0.25 s is kept before it, which makes a cut of 1.75 s.
            EXPECT_NEAR (head, 1.75, 0.11) << c.name;
            EXPECT_GT (e.edit().fadeIn, 0.0);
        }
        else
        {
            // A take without any sound keeps its full length instead of being cut away, and the
            // toast then reports zero for both ends.
            EXPECT_EQ (head, 0.0);
            EXPECT_EQ (tail, 0.0);
        }
        EXPECT_EQ (mireltest::toastKind(), StudioToast::done);
        EXPECT_EQ (mireltest::toastText(), "Auto tidy | Cut " + takegestures::formatSeconds (head) + " s of silence at the start and "
                                               + takegestures::formatSeconds (tail) + " s at the end, added fades, loudness -11 LUFS")
            << c.name;
        // Assigning the next editor would build it before the old one is destroyed; closing it
        // here keeps one alive at a time.
        editor.reset();
    }
}

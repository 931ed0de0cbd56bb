// The take editor's backing re-render with the real render: the pause before a render, edits
// during one, the leveller's loudness and the status line, every music tool taken off again.
#include "takes/editor/ui/TakeEditor.h"

#include "PluginProcessor.h"
#include "takes/MusicEdit.h"
#include "takes/TakeMixer.h"
#include "takes/editor/ui/MasterPanel.h"
#include "takes/export/WavWriter.h"

#include "support/Loudness.h"
#include "support/MessagePump.h"
#include "support/ParsedJson.h"
#include "support/Sox.h"
#include "support/SungTakeEditorRig.h"

#include <gtest/gtest.h>

namespace
{
const juce::String minus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// Drives the editor with the rig's own clock and mouse button state. Time stands still until a
// test advances clockMs, and the editor acts on it at the next tick, so pauses can be checked to
// the millisecond while the render itself runs for real.
class TakeEditorBackingTest : public mireltest::SungTakeEditorRig
{
protected:
    // Synchronous, so the edit has been made when this returns and the next tick already sees it.
    void setVocal (double percent) { panel().getVocalSlider().setValue (percent, juce::sendNotificationSync); }

    // Reads the file anew at every call, which lets a test poll it while a render is running.
    juce::var musicJson (const juce::File& take)
    {
        return mireltest::parsedJson (take.getChildFile ("analysis").getChildFile ("music.json").loadFileAsString());
    }

    // What the export writes: the editor's files and edit mixed into a float WAV, decoded by ffmpeg.
    std::vector<float> exported (const TakeFiles& files, const TakeEdit& edit, const juce::String& name)
    {
        TakeAudio audio;
        juce::String error;
        EXPECT_TRUE (loadTakeAudio (audio, files, error, {}, {})) << error;
        const auto wav = root.getChildFile (name + ".wav");
        {
            // The writer owns the stream. The block around it ends its life before ffmpeg opens
            // the file, so nothing is left unwritten.
            WavWriter writer (std::make_unique<mirel::platform::CheckedFileOutputStream> (wav), rate, 32, {});
            EXPECT_TRUE (writer.openedOk());
            EXPECT_TRUE (renderTakeMix (
                files, edit, audio, [&] (const float* l, const float* r, int n) { return writer.write (l, r, n); }, {}, error))
                << error;
            EXPECT_TRUE (writer.finish());
        }
        const auto raw = root.getChildFile (name + ".f32");
        juce::ChildProcess ffmpeg;
        // Raw stereo floats without a header, so the file's size divided by 4 is the number of
        // samples, left and right interleaved. The -y replaces an earlier file of the same name
        // instead of asking.
        EXPECT_TRUE (ffmpeg.start (juce::StringArray { "ffmpeg", "-v", "error", "-y", "-i", wav.getFullPathName(), "-f", "f32le",
                                                       "-ac", "2", raw.getFullPathName() }));
        ffmpeg.waitForProcessToFinish (60000);
        EXPECT_EQ (ffmpeg.getExitCode(), 0u);
        juce::MemoryBlock bytes;
        raw.loadFileAsData (bytes);
        std::vector<float> out (bytes.getSize() / sizeof (float));
        memcpy (out.data(), bytes.getData(), out.size() * sizeof (float));
        return out;
    }
};
} // namespace

TEST_F (TakeEditorBackingTest, VocalStepsRenderOnceAfterThePauseAndEditsCancel)
{
    const auto take = makeSungTake ("Sung", false);
    auto& e = open (take);
    EXPECT_TRUE (e.backingKeys().current.isEmpty());
    EXPECT_FALSE (e.needsRender());

    for (double v : { 10.0, 20.0, 30.0 })
    {
        setVocal (v);
        // 200 ms is shorter than the pause of 450 ms, and every step starts the pause again. 600
        // ms pass in all without a render.
        clockMs += 200.0;
        tick();
        EXPECT_TRUE (e.backingKeys().rendering.isEmpty()) << "no render before the pause, at " << v;
        EXPECT_EQ (panel().getBackingStatus(), "Changed: the backing is rendered when you pause");
        EXPECT_TRUE (e.needsRender()) << "play and export wait for the backing";
    }
    // 200 ms have passed since the last step, so this makes 449.
    clockMs += 249.0;
    tick();
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty()) << "449 ms is not a pause";
    buttonHeld = true;
    clockMs += 1.0;
    tick();
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty()) << "a held mouse button is not a pause";
    buttonHeld = false;
    // The clock has not moved since the button was held. The pause counts from the last edit, not
    // from the release, so this tick starts the render.
    tick();
    // The key is made from the last value alone: 10 and 20 were never rendered.
    const auto first = makeMusicKey (mireltest::parsedJson ("{\"vocalReduce\": 30}"));
    EXPECT_EQ (e.backingKeys().rendering, first);
    EXPECT_EQ (panel().getBackingStatus(), "Rendering the backing with these settings...");

    // An edit while it renders: dropped at once, even if the render finished on its thread.
    setVocal (45.0);
    tick();
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty());
    // Runs the message loop long enough for a late result to arrive, which must then change
    // nothing.
    mireltest::pumpFor (300);
    EXPECT_TRUE (e.backingKeys().current.isEmpty()) << "the cancelled render delivered nothing";
    EXPECT_FALSE (e.getTakeFiles().backingEdited);

    clockMs += 450.0;
    tick();
    // Taken from the edit itself, so it must match what the editor computes for a vocal reduction
    // of 45.
    const auto second = makeMusicKey (e.edit().music);
    EXPECT_EQ (e.backingKeys().rendering, second);
    ASSERT_TRUE (finishRender());
    EXPECT_EQ (e.backingKeys().current, second);
    EXPECT_TRUE (e.getTakeFiles().backingEdited);
    EXPECT_EQ (e.getTakeFiles().backing, take.getChildFile ("analysis").getChildFile ("Backing (edited).wav"));
    EXPECT_EQ (musicJson (take).getProperty ("key", {}).toString(), second);
    EXPECT_FALSE (e.needsRender());
    EXPECT_EQ (panel().getBackingStatus(), "Playing the re-rendered backing");
    EXPECT_EQ (panel().getVocalSlider().getValue(), 45.0);

    // Undo during a render: back to the key in use cancels it.
    setVocal (60.0);
    clockMs += 450.0;
    tick();
    EXPECT_FALSE (e.backingKeys().rendering.isEmpty());
    // The wanted key is again that of the backing in use. The render for 60 is dropped at the next
    // tick, with no pause to wait for and no new render.
    e.undo();
    tick();
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty());
    EXPECT_EQ (e.backingKeys().current, second);
    EXPECT_EQ (panel().getVocalSlider().getValue(), 45.0);
    mireltest::pumpFor (300);
    EXPECT_EQ (e.backingKeys().current, second);
    EXPECT_EQ (panel().getBackingStatus(), "Playing the re-rendered backing");

    // Reopened, the take plays its edited backing without a render.
    editor.reset();
    auto& again = open (take);
    EXPECT_EQ (again.backingKeys().current, second);
    EXPECT_TRUE (again.getTakeFiles().backingEdited);
    EXPECT_FALSE (again.needsRender());
    // Well past the pause: a stored backing with the right key must not be rendered again later
    // either.
    clockMs += 1000.0;
    tick();
    EXPECT_TRUE (again.backingKeys().rendering.isEmpty());
    EXPECT_EQ (panel().getBackingStatus(), "Playing the re-rendered backing");
}

TEST_F (TakeEditorBackingTest, AResultForAnEditMadeSinceIsDropped)
{
    const auto take = makeSungTake ("Sung", false);
    auto& e = open (take);
    setVocal (30.0);
    clockMs += 450.0;
    tick();
    const auto first = e.backingKeys().rendering;
    ASSERT_FALSE (first.isEmpty());
    // The render finishes on its thread; its result waits in the message queue while the user edits.
    const auto musicJsonFile = take.getChildFile ("analysis").getChildFile ("music.json");
    // Waits up to 60 s by sleeping and not by pumping messages. The render thread can write its
    // files, but the message that delivers the result stays in the queue, which is the state this
    // test needs.
    for (int i = 0; i < 6000 && musicJson (take).getProperty ("key", {}).toString() != first; ++i)
        juce::Thread::sleep (10);
    ASSERT_EQ (musicJson (take).getProperty ("key", {}).toString(), first);
    // No tick follows, so the editor has not cancelled anything yet. The stale result is delivered
    // by the pump below and has to be refused by comparing its key with the edit.
    setVocal (55.0);
    mireltest::pumpFor (200);
    EXPECT_TRUE (e.backingKeys().current.isEmpty());
    EXPECT_FALSE (e.getTakeFiles().backingEdited) << "the preview keeps Backing.wav";
    EXPECT_TRUE (e.needsRender());

    // Undo: the key of the files on disk again, rendered at once since they are current.
    e.undo();
    clockMs += 450.0;
    tick();
    // Even with matching files on disk the backing comes in through a render job, so it has to be
    // waited for before the key is current.
    ASSERT_TRUE (finishRender());
    EXPECT_EQ (e.backingKeys().current, first);
    EXPECT_TRUE (e.getTakeFiles().backingEdited);
    EXPECT_TRUE (musicJsonFile.existsAsFile());
}

TEST_F (TakeEditorBackingTest, LevellerAndMonoNotes)
{
    {
        const auto take = makeSungTake ("Stereo song", false);
        open (take);
        panel().setLeveller (2);
        clockMs += 450.0;
        tick();
        ASSERT_TRUE (finishRender());
        const auto file = take.getChildFile ("analysis").getChildFile ("Backing (edited).wav");
        const auto out = mireltest::readSoundFile (file);
        // Measured on the written file and not read from music.json, so a wrong gain can't confirm
        // itself.
        EXPECT_NEAR (mireltest::integratedLoudness (out.getReadPointer (0), out.getReadPointer (1), out.getNumSamples(), rate),
                     -18.0, 0.5);
        const auto json = musicJson (take);
        // Built from the numbers the render stored, so the test checks how they are worded without
        // fixing the song's loudness. The hyphen becomes the minus sign the panel shows.
        const auto expected = "Playing the re-rendered backing (song " + juce::String ((double) json["inLufs"], 1).replace ("-", minus)
                              + " LUFS, moved " + formatDb ((float) (double) json["gainDb"]) + ")";
        EXPECT_EQ (panel().getBackingStatus(), expected);
        EXPECT_FALSE (panel().isBackingStatusError());
        editor.reset();
    }
    {
        // The second argument makes the song mono. Voice and music can't be told apart there, so
        // the render succeeds but has to say that nothing was reduced.
        const auto take = makeSungTake ("Mono song", true);
        open (take);
        const auto monoNote = juce::String ("the song is mono: its vocals can't be told from the music, nothing reduced");
        setVocal (70.0);
        clockMs += 450.0;
        tick();
        ASSERT_TRUE (finishRender());
        EXPECT_EQ (panel().getBackingStatus(), "Playing the re-rendered backing (" + monoNote + ")");
        // The vocal reduction of 70 is still set, so both notes apply: the loudness comes first,
        // then the mono note after a semicolon.
        panel().setLeveller (3);
        clockMs += 450.0;
        tick();
        ASSERT_TRUE (finishRender());
        EXPECT_TRUE (panel().getBackingStatus().endsWith ("; " + monoNote + ")")) << panel().getBackingStatus();
        EXPECT_TRUE (panel().getBackingStatus().startsWith ("Playing the re-rendered backing (song ")) << panel().getBackingStatus();
    }
}

TEST_F (TakeEditorBackingTest, EveryMusicToolOffGoesBackToTheBacking)
{
    const auto take = makeSungTake ("Sung", false);
    const TakeEdit untouched;
    // The reference is exported before an editor has touched the take. The later exports are
    // compared with it sample for sample, without a tolerance.
    const auto original = exported (resolveTakeFilesWithEdits (take, untouched), untouched, "untouched");
    ASSERT_FALSE (original.empty());

    auto& e = open (take);
    setVocal (50.0);
    clockMs += 450.0;
    tick();
    ASSERT_TRUE (finishRender());
    ASSERT_TRUE (e.getTakeFiles().backingEdited);

    // After a completed render.
    setVocal (0.0);
    tick();
    EXPECT_FALSE (e.getTakeFiles().backingEdited) << "within one tick";
    EXPECT_EQ (e.getTakeFiles().backing, take.getChildFile ("Backing.wav"));
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty()) << "no job";
    EXPECT_TRUE (e.backingKeys().current.isEmpty());
    EXPECT_FALSE (e.needsRender()) << "Export is allowed";
    EXPECT_EQ (panel().getBackingStatus(), "");
    // The files have changed, so the editor loads its audio again; the export is made once that is
    // done.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return e.isLoaded(); }));
    EXPECT_EQ (exported (e.getTakeFiles(), e.edit(), "after-render"), original);

    // After a failed render: "analysis" can't be made.
    const auto analysis = take.getChildFile ("analysis");
    ASSERT_TRUE (analysis.deleteRecursively());
    // A plain file now has the folder's name, so the render can't create its output. Deleting the
    // folder has also removed the earlier render and its music.json.
    ASSERT_TRUE (analysis.replaceWithText ("in the way"));
    panel().setLeveller (1);
    clockMs += 450.0;
    tick();
    ASSERT_FALSE (e.backingKeys().rendering.isEmpty());
    // Asked for during a render, play is remembered and not refused. It starts when the render
    // ends, even when that ends in failure.
    e.togglePlay();
    EXPECT_FALSE (playing()) << "play waits for the backing";
    ASSERT_TRUE (finishRender());
    // The failed key is kept. As long as the edit gives the same key, neither the pause nor a tick
    // starts another attempt, and play and export don't wait.
    EXPECT_EQ (e.backingKeys().failed, makeMusicKey (e.edit().music));
    EXPECT_TRUE (playing()) << "a failed render lets the waiting play start";
    e.togglePlay();
    EXPECT_EQ (panel().getBackingStatus(), "Can't render the backing: Can't write the file");
    EXPECT_TRUE (panel().isBackingStatusError());
    EXPECT_FALSE (e.needsRender()) << "a failure is not waited for";
    clockMs += 2000.0;
    tick();
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty()) << "not tried again";
    ASSERT_TRUE (analysis.deleteFile());
    // Back to no tools: the error text goes away with the key it belonged to, and the export again
    // equals the untouched one.
    panel().setLeveller (0);
    tick();
    EXPECT_FALSE (e.needsRender());
    EXPECT_TRUE (e.backingKeys().rendering.isEmpty());
    EXPECT_EQ (panel().getBackingStatus(), "");
    EXPECT_EQ (exported (e.getTakeFiles(), e.edit(), "after-failure"), original);
}

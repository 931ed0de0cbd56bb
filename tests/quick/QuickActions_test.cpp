/*
 * Drives QuickActions through a real processor: the toggles and Talk, the sound pads and their
 * copied files, previews, shortcuts, and the settings file that keeps them. The fixture clears
 * that file and the sound folders before it builds a processor, because the file is read during
 * construction; reopen() builds another one to show what was stored. Work that finishes later
 * arrives through the message loop, so tests pump it before looking, and engine slots move on when
 * runEngine() plays blocks by hand. A reference from quick() is dead once the processor is
 * replaced.
 */
#include "quick/QuickActions.h"

#include "MessagePump.h"
#include "dsp/ParamIDs.h"
#include "ProcessorHarness.h"
#include "platform/Folders.h"
#include "platform/XmlReader.h"
#include "sfx/PkLibrary.h"

#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using juce::KeyPress;
constexpr int ctrl = juce::ModifierKeys::ctrlModifier, alt = juce::ModifierKeys::altModifier,
              shift = juce::ModifierKeys::shiftModifier;

KeyPress ctrlAlt (int code) { return KeyPress (code, ctrl | alt, 0); }

// Writes a stereo tone through JUCE's writer of the format chosen by the file's extension.
juce::File writeSound (const juce::File& file, double seconds, double rate = 44100.0)
{
    std::unique_ptr<juce::AudioFormat> format;
    const auto ext = file.getFileExtension();
    if (ext == ".wav")
        format = std::make_unique<juce::WavAudioFormat>();
    else if (ext == ".flac")
        format = std::make_unique<juce::FlacAudioFormat>();
    else
        format = std::make_unique<juce::OggVorbisAudioFormat>();
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = file.createOutputStream();
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), rate, 2, 16, {}, ext == ".ogg" ? 5 : 0));
    EXPECT_NE (writer, nullptr);
    if (writer == nullptr)
        return file;
    // A writer owns the stream once it has been created, but a failed createWriterFor leaves it
    // with the caller. Releasing after the null check therefore neither frees it twice nor leaks
    // it.
    stream.release();
    // 0.5 s at 44100 Hz makes 22050 samples, with the same tone in both channels.
    juce::AudioBuffer<float> buffer (2, (int) (seconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.3f * std::sin (0.05f * (float) i)), buffer.setSample (1, i, buffer.getSample (0, i));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

class QuickActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QuickActions::quickControlsFile().deleteFile();
        QuickActions::soundsFolder().deleteRecursively();
        pkLibraryFolder().deleteRecursively();
        // createTempFile just picks an unused name, so the folder has to be made. It lies outside
        // the sounds folder, which makes pads added from it take a copy.
        elsewhere = juce::File::createTempFile ("pads");
        elsewhere.createDirectory();
        processor = ProcessorHarness::make();
        quick().globalHotkeys = false; // keys act in the window; the X11 test covers the system ones
        // Registering again after the change lets go of the keys grabbed during construction.
        quick().registerHotkeys();
    }

    void TearDown() override
    {
        processor.reset();
        elsewhere.deleteRecursively();
    }

    QuickActions& quick() { return *processor->quickActions; }

    // A new processor, which reads "QuickControls.xml" again (optionally written with this text first).
    void reopen (const char* fileText = nullptr)
    {
        // The old processor must be gone before the text is written and the new one reads it, so
        // that the two do not share the file.
        processor.reset();
        if (fileText != nullptr)
            QuickActions::quickControlsFile().replaceWithData (fileText, std::strlen (fileText));
        processor = ProcessorHarness::make();
    }
    float param (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
    // Takes the parameter's own units, so 40 is a volume of 40, not a position between 0 and 1.
    void setParam (const char* id, float v) { QuickActions::setParameterValue (processor->parameters, id, v); }
    // An absent property and an empty one read the same here; hasProp tells them apart, which
    // matters for talkRestore.
    juce::String prop (const char* name) { return processor->parameters.state.getProperty (name).toString(); }
    bool hasProp (const char* name) { return processor->parameters.state.hasProperty (name); }

    // Lets the engine play a few blocks, as the audio thread would.
    void runEngine (int blocks = 4)
    {
        // Four blocks are 1024 samples. A trigger or stop shows in getSlotProgress after blocks
        // have been played, so tests call this in between.
        juce::AudioBuffer<float> out (2, 256);
        for (int i = 0; i < blocks; ++i)
            processor->sfxEngine.process (out.getWritePointer (0), out.getWritePointer (1), 256, 1.0f);
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::File elsewhere;
};

// Change messages are posted and merged by JUCE, so the count moves when the message loop runs,
// and several posts may count once.
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

TEST_F (QuickActionsTest, TalkTable)
{
    // The talkMusic property is what Talk must undo: "40|15" holds the volume before and the
    // volume Talk set, and "mute" says that Talk did the muting. Where Talk changes nothing, the
    // property stays absent and the music needs no restoring. That is so for Leave, for music
    // already muted, and for TurnDown with a volume already at 15 or below.
    struct Case
    {
        int mode;
        float volume;
        bool muted;
        const char* talkMusic; // null: absent
        float volumeInTalk;
        bool mutedInTalk;
    } cases[] = {
        { QuickActions::TurnDown, 40.0f, false, "40|15", 15.0f, false },
        { QuickActions::TurnDown, 15.0f, false, nullptr, 15.0f, false },
        { QuickActions::TurnDown, 10.0f, false, nullptr, 10.0f, false },
        { QuickActions::TurnDown, 40.0f, true, nullptr, 40.0f, true },
        { QuickActions::Mute, 40.0f, false, "mute", 40.0f, true },
        { QuickActions::Mute, 15.0f, false, "mute", 15.0f, true },
        { QuickActions::Mute, 10.0f, false, "mute", 10.0f, true },
        { QuickActions::Mute, 40.0f, true, nullptr, 40.0f, true },
        { QuickActions::Leave, 40.0f, false, nullptr, 40.0f, false },
        { QuickActions::Leave, 15.0f, false, nullptr, 15.0f, false },
        { QuickActions::Leave, 10.0f, false, nullptr, 10.0f, false },
        { QuickActions::Leave, 40.0f, true, nullptr, 40.0f, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.volume) + (c.muted ? " muted" : ""));
        quick().talkMusic = c.mode;
        setParam (ParamIDs::MUSIC_VOLUME, c.volume);
        // The Music toggle is on when music is heard, the reverse of muted.
        quick().setToggle (QuickActions::Music, ! c.muted);
        quick().setToggle (QuickActions::Tune, true);
        quick().setToggle (QuickActions::Reverb, true);
        // Echo stays off so that the restore list must leave it out and ending Talk must not
        // switch it on.
        quick().setToggle (QuickActions::Echo, false);
        quick().setToggle (QuickActions::Harmony, true);

        quick().setTalking (true);
        EXPECT_TRUE (quick().isTalking());
        EXPECT_EQ (prop ("talkRestore"), "tune,reverb,harmony");
        EXPECT_EQ (hasProp ("talkMusic"), c.talkMusic != nullptr);
        if (c.talkMusic != nullptr)
        {
            EXPECT_EQ (prop ("talkMusic"), c.talkMusic);
        }
        EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), c.volumeInTalk, 0.01f);
        EXPECT_EQ (! quick().isToggleOn (QuickActions::Music), c.mutedInTalk);
        for (int kind : { QuickActions::Tune, QuickActions::Reverb, QuickActions::Echo, QuickActions::Harmony })
            EXPECT_FALSE (quick().isToggleOn (kind));

        quick().setTalking (false);
        EXPECT_FALSE (quick().isTalking());
        EXPECT_FALSE (hasProp ("talkRestore") || hasProp ("talkMusic"));
        EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), c.volume, 0.01f);
        EXPECT_EQ (! quick().isToggleOn (QuickActions::Music), c.muted);
        EXPECT_TRUE (quick().isToggleOn (QuickActions::Tune) && quick().isToggleOn (QuickActions::Reverb)
                     && quick().isToggleOn (QuickActions::Harmony));
        EXPECT_FALSE (quick().isToggleOn (QuickActions::Echo));
    }
}

TEST_F (QuickActionsTest, TalkLeavesWhatTheUserChanged)
{
    setParam (ParamIDs::MUSIC_VOLUME, 72.0f);
    quick().setTalking (true);
    // Ending Talk puts 72 back only if the volume is still about where Talk left it. 40 is 25 away
    // from 15, so it counts as the user's choice and 72 is dropped.
    setParam (ParamIDs::MUSIC_VOLUME, 40.0f);
    quick().setTalking (false);
    EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), 40.0f, 0.01f) << "a volume moved away from 15 is kept";

    quick().setTalking (true);
    EXPECT_EQ (prop ("talkMusic"), "40|15");
    setParam (ParamIDs::MUSIC_VOLUME, 15.4f);
    quick().setTalking (false);
    EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), 40.0f, 0.01f) << "within 0.5 of 15 counts as Talk's";

    quick().talkMusic = QuickActions::Mute;
    quick().setTalking (true);
    // Unmuting by hand ends Talk's claim on the music, so the later volume of 33 stays too.
    quick().setToggle (QuickActions::Music, true);
    setParam (ParamIDs::MUSIC_VOLUME, 33.0f);
    quick().setTalking (false);
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Music));
    EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), 33.0f, 0.01f);

    quick().setToggle (QuickActions::Reverb, true);
    quick().setTalking (true);
    // What counts is the state when Talk ends, not the changes in between.
    quick().setToggle (QuickActions::Reverb, true);
    quick().setToggle (QuickActions::Reverb, false);
    quick().setTalking (false);
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Reverb)) << "off again and named: switched back on";

    for (int kind : { QuickActions::Tune, QuickActions::Reverb, QuickActions::Echo, QuickActions::Harmony })
        quick().setToggle (kind, false);
    // With no effect on there is nothing to name in the restore list, yet Talk still has to count
    // as on.
    quick().setTalking (true);
    EXPECT_TRUE (quick().isTalking());
    EXPECT_EQ (prop ("talkRestore"), "");
    quick().setTalking (false);
    for (int kind : { QuickActions::Tune, QuickActions::Reverb, QuickActions::Echo, QuickActions::Harmony })
        EXPECT_FALSE (quick().isToggleOn (kind));
}

TEST_F (QuickActionsTest, TalkOnTwicePostsOneChange)
{
    ChangeCounter counter;
    quick().addChangeListener (&counter);
    quick().setTalking (true);
    mireltest::pumpFor (50);
    const int afterFirst = counter.count;
    EXPECT_GE (afterFirst, 1);
    // This call finds Talk already on and must post nothing; pumping again gives a late message
    // the chance to be counted.
    quick().setTalking (true);
    mireltest::pumpFor (50);
    EXPECT_EQ (counter.count, afterFirst);
    quick().removeChangeListener (&counter);
}

TEST_F (QuickActionsTest, CancelTalkRestoresMusicAndLeavesEffectsToThePreset)
{
    setParam (ParamIDs::MUSIC_VOLUME, 60.0f);
    quick().setToggle (QuickActions::Tune, true);
    quick().setTalking (true);
    quick().cancelTalk();
    EXPECT_FALSE (quick().isTalking());
    EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), 60.0f, 0.01f);
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Tune)) << "effects stay as they are";
    // The preset now decides the effects. Since Talk was cancelled, the later setTalking (false)
    // must not turn Tune on or disturb the preset's reverb.
    processor->applyStudioPresetValues (processor->getStudioPreset (2));
    const auto presetReverb = param (ParamIDs::REVERB_MIX);
    quick().setTalking (false);
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Tune));
    EXPECT_EQ (param (ParamIDs::REVERB_MIX), presetReverb);

    quick().talkMusic = QuickActions::Mute;
    quick().setTalking (true);
    quick().cancelTalk();
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Music));
}

TEST_F (QuickActionsTest, TalkSurvivesTheSavedState)
{
    setParam (ParamIDs::MUSIC_VOLUME, 72.0f);
    quick().setToggle (QuickActions::Tune, true);
    quick().setToggle (QuickActions::Echo, true);
    quick().setTalking (true);
    // The restore texts are properties of the parameter state and travel with it, so a processor
    // that did not see Talk begin can still end it and bring back 72.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor.reset();

    processor = ProcessorHarness::make();
    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (quick().isTalking());
    EXPECT_EQ (prop ("talkMusic"), "72|15");
    EXPECT_FALSE (quick().isToggleOn (QuickActions::Tune));
    quick().setTalking (false);
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Tune));
    EXPECT_TRUE (quick().isToggleOn (QuickActions::Echo));
    EXPECT_NEAR (param (ParamIDs::MUSIC_VOLUME), 72.0f, 0.01f);
}

TEST_F (QuickActionsTest, WheelStepsAndParameterSteps)
{
    // With the flag off, steps grow with the movement: 0.2 is four times 0.05 and gives 4. With it
    // on, -0.01 still makes a whole step down, while -0.0001 makes none.
    EXPECT_EQ (QuickActions::wheelSteps (0.05f, false), 1.0f);
    EXPECT_EQ (QuickActions::wheelSteps (0.2f, false), 4.0f);
    EXPECT_EQ (QuickActions::wheelSteps (-0.0001f, true), 0.0f);
    EXPECT_EQ (QuickActions::wheelSteps (-0.01f, true), -1.0f);

    auto& state = processor->parameters;
    setParam (ParamIDs::MUSIC_VOLUME, 100.0f);
    int writes = 0;
    struct Watch : juce::AudioProcessorParameter::Listener
    {
        int& n;
        explicit Watch (int& c) : n (c) {}
        void parameterValueChanged (int, float) override { ++n; }
        void parameterGestureChanged (int, bool) override {}
    } watch (writes);
    auto* volume = state.getParameter (ParamIDs::MUSIC_VOLUME);
    volume->addListener (&watch);
    EXPECT_EQ (QuickActions::stepParameter (state, ParamIDs::MUSIC_VOLUME, 3.0f), 100.0f);
    EXPECT_EQ (writes, 0) << "at the top a step up writes nothing";
    setParam (ParamIDs::MUSIC_VOLUME, 0.0f);
    // setParam above was itself a write, so the count starts over.
    writes = 0;
    EXPECT_EQ (QuickActions::stepParameter (state, ParamIDs::MUSIC_VOLUME, -1.0f), 0.0f);
    EXPECT_EQ (writes, 0);
    // 2.4 up from 0 lands on 2, a whole number, in a single write; the return value is the volume
    // after the step.
    EXPECT_EQ (QuickActions::stepParameter (state, ParamIDs::MUSIC_VOLUME, 2.4f), 2.0f);
    EXPECT_EQ (writes, 1);
    volume->removeListener (&watch);
    // An unknown id gives 0 instead of failing.
    EXPECT_EQ (QuickActions::stepParameter (state, "NO_SUCH", 1.0f), 0.0f);
}

TEST_F (QuickActionsTest, PadFilesAreCopiedOnceAndDeletedWithTheirLastPad)
{
    const auto clap = writeSound (elsewhere.getChildFile ("clap.wav"), 0.5);
    const auto flac = writeSound (elsewhere.getChildFile ("bell.flac"), 0.5);
    const auto ogg = writeSound (elsewhere.getChildFile ("horn.ogg"), 0.5);
    juce::String error;
    // The same file added twice gets two copies, so one pad can lose its copy without silencing
    // the other. The second finds its name taken and becomes clap2.
    const int a = quick().addPadFromFile (clap, error);
    const int b = quick().addPadFromFile (clap, error);
    ASSERT_GE (a, 0) << error;
    ASSERT_GE (b, 0) << error;
    const auto sounds = QuickActions::soundsFolder();
    EXPECT_EQ (quick().pads[(size_t) a].source, sounds.getChildFile ("clap.wav").getFullPathName());
    EXPECT_EQ (quick().pads[(size_t) b].source, sounds.getChildFile ("clap2.wav").getFullPathName());
    EXPECT_GE (quick().addPadFromFile (flac, error), 0) << error;
    EXPECT_GE (quick().addPadFromFile (ogg, error), 0) << error;

    // A file that already lies in the sounds folder is shared, not copied, so the folder holds
    // clap, clap2, bell and horn: four files for five new pads.
    const int inside = quick().addPadFromFile (sounds.getChildFile ("clap.wav"), error);
    EXPECT_EQ (quick().pads[(size_t) inside].source, quick().pads[(size_t) a].source) << "not copied again";
    EXPECT_EQ (sounds.getNumberOfChildFiles (juce::File::findFiles), 4);

    quick().removePad (inside);
    EXPECT_TRUE (sounds.getChildFile ("clap.wav").existsAsFile()) << "still used by another pad";
    quick().removePad (a);
    EXPECT_FALSE (sounds.getChildFile ("clap.wav").existsAsFile());

    const int clap2 = a; // moved down into the removed pad's place
    quick().setPadLibrarySound (clap2, "wow");
    EXPECT_EQ (quick().getPadLibraryId (clap2), "wow");
    EXPECT_FALSE (sounds.getChildFile ("clap2.wav").existsAsFile()) << "replaced by a library sound";

    EXPECT_FALSE (quick().addPadFromFile (elsewhere.getChildFile ("none.wav"), error) >= 0);
    EXPECT_EQ (error, TRANS ("This file is not a supported audio file (WAV, MP3, FLAC, OGG, AIFF)"));

    // The bell and horn copies lose their pads here and go with them.
    quick().restoreDefaultPads();
    EXPECT_EQ (sounds.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (quick().pads.size(), 8u);
}

TEST_F (QuickActionsTest, RemovingAPadMovesSamplesAndKeysDown)
{
    ASSERT_EQ (quick().pads.size(), 8u);
    // Going from the last pad down keeps the remaining indexes valid, as a removal shifts later
    // pads.
    for (int i = 7; i >= 5; --i)
        quick().removePad (i);
    ASSERT_EQ (quick().pads.size(), 5u);
    // Comparing the pointers shows that the decoded samples themselves move: slot 3 goes to 2 and
    // slot 4 to 3. Slot 4 must then be emptied, or it would keep a sound that has no pad.
    const auto third = quick().samples[3], fourth = quick().samples[4];
    ASSERT_NE (third, nullptr);
    quick().removePad (2);
    auto& engine = processor->sfxEngine;
    EXPECT_EQ (engine.getSample (2), third);
    EXPECT_EQ (engine.getSample (3), fourth);
    EXPECT_EQ (engine.getSample (4), nullptr);

    // Ctrl+Alt+4 belonged to pad 3 and now fires slot 12: pad 2 plays.
    EXPECT_TRUE (quick().handleKeyPress (ctrlAlt ('4')));
    runEngine();
    // Progress is 0 or more while a slot sounds and negative when it is silent.
    EXPECT_GE (engine.getSlotProgress (2), 0.0f);
    EXPECT_LT (engine.getSlotProgress (3), 0.0f);
    EXPECT_EQ (quick().padPlayCount.load(), 1u);
    // Triggering a sounding pad stops it, and a stop is not a play, so the count stays at 1.
    quick().triggerPad (2);
    runEngine (8);
    EXPECT_LT (engine.getSlotProgress (2), 0.0f) << "a sounding pad is stopped";
    EXPECT_EQ (quick().padPlayCount.load(), 1u);
}

TEST_F (QuickActionsTest, SeventeenthPadIsRefused)
{
    // Fills up from the 8 default pads to the limit, so the library must offer at least 8 sounds.
    for (const auto& item : quick().getLibrary().getItems())
        if ((int) quick().pads.size() < QuickActions::maxPads)
        {
            EXPECT_GE (quick().addLibraryPad (item.id), 0);
        }
    ASSERT_EQ (quick().pads.size(), 16u);
    EXPECT_EQ (quick().addLibraryPad ("wow"), -1);
    juce::String error;
    EXPECT_EQ (quick().addPadFromFile (writeSound (elsewhere.getChildFile ("x.wav"), 0.2), error), -1);
    EXPECT_EQ (error, TRANS ("All %count% pads are in use - remove one first").replace ("%count%", "16"));
    EXPECT_TRUE (error.contains ("16"));
}

// Downloaded library sounds decode on the library's pool.
TEST_F (QuickActionsTest, OnlyTheNewestPadLoadAndNoCancelledPreviewArrive)
{
    writeSound (pkSoundFile ("extra-a"), 1.0, 48000.0);
    writeSound (pkSoundFile ("extra-b"), 2.0, 48000.0);
    auto& q = quick();
    q.pads[0].source = "lib:extra-a";
    q.loadPadSample (0);
    EXPECT_TRUE (q.pads[0].loading);
    q.pads[0].source = "lib:extra-b";
    // The second load replaces the first, which may still be running; the result for extra-a has
    // to be dropped whenever it comes.
    q.loadPadSample (0);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! q.pads[0].loading; }));
    // Gives a late result of the first load time to show up before the sample is checked. 2 s at
    // 48000 Hz are 96000 samples; extra-a would have half as many.
    mireltest::pumpFor (50);
    ASSERT_NE (q.samples[0], nullptr);
    EXPECT_EQ (q.samples[0]->buffer.getNumSamples(), 96000);
    EXPECT_EQ (processor->sfxEngine.getSample (0), q.samples[0]);

    q.playLibrarySound ("extra-a");
    EXPECT_TRUE (q.pendingPreviews.contains ("extra-a"));
    // Asking again for a sound that is still loading cancels it.
    q.playLibrarySound ("extra-a");
    EXPECT_FALSE (q.pendingPreviews.contains ("extra-a"));
    bool flushed = false; // the pool runs one job at a time: this one ends after the preview's
    q.getLibrary().loadSampleAsync ("extra-b", [&] (SfxEngine::SamplePtr) { flushed = true; });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return flushed; }));
    // Slots 16 to 19 belong to previews, above those of the 16 pads.
    for (int slot = 16; slot < 20; ++slot)
        EXPECT_EQ (processor->sfxEngine.getSample (slot), nullptr);
}

TEST_F (QuickActionsTest, PreviewsTakeFreeSlotsThenTheRoundRobinOne)
{
    auto& q = quick();
    auto& engine = processor->sfxEngine;
    const char* ids[] = { "vo-tay", "wow", "tat", "open", "hon" };
    juce::String error;
    for (int i = 0; i < 4; ++i)
    {
        // Long enough to sound through the test.
        q.placePreview (ids[i], SfxEngine::decodeSample (std::make_unique<juce::FileInputStream> (
                                                             writeSound (elsewhere.getChildFile (juce::String (i) + ".wav"), 1.0)),
                                                         error, 60.0));
        // One block makes the preview sound, so its slot is busy when the next one is placed.
        runEngine (1);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (q.previewIds[(size_t) i], ids[i]);
    // With the four slots sounding, the fifth preview takes the first slot and pushes out vo-tay;
    // wow in the second stays.
    q.playLibrarySound (ids[4]);
    EXPECT_EQ (q.previewIds[0], "hon");
    EXPECT_EQ (q.previewIds[1], "wow");

    // A preview longer than 20 s is emptied once silent; a short one stays for a replay.
    auto longSound = SfxEngine::decodeSample (
        std::make_unique<juce::FileInputStream> (writeSound (elsewhere.getChildFile ("long.wav"), 21.0, 8000.0)), error, 60.0);
    ASSERT_NE (longSound, nullptr);
    // Silence comes first, so the long preview finds a free slot instead of pushing out a sounding
    // one.
    engine.stopAll();
    runEngine (8);
    q.placePreview ("long", longSound);
    runEngine (1);
    // Called by hand so that the clean-up happens at a known moment: first while the sound plays,
    // then after it has stopped.
    q.timerCallback();
    // An id that is not found gives 16 + 4 = 20, which the next check catches.
    const int longSlot = 16 + (int) std::distance (q.previewIds.begin(), std::find (q.previewIds.begin(), q.previewIds.end(), "long"));
    ASSERT_LT (longSlot, 20);
    EXPECT_NE (engine.getSample (longSlot), nullptr) << "still sounding";
    engine.stopAll();
    runEngine (8);
    q.timerCallback();
    EXPECT_EQ (engine.getSample (longSlot), nullptr);
    EXPECT_EQ (q.previewIds[(size_t) (longSlot - 16)], "");
    int shortKept = 0;
    for (int slot = 16; slot < 20; ++slot)
        shortKept += engine.getSample (slot) != nullptr ? 1 : 0;
    EXPECT_EQ (shortKept, 3);
}

TEST_F (QuickActionsTest, KeyEqualityAndOneKeyOneBinding)
{
    auto& q = quick();
    EXPECT_TRUE (ctrlAlt ('t') == ctrlAlt ('T'));
    EXPECT_FALSE (KeyPress ('T', ctrl, 0) == ctrlAlt ('T'));

    // A key belongs to one binding, so giving it to the pad takes it from Tune. Key code 0 stands
    // for no key.
    EXPECT_TRUE (q.setPadShortcut (3, ctrlAlt ('t')));
    EXPECT_EQ (q.toggleKeys[QuickActions::Tune].getKeyCode(), 0) << "lower case is the same key";
    EXPECT_TRUE (q.setPadShortcut (3, ctrlAlt ('t')));
    EXPECT_TRUE (q.pads[3].key == ctrlAlt ('T')) << "its own key is kept";
    EXPECT_TRUE (q.setToggleShortcut (QuickActions::Echo, KeyPress ('E', ctrl, 0)));
    EXPECT_TRUE (q.pads[3].key == ctrlAlt ('T'));
    EXPECT_TRUE (q.setStopAllShortcut (ctrlAlt ('C')));
    EXPECT_EQ (q.talkKey.getKeyCode(), 0);
    // Stop-all gave up Ctrl+Alt+0 when it took C, so Talk can have it without taking anything
    // away.
    EXPECT_TRUE (q.setTalkShortcut (ctrlAlt ('0')));
    EXPECT_EQ (q.stopAllKey.getKeyCode(), 'C');
    EXPECT_TRUE (q.setToggleShortcut (QuickActions::Mic, ctrlAlt ('R')));
    EXPECT_EQ (q.recordKey.getKeyCode(), 0);
    EXPECT_TRUE (q.setPadShortcut (0, {}));
    EXPECT_EQ (q.pads[0].key.getKeyCode(), 0);
    EXPECT_FALSE (q.setPadShortcut (40, ctrlAlt ('Z')));

    // In the window: keys act when no system hotkey holds them.
    q.setToggle (QuickActions::Mic, true);
    EXPECT_TRUE (q.handleKeyPress (ctrlAlt ('r')));
    EXPECT_FALSE (q.isToggleOn (QuickActions::Mic));
    int records = 0;
    q.onRecord = [&] { ++records; };
    q.recordKey = ctrlAlt ('W');
    EXPECT_TRUE (q.handleKeyPress (ctrlAlt ('W')));
    EXPECT_EQ (records, 1);
    EXPECT_FALSE (q.handleKeyPress (ctrlAlt ('Q')));
    // Some bindings have no key by now, and an empty press must not match them.
    EXPECT_FALSE (q.handleKeyPress ({}));
}

TEST_F (QuickActionsTest, BareKeys)
{
    auto& q = quick();
    auto& engine = processor->sfxEngine;
    for (int i = 7; i >= 2; --i)
        q.removePad (i);
    // A bare press carries no modifiers, so two bindings that differ in those alone would both
    // answer to 1. Neither gets it then, until one of them is gone.
    ASSERT_TRUE (q.setPadShortcut (1, KeyPress ('1', shift, 0)));
    EXPECT_EQ (q.bareKeyFor (q.pads[0].key).getKeyCode(), 0) << "Ctrl+Alt+1 and Shift+1 share 1";
    EXPECT_FALSE (q.handleBareKeyPress (KeyPress ('1')));
    q.removePad (1);
    EXPECT_EQ (q.bareKeyFor (q.pads[0].key).getKeyCode(), '1');
    EXPECT_TRUE (q.handleBareKeyPress (KeyPress ('1')));
    runEngine();
    EXPECT_GE (engine.getSlotProgress (0), 0.0f);
    EXPECT_FALSE (q.handleBareKeyPress (KeyPress ('1', shift, 0))) << "Shift held fires nothing";

    // Digits match between the top row and the number pad, and letters match in either case. Space
    // and return do not fire bare, even when bound with modifiers.
    const struct
    {
        KeyPress padKey;
        KeyPress pressed;
        bool fires;
    } cases[] = {
        { ctrlAlt ('5'), KeyPress (KeyPress::numberPad5), true },
        { ctrlAlt (KeyPress::numberPad5), KeyPress ('5'), true },
        { ctrlAlt ('K'), KeyPress ('k'), true },
        { ctrlAlt (KeyPress::F7Key), KeyPress (KeyPress::F7Key), true },
        { ctrlAlt (KeyPress::F24Key), KeyPress (KeyPress::F24Key), true },
        { ctrlAlt (KeyPress::spaceKey), KeyPress (KeyPress::spaceKey), false },
        { ctrlAlt (KeyPress::returnKey), KeyPress (KeyPress::returnKey), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.padKey.getTextDescription());
        q.setPadShortcut (0, c.padKey);
        // One row may start the pad and the next may stop it, so just the answer of the call is
        // compared.
        EXPECT_EQ (q.handleBareKeyPress (c.pressed), c.fires);
    }
    q.setStopAllShortcut (ctrlAlt ('9'));
    EXPECT_EQ (q.bareKeyFor (q.stopAllKey).getKeyCode(), '9');
    EXPECT_TRUE (q.handleBareKeyPress (KeyPress (KeyPress::numberPad9)));
    EXPECT_EQ (q.bareKeyFor (q.talkKey).getKeyCode(), 0) << "Talk takes no part";
    EXPECT_FALSE (q.handleBareKeyPress (KeyPress ('c')));
}
TEST_F (QuickActionsTest, FileKeepsKeysOptionsAndPads)
{
    auto& q = quick();
    const auto file = writeSound (elsewhere.getChildFile ("intro.flac"), 0.3);
    juce::String error;
    const int pad = q.addPadFromFile (file, error);
    ASSERT_GE (pad, 0) << error;
    // Fields written directly are not stored by themselves; the save() below puts them in the
    // file.
    q.pads[(size_t) pad].name = "Intro";
    q.pads[(size_t) pad].gain = 0.5f;
    q.setPadShortcut (pad, KeyPress (KeyPress::F5Key, shift, 0));
    q.setToggleShortcut (QuickActions::Harmony, ctrlAlt (KeyPress::numberPad3));
    // A cleared Talk key has to be stored as cleared. Were it left out, the next load would give
    // Talk its default Ctrl+Alt+C again.
    q.setTalkShortcut ({});
    q.talkMusic = QuickActions::Leave;
    q.fxWindow = { 10, 20, 640, 480 };
    q.fxTab = 2;
    q.globalHotkeys = false;
    q.save();

    const auto text = QuickActions::quickControlsFile().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // The number pad's 3 needs its own name in the file, or it would come back as the plain 3.
    EXPECT_TRUE (text.contains ("ctrl + alt + numpad 3"));
    EXPECT_TRUE (text.contains ("gain=\"0.5\"") && text.contains ("gain=\"1.0\""));
    // An outside parser checks that the file is well formed; xmllint must be installed, or the
    // test fails at the start call.
    juce::ChildProcess lint;
    ASSERT_TRUE (lint.start (juce::StringArray { "xmllint", "--noout", QuickActions::quickControlsFile().getFullPathName() }));
    lint.waitForProcessToFinish (10000);
    EXPECT_EQ (lint.getExitCode(), 0u) << lint.readAllProcessOutput();

    // This is a copy, because reopen() destroys the processor that q refers to.
    const auto before = q.pads;
    reopen();
    auto& r = quick();
    EXPECT_TRUE (r.pads[(size_t) pad].loading) << "files decode on the pool";
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! r.pads[(size_t) pad].loading; }));
    EXPECT_EQ (processor->sfxEngine.getSample (pad), r.samples[(size_t) pad]);
    ASSERT_EQ (r.pads.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ (r.pads[i].name, before[i].name);
        EXPECT_EQ (r.pads[i].source, before[i].source);
        EXPECT_TRUE (r.pads[i].key == before[i].key);
        EXPECT_EQ (r.pads[i].gain, before[i].gain);
        EXPECT_NE (r.samples[i], nullptr);
    }
    EXPECT_TRUE (r.toggleKeys[QuickActions::Harmony] == ctrlAlt (KeyPress::numberPad3));
    EXPECT_TRUE (r.toggleKeys[QuickActions::Music] == ctrlAlt ('N'));
    EXPECT_EQ (r.talkKey.getKeyCode(), 0);
    EXPECT_TRUE (r.recordKey == ctrlAlt ('R'));
    EXPECT_EQ (r.talkMusic, QuickActions::Leave);
    EXPECT_EQ (r.fxWindow, juce::Rectangle<int> (10, 20, 640, 480));
    EXPECT_EQ (r.fxTab, 2);
    EXPECT_FALSE (r.globalHotkeys);
}

TEST_F (QuickActionsTest, OldSourcesAreMigrated)
{
    // Builtin names map to library sounds, some of them under two spellings. The match is
    // case-sensitive: Ding, like a prefix with no name after it, is unknown and becomes
    // lib:vo-tay. Sources without the prefix pass unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "builtin:applause", "lib:vo-tay" }, { "builtin:airhorn", "lib:open" },    { "builtin:air_horn", "lib:open" },
        { "builtin:laugh", "lib:cuoi-2" },    { "builtin:fart", "lib:cuoi-deu" },   { "builtin:drumroll", "lib:win-pk-1" },
        { "builtin:drum_roll", "lib:win-pk-1" }, { "builtin:rimshot", "lib:tat" },  { "builtin:ding", "lib:wow" },
        { "builtin:Ding", "lib:vo-tay" },     { "builtin:buzzer", "lib:qua-keu" },  { "builtin:", "lib:vo-tay" },
        { "lib:hon", "lib:hon" },             { "/tmp/a.wav", "/tmp/a.wav" },
    };
    for (const auto& [from, to] : cases)
        EXPECT_EQ (QuickActions::migratePadSource (from), to) << from;
}

TEST_F (QuickActionsTest, FileReadingRules)
{
    // Twenty pads here and one more below make 21, of which the first 16 are kept. Gains are held
    // between 0 and 2, so 3.5 gives 2 and -2 gives 0.
    juce::String pads;
    for (int i = 0; i < 20; ++i)
        pads << "<Pad source=\"builtin:ding\" gain=\"" << (i == 0 ? "3.5" : i == 1 ? "-2" : "0.25") << "\"/>";
    // A toggle with id 6 or with no id is passed over. Tune, id 2, is listed without a key and so
    // has none, while Echo is not listed and keeps its default. A talkMusic of 7 is cut to 2.
    reopen (("<QuickControls talkMusic=\"7\"><Toggle id=\"6\" key=\"ctrl + alt + Q\"/><Toggle key=\"ctrl + alt + Q\"/>"
             "<Toggle id=\"2\"/>" + pads + "<Pad source=\"lib:wow\"/></QuickControls>").toRawUTF8());
    auto& q = quick();
    ASSERT_EQ (q.pads.size(), 16u);
    EXPECT_EQ (q.pads[0].gain, 2.0f);
    EXPECT_EQ (q.pads[1].gain, 0.0f);
    EXPECT_EQ (q.pads[2].gain, 0.25f);
    EXPECT_EQ (q.pads[0].source, "lib:wow");
    EXPECT_EQ (q.talkMusic, 2);
    EXPECT_EQ (q.toggleKeys[QuickActions::Tune].getKeyCode(), 0);
    EXPECT_TRUE (q.toggleKeys[QuickActions::Echo] == ctrlAlt ('E'));
    q.save();
    auto written = mirel::platform::parseXmlSafely (QuickActions::quickControlsFile().loadFileAsString());
    ASSERT_NE (written, nullptr);
    // save() writes the six toggles whether the file named them or not, plus the 16 pads that were
    // kept.
    EXPECT_EQ (written->getNumChildElements(), 6 + 16);

    // Keys named in the file win over defaults. Talk and Music are not named, so they would get C
    // and N, but pads already hold those and the two end up without a key. Mic and record find
    // their defaults free.
    reopen ("<QuickControls talkMusic=\"-1\" stopAll=\"ctrl + alt + 0\">"
            "<Pad source=\"lib:wow\" key=\"ctrl + alt + C\"/><Pad source=\"lib:tat\" key=\"ctrl + alt + N\"/>"
            "<Pad source=\"lib:hon\"/></QuickControls>");
    auto& old = quick();
    EXPECT_EQ (old.talkMusic, 0);
    EXPECT_EQ (old.talkKey.getKeyCode(), 0) << "the pad keeps Ctrl+Alt+C";
    EXPECT_EQ (old.toggleKeys[QuickActions::Music].getKeyCode(), 0) << "the pad keeps Ctrl+Alt+N";
    EXPECT_TRUE (old.toggleKeys[QuickActions::Mic] == ctrlAlt ('M'));
    EXPECT_TRUE (old.recordKey == ctrlAlt ('R'));
    EXPECT_EQ (old.pads[2].gain, 1.0f);

    // A valid file without pads means no pads, unlike a missing or broken one, which brings the
    // default eight.
    reopen ("<QuickControls/>");
    EXPECT_TRUE (quick().pads.empty());
    EXPECT_TRUE (quick().talkKey == ctrlAlt ('C'));
}

TEST_F (QuickActionsTest, ABrokenFileIsKeptAside)
{
    const auto folder = QuickActions::quickControlsFile().getParentDirectory();
    auto brokenFiles = [&] { return folder.findChildFiles (juce::File::findFiles, false, "QuickControls.xml.broken-*"); };
    // The three texts are XML cut off in the middle, valid XML with the wrong root, and a text
    // starting with bytes that are not UTF-8.
    for (const char* text : { "<QuickControls><Pad source=\"lib:wow\"", "<Other/>", "\xff\xfe<QuickControls/>" })
    {
        SCOPED_TRACE (text);
        // Clears what earlier rows left, so exactly one kept file means that this row made it.
        for (auto& f : brokenFiles())
            f.deleteFile();
        reopen (text);
        const auto kept = brokenFiles();
        ASSERT_EQ (kept.size(), 1);
        juce::MemoryBlock keptBytes;
        kept[0].loadFileAsData (keptBytes);
        // The kept file has to match byte for byte, so its content can still be recovered by hand.
        EXPECT_EQ (keptBytes, juce::MemoryBlock (text, std::strlen (text)));
        EXPECT_EQ (quick().pads.size(), 8u);
        auto fresh = mirel::platform::parseXmlSafely (QuickActions::quickControlsFile().loadFileAsString());
        ASSERT_NE (fresh, nullptr);
        // A default file takes its place at once, with six toggles and eight pads.
        EXPECT_EQ (fresh->getNumChildElements(), 6 + 8);
    }
    for (auto& f : brokenFiles())
        f.deleteFile();
    QuickActions::quickControlsFile().deleteFile();
    reopen();
    EXPECT_TRUE (brokenFiles().isEmpty()) << "a missing file is made without a word";
    EXPECT_TRUE (QuickActions::quickControlsFile().existsAsFile());
}
} // namespace

// Each operation that changes what "QuickControls.xml" holds writes the file itself: a second
// processor reading the same file sees the change without any further save.
TEST_F (QuickActionsTest, EachChangeIsInTheFileAfterwards)
{
    const auto sound = writeSound (elsewhere.getChildFile ("intro.wav"), 0.2);
    const auto other = writeSound (elsewhere.getChildFile ("outro.wav"), 0.2);
    const KeyPress key (KeyPress::F7Key, ctrl | shift, 0);
    // change makes one edit, and seen tells whether it is there, first in memory and then in a
    // processor that has read the file.
    struct Row
    {
        const char* what;
        // An ASSERT macro returns from the function it stands in, so it needs a void lambda and
        // leaves just that lambda. The test goes on to the seen check, which then stops it.
        std::function<void (QuickActions&)> change;
        std::function<bool (const QuickActions&)> seen;
    };
    const Row rows[] = {
        { "addLibraryPad", [] (QuickActions& q) { ASSERT_GE (q.addLibraryPad ("cuoi-c-nit"), 0); },
          [] (const QuickActions& q) { return q.pads.back().source == "lib:cuoi-c-nit"; } },
        { "addPadFromFile", [&] (QuickActions& q) { juce::String e; ASSERT_GE (q.addPadFromFile (sound, e), 0) << e; },
          [] (const QuickActions& q) { return q.pads.back().source.endsWith ("intro.wav"); } },
        { "setPadSound", [&] (QuickActions& q) { juce::String e; ASSERT_TRUE (q.setPadSound (1, other, e)) << e; },
          [] (const QuickActions& q) { return q.pads[1].source.endsWith ("outro.wav"); } },
        { "setPadLibrarySound", [] (QuickActions& q) { q.setPadLibrarySound (0, "cuoi-c-nit"); },
          [] (const QuickActions& q) { return q.pads[0].source == "lib:cuoi-c-nit"; } },
        { "removePad", [] (QuickActions& q) { q.removePad (0); },
          [] (const QuickActions& q) { return q.pads.size() == 7 && q.pads[0].source == "lib:cuoi-2"; } },
        { "setToggleShortcut", [&] (QuickActions& q) { q.setToggleShortcut (QuickActions::Echo, key); },
          [&] (const QuickActions& q) { return q.toggleKeys[QuickActions::Echo] == key; } },
        { "setPadShortcut", [&] (QuickActions& q) { q.setPadShortcut (2, key); },
          [&] (const QuickActions& q) { return q.pads[2].key == key; } },
        { "setStopAllShortcut", [&] (QuickActions& q) { q.setStopAllShortcut (key); },
          [&] (const QuickActions& q) { return q.stopAllKey == key; } },
        { "setTalkShortcut", [&] (QuickActions& q) { q.setTalkShortcut (key); },
          [&] (const QuickActions& q) { return q.talkKey == key; } },
        { "options", [] (QuickActions& q) { q.talkMusic = QuickActions::Leave; q.fxTab = 3; q.saveAndNotify(); },
          [] (const QuickActions& q) { return q.talkMusic == QuickActions::Leave && q.fxTab == 3; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Starts again from the defaults, since edits of an earlier row would shift the pads: the
        // removePad row expects the second default pad, lib:cuoi-2, to end up at index 0.
        processor.reset();
        QuickActions::quickControlsFile().deleteFile();
        processor = ProcessorHarness::make(); // the default pads and keys
        quick().globalHotkeys = false;
        quick().registerHotkeys();
        ASSERT_EQ (quick().pads.size(), 8u);
        // If the change were already visible, the row would prove nothing.
        ASSERT_FALSE (row.seen (quick()));
        row.change (quick());
        ASSERT_TRUE (row.seen (quick()));
        reopen();
        EXPECT_TRUE (row.seen (quick()));
    }
}

TEST_F (QuickActionsTest, APadWhoseSoundIsAFifoIsMissingAndTheNextPadStillLoads)
{
    const auto fifo = elsewhere.getChildFile ("pipe.wav");
    // Opening a FIFO for reading waits until something opens it for writing. A load that did so
    // would hold up the pool, which runs one job at a time, and with it the load of clap.wav.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto clap = writeSound (elsewhere.getChildFile ("clap.wav"), 0.5);
    const auto text = "<QuickControls><Pad name=\"pipe\" source=\"" + fifo.getFullPathName() + "\" key=\"\" gain=\"1.0\"/>"
                      + "<Pad name=\"clap\" source=\"" + clap.getFullPathName() + "\" key=\"\" gain=\"1.0\"/></QuickControls>";
    reopen (text.toRawUTF8());
    auto& q = quick();
    ASSERT_EQ (q.pads.size(), 2u);
    const bool loaded = mireltest::pumpUntil ([&] { return ! q.pads[0].loading && ! q.pads[1].loading; });
    // O_NONBLOCK makes this open fail at once when no reader waits, and closing the -1 it then
    // returns does no harm.
    if (! loaded)
        ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK)); // lets a blocked open return
    ASSERT_TRUE (loaded) << "a load waited on the FIFO";
    EXPECT_TRUE (q.pads[0].missing);
    EXPECT_EQ (q.samples[0], nullptr);
    EXPECT_FALSE (q.pads[1].missing);
    ASSERT_NE (q.samples[1], nullptr);
    EXPECT_EQ (processor->sfxEngine.getSample (1), q.samples[1]);
}

// An earlier version kept the pads' copies in the config folder: they move to the data folder,
// the pads play them from there, and the quick controls (settings) stay in the config folder.
TEST_F (QuickActionsTest, PadCopiesOfAnEarlierVersionMoveToTheDataFolder)
{
    processor.reset();
    const auto legacy = mirel::platform::appDataFolder().getChildFile ("Sounds");
    const auto old = writeSound (legacy.getChildFile ("clap.wav"), 0.5);
    // Holds the content before the move, to show that the file arrives unchanged.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (old.loadFileAsData (bytes));
    // The first pad names the old path in full, so moving the file alone would leave the pad
    // without its sound; the source has to be rewritten as well. The library pad has no file to
    // move and stays as it is.
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuickControls globalHotkeys=\"0\"><Pad name=\"\" source=\""
                      + old.getFullPathName() + "\" key=\"\" gain=\"1\"/><Pad name=\"\" source=\"lib:wow\" key=\"\" gain=\"1\"/></QuickControls>";
    reopen (text.toRawUTF8());

    const auto moved = QuickActions::soundsFolder().getChildFile ("clap.wav");
    EXPECT_TRUE (moved.isAChildOf (mirel::platform::localAppDataProductFolder())) << moved.getFullPathName();
    EXPECT_FALSE (legacy.exists());
    juce::MemoryBlock movedBytes;
    ASSERT_TRUE (moved.loadFileAsData (movedBytes));
    EXPECT_TRUE (movedBytes == bytes);
    ASSERT_EQ (quick().pads.size(), 2u);
    EXPECT_EQ (quick().pads[0].source, moved.getFullPathName());
    EXPECT_EQ (quick().pads[1].source, "lib:wow");
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! quick().pads[0].loading; }, 10000));
    EXPECT_FALSE (quick().pads[0].missing);
    EXPECT_EQ (QuickActions::quickControlsFile().getParentDirectory(), mirel::platform::appDataFolder());
    // The new path must be stored already, since the old file is gone and the next start would
    // look for it there.
    const auto stored = QuickActions::quickControlsFile().loadFileAsString();
    EXPECT_TRUE (stored.contains (moved.getFullPathName())) << stored;
    EXPECT_FALSE (stored.contains (old.getFullPathName())) << stored;
}

// Stopping a take closes its files before stop returns: the folder can be renamed or deleted at
// once and the files decode back whole. Starting refuses too little free space.
#include "TestEnv.h"
#include "takes/SessionRecorder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Hands over whole blocks of 480, so `frames` should be a multiple of 480; any other count is
// rounded up. Each block is repeated until it is taken, so the files hold exactly what was fed.
void feed (SessionRecorder& rec, int frames)
{
    juce::AudioBuffer<float> stereo (2, 480), mono (1, 480);
    for (int done = 0; done < frames; done += 480)
    {
        for (int i = 0; i < 480; ++i)
        {
            // The phase runs on across blocks. One block covers 480 * 0.0572 = 27.5 radians, over
            // four periods, so every block peaks close to 0.5; the check of the last block relies
            // on this.
            const float v = 0.5f * std::sin ((float) (done + i) * 0.0572f);
            stereo.setSample (0, i, v);
            stereo.setSample (1, i, -v);
            mono.setSample (0, i, v);
        }
        // A full queue takes nothing: wait for the disk thread and hand the block again.
        const auto* lr = stereo.getArrayOfReadPointers();
        const auto accepted = rec.samplesWritten.load();
        int tries = 0;
        // The first try does not sleep; later ones wait 2 ms, so a stuck disk thread fails the
        // assertion below after about 4 s.
        for (; rec.samplesWritten.load() == accepted && tries < 2000; ++tries)
        {
            if (tries > 0)
                juce::Thread::sleep (2);
            rec.writeBlock (480, lr, lr, mono.getReadPointer (0), lr);
        }
        // Ends only this helper, not the test that called it.
        ASSERT_LT (tries, 2000);
    }
}
} // namespace

TEST (SessionRecorderStop, FilesAreClosedWhenStopReturns)
{
    const auto root = mireltest::testHome().getChildFile ("stop-root");
    // Clears what an earlier run may have left, so the rename below finds its target free.
    root.deleteRecursively();
    SessionRecorder rec;
    juce::String error;
    ASSERT_TRUE (rec.start (48000.0, root, error, 15)) << error;
    const int frames = 48000 * 3;
    feed (rec, frames);
    rec.stop();

    const auto take = rec.getLastTake();
    EXPECT_DOUBLE_EQ (take.seconds, 3.0);
    const auto renamed = root.getChildFile ("Renamed at once");
    // Renamed without any wait, so what is read below was complete when stop() returned.
    ASSERT_TRUE (take.folder.moveFileTo (renamed));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::pair<const char*, int> stems[] = {
        { "Mix.wav", 2 }, { "Vocal (processed).wav", 2 }, { "Vocal (dry).wav", 1 }, { "Backing.wav", 2 }
    };
    for (const auto& [name, channels] : stems)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (renamed.getChildFile (name)));
        ASSERT_NE (reader, nullptr) << name;
        EXPECT_EQ (reader->sampleRate, 48000.0) << name;
        EXPECT_EQ ((int) reader->numChannels, channels) << name;
        EXPECT_EQ (reader->lengthInSamples, frames) << name;
        juce::AudioBuffer<float> tail (channels, 480);
        // Reads the last 480 of the 144,000 frames; the right channel is asked for only where the
        // stem has one.
        reader->read (&tail, 0, 480, frames - 480, true, channels > 1);
        EXPECT_GT (tail.getMagnitude (0, 0, 480), 0.4f) << name << ": the last block is in the file";
    }
    juce::var doc;
    ASSERT_TRUE (juce::JSON::parse (renamed.getChildFile ("recording.json").loadFileAsString(), doc).wasOk());
    EXPECT_TRUE ((bool) doc["finished"]);
    EXPECT_TRUE (renamed.findChildFiles (juce::File::findFiles, true, "*.tmp*").isEmpty());

    // Deleting right after a stop leaves nothing behind.
    ASSERT_TRUE (rec.start (48000.0, root, error, 1)) << error;
    feed (rec, 4800);
    rec.stop();
    const auto second = rec.getLastTake().folder;
    EXPECT_TRUE (second.deleteRecursively());
    // A file written late by the disk thread could bring the folder back.
    EXPECT_FALSE (second.exists());
}

TEST (SessionRecorderStop, StartRefusesTooLittleSpaceAndAnUnwritableRoot)
{
    const auto root = mireltest::testHome().getChildFile ("space-root");
    root.deleteRecursively();
    SessionRecorder rec;
    juce::String error;
    // One byte short must be refused, and without leaving a take folder; exactly the minimum,
    // tried next, is enough.
    rec.freeBytesOverride = [] (const juce::File&) { return SessionRecorder::minimumFreeBytes - 1; };
    EXPECT_FALSE (rec.start (48000.0, root, error, 1));
    EXPECT_EQ (error, "Not enough free disk space to record (need at least 200 MB).");
    EXPECT_TRUE (root.findChildFiles (juce::File::findDirectories, false).isEmpty());

    rec.freeBytesOverride = [] (const juce::File&) { return SessionRecorder::minimumFreeBytes; };
    ASSERT_TRUE (rec.start (48000.0, root, error, 1)) << error;
    rec.stop();

    // Without the override, the next refusal has to come from the folder itself.
    rec.freeBytesOverride = nullptr;
    const auto locked = mireltest::testHome().getChildFile ("locked-root");
    locked.createDirectory();
    // The owner may list and enter the folder but not create anything in it.
    ASSERT_EQ (chmod (locked.getFullPathName().toRawUTF8(), 0500), 0);
    // Root is not bound by these permission bits, so the start would succeed there.
    if (geteuid() != 0)
    {
        EXPECT_FALSE (rec.start (48000.0, locked, error, 1));
        EXPECT_TRUE (error.startsWith ("Can't create folder " + locked.getFullPathName() + "/Take ")) << error;
        EXPECT_FALSE (rec.recording.load());
    }
    // Gives write access back so that the folder can be used and removed normally.
    chmod (locked.getFullPathName().toRawUTF8(), 0700);
}

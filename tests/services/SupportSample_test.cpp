// The support sample: recorded through the processor's take recorder (driven offline), converted
// to FLAC, decoded back, and kept apart from the user's own takes.
#include "PluginProcessor.h"
#include "support/NoFileWrites.h"
#include "MessagePump.h"
#include "SampleHarness.h"
#include "TestEnv.h"
#include "services/SupportSample.h"
#include "platform/Process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cmath>

using support::SupportSample;
using State = SupportSample::State;
using mireltest::SampleHarness;
using mireltest::waitDone;

namespace
{
// Returns a pointer into the sample's own file list, or nullptr when no entry has that name. The
// pointer lives no longer than that list, so use it before the sample is discarded or started
// again.
const SupportSample::SampleFile* fileNamed (const SupportSample& s, const char* name)
{
    for (const auto& f : s.getFiles())
        if (f.name == name)
            return &f;
    return nullptr;
}
} // namespace

TEST (SupportSample, LimitOfTheRate)
{
    // The limit stays at 30 s up to 96000 Hz (2,880,000 frames) and shrinks at 192000 Hz, where 18
    // s already make 3,456,000 frames. A rate of zero or below must still give a usable limit,
    // hence 30 and neither a division by zero nor a negative length.
    const std::pair<double, int> cases[] = { { 48000, 30 }, { 44100, 30 }, { 96000, 30 }, { 192000, 18 }, { 0, 30 }, { -1, 30 } };
    for (const auto& [rate, seconds] : cases)
        EXPECT_EQ (support::maxSampleSeconds (rate), seconds) << rate;
}

TEST (SupportSample, StopsAtTheLimitAndConvertsToFlac)
{
    for (const double rate : { 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        // The larger size keeps the blocks equally long in time: 2048 frames at 192000 Hz last
        // 10.7 ms, as do 512 at 48000 Hz.
        SampleHarness h (rate, rate > 100000 ? 2048 : 512);
        SupportSample sample (*h.processor);
        int changes = 0;
        sample.onChange = [&] { ++changes; };
        juce::String error;
        ASSERT_TRUE (sample.start (error)) << error;
        EXPECT_TRUE (sample.statsJson().isVoid());
        const double limit = support::maxSampleSeconds (rate);
        // Feeds 5 s more than the limit and never calls stop(), so only the sample's own limit can
        // end the recording. At 48000 Hz that is 35 s offered and about 30 s kept.
        h.record (sample, 0.5f, limit + 5.0);
        EXPECT_EQ (sample.getState(), State::Processing);
        EXPECT_NEAR (sample.getSeconds(), limit, 0.25) << "stopped by itself at the limit";
        EXPECT_TRUE (sample.statsJson().isVoid()) << "nothing before the worker is done";
        ASSERT_TRUE (waitDone (sample));
        ASSERT_EQ (sample.getState(), State::Ready) << sample.getError();
        EXPECT_GT (changes, 3);

        // Fatal on purpose, because the lines below index the list. The order counts too: the mix
        // comes first, and the stats are later read by position.
        ASSERT_EQ (sample.getFiles().size(), 2u);
        EXPECT_EQ (sample.getFiles()[0].name, "mix");
        EXPECT_EQ (sample.getFiles()[1].name, "dry");
        // A copy, so it still names the folder after discard() and can show that the folder is
        // gone.
        const auto take = sample.getTakeFolder();
        EXPECT_FALSE (take.getChildFile ("Mix.wav").exists()) << "the WAV files are gone";
        EXPECT_FALSE (take.getChildFile ("Vocal (dry).wav").exists());
        EXPECT_TRUE (take.getChildFile ("recording.json").existsAsFile());
        for (const auto& f : sample.getFiles())
        {
            SCOPED_TRACE (f.name);
            EXPECT_EQ (f.file.getFileExtension(), ".flac");
            EXPECT_EQ (f.bytes, f.file.getSize());
            EXPECT_EQ (f.sampleRate, rate);
            EXPECT_EQ (f.channels, f.name == "mix" ? 2 : 1);
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (f.file));
            ASSERT_NE (reader, nullptr);
            EXPECT_EQ (reader->bitsPerSample, 24u);
            EXPECT_EQ ((int) reader->numChannels, f.channels);
            // Decoded length against the limit, so audio lost in the conversion would show even if
            // the sample's own seconds were right.
            EXPECT_NEAR ((double) reader->lengthInSamples / rate, limit, 0.25);
            // Only the dry file carries the input level unchanged: an amplitude of 0.5 is 20 *
            // log10(0.5), about -6.02 dB. The mix has been through the processor, so its level is
            // not predicted here.
            if (f.name == "dry")
            {
                EXPECT_NEAR (f.peakDb, 20.0f * std::log10 (0.5f), 0.1f);
            }
            // A second opinion from the flac command line tool, whose -t decodes the file and
            // checks it without writing output. Machines without the tool skip this step and rely
            // on the JUCE reader above.
            if (juce::File ("/usr/bin/flac").existsAsFile())
            {
                juce::ChildProcess test;
                ASSERT_TRUE (test.start (juce::StringArray { "/usr/bin/flac", "-t", "-s", f.file.getFullPathName() }));
                test.waitForProcessToFinish (60000);
                EXPECT_EQ (test.getExitCode(), 0u) << test.readAllProcessOutput();
            }
        }

        const auto stats = sample.statsJson();
        const auto& keys = stats.getDynamicObject()->getProperties();
        // JUCE keeps properties in the order they were set, so reading them by index pins the
        // order in which the stats are written and not just their presence.
        EXPECT_EQ (keys.getName (0).toString() + "," + keys.getName (1).toString() + "," + keys.getName (2).toString(),
                   "seconds,droppedSamples,files");
        const double seconds = stats["seconds"];
        // The value must equal its own rounding to one decimal: 30.0 passes, while 29.97 would
        // round to 30.0 and fail.
        EXPECT_DOUBLE_EQ (seconds, std::round (seconds * 10.0) / 10.0);
        EXPECT_EQ ((int) stats["files"][1]["channels"], 1);
        EXPECT_EQ ((double) stats["recording"]["sampleRate"], rate);
        EXPECT_TRUE ((bool) stats["recording"]["finished"]);

        sample.discard();
        EXPECT_TRUE (sample.statsJson().isVoid());
        EXPECT_FALSE (take.exists());
    }
}

TEST (SupportSample, LevelsOfSilenceAndOverload)
{
    struct Case
    {
        // Input amplitude, the range in which the dry peak must fall, and whether clipped samples
        // must be counted.
        float amplitude;
        float minDb, maxDb;
        bool clipped;
    };
    // Silence has no finite level in decibels, so it is reported as the floor of -120 dB. An
    // amplitude of 1.5 gives 20 * log10(1.5), about 3.52 dB, which lies inside 3.4 to 3.6.
    for (const auto& c : { Case { 0.0f, -120.0f, -120.0f, false }, Case { 1.5f, 3.4f, 3.6f, true } })
    {
        SCOPED_TRACE (c.amplitude);
        SampleHarness h;
        SupportSample sample (*h.processor);
        juce::String error;
        ASSERT_TRUE (sample.start (error)) << error;
        h.record (sample, c.amplitude, 1.0);
        // One second is far below the limit, so the sample has to be stopped by hand before it is
        // converted.
        sample.stop();
        ASSERT_TRUE (waitDone (sample));
        ASSERT_EQ (sample.getState(), State::Ready);
        const auto* dry = fileNamed (sample, "dry");
        ASSERT_NE (dry, nullptr);
        EXPECT_GE (dry->peakDb, c.minDb);
        EXPECT_LE (dry->peakDb, c.maxDb);
        EXPECT_EQ (dry->clippedSamples > 0, c.clipped);
        // Silence is the one input for which the mix is predictable too. With the overload the
        // processing decides its level, so nothing is asked of it.
        if (! c.clipped)
        {
            EXPECT_EQ (fileNamed (sample, "mix")->peakDb, -120.0f);
            EXPECT_EQ (fileNamed (sample, "mix")->clippedSamples, 0);
        }
        // What the file holds is limited to full scale.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (dry->file));
        juce::Range<float> range;
        reader->readMaxLevels (0, reader->lengthInSamples, &range, 1);
        // Together with the peak of about 3.5 dB above, this shows that the level is measured
        // before the samples are limited. Measuring the finished FLAC could never report more than
        // 0 dB.
        EXPECT_LE (range.getEnd(), 1.0f);
    }
}

TEST (SupportSample, RefusesWhileRecordingAndKeepsAForeignTake)
{
    SampleHarness h;
    juce::String error;
    ASSERT_TRUE (h.processor->recorder.start (48000, getRecordingsFolder(), error, 15)) << error;
    {
        // The scope destroys the refused sample before the recorder is checked, so neither the
        // refusal nor the destructor may stop a take that the sample did not start.
        SupportSample sample (*h.processor);
        EXPECT_FALSE (sample.start (error));
        EXPECT_EQ (error, "A recording is running. Stop it first, then record the sample");
        EXPECT_EQ (sample.getState(), State::Idle);
    }
    EXPECT_TRUE (h.processor->recorder.recording.load()) << "the user's take runs on";
    // Frees the shared recorder, as the next sample would otherwise be refused like the first.
    h.processor->recorder.stop();

    // A user take started in the middle of a sample: the sample ends there, the take survives whole.
    SupportSample sample (*h.processor);
    ASSERT_TRUE (sample.start (error)) << error;
    h.record (sample, 0.3f, 1.0);
    ASSERT_TRUE (h.processor->recorder.start (48000, getRecordingsFolder(), error, 15)) << error;
    // Remembers the files of the user's take now, while it is the current one. They are examined
    // after everything has stopped.
    const auto userTake = h.processor->recorder.getCurrentTake();
    // Gives the sample the chance to notice that the recorder now runs a different take. It has to
    // leave the recording state without stop() being called.
    h.record (sample, 0.3f, 1.0);
    EXPECT_EQ (sample.getState(), State::Processing) << "counts as stopped from elsewhere";
    EXPECT_TRUE (h.processor->recorder.recording.load());
    // Keeps audio flowing into the user's take while the sample is being converted. These 100
    // blocks of 512 frames are the 51200 frames that each file must at least hold below.
    for (int i = 0; i < 100; ++i)
        h.runBlock (0.3f);
    ASSERT_TRUE (waitDone (sample));
    EXPECT_EQ (sample.getState(), State::Ready);
    EXPECT_TRUE (h.processor->recorder.recording.load()) << "the sample does not stop the user's take";
    sample.discard();
    EXPECT_TRUE (h.processor->recorder.recording.load());
    h.processor->recorder.stop();

    for (const auto& wav : { userTake.mix, userTake.vocalProcessed, userTake.vocalDry, userTake.backing })
    {
        SCOPED_TRACE (wav.getFileName());
        ASSERT_TRUE (wav.existsAsFile());
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        ASSERT_NE (reader, nullptr);
        EXPECT_GE (reader->lengthInSamples, 100 * 512);
    }
    // The conversion must work on the sample's own folder and not on whatever take the recorder
    // holds by then.
    EXPECT_FALSE (userTake.folder.getChildFile ("Mix.flac").exists());
}

TEST (SupportSample, FolderSecondSampleAndLateResults)
{
    SampleHarness h;
    SupportSample sample (*h.processor);
    juce::String error;
    ASSERT_TRUE (sample.start (error)) << error;
    const auto folder = support::supportSamplesFolder();
    EXPECT_EQ (folder, mireltest::testHome().getChildFile (".local/share/Mirel Studio/Support Samples"));
    struct stat info {};
    // The folder is created by start(), so its mode can be read only from here on. Access for the
    // owner alone matters because it holds voice recordings.
    ASSERT_EQ (::stat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    h.record (sample, 0.3f, 0.5);
    sample.stop();
    ASSERT_TRUE (waitDone (sample));
    // Copied out before the second start, which replaces the file list.
    const auto firstFlac = sample.getFiles()[0].file;
    ASSERT_TRUE (firstFlac.existsAsFile());

    ASSERT_TRUE (sample.start (error)) << error;
    EXPECT_FALSE (firstFlac.exists()) << "a second sample deletes the first one's folder";
    EXPECT_EQ (folder.findChildFiles (juce::File::findDirectories, false).size(), 1);

    // A result that arrives after discard is dropped.
    h.record (sample, 0.3f, 0.5);
    // Stopping sets the conversion going and discarding follows at once, so its result comes too
    // late. The pumping gives it 1.5 s to arrive; if it were accepted, the state would be Ready
    // and the list filled.
    sample.stop();
    sample.discard();
    mireltest::pumpFor (1500);
    EXPECT_EQ (sample.getState(), State::Idle);
    EXPECT_TRUE (sample.getFiles().empty());

    // A folder that is a link to somewhere else is refused.
    folder.deleteRecursively();
    const auto elsewhere = mireltest::testHome().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The call makes `folder` the link and `elsewhere` its target. The real folder had to be
    // deleted first to free the name.
    ASSERT_TRUE (elsewhere.createSymbolicLink (folder, true));
    EXPECT_FALSE (sample.start (error));
    EXPECT_EQ (error, "The sample could not be saved on this computer");
    // Removes the link itself and leaves its target, so a later sample can create a real folder
    // here again.
    folder.deleteFile();
}

TEST (SupportSample, ConverterFailures)
{
    support::SupportSample::SampleFile stats;
    juce::String error;
    const auto junk = mireltest::testHome().getChildFile ("junk.wav");
    junk.replaceWithText ("not audio");
    EXPECT_FALSE (support::writeSupportSampleFlac (junk, junk.withFileExtension (".flac"), stats, error));
    EXPECT_EQ (error, "cannot read junk.wav");

    const auto wav = mireltest::testHome().getChildFile ("tone.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (new juce::FileOutputStream (wav), 44100, 1, 16, {}, 0));
        juce::AudioBuffer<float> b (1, 1000);
        b.clear();
        w->writeFromAudioSampleBuffer (b, 0, 1000);
    }
    // The input is valid this time, so the failure can come only from the missing output folder.
    EXPECT_FALSE (support::writeSupportSampleFlac (wav, mireltest::testHome().getChildFile ("no/such/dir/x.flac"), stats, error));
    EXPECT_EQ (error, "cannot write FLAC");

    // A disk that takes only part of the file (a file size limit here): no cut file is kept as the sample.
    const auto noise = mireltest::testHome().getChildFile ("noise.wav");
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> w (format.createWriterFor (new juce::FileOutputStream (noise), 44100, 1, 16, {}, 0));
        juce::AudioBuffer<float> b (1, 44100);
        // A fixed seed makes the file the same on each run. Noise hardly compresses, so the 88200
        // bytes of samples give a FLAC far longer than the 100 bytes cut off below.
        juce::Random random (7);
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample (0, i, random.nextFloat() - 0.5f);
        w->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    }
    const auto flac = noise.withFileExtension (".flac");
    // A first full run measures the finished size, from which the limit is derived. It also leaves
    // a good file at the target, which the failed second run must not leave standing.
    ASSERT_TRUE (support::writeSupportSampleFlac (noise, flac, stats, error)) << error;
    const auto whole = flac.getSize();
    bool written = true;
    {
        // Short by less than the stream's buffer: only its last write comes up short.
        mireltest::NoFileWrites limit (true, (rlim_t) whole - 100);
        written = support::writeSupportSampleFlac (noise, flac, stats, error);
    }
    EXPECT_FALSE (written);
    EXPECT_EQ (error, "cannot write FLAC");
    EXPECT_FALSE (flac.exists());
}

TEST (SupportSample, ADeviceWithoutARateRecordsAt48000AndKeepsTheTake)
{
    SampleHarness h;
    // Zero stands for a device that has not reported its rate. The recording then falls back to
    // 48000 Hz, and preparing again at that very rate must not end the take.
    h.processor->setRateAndBufferSizeDetails (0.0, 512);
    h.processor->prepareToPlay (0.0, 512);
    SupportSample sample (*h.processor);
    juce::String error;
    ASSERT_TRUE (sample.start (error)) << error;
    EXPECT_EQ (h.processor->recordStartSampleRate, 48000.0);
    h.processor->prepareToPlay (48000.0, 512); // the same rate the take runs at
    EXPECT_TRUE (h.processor->recorder.recording.load());
    h.processor->recorder.stop();
}

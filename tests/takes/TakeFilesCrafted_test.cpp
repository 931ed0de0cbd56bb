// Take folders from anywhere: crafted sound files under a take's stem names (the shared
// reproducers), a mono stem, and JSON names that hold a FIFO. Each is refused or read short, with
// the damaged-file text where a header lies, in little memory and without waiting.
#include "TempFolder.h"
#include "TestEnv.h"
#include "services/JsonFields.h"
#include "takes/TakeAlignment.h"
#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/Beats.h"
#include "takes/CompClips.h"
#include "takes/analysis/CleanupJob.h"
#include "takes/analysis/EditedVocalRender.h"
#include "takes/analysis/PitchAnalysisFiles.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
juce::File reproFile (const char* name)
{
    return mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/takesound").getChildFile (name);
}

// A take folder holding the file under a stem's name.
juce::File takeWith (const juce::File& root, const char* seed, const char* stem)
{
    const auto take = root.getChildFile (juce::String ("Take ") + seed);
    take.createDirectory();
    reproFile (seed).copyFileTo (take.getChildFile (stem));
    return take;
}

// Peak resident memory of this process, in bytes.
juce::int64 peakResidentBytes()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (juce::int64) usage.ru_maxrss * 1024;
}
} // namespace

TEST (TakeFilesCrafted, ReproducersAreRefusedOrReadShortAfterJumps)
{
    mireltest::ScopedTempFolder root ("take-crafted");
    struct Row
    {
        const char* seed;
        bool opens, damaged;
    };
    const Row rows[] = {
        { "mpg123-overflow.fuzz-input", true, false },           // read short, never past its frames
        { "aiff-head-decoded-as-mp3-1.fuzz-input", false, false }, // refused by the AIFF reader: refused
        { "aiff-head-decoded-as-mp3-2.fuzz-input", false, false },
        { "flac-total-2e31.fuzz-input", false, true },          // 2^31 frames declared in 42 bytes
        { "flac-total-2e30-8ch.fuzz-input", false, true },
        { "valid-sine-flac.fuzz-input", true, false },
        { "valid-sine-ogg.fuzz-input", true, false },
        { "valid-sine-mp3.fuzz-input", true, false },
        { "valid-sine-aiff.fuzz-input", true, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.seed);
        const auto take = takeWith (root.folder, row.seed, "Mix.wav");
        auto sound = openTakeSound (take.getChildFile ("Mix.wav"));
        EXPECT_EQ (sound.reader != nullptr, row.opens);
        EXPECT_EQ (sound.damaged, row.damaged);
        juce::AudioBuffer<float> buffer;
        double rate = 0.0;
        juce::String error;
        EXPECT_EQ (readWholeTakeFile (take.getChildFile ("Mix.wav"), 2, buffer, rate, error), row.opens);
        EXPECT_EQ (error, row.damaged ? "Can't read Mix.wav: it is damaged or too long" : "");
        if (sound.reader == nullptr)
            continue;
        // The take player's and the editor's reads: from the start, a jump near the end, back.
        auto& reader = *sound.reader;
        EXPECT_LE (reader.lengthInSamples, reproFile (row.seed).getSize() * 64);
        juce::AudioBuffer<float> chunk (2, 1024);
        for (const auto start : { (juce::int64) 0, (juce::int64) 1024, juce::jmax ((juce::int64) 0, reader.lengthInSamples - 200),
                                  reader.lengthInSamples / 2, (juce::int64) 0 })
        {
            reader.read (&chunk, 0, 1024, start, true, true);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 1024; ++i)
                    ASSERT_TRUE (std::isfinite (chunk.getSample (ch, i)));
        }
        // The same samples after the jumps as read first.
        juce::AudioBuffer<float> again (2, 256), first (2, 256);
        auto fresh = openTakeSound (take.getChildFile ("Mix.wav"));
        fresh.reader->read (&first, 0, 256, 100, true, true);
        reader.read (&again, 0, 256, 100, true, true);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (again.getSample (0, i), first.getSample (0, i)) << i;
    }
}

// The pitch reading, beat analysis and clean-up on the FLAC headers that claim 2^31 frames (8 GiB
// as float), each in a child whose peak memory is measured: the damaged text, well under 64 MiB.
TEST (TakeFilesCrafted, LyingFlacLengthsGiveTheDamagedTextInLittleMemory)
{
    mireltest::ScopedTempFolder root ("take-flac");
    for (const auto* seed : { "flac-total-2e31.fuzz-input", "flac-total-2e30-8ch.fuzz-input" })
    {
        SCOPED_TRACE (seed);
        const auto take = takeWith (root.folder, seed, "Vocal (dry).wav");
        reproFile (seed).copyFileTo (take.getChildFile ("Backing.wav"));
        const pid_t child = fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            // Refuses the 8 GiB outright rather than filling the machine, should a read still try.
            long pages = 0;
            if (auto* statm = std::fopen ("/proc/self/statm", "r"))
            {
                if (std::fscanf (statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose (statm);
            }
            const auto limit = (rlim_t) pages * (rlim_t) sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
            const rlimit memory { limit, limit };
            setrlimit (RLIMIT_AS, &memory);
            const auto before = peakResidentBytes();
            int failures = 0;
            juce::String error;
            const auto pitch = pitchanalysis::analysePitchJob (take, take.getChildFile ("Vocal (dry).wav"), error, {});
            failures += pitch.sampleRate > 0.0 || error != "Can't read Vocal (dry).wav: it is damaged or too long";
            failures += timestretch::analyseBeats (take).times.empty() ? 0 : 1;
            juce::AudioBuffer<float> buffer;
            double rate = 0.0;
            CleanupStats stats;
            error.clear();
            failures += cleanupJob (take, CleanupSettings(), buffer, rate, stats, error, {})
                        || error != "Can't read Vocal (dry).wav: it is damaged or too long";
            const auto grown = peakResidentBytes() - before;
            _exit (failures != 0 ? 1 : grown >= (64 << 20) ? 2 : 0);
        }
        int status = -1;
        ASSERT_EQ (waitpid (child, &status, 0), child);
        ASSERT_TRUE (WIFEXITED (status)) << "the child ended by signal " << WTERMSIG (status);
        EXPECT_EQ (WEXITSTATUS (status), 0) << "1: a wrong result or text, 2: 64 MiB or more";
    }
}

// A mono stem feeds both channels of a take's reads, the right as the left.
TEST (TakeFilesCrafted, AMonoTakeFileFeedsTheRightChannel)
{
    mireltest::ScopedTempFolder root ("take-mono");
    const auto file = root.folder.getChildFile ("Mix.wav");
    {
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 1, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        stream.release();
        std::vector<float> ramp (3000);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = 0.25f + (float) i / 8000.0f;
        const float* channels[] = { ramp.data() };
        ASSERT_TRUE (writer->writeFromFloatArrays (channels, 1, (int) ramp.size()));
    }
    auto reader = takeAudioFormats (file);
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> buffer (2, 1000);
    buffer.clear();
    ASSERT_TRUE (readTakeChunk (*reader, buffer, 1500, 1000));
    for (int i = 0; i < 1000; ++i)
    {
        ASSERT_NE (buffer.getSample (1, i), 0.0f) << i;
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
    }
}

// A FIFO in the place of each JSON file of a take folder: every reader returns at once.
TEST (TakeFilesCrafted, FifosWhereTheJsonFilesBelongReturnAtOnce)
{
    mireltest::ScopedTempFolder root ("take-fifo");
    const auto take = root.folder.getChildFile ("Take fifo");
    const auto analysis = take.getChildFile ("analysis");
    analysis.createDirectory();
    const juce::File fifos[] = { take.getChildFile ("recording.json"), take.getChildFile ("take.json"),
                                 take.getChildFile ("video.json"),     analysis.getChildFile ("notes.json"),
                                 analysis.getChildFile ("comp.json"),  analysis.getChildFile ("render.json"),
                                 analysis.getChildFile ("music.json"), analysis.getChildFile ("beats.json"),
                                 analysis.getChildFile ("clean.json") };
    for (const auto& f : fifos)
        ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0) << f.getFullPathName();

    auto reads = std::async (std::launch::async, [&] {
        int refused = 0;
        for (const auto& f : fifos)
        {
            juce::var parsed;
            refused += parseJsonFile (f, parsed).failed() ? 1 : 0;
        }
        const auto edit = loadTakeEdit (take);
        refused += readDryLeadSamples (take) < 0 ? 1 : 0;
        refused += readRenderKey (take).isEmpty() ? 1 : 0;
        refused += timestretch::analyseBeats (take).times.empty() ? 1 : 0;
        refused += resolveTakeFiles (take).kind() == 0 ? 1 : 0;
        return refused + (edit.sameAs (TakeEdit()) ? 1 : 0);
    });
    const bool returned = reads.wait_for (std::chrono::seconds (20)) == std::future_status::ready;
    if (! returned)
        for (const auto& f : fifos) // a writer's open frees a reader held in its open
            if (const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK); fd >= 0)
                ::close (fd);
    ASSERT_TRUE (returned) << "a reader waited on a FIFO";
    EXPECT_EQ (reads.get(), (int) std::size (fifos) + 5);
}

// Jobs that end after their take folder was deleted (the user removed the take meanwhile) write
// their results nowhere: the folder and its "analysis" are not made again.
TEST (TakeFilesCrafted, AJobEndingAfterItsTakeWasDeletedWritesNothing)
{
    mireltest::ScopedTempFolder root ("take-gone");
    const auto take = root.folder.getChildFile ("Take gone");
    juce::AudioBuffer<float> voice (2, 4800);
    voice.clear();
    pitchanalysis::Result pitch;
    pitch.sampleRate = 48000.0;
    juce::String error;
    EXPECT_FALSE (pitchanalysis::writePitchAnalysis (take, pitch, juce::String::repeatedString ("0", 32)));
    EXPECT_FALSE (editedvocal::writeEditedVocal (take, voice, 48000.0, "{\"render\":1}", error));
    EXPECT_FALSE (take.exists());
    // With the take there, they write as before.
    ASSERT_TRUE (take.createDirectory().wasOk());
    EXPECT_TRUE (editedvocal::writeEditedVocal (take, voice, 48000.0, "{\"render\":1}", error)) << error;
}

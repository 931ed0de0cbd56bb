/*
 * Runs the vocal cleanup on synthetic takes, both as a whole job with its cache and as bare passes
 * over a buffer. A take is a temporary folder holding a dry vocal; the job returns the cleaned
 * mono voice and keeps it in the analysis folder as a WAV beside a JSON with the key and the
 * measurements. The cache tests run the job, change one thing and run it again, telling a reuse
 * from a rewrite by inode, bytes or length. Other tests stop the job midway, limit the file size
 * in a child process, or call the passes at extreme sample rates.
 */
#include "takes/analysis/CleanupJob.h"
#include "takes/analysis/PitchAnalysisFiles.h"

#include "services/JsonFields.h"
#include "support/ChildProcesses.h"
#include "support/CleanupSignals.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
constexpr double rate = 48000.0;

// Only the first channel carries the voice. The clear is needed because a new juce::AudioBuffer
// holds undefined samples, and it leaves the other channels silent.
void writeWav (const juce::File& file, const std::vector<float>& x, double sampleRate, int channels = 1)
{
    file.deleteFile();
    juce::AudioBuffer<float> b (channels, (int) x.size());
    b.clear();
    b.copyFrom (0, 0, x.data(), (int) x.size());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned) channels, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
}

// Two seconds of phrases over a -55 dB floor; in the take folder's "Vocal (dry).wav" by default.
std::vector<float> takeVoice()
{
    std::vector<mireltest::Span> notes;
    auto x = mireltest::sungPhrases (rate, 3, 0.4, 0.25, notes);
    const auto floor = mireltest::noiseAt ((int) x.size(), -55.0, false, 5);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] += floor[i];
    return x;
}

// The fixed modification time lets a test set a rewritten file back to it, so that the time gives
// no hint of the change.
juce::File makeTake (const juce::File& folder, int channels = 1)
{
    const auto voice = folder.getChildFile ("Vocal (dry).wav");
    writeWav (voice, takeVoice(), rate, channels);
    voice.setLastModificationTime (juce::Time (1700000000000));
    return voice;
}

CleanupSettings denoise (float amount)
{
    CleanupSettings s;
    s.denoise = amount;
    return s;
}

// Replacing a file by a new one changes its inode, so an equal number before and after a run means
// the stored file was not swapped. A path that cannot be read gives 0.
ino_t inode (const juce::File& f)
{
    struct stat st {};
    return ::stat (f.getFullPathName().toRawUTF8(), &st) == 0 ? st.st_ino : 0;
}

// The result of the load is not checked: a file that cannot be read gives an empty block.
juce::MemoryBlock bytes (const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData (m);
    return m;
}

struct Run
{
    bool ok = false;
    juce::AudioBuffer<float> buffer;
    double rate = 0.0;
    CleanupStats stats;
    juce::String error;
};

// An empty stop never cancels, and an empty source stands for the take's dry voice.
Run job (const juce::File& take, const CleanupSettings& s, CleanupStop stop = {}, const juce::File& source = {})
{
    Run r;
    r.ok = cleanupJob (take, s, r.buffer, r.rate, r.stats, r.error, stop, source);
    return r;
}

// The comparison is exact, with no tolerance, and anything but two mono buffers counts as
// different.
bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return a.getNumChannels() == 1 && b.getNumChannels() == 1 && a.getNumSamples() == b.getNumSamples()
        && std::equal (a.getReadPointer (0), a.getReadPointer (0) + a.getNumSamples(), b.getReadPointer (0));
}

juce::File cleanWav (const juce::File& take) { return take.getChildFile ("analysis").getChildFile ("Vocal (clean).wav"); }
juce::File cleanJson (const juce::File& take) { return take.getChildFile ("analysis").getChildFile ("clean.json"); }
} // namespace

TEST (CleanupJob, TheFirstRunStoresTheVoiceAndTheSecondReusesIt)
{
    mireltest::ScopedTempFolder root ("clean-job");
    const auto source = makeTake (root.folder, 2); // the first channel is the voice
    const auto settings = denoise (60.0f);
    const auto first = job (root.folder, settings);
    ASSERT_TRUE (first.ok) << first.error;
    EXPECT_EQ (first.rate, rate);
    EXPECT_EQ (first.buffer.getNumChannels(), 1);
    EXPECT_EQ (first.buffer.getNumSamples(), (int) takeVoice().size());
    // The second channel is silent, so mixing both channels would halve the voice and put the
    // floor near -61 dB, outside this range.
    EXPECT_NEAR (first.stats.noiseDb, -55.0, 2.0);
    // -1 means the room was not measured, as reverb reduction is off.
    EXPECT_EQ (first.stats.rt60, -1.0f);

    // The stored files: a mono 32-bit WAV of the source's length and rate, and a one-line key.
    auto reader = std::unique_ptr<juce::AudioFormatReader> (juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (cleanWav (root.folder)), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->lengthInSamples, first.buffer.getNumSamples());
    EXPECT_FALSE (root.folder.getChildFile ("analysis/Vocal (clean).tmp.wav").exists());
    const auto text = cleanJson (root.folder).loadFileAsString();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    juce::var stored;
    ASSERT_TRUE (parseJsonSafely (text, stored).wasOk());
    EXPECT_EQ (stored["key"].toString(), makeCleanKey (source, settings));
    // The value has to survive the trip through JSON exactly, since a later run reports it from
    // the file.
    EXPECT_EQ (CleanupStats::fromVar (stored["stats"]).noiseDb, first.stats.noiseDb);

    const auto wavInode = inode (cleanWav (root.folder)), jsonInode = inode (cleanJson (root.folder));
    const auto second = job (root.folder, settings, [] { return true; }); // a stop is never asked
    ASSERT_TRUE (second.ok) << second.error;
    // Exact equality needs the stored WAV to keep the full float samples; a 16-bit file would
    // round them.
    EXPECT_TRUE (sameSamples (first.buffer, second.buffer));
    EXPECT_EQ (second.stats.noiseDb, first.stats.noiseDb);
    EXPECT_EQ (inode (cleanWav (root.folder)), wavInode);
    EXPECT_EQ (inode (cleanJson (root.folder)), jsonInode);
}

TEST (CleanupJob, WhatMakesItCleanAgain)
{
    struct Case
    {
        const char* name;
        std::function<void (const juce::File& take, CleanupSettings& settings)> change;
    };
    // Each row breaks one thing the cache depends on: the options, the source, the stored voice or
    // the stored key. Every row starts from a fresh take with a good cache.
    const Case cases[] = {
        { "another option", [] (const juce::File&, CleanupSettings& s) { s.clicks = true; } },
        { "another strength", [] (const juce::File&, CleanupSettings& s) { s.denoise = 61.0f; } },
        { "a touched source", [] (const juce::File& take, CleanupSettings&) { take.getChildFile ("Vocal (dry).wav").setLastModificationTime (juce::Time (1700000009000)); } },
        { "a re-recorded source", [] (const juce::File& take, CleanupSettings&) {
              // With the modification time set back, only the size gives the new recording away:
              // 4800 samples less is 9600 bytes less.
              auto x = takeVoice();
              x.resize (x.size() - 4800);
              const auto f = take.getChildFile ("Vocal (dry).wav");
              writeWav (f, x, rate);
              f.setLastModificationTime (juce::Time (1700000000000));
          } },
        { "a cached voice cut short (its header still claims it all)", [] (const juce::File& take, CleanupSettings&) {
              const auto f = cleanWav (take);
              const auto whole = bytes (f);
              f.replaceWithData (whole.getData(), whole.getSize() / 2);
          } },
        { "a cached voice of another rate", [] (const juce::File& take, CleanupSettings&) { writeWav (cleanWav (take), takeVoice(), 44100.0); } },
        { "no cached voice", [] (const juce::File& take, CleanupSettings&) { cleanWav (take).deleteFile(); } },
        { "a folder in its place", [] (const juce::File& take, CleanupSettings&) {
              // A directory at the WAV's path blocks the cache write, yet the job must still
              // return the cleaned voice.
              cleanWav (take).deleteFile();
              cleanWav (take).createDirectory();
          } },
        { "a broken clean.json", [] (const juce::File& take, CleanupSettings&) { cleanJson (take).replaceWithText ("{\"key\": "); } },
        { "a key of other options", [] (const juce::File& take, CleanupSettings&) {
              // The key is well formed and names the right source; only the strength in it
              // differs.
              cleanJson (take).replaceWithText ("{\"key\": " + juce::JSON::toString (makeCleanKey (take.getChildFile ("Vocal (dry).wav"), denoise (10.0f))) + "}");
          } },
    };
    for (const auto& c : cases)
    {
        mireltest::ScopedTempFolder root ("clean-again");
        makeTake (root.folder);
        auto settings = denoise (60.0f);
        ASSERT_TRUE (job (root.folder, settings).ok) << c.name;
        c.change (root.folder, settings);
        CleanupStats stats;
        // The 77 is a marker: a cache miss must leave the caller's stats untouched.
        stats.clicks = 77;
        EXPECT_FALSE (readCleanCache (root.folder, settings, stats)) << c.name;
        EXPECT_EQ (stats.clicks, 77) << c.name;

        // This is read after the change, so it belongs to whatever the change left behind, and is
        // 0 when the file was deleted.
        const auto before = inode (cleanWav (root.folder));
        const auto again = job (root.folder, settings);
        ASSERT_TRUE (again.ok) << c.name << ": " << again.error;
        EXPECT_EQ (again.rate, rate) << c.name;
        auto source = std::unique_ptr<juce::AudioFormatReader> (
            juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (root.folder.getChildFile ("Vocal (dry).wav")), true));
        EXPECT_EQ (again.buffer.getNumSamples(), source->lengthInSamples) << c.name;
        // Only the row with the directory in the way ends without a stored file.
        if (cleanWav (root.folder).existsAsFile())
        {
            EXPECT_NE (inode (cleanWav (root.folder)), before) << c.name;
        }
        // The second run repairs the cache wherever it could store the voice. With the directory
        // in the way both sides are false.
        EXPECT_EQ (readCleanCache (root.folder, settings, stats), cleanWav (root.folder).existsAsFile()) << c.name;
    }
}

// A take with comps hands in its comp render: that file is cleaned and keys the cache.
TEST (CleanupJob, AGivenSourceIsCleanedInPlaceOfTheDryVoice)
{
    mireltest::ScopedTempFolder root ("clean-comp");
    makeTake (root.folder);
    auto comp = takeVoice();
    // The comp is 0.2 s shorter than the dry voice, so the length of the result tells which of the
    // two was cleaned.
    comp.resize (comp.size() - 9600);
    const auto compFile = root.folder.getChildFile ("analysis/Vocal (comp).wav");
    // The analysis folder does not exist before the first job, and opening a file for writing does
    // not create it.
    ASSERT_TRUE (compFile.getParentDirectory().createDirectory());
    writeWav (compFile, comp, rate);
    const auto settings = denoise (50.0f);

    const auto r = job (root.folder, settings, {}, compFile);
    ASSERT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.buffer.getNumSamples(), (int) comp.size());
    CleanupStats stats;
    EXPECT_TRUE (readCleanCache (root.folder, settings, stats, compFile));
    EXPECT_FALSE (readCleanCache (root.folder, settings, stats)); // the dry voice is another source
    // Both sources share one pair of cache files, so this run misses the comp's entry and cleans
    // the dry voice afresh.
    const auto dry = job (root.folder, settings);
    ASSERT_TRUE (dry.ok) << dry.error;
    EXPECT_EQ (dry.buffer.getNumSamples(), (int) takeVoice().size());
}

TEST (CleanupJob, OnlyTheBreathPassAsksForThePitchAnalysis)
{
    mireltest::ScopedTempFolder root ("clean-breath");
    makeTake (root.folder);
    CleanupSettings settings = denoise (30.0f);
    settings.plosives = true;
    ASSERT_TRUE (job (root.folder, settings).ok);
    EXPECT_FALSE (root.folder.getChildFile ("analysis/pitch.bin").exists());

    // The changed setting also makes the stored voice stale, so this run goes through the passes
    // instead of returning the cache.
    settings.breathDb = -10.0f;
    const auto withBreaths = job (root.folder, settings);
    ASSERT_TRUE (withBreaths.ok) << withBreaths.error;
    EXPECT_TRUE (root.folder.getChildFile ("analysis/pitch.bin").existsAsFile());
}

TEST (CleanupJob, AStopOrAMissingVoiceFailsAndLeavesTheStoredFilesAsTheyWere)
{
    mireltest::ScopedTempFolder root ("clean-stop");
    const auto dry = makeTake (root.folder);
    // The stored voice has a strength that no row below uses. Every row therefore misses the cache
    // and has to leave these files as they are.
    ASSERT_TRUE (job (root.folder, denoise (20.0f)).ok);
    const auto wav = bytes (cleanWav (root.folder)), key = bytes (cleanJson (root.folder));
    // A stored pitch analysis asks no stop, so the breath runs count the passes' checks only.
    juce::String analysisError;
    ASSERT_GT (pitchanalysis::analysePitchJob (root.folder, dry, analysisError, {}).sampleRate, 0.0);
    // This file exists and can be read but holds no audio, which is a different failure from a
    // missing source.
    root.folder.getChildFile ("take.json").replaceWithText ("{\"cleanup\": {}}");

    CleanupSettings all;
    all.clicks = all.plosives = true;
    all.denoise = all.dereverb = 50.0f;
    auto breaths = all;
    breaths.breathDb = -8.0f;
    struct Case
    {
        const char* name;
        CleanupSettings settings;
        int stopAtCall; // 0: never
        juce::String error;
        juce::File source;
        bool forgetAnalysis = false;
    };
    // The stop is asked once after each pass, in the order of the rows, so the number of the call
    // picks the place. The row that deletes the pitch analysis comes last: without the stored
    // analysis, the breath row above it would count the analysis's own checks as well.
    const Case cases[] = {
        { "after the clicks", all, 1, "Cancelled", {} },
        { "after the plosives", all, 2, "Cancelled", {} },
        { "after the noise", all, 3, "Cancelled", {} },
        { "after the reverb", all, 4, "Cancelled", {} },
        { "after the breaths", breaths, 5, "Cancelled", {} },
        { "a missing source", all, 0, "This take has no readable Vocal (dry).wav", root.folder.getChildFile ("analysis/Vocal (comp).wav") },
        { "a source that is no sound", all, 0, "This take has no readable Vocal (dry).wav", root.folder.getChildFile ("take.json") },
        { "inside the breath analysis", breaths, 1, TRANS ("Cancelled"), {}, true },
    };
    for (const auto& c : cases)
    {
        if (c.forgetAnalysis)
            root.folder.getChildFile ("analysis/pitch.bin").deleteFile();
        int calls = 0;
        // The stop says yes at one call only. The count checked below thus also shows that the job
        // does not ask again once told to stop, and with 0 that it fails before asking at all.
        const auto r = job (root.folder, c.settings, [&] { return ++calls == c.stopAtCall; }, c.source);
        EXPECT_FALSE (r.ok) << c.name;
        EXPECT_EQ (r.error, c.error) << c.name;
        EXPECT_EQ (calls, c.stopAtCall) << c.name;
        EXPECT_EQ (bytes (cleanWav (root.folder)), wav) << c.name;
        EXPECT_EQ (bytes (cleanJson (root.folder)), key) << c.name;
        EXPECT_FALSE (root.folder.getChildFile ("analysis/Vocal (clean).tmp.wav").exists()) << c.name;
    }
}

TEST (CleanupPasses, TheFloorIsMeasuredEvenWithoutNoiseReductionAndOnlyReverbMeasuresTheRoom)
{
    const auto voice = takeVoice();
    const auto room = mireltest::convolve (voice, mireltest::roomResponse (rate, 0.8, -20.0, 3));
    CleanupSettings plosives;
    plosives.plosives = true;
    struct Case
    {
        const char* name;
        std::vector<float> input;
        CleanupSettings settings;
        float floorLow, floorHigh; // where the measured floor must lie
    };
    // The room row accepts nearly any floor, and only shows that one was measured, since -200 is
    // what digital silence gives. None of the rows turns on reverb reduction, so rt60 stays at -1
    // even for the voice in a room.
    const Case cases[] = {
        { "nothing on", voice, {}, -57.0f, -53.0f },
        { "plosives only, in a room", room, plosives, -199.0f, 0.0f },
        { "digital silence", std::vector<float> (voice.size(), 0.0f), denoise (50.0f), -200.0f, -200.0f },
    };
    for (const auto& c : cases)
    {
        auto x = c.input;
        CleanupStats stats;
        // A leftover count from an earlier use must be reset, even when the click pass is off.
        stats.clicks = 5;
        ASSERT_TRUE (runCleanupPasses (x.data(), (int) x.size(), rate, c.settings, {}, stats, {})) << c.name;
        EXPECT_EQ (stats.rt60, -1.0f) << c.name;
        EXPECT_EQ (stats.clicks, 0) << c.name;
        EXPECT_GE (stats.noiseDb, c.floorLow) << c.name;
        EXPECT_LE (stats.noiseDb, c.floorHigh) << c.name;
        // The samples must come back bit for bit: measuring the floor does not alter them, the
        // plosive pass finds nothing to change here, and silence stays silence.
        EXPECT_EQ (x, c.input) << c.name;
    }
}

// The cache write under a file-size limit smaller than the cleaned voice.
TEST (CleanupJob, ChildCleansUnderAFileSizeLimit)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("MIREL_CLEANUP_FSIZE_CHILD", {});
    // The limit below holds for the whole process and would hit the tests after it, so an ordinary
    // run skips this one.
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of ACacheWriteCutShortByAFullDiskLeavesNoCache";
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error, much as on a full disk.
    std::signal (SIGXFSZ, SIG_IGN);
    const rlimit limit { 200 * 1024, 200 * 1024 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);
    const auto r = job (juce::File (folder), denoise (40.0f));
    // A failed cache write does not fail the job: the caller still gets the whole cleaned voice.
    ASSERT_TRUE (r.ok) << r.error;
    ASSERT_EQ (r.buffer.getNumSamples(), (int) takeVoice().size());
}

TEST (CleanupJob, ACacheWriteCutShortByAFullDiskLeavesNoCache)
{
    mireltest::ScopedTempFolder root ("clean-fsize");
    makeTake (root.folder); // 188 KB; the cleaned voice at 32 bits takes twice that
    const auto log = root.folder.getChildFile ("child.txt");
    // The name is passed as text, so renaming the child test means changing it here too.
    ASSERT_EQ (mireltest::runTestCaseInChild ("CleanupJob.ChildCleansUnderAFileSizeLimit",
                                              { "MIREL_CLEANUP_FSIZE_CHILD=" + root.folder.getFullPathName() }, log, 120000),
               0)
        << log.loadFileAsString();
    // The WAV, the key and the temporary file must all be gone. A key left beside a cut-off voice
    // could pass for a finished result.
    EXPECT_FALSE (cleanWav (root.folder).exists());
    EXPECT_FALSE (cleanJson (root.folder).exists());
    EXPECT_FALSE (root.folder.getChildFile ("analysis/Vocal (clean).tmp.wav").exists());
    CleanupStats stats;
    EXPECT_FALSE (readCleanCache (root.folder, denoise (40.0f), stats));
}

// The lowest and highest rates a take's file may have: 4 kHz is the Nyquist frequency of the first,
// and a 2 ms click gap holds 777 samples at the second.
TEST (CleanupPasses, EveryPassAtTheEdgeRatesLeavesFiniteSamples)
{
    for (const double edgeRate : { 8000.0, 384000.0 })
    {
        std::vector<mireltest::Span> notes;
        auto x = mireltest::sungPhrases (edgeRate, 2, 0.4, 0.3, notes, 110.0);
        const auto floor = mireltest::noiseAt ((int) x.size(), -60.0, false, 9);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += floor[i];
        // The position scales with the rate: 0.2 s is 1600 samples at 8 kHz and 76800 at 384 kHz.
        // The click is a single sample either way.
        x[(size_t) notes[0].start + (size_t) (0.2 * edgeRate)] += 0.6f; // a click
        CleanupSettings all;
        all.clicks = all.plosives = true;
        all.denoise = all.dereverb = 100.0f;
        all.breathDb = -20.0f;
        // The breath pass needs the pitch. These tests call the passes without a take folder, so
        // it is computed here rather than by the job.
        const auto pitch = pitchanalysis::analysePitch (x.data(), (int) x.size(), edgeRate, {});
        CleanupStats stats;
        // The copy is taken after the click is added, so the comparison below shows that the
        // passes changed something.
        const auto input = x;
        ASSERT_TRUE (runCleanupPasses (x.data(), (int) x.size(), edgeRate, all, pitch, stats, {})) << edgeRate;
        // The bound of 2 catches a filter that runs away while its output is still finite.
        EXPECT_TRUE (std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 2.0f; })) << edgeRate;
        EXPECT_NE (x, input) << edgeRate;
        EXPECT_TRUE (std::isfinite (stats.rt60) && std::isfinite (stats.noiseDb)) << edgeRate;
        // Exactly one click means the one added above was found and nothing in the singing or the
        // noise was taken for another.
        EXPECT_EQ (stats.clicks, 1) << edgeRate;
    }
}

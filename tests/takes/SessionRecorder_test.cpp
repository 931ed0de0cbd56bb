// The take recorder's start and stop: folders, stems by mask, "recording.json", and the search
// for the newest take record.
#include "TestEnv.h"
#include "takes/SessionRecorder.h"

#include <gtest/gtest.h>

namespace
{
juce::var readJson (const juce::File& f)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (f.loadFileAsString(), v).wasOk()) << f.getFullPathName();
    return v;
}
} // namespace

TEST (SessionRecorder, StartMakesTheTakeAndStopFinishesIt)
{
    const auto root = mireltest::testHome().getChildFile ("rec-root/nested");
    SessionRecorder rec;
    rec.setTakeSettingsProvider ([] { return juce::JSON::parse (R"({"params": {"GAIN": 1}})"); });
    juce::String error;
    ASSERT_TRUE (rec.start (4000, root, error, 0x10 | 4)) << error;
    EXPECT_EQ (rec.sampleRate.load(), 48000.0) << "a rate of 8000 Hz or less gives 48000";
    const auto take = rec.getCurrentTake();
    EXPECT_TRUE (take.folder.getFileName().startsWith ("Take "));
    EXPECT_EQ (take.folder.getParentDirectory(), root);
    EXPECT_TRUE (take.mix.existsAsFile());
    EXPECT_TRUE (take.vocalDry.existsAsFile());
    EXPECT_EQ (take.vocalProcessed, juce::File());
    EXPECT_EQ (take.backing, juce::File());
    auto doc = readJson (take.folder.getChildFile ("recording.json"));
    EXPECT_EQ ((int) doc["format"], 1);
    EXPECT_FALSE ((bool) doc["finished"]);
    EXPECT_EQ (juce::JSON::toString (doc["files"], true), R"(["Mix.wav", "Vocal (dry).wav"])");
    EXPECT_EQ ((int) doc["start"]["params"]["GAIN"], 1);
    EXPECT_TRUE (rec.recording.load());

    // A second start in the same second finishes the first take and takes the next free name.
    ASSERT_TRUE (rec.start (96000, root, error, 15)) << error;
    const auto second = rec.getCurrentTake();
    EXPECT_NE (second.folder, take.folder);
    EXPECT_TRUE (second.backing.existsAsFile());
    EXPECT_EQ (rec.getLastTake().folder, take.folder);
    doc = readJson (take.folder.getChildFile ("recording.json"));
    EXPECT_TRUE ((bool) doc["finished"]);
    EXPECT_EQ ((double) doc["seconds"], 0.0);
    EXPECT_TRUE (doc.hasProperty ("stoppedAt"));
    EXPECT_TRUE (doc["end"].isObject());

    rec.stop();
    EXPECT_FALSE (rec.recording.load());
    EXPECT_EQ (rec.getCurrentTake().folder, juce::File());
    EXPECT_EQ (rec.getLastTake().folder, second.folder);
    rec.stop(); // nothing when idle

    // A parent that cannot be made.
    const auto blocker = mireltest::testHome().getChildFile ("a-file");
    blocker.replaceWithText ("x");
    EXPECT_FALSE (rec.start (48000, blocker.getChildFile ("sub"), error, 1));
    EXPECT_EQ (error, "Can't create folder " + blocker.getChildFile ("sub").getFullPathName());
    EXPECT_FALSE (rec.recording.load());
}

TEST (SessionRecorder, FindsTheNewestRecentTakeRecord)
{
    const auto root = mireltest::testHome().getChildFile ("find-root");
    const auto now = juce::Time::currentTimeMillis();
    struct Entry
    {
        const char* folder;
        juce::int64 ageMs;
        bool asFolder;
    };
    const Entry entries[] = { { "Take A", 3600000, false }, { "Take B", 60000, false }, { "Take C", 90000000, false },
                              { "Take D", 1000, true } };
    for (const auto& e : entries)
    {
        const auto record = root.getChildFile (e.folder).getChildFile ("recording.json");
        if (e.asFolder)
            record.createDirectory();
        else
        {
            record.getParentDirectory().createDirectory();
            record.replaceWithText ("{}");
            record.setLastModificationTime (juce::Time (now - e.ageMs));
        }
    }
    EXPECT_EQ (findRecentTakeRecord (root, now), root.getChildFile ("Take B/recording.json"));
    root.getChildFile ("Take B").deleteRecursively();
    EXPECT_EQ (findRecentTakeRecord (root, now), root.getChildFile ("Take A/recording.json"));
    root.getChildFile ("Take A").deleteRecursively();
    EXPECT_EQ (findRecentTakeRecord (root, now), juce::File()) << "older than a day, or a folder";
    EXPECT_EQ (getRecordingsFolder(), mireltest::testHome().getChildFile ("Documents/Mirel Studio/Recordings"));
}

TEST (SessionRecorder, StartCases)
{
    const auto root = mireltest::testHome().getChildFile ("rec-cases");
    root.deleteRecursively();
    SessionRecorder rec;
    rec.clock = [] { return juce::Time (2026, 0, 2, 3, 4, 5); };
    juce::String error;

    // Starts in one clock second take the next free name; rates of 8,000 Hz or less record at 48,000.
    struct Case
    {
        double rate;
        int mask;
        const char* suffix;
        const char* files;
    };
    const Case cases[] = { { 0.0, 0, "", R"(["Mix.wav"])" },
                           { 8000.0, 16, "_2", R"(["Mix.wav"])" },
                           { 44100.0, 15, "_3", R"(["Mix.wav", "Vocal (processed).wav", "Vocal (dry).wav", "Backing.wav"])" } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (rec.start (c.rate, root, error, c.mask)) << error;
        const auto take = rec.getCurrentTake();
        EXPECT_EQ (take.folder.getFileName(), juce::String ("Take 2026-01-02 03-04-05") + c.suffix);
        const auto doc = readJson (take.folder.getChildFile ("recording.json"));
        EXPECT_EQ ((double) doc["sampleRate"], c.rate > 8000.0 ? c.rate : 48000.0) << c.rate;
        EXPECT_EQ (juce::JSON::toString (doc["files"], true), c.files) << c.mask;
        EXPECT_EQ (take.folder.findChildFiles (juce::File::findFiles, false, "*.wav").size(), (int) doc["files"].size());
        EXPECT_TRUE (doc["start"].isVoid()) << "no provider: null";
    }
    rec.stop();
    const auto last = rec.getLastTake();
    const auto record = last.folder.getChildFile ("recording.json");
    const auto finished = record.loadFileAsString();
    EXPECT_TRUE (readJson (record)["end"].isVoid());
    EXPECT_TRUE (finished.contains ("\r\n"));

    // Stopping again, or when idle, writes nothing.
    record.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    rec.stop();
    EXPECT_EQ (record.loadFileAsString(), finished);
    EXPECT_EQ (record.getLastModificationTime(), juce::Time (2020, 0, 1, 0, 0));
    EXPECT_EQ (rec.getLastTake().folder, last.folder);

    // A stem that can't be opened leaves no take folder, and the error names it.
    const auto foldersBefore = root.findChildFiles (juce::File::findDirectories, false).size();
    rec.failStemOpen = 2;
    EXPECT_FALSE (rec.start (48000.0, root, error, 15));
    EXPECT_EQ (error, "Can't create " + root.getChildFile ("Take 2026-01-02 03-04-05_4/Vocal (processed).wav").getFullPathName());
    EXPECT_EQ (root.findChildFiles (juce::File::findDirectories, false).size(), foldersBefore);
    EXPECT_FALSE (rec.recording.load());

    // A take folder removed while recording: the stop makes no folder and no record.
    ASSERT_TRUE (rec.start (48000.0, root, error, 15)) << error;
    const auto removed = rec.getCurrentTake().folder;
    ASSERT_TRUE (removed.deleteRecursively());
    rec.stop();
    EXPECT_FALSE (removed.exists());
    EXPECT_EQ (rec.getLastTake().seconds, 0.0);
}

// Input that the device filled with silence counts as dropped for the take that was running, and
// "recording.json" says how much of it the input never delivered; growth outside a take does not.
TEST (SessionRecorder, MissingDeviceInputCountsOnlyDuringATake)
{
    const auto root = mireltest::testHome().getChildFile ("rec-missing");
    SessionRecorder rec;
    rec.noteMissingInput (1000); // what the devices missed before: no take
    rec.noteMissingInput (1200);
    EXPECT_EQ (rec.droppedSamples.load(), 0);

    juce::String error;
    ASSERT_TRUE (rec.start (48000, root, error, 1)) << error;
    rec.noteMissingInput (1200);
    rec.noteMissingInput (1225); // a block 25 frames short
    rec.noteMissingInput (1225);
    rec.noteMissingInput (1325);
    EXPECT_EQ (rec.droppedSamples.load(), 125);
    EXPECT_EQ (rec.missedInputSamples.load(), 125);
    const auto take = rec.getCurrentTake();
    rec.stop();
    rec.noteMissingInput (2000);
    EXPECT_EQ (rec.droppedSamples.load(), 125);
    const auto doc = readJson (take.folder.getChildFile ("recording.json"));
    EXPECT_EQ ((int) doc["droppedSamples"], 125);
    EXPECT_EQ ((int) doc["missedInputSamples"], 125);

    // The next take starts from nothing.
    ASSERT_TRUE (rec.start (48000, root, error, 1)) << error;
    rec.noteMissingInput (2000);
    EXPECT_EQ (rec.droppedSamples.load(), 0);
    EXPECT_EQ (rec.missedInputSamples.load(), 0);
    rec.stop();
}

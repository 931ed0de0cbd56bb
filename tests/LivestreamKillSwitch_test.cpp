/*
 * Checks how the livestream kill switch rules are set, read back and kept in a text file in the
 * application-data folder. setKillSwitchRules trims the text and compares it with the rules in
 * force; a change raises the revision, logs one line and writes the file, or deletes it for empty
 * text. currentKillSwitchRules returns the rules in force, taken from an existing file at first
 * use. The fixture gives each test its own folder, state and log, so revisions count from 0.
 */
#include "LivestreamKillSwitch.h"
#include "platform/Folders.h"
#include "support/CapturedLog.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TestEnv.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
const juce::String logStart = "Livestream kill switch rules: ";

// Raw bytes show line endings and a byte order mark as they are on disk; JUCE's loadFileAsString
// would drop the mark.
juce::MemoryBlock bytesOf (const juce::File& f)
{
    juce::MemoryBlock b;
    f.loadFileAsData (b);
    return b;
}

juce::String textOf (const juce::File& f)
{
    const auto b = bytesOf (f);
    return juce::String::fromUTF8 (static_cast<const char*> (b.getData()), (int) b.getSize());
}

// A fresh application-data folder and a fresh record for every test.
class KillSwitchRules : public ::testing::Test
{
protected:
    static juce::File freshConfigFolder()
    {
        // GoogleTest builds a new fixture for each test, so the static counter gives each one a
        // folder of its own.
        static int n = 0;
        auto dir = mireltest::testHome().getChildFile ("kill-switch-" + juce::String (++n));
        dir.createDirectory();
        return dir;
    }

    // The member order matters: the folder must exist before XDG_CONFIG_HOME names it, and the
    // variable must be set before killSwitchRulesFile is asked for the path.
    juce::File config = freshConfigFolder();
    mireltest::ScopedEnvironmentVariable xdg { "XDG_CONFIG_HOME", config.getFullPathName() };
    mireltest::CapturedLog log;
    LivestreamKillSwitchState state;
    juce::File file = killSwitchRulesFile();
};
} // namespace

TEST_F (KillSwitchRules, FileLivesInTheApplicationDataFolder)
{
    EXPECT_EQ (file, mirel::platform::appDataFolder().getChildFile ("camera-kill.txt"));
    EXPECT_EQ (file, config.getChildFile ("Mirel Studio/camera-kill.txt"));
    EXPECT_EQ (&livestreamKillSwitchState(), &livestreamKillSwitchState());
}

TEST_F (KillSwitchRules, SameTextTwiceIsOneChange)
{
    EXPECT_TRUE (setKillSwitchRules (state, "os:Linux, ver<=1.13.0"));
    EXPECT_EQ (textOf (file), "os:Linux, ver<=1.13.0");
    EXPECT_EQ (state.revision.load(), 1);

    // A changed file shows whether the second call wrote again.
    ASSERT_TRUE (file.replaceWithText ("left alone"));
    EXPECT_FALSE (setKillSwitchRules (state, "  \n os:Linux, ver<=1.13.0\t\r\n"));
    EXPECT_EQ (textOf (file), "left alone");
    EXPECT_EQ (state.revision.load(), 1);
    EXPECT_EQ (log.lines(), juce::StringArray (logStart + "os:Linux, ver<=1.13.0"));
}

TEST_F (KillSwitchRules, EmptyTextDeletesTheFile)
{
    // No file and no text: nothing to change.
    EXPECT_FALSE (setKillSwitchRules (state, " "));
    EXPECT_EQ (state.revision.load(), 0);

    ASSERT_TRUE (setKillSwitchRules (state, "*"));
    ASSERT_TRUE (file.existsAsFile());
    // Text of nothing but white space counts as empty. The revision ends at 2: one step for "*",
    // one for its removal.
    EXPECT_TRUE (setKillSwitchRules (state, "\r\n  "));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (state.revision.load(), 2);
    EXPECT_EQ (log.lines().strings.getLast(), logStart + "none");
    EXPECT_EQ (currentKillSwitchRules (state), "");
}

TEST_F (KillSwitchRules, ExistingFileSeenByTheFirstReaderAtRevisionZero)
{
    // The file must be in place before the state is first used, because the state takes it in at
    // that moment.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("\r\n gpu:Radeon\r\nver<=1.12 \r\n"));

    EXPECT_EQ (state.revision.load(), 0);
    EXPECT_EQ (currentKillSwitchRules (state), "gpu:Radeon\r\nver<=1.12");
    EXPECT_EQ (state.revision.load(), 0);
    EXPECT_TRUE (log.lines().isEmpty());

    // Loading counts as no change: the loaded text set again does nothing.
    EXPECT_FALSE (setKillSwitchRules (state, "gpu:Radeon\r\nver<=1.12"));
    EXPECT_EQ (state.revision.load(), 0);
}

TEST_F (KillSwitchRules, LoneLineFeedsWrittenAsCrLfWithoutByteOrderMark)
{
    // Mixes lone line feeds with a CR LF pair, which must not grow a second CR. Only the file is
    // converted; the rules read back keep the line ends they were set with.
    const juce::String text = juce::String::fromUTF8 ("gpu:Radeon\nver<=1.12\r\nos:Windows\n*, gpu:Đồ họa");
    ASSERT_TRUE (setKillSwitchRules (state, text));
    EXPECT_EQ (currentKillSwitchRules (state), text);

    const auto bytes = bytesOf (file);
    const juce::String expected = juce::String::fromUTF8 ("gpu:Radeon\r\nver<=1.12\r\nos:Windows\r\n*, gpu:Đồ họa");
    EXPECT_EQ (bytes, juce::MemoryBlock (expected.toRawUTF8(), expected.getNumBytesAsUTF8()));

    // The temporary file of the write is gone.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles), 1);
    // Counted again with hidden files included, since the first count would miss a hidden
    // leftover.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (KillSwitchRules, UnwritablePlacesKeepTheFileAndTheNewTextHolds)
{
    // The folder cannot be made: a plain file sits where it belongs.
    const auto blocker = config.getChildFile ("Mirel Studio");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    EXPECT_TRUE (setKillSwitchRules (state, "*"));
    EXPECT_EQ (currentKillSwitchRules (state), "*");
    EXPECT_EQ (state.revision.load(), 1);
    EXPECT_EQ (log.lines(), juce::StringArray (logStart + "*"));
    EXPECT_EQ (textOf (blocker), "not a folder");
    // Frees the name, so that the folder can be made for the second half.
    ASSERT_TRUE (blocker.deleteFile());

    // A read-only file is neither replaced nor deleted.
    LivestreamKillSwitchState second;
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("os:Amiga"));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_TRUE (setKillSwitchRules (second, "gpu:Radeon"));
    EXPECT_EQ (currentKillSwitchRules (second), "gpu:Radeon");
    EXPECT_TRUE (setKillSwitchRules (second, ""));
    EXPECT_EQ (second.revision.load(), 2);
    // Both states write to the same log: one line from the first, two from the second. A failed
    // write or delete still counts as a change.
    EXPECT_EQ (log.count (logStart), 3);
    EXPECT_EQ (textOf (file), "os:Amiga");
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
}

TEST_F (KillSwitchRules, EightThreadsAtOnce)
{
    // The step of 3 through five texts takes each thread past all of them: thread 1 goes 1, 4, 2,
    // 0, 3. Threads 0 and 5 follow the same sequence, so calls with the text already in force can
    // occur too.
    const juce::StringArray texts { "*", "os:Linux\nver<=1.13.0", "gpu:Intel, ver>1.2", "ver=1.13.0; gpu:Radeon", "" };
    constexpr int numThreads = 8, rounds = 40;
    std::atomic<int> changes { 0 };
    std::atomic<bool> go { false };
    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t] {
            // Holds the threads until all have been started, so that the first is not done before
            // the last begins.
            while (! go.load())
                std::this_thread::yield();
            for (int i = 0; i < rounds; ++i)
            {
                if (setKillSwitchRules (state, texts[(t + i * 3) % texts.size()]))
                    ++changes;
                if (i % 4 == 0)
                    (void) currentKillSwitchRules (state);
            }
        });
    go = true;
    for (auto& th : threads)
        th.join();

    // Each call that returned true must match one revision step and one log line, so a lost or
    // doubled update would make the counts differ.
    EXPECT_EQ (state.revision.load(), changes.load());
    EXPECT_GT (changes.load(), 1);
    EXPECT_EQ (log.count (logStart), changes.load());
    // Which text wins is open, so the file is compared with whatever the state holds at the end.
    // The texts contain only lone line feeds, so a plain replace gives the expected file content.
    const auto rules = currentKillSwitchRules (state);
    if (rules.isEmpty())
        EXPECT_FALSE (file.exists());
    else
        EXPECT_EQ (textOf (file), rules.replace ("\n", "\r\n"));
}

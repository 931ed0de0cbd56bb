/*
 * Runs cameraLog against a real file and a real descriptor 2, then reads both back to see where
 * each message went. The fixture gives each test a folder of its own, and the environment variable
 * MIREL_CAMERA_LOG names the log file. Captures sit in inner blocks because their end restores the
 * descriptor, and the captured text is read after that. The two concurrency tests share one line
 * writer and one checker; the one with processes starts this same binary again, filtered to a
 * single test.
 */
#include "camera/CameraLog.h"
#include "CapturedLog.h"
#include "ChildProcesses.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using mrcam::cameraLog;

namespace
{
// TwoProcessesWriteWholeLines puts this into the environment of its children, and its presence
// tells ChildWritesLines that it runs as one.
constexpr const char* childVariable = "MIREL_CAMERA_LOG_CHILD_TAG";
constexpr int linesEach = 1000;

// Standard error sent to a file while it lives.
class CapturedStandardError
{
public:
    explicit CapturedStandardError (const juce::File& file)
    {
        // Text still buffered belongs to the old target, so it is flushed before descriptor 2
        // changes.
        std::fflush (stderr);
        saved = ::dup (2);
        // The descriptor itself is replaced, not the stdio stream, so writes that bypass stdio are
        // caught too. O_TRUNC lets a second capture into the same file start empty.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2 (fd, 2);
        ::close (fd);
    }
    ~CapturedStandardError()
    {
        // Flushed while descriptor 2 still points at the file; afterwards buffered text would end
        // up in the restored stream.
        std::fflush (stderr);
        ::dup2 (saved, 2);
        ::close (saved);
    }

private:
    int saved = -1;
};

// The wording must match the pattern in expectWholeLines, which also relies on the numbers running
// from 0 without gaps.
void writeLines (const juce::String& tag)
{
    for (int i = 0; i < linesEach; ++i)
        cameraLog ("Mirel camera: " + tag + " line " + juce::String (i) + " of a message long enough to need a while");
}

// Every line whole and in its writer's order; the count of each writer's lines.
void expectWholeLines (const juce::File& log, const juce::StringArray& tags)
{
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    // With false, a line of mere spaces stays in the list and fails the checks below.
    lines.removeEmptyStrings (false);
    ASSERT_EQ (lines.size(), linesEach * tags.size());
    // The hour has no leading zero: 7:05:09 matches, 07:05:09 does not. Group 1 is the hour, so
    // the tag is group 2 and the number group 3.
    const std::regex form (R"(^(\d|1\d|2[0-3]):[0-5]\d:[0-5]\d  Mirel camera: (\w+) line (\d+) of a message long enough to need a while$)");
    std::map<std::string, int> next;
    for (const auto& line : lines)
    {
        std::smatch m;
        const auto text = line.toStdString();
        ASSERT_TRUE (std::regex_match (text, m, form)) << text;
        // A new tag starts at 0. Writers may interleave, as in first 0, second 0, first 1, but
        // first 0 followed by first 2 fails.
        ASSERT_EQ (std::stoi (m[3].str()), next[m[2].str()]++) << text;
    }
    for (const auto& tag : tags)
        EXPECT_EQ (next[tag.toStdString()], linesEach) << tag;
}
} // namespace

// A folder of its own with the log file and the captured standard error in it.
class CameraLog : public testing::Test
{
protected:
    mireltest::ScopedTempFolder folder { "camera-log" };
    const juce::File log = folder.folder.getChildFile ("camera.log");
    const juce::File err = folder.folder.getChildFile ("stderr.txt");
};

TEST_F (CameraLog, WithoutTheVariableNothingReachesTheDisk)
{
    ::unsetenv ("MIREL_CAMERA_LOG");
    {
        CapturedStandardError captured (err);
        cameraLog ("Mirel camera: unset");
        mireltest::ScopedEnvironmentVariable empty ("MIREL_CAMERA_LOG", "");
        cameraLog ("Mirel camera: empty");
    }
    // The search includes folders, so the capture file must be the sole thing created.
    EXPECT_EQ (folder.folder.findChildFiles (juce::File::findFilesAndDirectories, true), juce::Array<juce::File> { err });
    EXPECT_EQ (err.loadFileAsString(), "Mirel camera: unset\nMirel camera: empty\n") << "standard error has them";
}

TEST_F (CameraLog, ALineGoesToTheFileWithTheTimeOfDayAndToStandardError)
{
    mireltest::ScopedEnvironmentVariable variable ("MIREL_CAMERA_LOG", log.getFullPathName());
    {
        CapturedStandardError captured (err);
        cameraLog ("Mirel camera: streaming again");
        cameraLog (juce::String::fromUTF8 ("[Mirel Camera] Cam\xc3\xa9ra \xe2\x80\x94 two"));
    }
    const auto text = log.loadFileAsString();
    // The pattern is a raw string, so the regex engine itself reads the hex escapes, one byte
    // each.
    const std::regex form (R"(^(\d|1\d|2[0-3]):[0-5]\d:[0-5]\d  Mirel camera: streaming again\n(\d|1\d|2[0-3]):[0-5]\d:[0-5]\d  \[Mirel Camera\] Cam\xc3\xa9ra \xe2\x80\x94 two\n$)");
    EXPECT_TRUE (std::regex_match (text.toStdString(), form)) << text;
    struct stat info {};
    ASSERT_EQ (::stat (log.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 0777, 0600u);
    EXPECT_EQ (err.loadFileAsString(), juce::String::fromUTF8 ("Mirel camera: streaming again\n[Mirel Camera] Cam\xc3\xa9ra \xe2\x80\x94 two\n"));

    // A path that cannot be opened is skipped; standard error still has the line.
    mireltest::ScopedEnvironmentVariable missing ("MIREL_CAMERA_LOG", folder.folder.getChildFile ("no/such/folder.log").getFullPathName());
    {
        CapturedStandardError captured (err);
        cameraLog ("Mirel camera: nowhere");
    }
    EXPECT_EQ (err.loadFileAsString(), "Mirel camera: nowhere\n");
}

TEST_F (CameraLog, AnInstalledLoggerTakesTheMessageAlone)
{
    mireltest::ScopedEnvironmentVariable variable ("MIREL_CAMERA_LOG", log.getFullPathName());
    mireltest::CapturedLog logger;
    {
        CapturedStandardError captured (err);
        cameraLog ("Mirel Camera: to the logger");
    }
    EXPECT_EQ (logger.count ("Mirel Camera: to the logger"), 1);
    EXPECT_FALSE (log.exists());
    // The capture created this file, so it exists, and size 0 shows that nothing was written to
    // it.
    EXPECT_EQ (err.getSize(), 0);
}

TEST_F (CameraLog, TwoThreadsWriteWholeLines)
{
    mireltest::ScopedEnvironmentVariable variable ("MIREL_CAMERA_LOG", log.getFullPathName());
    {
        CapturedStandardError captured (err);
        std::thread first ([] { writeLines ("first"); });
        std::thread second ([] { writeLines ("second"); });
        // Both joins come before the capture ends, so descriptor 2 is not switched back under a
        // running writer.
        first.join();
        second.join();
    }
    expectWholeLines (log, { "first", "second" });
}

TEST_F (CameraLog, TwoProcessesWriteWholeLines)
{
    const auto binary = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    int children[2] {};
    const char* tags[] = { "left", "right" };
    for (int i = 0; i < 2; ++i)
    {
        children[i] = mireltest::spawn (binary, { "--gtest_filter=CameraLog.ChildWritesLines" },
                                        { "MIREL_CAMERA_LOG=" + log.getFullPathName(), juce::String (childVariable) + "=" + tags[i] },
                                        folder.folder.getChildFile (juce::String (tags[i]) + ".out"));
        ASSERT_GT (children[i], 0);
    }
    for (int i = 0; i < 2; ++i)
    {
        // Starts as a failure, so a status that is never filled in cannot pass for exit code 0.
        int status = -1;
        ASSERT_TRUE (mireltest::waitFor (children[i], 120000, &status));
        EXPECT_EQ (status, 0) << folder.folder.getChildFile (juce::String (tags[i]) + ".out").loadFileAsString().getLastCharacters (2000);
    }
    expectWholeLines (log, { "left", "right" });
}

// The writer of the case above, run in a child of its own.
TEST_F (CameraLog, ChildWritesLines)
{
    const char* tag = std::getenv (childVariable);
    if (tag == nullptr)
        GTEST_SKIP() << "runs as a child of TwoProcessesWriteWholeLines";
    writeLines (tag);
}

// The part of a take that becomes the video, and the name of the video file in the take's Exports
// folder.

#include "support/TempFolder.h"
#include "video/VideoClip.h"

#include <gtest/gtest.h>

namespace
{
std::vector<float> levelsOf (std::initializer_list<std::pair<int, float>> runs)
{
    std::vector<float> levels;
    for (auto [count, level] : runs)
        levels.insert (levels.end(), (size_t) count, level);
    return levels;
}

// The other settings keep their defaults. As the rows below show, a start of 0 counts as placed,
// while a negative one or NaN leaves the choice to the best part.
VideoProject withRange (VideoProject::Range range, double rangeStart)
{
    VideoProject p;
    p.range = range;
    p.rangeStart = rangeStart;
    return p;
}

VideoProject titled (const juce::String& title)
{
    VideoProject p;
    p.title = title;
    return p;
}

// Local date in the form that the file name carries.
juce::String today() { return juce::Time::getCurrentTime().formatted ("%Y-%m-%d"); }
} // namespace

TEST (VideoClip, TheRangeGivesTheWholeTakeAPlacedStretchOrTheBestPart)
{
    using R = VideoProject::Range;
    // 200 s: quiet, a loud minute from 100 s, quiet.
    const auto envelope = levelsOf ({ { 1000, -30.0f }, { 600, -10.0f }, { 400, -30.0f } });
    const auto shortEnvelope = levelsOf ({ { 500, -20.0f } });
    const struct
    {
        const char* what;
        VideoProject project;
        // Rows point at the two envelopes above instead of copying them, so both must outlive the
        // table.
        const std::vector<float>* envelope;
        double seconds, start, end;
    } rows[] = {
        { "30 s placed at 100 s of 110 s", withRange (R::thirtySeconds, 100.0), &envelope, 110.0, 80.0, 110.0 },
        { "30 s placed at 100 s of 20 s", withRange (R::thirtySeconds, 100.0), &envelope, 20.0, 0.0, 20.0 },
        { "30 s placed at 5 s", withRange (R::thirtySeconds, 5.0), &envelope, 110.0, 5.0, 35.0 },
        { "60 s placed at 0 s", withRange (R::best, 0.0), &envelope, 200.0, 0.0, 60.0 },
        { "the whole take", withRange (R::full, 40.0), &envelope, 123.4, 0.0, 123.4 },
        { "no length", withRange (R::best, -1.0), &envelope, 0.0, 0.0, 0.0 },
        { "the best minute", withRange (R::best, -1.0), &envelope, 200.0, 97.5, 161.1 },
        { "the best minute of a take shorter than it", withRange (R::best, -1.0), &shortEnvelope, 49.95, 0.0, 49.95 },
        { "a start that is no number", withRange (R::best, std::nan ("")), &envelope, 200.0, 97.5, 161.1 },
    };
    for (const auto& row : rows)
    {
        // A placed stretch keeps its length by moving back: 30 s at 100 s of a 110 s take becomes
        // 80 to 110, and only a take shorter than the stretch cuts it. The best minute may be
        // longer than 60 s, since its ends move to quiet blocks: the loud part from 100 to 160 s
        // gives 97.5 to 161.1. The short envelope covers 50 s but the take lasts 49.95 s, so the
        // end has to stop at the take's own length.
        const auto clip = videoClipRange (row.project, *row.envelope, row.seconds);
        EXPECT_NEAR (clip.start, row.start, 1e-9) << row.what;
        EXPECT_NEAR (clip.end, row.end, 1e-9) << row.what;
    }

    EXPECT_EQ (clampSeconds (-1.0, 10.0), 0.0);
    EXPECT_EQ (clampSeconds (12.0, 10.0), 10.0);
    EXPECT_EQ (clampSeconds (2.5, 10.0), 2.5);
}

TEST (VideoClip, OutputFilesAreNamedFromTheTitleInsideExports)
{
    mireltest::ScopedTempFolder tmp ("mirel-video-name");
    const auto take = tmp.folder.getChildFile ("Take 2025-01-02 10-11-12");
    ASSERT_TRUE (take.createDirectory());
    const auto exports = take.getChildFile ("Exports");

    // A hundred characters, to go past the 80 that a name keeps.
    const juce::String hundred = juce::String::repeatedString ("abcdefghij", 10);
    const struct
    {
        // The base is what must be left of the title: characters such as : / ? are dropped, line
        // breaks and tabs become a single space, and leading dots and tildes go. A title with
        // nothing left falls back to Video.
        juce::String title, base;
    } rows[] = {
        { "Ballad: one/two?", "Ballad onetwo" },
        { hundred, hundred.substring (0, 80) },
        { "", "Video" },
        { "   ", "Video" },
        { "~ballad", "ballad" },
        { "..hidden", "hidden" },
        { "~", "Video" },
        { "~/.ssh", "ssh" },
        { "Line one\nLine two", "Line one Line two" },
        { "Tab\tand\r\n\x01 bell", "Tab and bell" },
        { juce::String::fromUTF8 ("Hạ Trắng"), juce::String::fromUTF8 ("Hạ Trắng") },
    };
    for (const auto& row : rows)
    {
        // The date is read on both sides of the call and either one is accepted, so the test still
        // passes when midnight falls between them.
        const auto before = today();
        const auto file = videoOutputFile (take, titled (row.title));
        const auto after = today();
        EXPECT_EQ (file.getParentDirectory(), exports) << row.title;
        EXPECT_TRUE (file.getFileName() == row.base + " - Mirel " + before + ".mp4"
                     || file.getFileName() == row.base + " - Mirel " + after + ".mp4")
            << row.title << " -> " << file.getFullPathName();
        // Asking for a name must not create the file. Exports does not exist yet either, and the
        // path is still given.
        EXPECT_FALSE (file.exists());
    }

    // Taken names are numbered straight after the name.
    ASSERT_TRUE (exports.createDirectory());
    const auto first = videoOutputFile (take, titled (""));
    // Only a file on disk makes a name taken, so each one is written before the next name is asked
    // for.
    ASSERT_TRUE (first.replaceWithText ("taken"));
    const auto second = videoOutputFile (take, titled (""));
    EXPECT_EQ (second.getFileName(), first.getFileNameWithoutExtension() + "(2).mp4");
    ASSERT_TRUE (second.replaceWithText ("taken"));
    EXPECT_EQ (videoOutputFile (take, titled ("")).getFileName(), first.getFileNameWithoutExtension() + "(3).mp4");
}

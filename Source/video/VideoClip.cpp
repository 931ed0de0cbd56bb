/*
 * Answers the questions around a video of a take: when the take was made, which seconds of it to
 * use and what the finished file is called. The range comes from the project's settings, with the
 * loudness envelope consulted only when a limited length has no placed start. The file name is
 * built from the user's title, which is cleaned before it becomes part of a path.
 */
#include "video/VideoClip.h"

#include "platform/Files.h"
#include "platform/SafePaths.h"
#include "takes/TakeScan.h"
#include "video/VideoAudioAnalysis.h"

#include <algorithm>

juce::int64 takeTimeMs (const juce::File& takeFolder)
{
    if (const auto mix = takeFolder.getChildFile ("Mix.wav"); mirel::platform::isRegularFile (mix))
        return std::max ((juce::int64) 0, mix.getLastModificationTime().toMilliseconds());
    if (const auto born = takes::birthTimeMs (takeFolder); born > 0)
        return born;
    // juce::File::getCreationTime is the status-change time here.
    return std::max ((juce::int64) 0, takeFolder.getLastModificationTime().toMilliseconds());
}

ClipRange videoClipRange (const VideoProject& project, const std::vector<float>& envelope, double seconds)
{
    if (project.range == VideoProject::Range::full || ! (seconds > 0.0))
        return { 0.0, seconds };
    const double length = project.range == VideoProject::Range::thirtySeconds ? 30.0 : 60.0;
    // A negative rangeStart stands for a start that was not placed, and leads to the search below.
    if (project.rangeStart >= 0.0)
    {
        const double len = std::min (seconds, length);
        // A start too near the end is moved back so that the clip keeps its length: 25 s in a take
        // of 40 s with a 30 s clip gives 10 to 40. A take shorter than the clip is used whole.
        const double start = std::min (seconds - len, project.rangeStart);
        return { start, start + len };
    }
    const auto [s, e] = findBestPart (envelope, length);
    // The envelope counts its last, shorter block as a full 0.1 s, so its end can lie past the
    // take: 30.05 s make 301 blocks, or 30.1 s.
    return { s < 0.0 ? 0.0 : std::min (seconds, s), e < 0.0 ? 0.0 : std::min (seconds, e) };
}

namespace
{
// The title as the base of a file name: one line, no character a file name may not hold, at most 80
// characters, nothing that reads as a home folder or a hidden file in front; "Video" when nothing
// is left.
juce::String fileBaseFromTitle (const juce::String& title)
{
    juce::String line;
    for (auto c : title)
        line += juce::CharacterFunctions::isWhitespace (c) || c < 0x20 || (c >= 0x7f && c < 0xa0) ? juce::juce_wchar (' ') : c;
    // One pass only halves a run of spaces, so it repeats: four become two, then one.
    while (line.contains ("  "))
        line = line.replace ("  ", " ");
    auto base = juce::File::createLegalFileName (line.trim()).substring (0, 80);
    // Removing one character can uncover another, hence the loop: "..~ Song" becomes "Song".
    while (base.startsWithChar ('~') || base.startsWithChar ('.') || base.startsWithChar (' '))
        base = base.substring (1);
    base = base.trim();
    return base.isEmpty() ? juce::String ("Video") : base;
}
} // namespace

juce::File videoOutputFile (const juce::File& takeFolder, const VideoProject& project)
{
    const auto name = fileBaseFromTitle (project.title) + " - Mirel " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d");
    const auto folder = mirel::platform::safeChildFile (takeFolder, "Exports");
    auto file = mirel::platform::safeChildFile (folder, name + ".mp4");
    for (int n = 2; file.exists(); ++n)
        file = mirel::platform::safeChildFile (folder, name + "(" + juce::String (n) + ").mp4");
    return file;
}

double clampSeconds (double value, double limit)
{
    return value < 0.0 ? 0.0 : std::min (value, limit);
}

/*
 * Builds a short caption from the newest score stored for a take's song: the grade letter, then
 * the total as whole points.
 */
#include "video/VideoScoreCaption.h"

#include "karaoke/KaraokeLibrary.h"

#include <algorithm>
#include <cmath>

juce::String scoreCaptionForTake (const juce::File& takeFolder, const juce::File& libraryFile)
{
    if (libraryFile == juce::File() || ! libraryFile.exists() || libraryFile.isDirectory())
        return {};
    KaraokeLibrary library (libraryFile);
    library.load();
    const auto* song = library.songForTakeName (takeFolder.getFileName());
    if (song == nullptr || song->scores.empty())
        return {};

    // Scores need not be in time order; with equal times the earlier entry wins.
    const auto* latest = &song->scores.front();
    for (const auto& s : song->scores)
        if (s.at > latest->at)
            latest = &s;

    static const char* const letters[] = { "C", "B", "A", "S", "SS", "SSS" };
    // A total that is not finite counts as 0.
    const double total = std::isfinite (latest->total) ? std::clamp ((double) latest->total, 0.0, 100.0) : 0.0;
    // Halves go to the even neighbour.
    auto points = std::floor (total + 0.5);
    // 88.5 first becomes 89, which is odd, so it drops to 88; 87.5 becomes 88 and stays.
    if (points - total == 0.5 && std::fmod (points, 2.0) != 0.0)
        points -= 1.0;
    return juce::String (juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng ")) + letters[std::clamp (latest->grade, 0, 5)]
           + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + juce::String ((int) points)
           + juce::String (juce::CharPointer_UTF8 (" \xc4\x91i\xe1\xbb\x83m"));
}

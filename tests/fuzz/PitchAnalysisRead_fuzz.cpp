// A take folder's "analysis/pitch.bin" and "analysis/notes.json" as readPitchAnalysis reads them.
// The input is the length of pitch.bin (4 bytes, little-endian), pitch.bin, then notes.json; the
// expected hash is the one below. Checks: nothing crashes; a pair that reads holds only frames and
// notes the editor can draw, and writes back as a pair that reads as the same frames. The GCC build
// replays the seeds through the same entry point (test_PitchAnalysisCorpus).
#include "takes/analysis/PitchAnalysisFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace pitchfuzz
{
inline const char* expectedHash = "0123456789abcdef0123456789abcdef";

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "pitch analysis fuzz: %s\n", what);
        std::abort();
    }
}

inline juce::File folder()
{
    static const juce::File f = [] {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("mirel-pitchfuzz-" + juce::String ((int) ::getpid()));
        dir.getChildFile ("analysis").createDirectory();
        return dir;
    }();
    return f;
}

inline void run (const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    std::uint32_t binSize = 0;
    std::memcpy (&binSize, data, 4);
    binSize = std::min<std::uint32_t> (binSize, (std::uint32_t) (size - 4));
    const auto analysis = folder().getChildFile ("analysis");
    analysis.getChildFile ("pitch.bin").replaceWithData (data + 4, binSize);
    analysis.getChildFile ("notes.json").replaceWithData (data + 4 + binSize, size - 4 - binSize);

    pitchanalysis::Result read;
    if (! pitchanalysis::readPitchAnalysis (folder(), expectedHash, read))
        return;
    check (std::isfinite (read.sampleRate) && read.sampleRate > 0.0, "a rate that is not positive");
    for (const auto& f : read.frames)
        check (std::isfinite (f.f0Hz) && std::isfinite (f.levelDb) && f.f0Hz >= 0.0f && f.f0Hz <= 1100.0f,
               "a frame the editor can't draw");
    double end = -1.0;
    for (const auto& n : read.notes)
    {
        check (std::isfinite (n.start) && std::isfinite (n.end) && n.end > n.start && n.start >= end
                   && std::isfinite (n.centerMidi),
               "notes out of order or not finite");
        end = n.end;
    }

    check (pitchanalysis::writePitchAnalysis (folder(), read, expectedHash), "the pair does not write");
    pitchanalysis::Result again;
    check (pitchanalysis::readPitchAnalysis (folder(), expectedHash, again), "the written pair does not read");
    check (again.frames.size() == read.frames.size()
               && (read.frames.empty()
                   || std::memcmp (again.frames.data(), read.frames.data(), read.frames.size() * sizeof (pitchanalysis::Frame)) == 0)
               && again.notes.size() == read.notes.size(),
           "the written pair reads as something else");
}
} // namespace pitchfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    pitchfuzz::run (data, size);
    return 0;
}

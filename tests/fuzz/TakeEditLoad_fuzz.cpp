// A take folder's "take.json" as loadTakeEdit reads it: the bytes through the program's JSON
// reader, then TakeEdit::fromVar, toVar and makeRenderKey. Checks: nothing crashes; what was read
// writes as an object that reads back as the same document; the written file and the render key
// are JSON the reader takes; the key is empty exactly when nothing shapes the edited vocal; the
// music edit keys the same after a pass through its own form and the voice effects stay in their
// ranges. The same bytes as the folder's "video.json": its values stay in their ranges and what was
// read writes as a file that reads back as the same project. The
// GCC build replays the seeds through the same entry point as an ordinary test
// (test_TakeEditCorpus).
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/MusicEdit.h"
#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"
#include "takes/VoiceFx.h"
#include "video/VideoProject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace takeeditfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "take edit fuzz: %s\n", what);
        std::abort();
    }
}

inline juce::String exactly (const TakeEdit& d) { return writeJson (d.toVar(), JsonLayout::compact, jsonExactDecimals); }

inline juce::String videoFile (const VideoProject& p) { return writeJson (p.toJson(), JsonLayout::multiLine, 15, JsonLineEnd::crlf); }

inline void runVideoProject (const juce::var& parsed)
{
    const auto project = VideoProject::fromJson (parsed);
    check (project.dim >= 0.0f && project.dim <= 0.7f && project.titleScale >= 0.55f && project.titleScale <= 1.3f
               && project.introSeconds >= 0.0 && std::isfinite (project.introSeconds) && std::isfinite (project.rangeStart)
               && (project.quality == 0 || project.quality == 1),
           "a video value left its range");
    check ((int) project.background >= 0 && (int) project.background <= 3 && (int) project.spectrum >= 0
               && (int) project.spectrum <= 3 && (int) project.ratio >= 0 && (int) project.ratio <= 3
               && (int) project.range >= 0 && (int) project.range <= 2,
           "a video choice left its range");
    const auto file = videoFile (project);
    juce::var again;
    check (parseJsonSafely (file, again).wasOk() && isJsonObject (again), "the written video file does not parse");
    check (videoFile (VideoProject::fromJson (again)) == file, "the video file does not read back as itself");
}

inline void run (const uint8_t* data, size_t size)
{
    juce::var parsed;
    if (parseJsonSafely (data, size, parsed).failed())
        return;
    runVideoProject (parsed);
    const auto edit = TakeEdit::fromVar (parsed);
    const auto document = edit.toVar();
    check (isJsonObject (document), "the document is no object");
    check (exactly (TakeEdit::fromVar (document)) == exactly (edit), "the document does not read back as itself");
    check (edit.silences.size() <= TakeEdit::maxSilences && edit.regions.size() <= TakeEdit::maxRegions, "a cap was passed");

    const auto file = writeJson (document, JsonLayout::multiLine, 15, JsonLineEnd::crlf);
    juce::var again;
    check (parseJsonSafely (file, again).wasOk() && isJsonObject (again), "the written file does not parse");
    TakeEdit::fromVar (again);

    const auto key = makeRenderKey (edit);
    check (key.isEmpty() != edit.hasRenderEdits(), "the key does not follow the render edits");
    if (key.isNotEmpty())
    {
        juce::var keyObject;
        check (parseJsonSafely (key, keyObject).wasOk() && isJsonObject (keyObject) && ! key.containsAnyOf ("\r\n"),
               "the key is no one-line object");
    }

    for (const auto& music : { parsed.getProperty ("music", {}), edit.music })
    {
        const auto musicEdit = MusicEdit::fromVar (music);
        const auto musicKey = makeMusicKey (music);
        check (musicKey.isEmpty() != musicEdit.hasEdit(), "the music key does not follow the music edit");
        check (makeMusicKey (musicEdit.toVar()) == musicKey, "the music key changes through the music edit's form");
        check (musicEdit.vocalReduce >= 0.0f && musicEdit.vocalReduce <= 100.0f
                   && (musicEdit.levelLufs == 0.0f || (musicEdit.levelLufs >= -30.0f && musicEdit.levelLufs <= -6.0f)),
               "a music value left its range");
    }
    const auto fx = readVoiceFx (edit.chain);
    check (fx.doubler >= 0.0f && fx.doubler <= 100.0f && fx.exciter >= 0.0f && fx.exciter <= 100.0f && fx.harmony >= 0
               && fx.harmony <= 5 && fx.harmonyMix >= 0.0f && fx.harmonyMix <= 100.0f,
           "a voice effect left its range");
}
} // namespace takeeditfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    takeeditfuzz::run (data, size);
    return 0;
}

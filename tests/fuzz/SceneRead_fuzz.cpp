// A scene file's bytes through the JSON reader and the scene reader. Checks: nothing crashes; every
// value read lies in its range; a scene read writes a text that reads back, and writes the same
// text again. The GCC build replays the seeds through the same entry point (test_SceneReadCorpus).
#include "services/JsonFields.h"
#include "ui/live/model/SceneFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace scenereadfuzz
{
// Aborts instead of using assert, so a failed rule ends the run in builds with NDEBUG too, and the
// text on stderr tells which rule it was.
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "scene read fuzz: %s\n", what);
        std::abort();
    }
}

// Both ends are allowed. NaN fails either comparison, so a value that passes here needs no
// separate finite test.
inline bool within (float v, float low, float high) { return v >= low && v <= high; }
// For values that have no range to hold to, such as offsets and rotations: any size will do, but
// not NaN or infinity.
inline bool finite (float v) { return std::isfinite (v); }

// Runs on the scene read from the input and again on the one read back from the written text, so
// both must keep the same limits. A limit changed in the reader has to be changed here as well.
inline void checkRanges (const mrcam::SceneSettings& s)
{
    check (s.version == 1 && (s.mode == 0 || s.mode == 1) && (s.landscape == 0 || s.landscape == 1), "mode or orientation");
    check (s.fps >= 15 && s.fps <= 60 && s.hotkey >= 0 && s.hotkey <= 9, "fps or hotkey");
    check (within (s.backgroundSpeed, 0, 4) && within (s.backgroundZoom, 1, 4) && within (s.backgroundBlur, 0, 1)
               && within (s.backgroundDim, 0, 1) && finite (s.backgroundOffsetX) && finite (s.backgroundOffsetY),
           "background");
    const auto& c = s.camera;
    check (within (c.scale, 0.1f, 8) && finite (c.x) && finite (c.y) && finite (c.rotate), "camera transform");
    check (within (c.maskFeather, 0, 200) && within (c.maskExpand, -100, 100), "mask");
    check (c.personMode >= 0 && c.personMode <= 2 && c.personQuality >= 0 && c.personQuality <= 3, "person");
    for (const auto& shape : c.maskShapes)
    {
        // Fewer than three points enclose no area, so a shape must be dropped or refused before it
        // gets this far.
        check (shape.points.size() >= 3, "shape points");
        for (const auto& p : shape.points)
            check (finite (p.x) && finite (p.y), "shape point");
    }
    check (within (c.chromaSimilarity, 0, 1) && within (c.chromaSmoothness, 0, 1) && within (c.chromaSpill, 0, 1), "chroma");
    check (within (c.exposure, -1, 1) && within (c.temperature, -1, 1) && within (c.saturation, -1, 1)
               && within (c.contrast, -1, 1),
           "colour");
    for (const auto& l : s.layers)
        check (l.asset.isNotEmpty() && within (l.scale, 0.01f, 2) && within (l.sway, 0, 1) && finite (l.x) && finite (l.y)
                   && finite (l.rotate),
               "layer");
    // The enums are compared as ints because a cast from a file's number can hold a value that no
    // enumerator has.
    for (const auto& e : s.ambient)
        check ((int) e.type >= 0 && (int) e.type <= 9 && (int) e.depth >= 0 && (int) e.depth <= 2 && (int) e.react >= 0
                   && (int) e.react <= 2 && within (e.density, 0, 1) && within (e.speed, 0, 2) && within (e.size, 0, 1)
                   && within (e.wind, -1, 1) && within (e.opacity, 0, 1) && within (e.reactAmount, 0, 1)
                   && within (e.cameraClear, 0, 1),
               "effect");
    const auto& sp = s.spectrum;
    check (sp.style >= 0 && sp.style <= 2 && sp.depth >= 0 && sp.depth <= 2 && (sp.bands == 24 || sp.bands == 48)
               && within (sp.opacity, 0, 1) && within (sp.glow, 0, 1),
           "spectrum");
    // The position's upper limit depends on the size, which keeps the whole rectangle inside the
    // unit square: with a width of 0.4, x may be at most 0.6. Without hasRect the rectangle is not
    // looked at.
    if (sp.hasRect)
        check (within (sp.rect.getWidth(), 0.1f, 1) && within (sp.rect.getHeight(), 0.03f, 1)
                   && within (sp.rect.getX(), 0, 1 - sp.rect.getWidth()) && within (sp.rect.getY(), 0, 1 - sp.rect.getHeight()),
               "spectrum rect");
    // Both sizes are zero or both are in range. A pair such as 0 and 0.5 fails, since the first is
    // neither zero along with the second nor at least 0.1.
    check ((sp.lineSize[0] == 0 && sp.lineSize[1] == 0)
               || (within (sp.lineSize[0], 0.1f, 1) && within (sp.lineSize[1], 0.03f, 1)),
           "spectrum line size");
    check (sp.ringWidth == 0 || within (sp.ringWidth, 0.1f, 1), "spectrum ring width");
    const auto& st = s.stage;
    // Either no corners at all or a full set of four; a partial set is never accepted.
    check (st.corners.empty() || st.corners.size() == 4, "corner count");
    // Corners may lie up to half a unit outside the 0 to 1 square on each side.
    for (const auto& p : st.corners)
        check (within (p.x, -0.5f, 1.5f) && within (p.y, -0.5f, 1.5f), "corner");
    check (st.content >= 0 && st.content <= 1 && within (st.glow, 0, 1) && within (st.scanline, 0, 1)
               && within (st.pixelGrid, 0, 1) && within (st.brightness, 0.5f, 2) && within (st.floorReflection, 0, 1)
               && within (st.occupancy, 0, 1) && within (st.laser, 0, 1) && within (st.smoke, 0, 1)
               && within (st.bpm, 40, 220),
           "stage");
    check (st.mode >= 0 && st.mode <= 3 && within (st.maxZoom, 1, 1.5f) && st.barsPerMove >= 1 && st.barsPerMove <= 16,
           "director");
    for (const auto& shot : st.shots)
        check (shot.id.isNotEmpty() && within (shot.zoom, 1, 1.5f) && within (shot.centreX, 0, 1)
                   && within (shot.centreY, 0, 1) && within (shot.roll, -10, 10),
               "shot");
    for (const int a : { st.giftSmall, st.giftMedium, st.giftLarge })
        check (a >= 0 && a <= 3, "gift action");
    check (st.whenFull == 0 || st.whenFull == 1, "when full");
}
} // namespace scenereadfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace scenereadfuzz;
    juce::var value;
    if (parseJsonSafely (data, size, value).failed())
        return 0;
    mrcam::SceneSettings scene;
    // A marker: if the reader fills in the name before it finds a reason to refuse the file, the
    // check below sees it.
    scene.name = "untouched";
    if (mrlive::readSceneJson (value, scene).failed())
    {
        check (scene.name == "untouched" && scene.kept.isVoid(), "a refused scene was changed");
        return 0;
    }
    checkRanges (scene);

    // The text is taken from the scene as read, not from the input, so the input's own layout and
    // key order play no part in the comparison at the end.
    const auto text = mrlive::sceneJsonText (scene);
    juce::var again;
    check (parseJsonSafely (text, again).wasOk(), "the written text does not parse");
    mrcam::SceneSettings reread;
    check (mrlive::readSceneJson (again, reread).wasOk(), "the written scene does not read");
    checkRanges (reread);
    // Comparing texts covers every field the writer puts out, without a field-by-field comparison
    // to maintain here.
    check (mrlive::sceneJsonText (reread) == text, "the written scene writes another text");
    return 0;
}

// Comp clips: quiet cuts, the clip files and their names, laying clips over the dry vocal, the
// comped vocal's cache and the punch-in placement on songs made at test time.
#include "Signals.h"
#include "SongFixtures.h"
#include "TempFolder.h"
#include "takes/CompClips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Checks the comp clip functions against takes generated at test time, whose right results can be
// worked out by hand. Most tests walk a table of cases and compare samples, error texts and the
// files left on disk. Steady tones and constant signals make a sample's origin recognisable, and
// an alignment filled in by hand stands in for the measured one, except in the punch-in test,
// which has it measured. Clip names become predictable through a guard that replaces the random
// source and the clock. Steps that rely on folder permissions are skipped for root, whom
// permission bits don't stop.
constexpr double rate = 48000.0;

// A steady voice on the 24-bit grid: sox works on 32-bit integers, so these survive its decoding
// exactly.
std::vector<float> tone (double seconds, double hz, float amplitude = 0.3f)
{
    std::vector<float> x ((size_t) (seconds * rate));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (std::round (amplitude * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / rate) * 8388608.0)
                        / 8388608.0);
    return x;
}

std::vector<float> constant (size_t n, float value) { return std::vector<float> (n, value); }

// The samples of a WAV as sox decodes them.
std::vector<float> decodedBySox (const juce::File& wav)
{
    // The raw file lies beside the WAV under the same name. If sox fails the result is empty,
    // which the caller's length check then reports.
    const auto raw = wav.getSiblingFile (wav.getFileNameWithoutExtension() + ".raw");
    if (! mireltest::runSox ({ wav.getFullPathName(), "-t", "raw", "-e", "floating-point", "-b", "32", "-L", raw.getFullPathName() }))
        return {};
    return mireltest::readRawFloats (raw);
}

// This take A: a 200 Hz voice over 10 s. The other take B: a 300 Hz voice of 11 s whose sample 0
// lies at 0.1 s of A.
struct TwoTakes
{
    // Members are initialised in the order they are declared, so the folder has to come before the
    // two paths inside it. It is also destroyed last.
    mireltest::ScopedTempFolder temp { "comp-clips" };
    juce::File a = temp.folder.getChildFile ("Take A"), b = temp.folder.getChildFile ("Take B");
    std::vector<float> dryA = tone (10.0, 200.0), dryB = tone (11.0, 300.0, 0.2f);
    TakeAlignment aligned;

    TwoTakes()
    {
        mireltest::writeTake (a, constant (dryA.size(), 0.0f), rate, dryA);
        mireltest::writeTake (b, constant (dryB.size(), 0.0f), rate, dryB);
        aligned.ok = true;
        // 0.1 s at 48000 Hz is 4800 samples: sample 4800 of A belongs with sample 0 of B, so B's
        // index is A's index minus 4800.
        aligned.lagSamples = aligned.vocalOffsetSamples = 4800;
        aligned.correlation = 1.0f;
    }
};

// The first two draws are equal and later ones differ. The first clip uses up draw one, the second
// clip collides on draw two and has to draw again. The names expected below carry the first four
// hex digits without leading zeros: 1234abcd gives 1234, 00005678 gives 5678 and 00c0ffee gives
// c0ff.
juce::uint32 repeatingRandom()
{
    static int calls = 0;
    return ++calls <= 2 ? 0x1234abcdu : 0x00005678u;
}
juce::uint32 stuckRandom() { return 0x00c0ffeeu; }
// JUCE counts months from 0, so this is 2 January 2026, 03:04:05 local time, which the names show
// as 20260102-030405.
juce::Time fixedClock() { return juce::Time (2026, 0, 2, 3, 4, 5, 0, true); }

// The destructor clears both sources when the scope ends, also when a failed ASSERT returns early,
// so the fixed names don't leak into later tests.
struct NameSources
{
    NameSources (CompClipRandom r, CompClipClock c) { setCompClipNameSources (r, c); }
    ~NameSources() { setCompClipNameSources (nullptr, nullptr); }
};
} // namespace

TEST (CompClips, QuietCutFindsTheGapOfBothVoices)
{
    struct Case
    {
        const char* name;
        double gapA, gapB; // centres of 10 ms gaps on A's timeline, < 0 none
        juce::int64 offset;
        bool inGap;
    };
    // The search reaches 150 ms to either side of 5.0 s, so gaps at 4.9 and 5.1 can be found and
    // one at 5.2 can't. A gap in A alone must not win, because B still sounds there.
    const Case cases[] = {
        { "both, 100 ms later", 5.1, 5.1, 0, true },
        { "both, 100 ms earlier", 4.9, 4.9, 0, true },
        { "both, B shifted", 5.1, 5.1, 12000, true },
        { "both, B shifted back", 4.92, 4.92, -30000, true },
        { "only A quiet", 5.1, -1.0, 0, false },
        { "beyond 150 ms", 5.2, 5.2, 0, false },
    };
    for (const auto& c : cases)
    {
        auto a = mireltest::uniformNoise ((int) (10 * rate), 1, 0.3f);
        auto b = mireltest::uniformNoise ((int) (10 * rate), 2, 0.3f);
        // Silences 480 samples around the centre, counted on the voice's own timeline. For 5.1 s
        // and a shift of 12000 the first is 5.095 * 48000 - 12000 = 232560.
        const auto clear = [] (std::vector<float>& x, double centre, juce::int64 shift) {
            const auto from = (juce::int64) std::llround ((centre - 0.005) * rate) - shift;
            for (auto i = from; i < from + (juce::int64) (0.01 * rate); ++i)
                x[(size_t) i] = 0.0f;
        };
        if (c.gapA > 0)
            clear (a, c.gapA, 0);
        if (c.gapB > 0)
            clear (b, c.gapB, c.offset);
        const double cut = findQuietCut (a, b, c.offset, rate, 5.0);
        EXPECT_LE (std::abs (cut - 5.0), 0.15 + 1e-9) << c.name;
        // The cut has to lie within 2.5 ms of the gap's centre exactly when the case says so. A's
        // centre serves for both voices, as the two are equal wherever a gap in both is expected.
        EXPECT_EQ (std::abs (cut - c.gapA) <= 0.0025 + 1e-9, c.inGap) << c.name << ": " << cut;
    }
    // Silence everywhere: every window costs nothing and the earliest wins.
    const std::vector<float> quiet ((size_t) rate, 0.0f);
    // The expected 0.355 s is the middle of the earliest 10 ms window, which starts at 0.35 s.
    EXPECT_DOUBLE_EQ (findQuietCut (quiet, quiet, 0, rate, 0.5), 0.5 - 0.15 + 0.005);
}

TEST (CompClips, SegmentsClampCoverAndCutTheOtherVoice)
{
    struct Case
    {
        double start, end;
        const char* error; // nullptr: written
        juce::int64 at = -1; // expected, -1 floor ((start - 0.25) * rate)
        double endTolerance = 0.001;
    };
    // 50 ms is the shortest stretch accepted, and 49 ms is refused. The length counts after
    // clamping to the take, so 12 to 14 s has nothing left. NaN gets the same text as a stretch
    // that is too short.
    const Case cases[] = {
        { 2.0, 2.05, nullptr },
        { 2.0, 2.049, "Select a longer stretch" },
        { 0.15, 1.0, nullptr, 0 },                                    // within 0.25 s of the start
        { 9.0, 12.0, nullptr, -1, 0.006 }, // clamped to the take's 10 s; past it only B sings
        { 12.0, 14.0, "Select a longer stretch" },                    // all past the end
        { 0.0, 0.5, "The other take does not cover this stretch" },  // B starts at 0.1 s
        { std::nan (""), 2.0, "Select a longer stretch" },
    };
    TwoTakes t;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.start) + " .. " + juce::String (c.end));
        TakeEdit::Comp comp;
        // A marker: a refused call must leave the caller's comp as it was, which is checked below.
        comp.file = "untouched";
        juce::String error;
        const bool written = writeCompSegment (t.a, t.b, t.aligned, c.start, c.end, false, comp, error);
        EXPECT_EQ (written, c.error == nullptr) << error;
        if (! written)
        {
            EXPECT_EQ (error, c.error);
            EXPECT_EQ (comp.file, "untouched");
            continue;
        }
        const double end = juce::jmin (c.end, 10.0);
        EXPECT_NEAR (comp.start, c.start, 0.001) << "steady voices: the cuts stay put";
        EXPECT_NEAR (comp.end, end, c.endTolerance);
        // The clip begins 0.25 s before the cut-in: a start of 2.0 s gives 1.75 * 48000 = 84000. A
        // start of 0.15 s would give a negative position, so that case expects 0.
        EXPECT_EQ (comp.at, c.at >= 0 ? c.at : (juce::int64) std::floor ((comp.start - 0.25) * rate));
        EXPECT_EQ (comp.fadeMs, 20.0f);
        EXPECT_EQ (comp.source, "Take B");
        EXPECT_FALSE (comp.punch);
        EXPECT_TRUE (comp.file.startsWith ("comp/comp-") && comp.file.endsWith (".wav")) << comp.file;

        // Sample for sample the other voice, shifted by the offset, up to 0.25 s past the cut-out.
        const auto clip = decodedBySox (t.a.getChildFile (comp.file));
        // The tail stops at the end of take A: for the stretch clamped to 10 s, 0.25 s more would
        // reach sample 492000, but the take has 480000.
        const auto last = juce::jmin ((juce::int64) std::ceil ((comp.end + 0.25) * rate), (juce::int64) t.dryA.size());
        // An ASSERT, because a clip of the wrong length would make the comparison below
        // meaningless.
        ASSERT_EQ ((juce::int64) clip.size(), last - comp.at);
        // Counted, so that a wrong clip gives one failure and not one for each sample.
        size_t differing = 0;
        for (size_t i = 0; i < clip.size(); ++i)
        {
            // With at = 84000, the clip's first sample is B's sample 79200. Where B has no sample,
            // before its start or past its end, silence is expected; the clip that starts at 0
            // begins with 4800 such samples.
            const auto k = comp.at + (juce::int64) i - t.aligned.vocalOffsetSamples;
            const float expected = k >= 0 && k < (juce::int64) t.dryB.size() ? t.dryB[(size_t) k] : 0.0f;
            differing += clip[i] != expected ? 1 : 0;
        }
        EXPECT_EQ (differing, 0u);
    }
    EXPECT_FALSE (t.a.getChildFile ("comp").findChildFiles (juce::File::findFiles, false, "*.tmp.wav").size() > 0);

    // Failures before any cut.
    struct Failure
    {
        const char* name;
        std::function<void (TwoTakes&, TakeAlignment&)> setUp;
        const char* error;
    };
    // An alignment that failed with a reason passes its own text on, and one without a reason gets
    // the general text.
    const Failure failures[] = {
        { "not aligned, with a reason", [] (TwoTakes&, TakeAlignment& al) { al = {}; al.error = "The music of the two takes does not match"; },
          "The music of the two takes does not match" },
        { "not aligned", [] (TwoTakes&, TakeAlignment& al) { al = {}; }, "The takes are not aligned" },
        { "no dry vocal", [] (TwoTakes& tt, TakeAlignment&) { tt.b.getChildFile ("Vocal (dry).wav").deleteFile(); },
          "A take has no Vocal (dry).wav" },
        { "other rate", [] (TwoTakes& tt, TakeAlignment&) { mireltest::writeFloatWav (tt.b.getChildFile ("Vocal (dry).wav"), tt.dryB, 44100.0); },
          "The takes were recorded at different sample rates" },
    };
    for (const auto& f : failures)
    {
        // A new pair for each case, because some of them delete or overwrite files.
        TwoTakes tt;
        auto alignment = tt.aligned;
        f.setUp (tt, alignment);
        TakeEdit::Comp comp;
        juce::String error;
        EXPECT_FALSE (writeCompSegment (tt.a, tt.b, alignment, 2.0, 3.0, false, comp, error)) << f.name;
        EXPECT_EQ (error, f.error) << f.name;
        // The checks come before the folder is made, so a refused call leaves no empty "comp"
        // behind.
        EXPECT_FALSE (tt.a.getChildFile ("comp").exists()) << f.name;
    }
}

TEST (CompClips, ClipNamesNeverReplaceAnExistingClip)
{
    TwoTakes t;
    TakeEdit::Comp first, second, third;
    juce::String error;
    {
        const NameSources sources (&repeatingRandom, &fixedClock);
        ASSERT_TRUE (writeCompSegment (t.a, t.b, t.aligned, 2.0, 3.0, true, first, error)) << error;
        EXPECT_EQ (first.file, "comp/punch-20260102-030405-1234.wav");
        EXPECT_TRUE (first.punch);
        const auto firstFile = t.a.getChildFile (first.file);
        // Kept whole, since comparing the bytes also shows a replacement of the same length.
        juce::MemoryBlock before;
        firstFile.loadFileAsData (before);

        // The same second and the same draw: a new draw gives a free name.
        ASSERT_TRUE (writeCompSegment (t.a, t.b, t.aligned, 5.0, 6.0, true, second, error)) << error;
        EXPECT_EQ (second.file, "comp/punch-20260102-030405-5678.wav");
        juce::MemoryBlock after;
        firstFile.loadFileAsData (after);
        EXPECT_EQ (before, after) << "the first clip is unchanged";
    }
    {
        // A generator that never gives a free name fails instead of replacing.
        const NameSources sources (&stuckRandom, &fixedClock);
        ASSERT_TRUE (writeCompSegment (t.a, t.b, t.aligned, 2.0, 3.0, false, third, error)) << error;
        EXPECT_EQ (third.file, "comp/comp-20260102-030405-c0ff.wav");
        const auto size = t.a.getChildFile (third.file).getSize();
        // The free name was used up by the call before, and this source never offers another. The
        // stretch is 2 s and not 1 s, so a clip written over the old one would show in the size
        // compared below.
        EXPECT_FALSE (writeCompSegment (t.a, t.b, t.aligned, 7.0, 9.0, false, third, error));
        EXPECT_EQ (error, "Can't write the comp file");
        EXPECT_EQ (t.a.getChildFile ("comp/comp-20260102-030405-c0ff.wav").getSize(), size);
    }
    // Two punch clips and one comp clip; the failed call left neither a clip nor a temporary file.
    EXPECT_EQ (t.a.getChildFile ("comp").findChildFiles (juce::File::findFiles, false).size(), 3);
}

TEST (CompClips, WavWritesReplaceWholeOrNotAtAll)
{
    mireltest::ScopedTempFolder temp ("comp-wav");
    // Neither folder in this path exists yet, so the write has to create them.
    const auto file = temp.folder.getChildFile ("deep/er/clip.wav");
    const std::vector<float> samples { 0.5f, -0.25f, 1.5f, 0.0f };
    ASSERT_TRUE (writeWavAtomically (file, samples.data(), (int) samples.size(), 44100.0));
    double readRate = 0.0;
    EXPECT_EQ (mireltest::readMono (file, &readRate), samples) << "32-bit float keeps values over 1";
    EXPECT_EQ (readRate, 44100.0);
    EXPECT_FALSE (file.getSiblingFile ("clip.tmp.wav").exists());

    // A stale temporary file is replaced; an unwritable folder leaves the file as it was.
    file.getSiblingFile ("clip.tmp.wav").replaceWithText ("stale");
    // Two samples in place of four, so that the length tells from here on which write the file
    // holds.
    ASSERT_TRUE (writeWavAtomically (file, samples.data(), 2, 48000.0));
    EXPECT_EQ (mireltest::readMono (file).size(), 2u);
    if (geteuid() != 0)
    {
        // Without the write permission no file can be created or renamed in the folder. The
        // permission comes back before the read, as the later steps and the clean-up need it.
        chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0500);
        EXPECT_FALSE (writeWavAtomically (file, samples.data(), 4, 48000.0));
        chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0700);
        EXPECT_EQ (mireltest::readMono (file).size(), 2u);
    }
    // An empty File names no place to write to, and has to fail like any other target.
    EXPECT_FALSE (writeWavAtomically (juce::File(), samples.data(), 4, 48000.0));

    // A folder with a file in it where the temporary file or the target goes (refused for root as
    // well): false, the target as it was, no temporary file left.
    struct Obstacle
    {
        const char* name;
        juce::File target, inTheWay;
    };
    const auto held = temp.folder.getChildFile ("deep/er/held.wav");
    // The first obstacle blocks the temporary file beside a good two-sample clip, and the second
    // sits where the target itself belongs.
    const Obstacle obstacles[] = { { "temporary", file, file.getSiblingFile ("clip.tmp.wav") }, { "target", held, held } };
    for (const auto& o : obstacles)
    {
        // The file inside matters: an empty folder could simply be deleted or replaced, one with
        // content can't without a recursive delete. Its text shows afterwards that nothing was
        // removed.
        ASSERT_TRUE (o.inTheWay.createDirectory() && o.inTheWay.getChildFile ("keep.txt").replaceWithText ("mine")) << o.name;
        EXPECT_FALSE (writeWavAtomically (o.target, samples.data(), 4, 48000.0)) << o.name;
        EXPECT_EQ (o.inTheWay.getChildFile ("keep.txt").loadFileAsString(), "mine") << o.name;
        // A blocked temporary file must leave the old clip readable. With the target blocked there
        // is no old clip, so the check is for a left-over temporary file.
        if (o.target != o.inTheWay)
        {
            EXPECT_EQ (mireltest::readMono (o.target).size(), 2u) << o.name;
        }
        else
        {
            EXPECT_FALSE (o.target.getSiblingFile ("held.tmp.wav").exists()) << o.name;
        }
        o.inTheWay.deleteRecursively();
    }
}

TEST (CompClips, ApplyCompsCrossfadesAtTheCutsAndRefusesStrayClips)
{
    mireltest::ScopedTempFolder temp ("apply-comps");
    const auto take = temp.folder.getChildFile ("Take");
    // Three different values that float holds exactly, so each probe shows which source it came
    // from.
    const float dryValue = 0.5f, clipValue = -0.25f, laterValue = 0.75f;
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/one.wav"), constant ((size_t) (3 * rate), clipValue), rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/two.wav"), constant ((size_t) rate, laterValue), rate));

    // One clip from 0.5 s, replacing 1 s to 2 s with fades of 20 ms (960 samples) centred on the cuts.
    TakeEdit doc;
    doc.comps.push_back ({ "comp/one.wav", 24000, 1.0, 2.0, 20.0f, "Take B", false });
    std::vector<float> buffer ((size_t) (4 * rate), dryValue);
    juce::String error;
    ASSERT_TRUE (applyComps (take, doc, buffer.data(), (int) buffer.size(), rate, error)) << error;
    // The weight of both sides in the middle of an equal-power fade, sin(45°) = 0.7071. The mix
    // expected there is 0.7071 * -0.25 + 0.7071 * 0.5 = 0.1768.
    const float half = std::sin (juce::MathConstants<float>::pi / 4.0f);
    struct Probe
    {
        int sample;
        float value;
    };
    // The cut at 1 s is sample 48000, so its fade runs from 47520 to 48480; the one at 2 s runs
    // from 95520 to 96480. The probes sit at the ends and the middle of both fades, inside the
    // clip and well outside it.
    const Probe probes[] = { { 47519, dryValue }, { 47520, dryValue }, { 47520 + 480, half * clipValue + half * dryValue },
                             { 47520 + 960, clipValue }, { 72000, clipValue }, { 96480 - 960, clipValue },
                             { 96480 - 480, half * clipValue + half * dryValue }, { 96480, dryValue }, { 150000, dryValue } };
    for (const auto& p : probes)
        EXPECT_NEAR (buffer[(size_t) p.sample], p.value, 1e-6f) << p.sample;

    // A later comp lies over the earlier one.
    doc.comps.push_back ({ "comp/two.wav", 60000, 1.5, 1.7, 10.0f, "Take C", true });
    // applyComps works in place, so the dry value has to be restored before the second run.
    std::fill (buffer.begin(), buffer.end(), dryValue);
    ASSERT_TRUE (applyComps (take, doc, buffer.data(), (int) buffer.size(), rate, error)) << error;
    // The second clip starts at 1.25 s and replaces 1.5 to 1.7 s. The probes before and after that
    // stretch must still show the first clip.
    EXPECT_NEAR (buffer[(size_t) (1.2 * rate)], clipValue, 1e-6f);
    EXPECT_NEAR (buffer[(size_t) (1.6 * rate)], laterValue, 1e-6f);
    EXPECT_NEAR (buffer[(size_t) (1.9 * rate)], clipValue, 1e-6f);

    // Clips that can't be used: all give the missing-file text and leave the rest alone.
    const auto elsewhere = temp.folder.getChildFile ("Elsewhere");
    ASSERT_TRUE (mireltest::writeFloatWav (elsewhere.getChildFile ("one.wav"), constant ((size_t) rate, clipValue), rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/slow.wav"), constant ((size_t) rate, clipValue), 44100.0));
    take.getChildFile ("comp/text.wav").replaceWithText ("not a sound");
    const auto linked = temp.folder.getChildFile ("Linked take");
    linked.createDirectory();
    // Through this link "comp/one.wav" looks like a path inside the take, but the file lies in
    // another folder.
    ASSERT_TRUE (elsewhere.createSymbolicLink (linked.getChildFile ("comp"), true));
    struct Stray
    {
        juce::File take;
        const char* file;
    };
    // In order: no such file, a clip at another sample rate, a file that is no audio, a folder, a
    // path that climbs out of the take, and a link that leads out of it. The last two point at a
    // good WAV, so they are refused for where it lies and not for what it holds.
    const Stray strays[] = { { take, "comp/missing.wav" }, { take, "comp/slow.wav" }, { take, "comp/text.wav" },
                             { take, "comp" }, { take, "../Elsewhere/one.wav" }, { linked, "comp/one.wav" } };
    for (const auto& s : strays)
    {
        TakeEdit bad;
        bad.comps.push_back ({ s.file, 0, 0.1, 0.2, 20.0f, {}, false });
        error.clear();
        EXPECT_FALSE (applyComps (s.take, bad, buffer.data(), (int) buffer.size(), rate, error)) << s.file;
        // The text repeats the path as the document has it, so each case also checks its own name.
        EXPECT_EQ (error, juce::String ("A comp file of this take is missing: ") + s.file);
    }
}

TEST (CompClips, ComppedVocalRendersOnlyWhenItsKeyChanges)
{
    mireltest::ScopedTempFolder temp ("render-comp");
    const auto take = temp.folder.getChildFile ("Take");
    const auto dryFile = take.getChildFile ("Vocal (dry).wav");
    const auto dry = tone (4.0, 200.0);
    ASSERT_TRUE (mireltest::writeFloatWav (dryFile, dry, rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/a.wav"), tone (2.0, 300.0), rate));
    const auto target = take.getChildFile ("analysis/Vocal (comp).wav");
    const auto json = take.getChildFile ("analysis/comp.json");

    juce::String error;
    TakeEdit doc;
    EXPECT_EQ (renderComp (take, doc, error), dryFile) << "no comps: the dry vocal";
    EXPECT_FALSE (take.getChildFile ("analysis").exists()) << "nothing written";

    doc.addComp ({ "comp/a.wav", 24000, 1.0, 2.0, 20.0f, "Take B", false });
    ASSERT_EQ (renderComp (take, doc, error), target) << error;
    // The rendered file must equal the dry vocal with the comps laid over it, sample for sample;
    // no tolerance is needed for 32-bit floats read back.
    std::vector<float> expected = dry;
    ASSERT_TRUE (applyComps (take, doc, expected.data(), (int) expected.size(), rate, error));
    EXPECT_EQ (mireltest::readMono (target), expected);
    juce::var stored;
    ASSERT_TRUE (juce::JSON::parse (json.loadFileAsString(), stored).wasOk());
    // The key starts with the dry vocal's size and a colon, and names each clip after a bar.
    EXPECT_TRUE (stored["key"].toString().startsWith (juce::String (dryFile.getSize()) + ":"));
    EXPECT_TRUE (stored["key"].toString().contains ("|comp/a.wav:")) << stored["key"].toString();

    // A date far in the past, put on the target before each step: any new render replaces it, so a
    // changed time means that the file was written.
    const juce::Time old (2020, 0, 1, 0, 0);
    struct Step
    {
        const char* name;
        std::function<void (TakeEdit&)> change;
        bool renders;
    };
    // The steps build on each other, as the document and the files keep earlier changes. The
    // source and the punch flag don't alter the sound, so changing them must not cost a render.
    const Step steps[] = {
        { "nothing changed", [] (TakeEdit&) {}, false },
        { "comp.json missing", [&] (TakeEdit&) { json.deleteFile(); }, true },
        { "another key", [&] (TakeEdit&) { json.replaceWithText ("{\"key\": \"0:0\"}"); }, true },
        { "comp.json broken", [&] (TakeEdit&) { json.replaceWithText ("{\"key\""); }, true },
        { "fade changed", [] (TakeEdit& d) { d.comps[0].fadeMs = 30.0f; }, true },
        { "clip replaced", [&] (TakeEdit&) { mireltest::writeFloatWav (take.getChildFile ("comp/a.wav"), tone (2.5, 300.0), rate); }, true },
        { "dry re-recorded", [&] (TakeEdit&) {
              mireltest::writeFloatWav (dryFile, dry, rate);
              // The samples and the size stay the same here, so the time alone has to change the
              // key. Five seconds ahead keeps it distinct even where file times are coarse.
              dryFile.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5)); }, true },
        { "source changed", [] (TakeEdit& d) { d.comps[0].source = "Take C"; }, false },
        { "punch changed", [] (TakeEdit& d) { d.comps[0].punch = true; }, false },
        { "target gone", [&] (TakeEdit&) { target.deleteFile(); }, true },
    };
    for (const auto& s : steps)
    {
        // Changing the target's time must not cause a render by itself, which the first step
        // proves.
        target.setLastModificationTime (old);
        s.change (doc);
        error.clear();
        EXPECT_EQ (renderComp (take, doc, error), target) << s.name << ": " << error;
        EXPECT_EQ (target.getLastModificationTime() != old, s.renders) << s.name;
        EXPECT_TRUE (json.existsAsFile()) << s.name;
    }

    // Failures return the empty file.
    struct Failure
    {
        const char* name;
        std::function<void()> change;
        const char* error;
    };
    // These add up as well: the clip is still missing when the dry vocal breaks, so the second
    // text shows that the dry vocal is read before the clips.
    const Failure failures[] = {
        { "clip deleted", [&] { take.getChildFile ("comp/a.wav").deleteFile(); }, "A comp file of this take is missing: comp/a.wav" },
        { "dry unreadable", [&] { dryFile.replaceWithText ("broken"); }, "This take has no readable Vocal (dry).wav" },
    };
    for (const auto& f : failures)
    {
        f.change();
        error.clear();
        EXPECT_EQ (renderComp (take, doc, error), juce::File()) << f.name;
        EXPECT_EQ (error, f.error) << f.name;
    }

    if (geteuid() != 0)
    {
        // Repairs what the failures above broke, so that the folder's permission is the one thing
        // left that can fail.
        ASSERT_TRUE (mireltest::writeFloatWav (dryFile, dry, rate));
        ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/a.wav"), tone (2.0, 300.0), rate));
        // Without a stored key the render can't be skipped, so it has to try the write.
        json.deleteFile();
        chmod (take.getChildFile ("analysis").getFullPathName().toRawUTF8(), 0500);
        error.clear();
        EXPECT_EQ (renderComp (take, doc, error), juce::File());
        EXPECT_EQ (error, "Can't write the comped vocal");
        chmod (take.getChildFile ("analysis").getFullPathName().toRawUTF8(), 0700);
    }

    // A folder in the comped vocal's place (refused for root as well): the failure, no key left
    // behind, and a render again once the place is free.
    ASSERT_TRUE (mireltest::writeFloatWav (dryFile, dry, rate));
    ASSERT_TRUE (mireltest::writeFloatWav (take.getChildFile ("comp/a.wav"), tone (2.0, 300.0), rate));
    ASSERT_TRUE (renderComp (take, doc, error).existsAsFile()) << error;
    ASSERT_TRUE (json.existsAsFile());
    // A new fade changes the key, so the call below has to render and runs into the folder.
    doc.comps[0].fadeMs = 40.0f;
    target.deleteFile();
    ASSERT_TRUE (target.createDirectory() && target.getChildFile ("keep.txt").replaceWithText ("mine"));
    error.clear();
    EXPECT_EQ (renderComp (take, doc, error), juce::File());
    EXPECT_EQ (error, "Can't write the comped vocal");
    EXPECT_FALSE (json.exists()) << "the old key is gone before the write";
    EXPECT_EQ (target.getChildFile ("keep.txt").loadFileAsString(), "mine");
    EXPECT_TRUE (take.getChildFile ("analysis").findChildFiles (juce::File::findFiles, false, "*.tmp.wav").isEmpty());
    target.deleteRecursively();
    error.clear();
    // The failed try left no key, so the same document renders once the folder is gone.
    EXPECT_EQ (renderComp (take, doc, error), target) << error;
    EXPECT_TRUE (json.existsAsFile());
}

TEST (CompClips, PunchInSavesTheCompAndKeepsABrokenDocumentAside)
{
    mireltest::ScopedTempFolder temp ("punch-in");
    const mireltest::SongKit kit (temp.folder, rate);
    ASSERT_TRUE (kit.ok());
    const auto song = kit.song (30.0, 4);
    const auto a = mireltest::writeTake (temp.folder.getChildFile ("My song"), song, rate, tone (30.0, 200.0));
    // 480321 samples, about 10.007 s. The odd 321 makes the exact comparison below strict: an
    // offset rounded to a coarser step would fail it.
    const juce::int64 offset = 10 * 48000 + 321;
    // Take B covers about 10.007 to 16.007 s of A, so the stretch from 11 to 14 s lies well inside
    // it.
    const auto b = mireltest::writeTake (temp.folder.getChildFile ("My song 2"), mireltest::excerpt (song, offset, 6 * 48000), rate,
                                         tone (6.0, 300.0));
    // Not valid JSON, though a reader can still see a value in it. The text is compared in full
    // later, to show that the old document was kept as it was.
    a.getChildFile ("take.json").replaceWithText ("{\"in\": 1.5, broken");

    TakeEdit::Comp comp;
    TakeAlignment alignment;
    juce::String error;
    ASSERT_TRUE (compStretchFromTake ({ a, 11.0, 14.0 }, b, comp, alignment, error)) << error;
    EXPECT_TRUE (alignment.ok);
    EXPECT_EQ (alignment.vocalOffsetSamples, offset);
    EXPECT_TRUE (comp.punch);
    EXPECT_TRUE (comp.file.startsWith ("comp/punch-"));
    // Read again from disk, so this checks what was saved and not what the call returned.
    const auto saved = loadTakeEdit (a);
    ASSERT_EQ (saved.comps.size(), 1u);
    EXPECT_EQ (saved.comps[0].file, comp.file);
    EXPECT_EQ (saved.comps[0].at, comp.at);
    const auto aside = a.findChildFiles (juce::File::findFiles, false, "take.json.broken-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), "{\"in\": 1.5, broken");

    // A stretch the short take can't give, and a take that can't be saved.
    EXPECT_FALSE (compStretchFromTake ({ a, 2.0, 12.0 }, b, comp, alignment, error));
    EXPECT_EQ (error, "The other take is shorter than the stretch");
    if (geteuid() != 0)
    {
        // This stretch lies within B, and the "comp" folder from the first punch-in keeps its own
        // permissions, so a clip can still be written there. What fails is saving take.json in the
        // take's folder.
        chmod (a.getFullPathName().toRawUTF8(), 0500);
        EXPECT_FALSE (compStretchFromTake ({ a, 12.0, 13.0 }, b, comp, alignment, error));
        chmod (a.getFullPathName().toRawUTF8(), 0700);
        EXPECT_EQ (error, "Can't save take.json");
        // The saved document still holds the first punch-in alone.
        EXPECT_EQ (loadTakeEdit (a).comps.size(), 1u);
    }
}

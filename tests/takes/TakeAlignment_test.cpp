// Lining up takes by their backings: known lags at both rates, the dry leads, repeated music, the
// failures, the candidate list and the whole-file reader.
#include "Signals.h"
#include "SongFixtures.h"
#include "TempFolder.h"
#include "takes/TakeAlignment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
using mireltest::excerpt;
using mireltest::withNoise;

// Gives a test or a case its own temp folder. take() builds a path under it and creates nothing
// itself, so the caller decides what the take holds.
struct Fixture
{
    mireltest::ScopedTempFolder temp { "take-align" };
    juce::File take (const char* name) const { return temp.folder.getChildFile (name); }
};

// Start equals end, an empty stretch: the caller asks for no particular part of the take to be
// covered.
constexpr double noStretch[2] = { 0.0, 0.0 };
} // namespace

TEST (TakeAlignment, FindsKnownLagsAndOffsetsByTheLeads)
{
    // One pair of takes cut from the same song. B begins at song sample `lag`, so a positive lag
    // means B started later than A, and a negative one means it started before the song's first
    // sample.
    struct Case
    {
        double rate;
        juce::int64 lag;
        int leadsA[2], leadsB[2]; // start, end; -1 null; leadsA[0] < -1: no "recording.json"
        double stretch[2];
        // The lag plus B's lead minus A's lead. In the first row 12345 + 480 - 960 gives 11865. In
        // the second A's lead is 960 from "end" and B's falls back to 480 from "start", which
        // gives -7001 + 480 - 960 = -7481. When one take has no lead, as in the third row, the
        // other's lead is left out too.
        juce::int64 expectedOffset;
    };
    const Case cases[] = {
        { 48000.0, 12345, { 960, 960 }, { 480, 480 }, { 5.0, 20.0 }, 12345 - 480 },
        { 44100.0, -7001, { 100, 960 }, { 480, -1 }, { 0.0, 0.0 }, -7001 - 480 },   // "end" wins; B's from "start"
        { 48000.0, 1, { -2, -2 }, { 480, 480 }, { 30.0, 31.0 }, 1 },                 // no record: the lag
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, lag " + juce::String (c.lag));
        Fixture f;
        const mireltest::SongKit kit (f.temp.folder, c.rate);
        ASSERT_TRUE (kit.ok());
        const auto song = kit.song (60.0, 7);
        const auto n = (juce::int64) (40.0 * c.rate);
        const auto a = mireltest::writeTake (f.take ("Take A"), song, c.rate);
        // The noise keeps the two backings from being sample-for-sample equal, so the match has to
        // come from correlation. At this level it must still pass 0.95 below.
        const auto b = mireltest::writeTake (f.take ("Take B"), withNoise (excerpt (song, c.lag, n), 11, 0.01f), c.rate);
        if (c.leadsA[0] >= -1)
            mireltest::writeLeads (a, c.leadsA[0], c.leadsA[1]);
        mireltest::writeLeads (b, c.leadsB[0], c.leadsB[1]);

        const auto r = alignTakesByBacking (a, b, c.stretch);
        EXPECT_TRUE (r.ok) << r.error;
        EXPECT_EQ (r.error, "");
        EXPECT_EQ (r.lagSamples, c.lag);
        EXPECT_EQ (r.vocalOffsetSamples, c.expectedOffset);
        EXPECT_GT (r.correlation, 0.95f);
        // A low ratio marks a match with no close rival. The repeated chorus in the next test
        // gives the other end, above 0.9.
        EXPECT_LT (r.peakRatio, 0.7f);
        // Counts the samples both takes hold, on A's time line. With lag -7001 at 44.1 kHz, B's
        // 1,764,000 samples end at 1,756,999 and its first 7001 lie before A's start, so 1,756,999
        // samples or about 39.84 s are common.
        const double common = (double) (juce::jmin (c.lag + n, (juce::int64) song.size()) - juce::jmax (c.lag, (juce::int64) 0));
        EXPECT_NEAR (r.overlapSeconds, common / c.rate, 1e-9);
    }
}

TEST (TakeAlignment, RepeatedChorusIsFoundAndFlaggedAsAmbiguous)
{
    constexpr double rate = 48000.0;
    Fixture f;
    const mireltest::SongKit kit (f.temp.folder, rate);
    ASSERT_TRUE (kit.ok());
    // Verse, chorus, verse, the same chorus again, outro.
    auto song = kit.song (60.0, 3);
    // The first chorus is 10 to 20 s and its copy lands on 40 to 50 s. The two ranges must stay
    // apart, since std::copy may not write into the range it reads.
    const auto chorus = (size_t) (10.0 * rate), second = (size_t) (40.0 * rate), length = (size_t) (10.0 * rate);
    std::copy (song.begin() + (long) chorus, song.begin() + (long) (chorus + length), song.begin() + (long) second);

    // The other take sang the first chorus with a moment of the verse before it.
    const juce::int64 lag = (juce::int64) chorus - 24000 + 77;
    const auto a = mireltest::writeTake (f.take ("Song"), song, rate);
    // The excerpt starts at sample 456,077 and holds 503,923 samples, so it ends at 960,000,
    // exactly where the first chorus ends. Its first 23,923 samples are verse, and they alone tell
    // the first chorus from the second.
    const auto b = mireltest::writeTake (f.take ("Song 2"), withNoise (excerpt (song, lag, (juce::int64) length + 24000 - 77), 5, 0.01f), rate);
    const auto r = alignTakesByBacking (a, b, noStretch);
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ (r.lagSamples, lag);
    // Laid on the second chorus, 480,000 of the 503,923 samples still match, about 95 percent. The
    // rival peak therefore comes close to the best one, and the result is still ok: ambiguity is
    // reported, not refused.
    EXPECT_GT (r.peakRatio, 0.9f);
    EXPECT_LE (r.peakRatio, 1.0f);
}

TEST (TakeAlignment, FailuresCarryTheirTexts)
{
    constexpr double rate = 48000.0;
    Fixture f;
    // `other` differs from `kit` in its third argument and its song in the second argument of
    // song(), so nothing in its music lines up with the main song.
    const mireltest::SongKit kit (f.temp.folder, rate), other (f.temp.folder, rate, 1);
    const mireltest::SongKit kit44 (f.temp.folder, 44100.0);
    ASSERT_TRUE (kit.ok() && other.ok() && kit44.ok());
    auto song = kit.song (60.0, 7);
    const auto unrelated = other.song (30.0, 99);
    const auto sec = [] (double s) { return (juce::int64) (s * rate); };

    // A song whose first chorus is the second at half strength under other music of the same
    // power: a correlation near 0.7 there, and half the coarse peak.
    auto twoChoruses = song;
    // Both levels are measured so that the unrelated music can be scaled to the power of the
    // second chorus before halving. Two equal, unrelated halves then give a correlation of 0.5 /
    // sqrt(0.25 + 0.25), about 0.71.
    const auto level = mireltest::rms (song, (size_t) sec (40), (size_t) sec (50));
    const auto levelOther = mireltest::rms (unrelated, 0, (size_t) sec (10));
    for (auto i = sec (0); i < sec (10); ++i)
        twoChoruses[(size_t) (sec (10) + i)] = 0.5f * song[(size_t) (sec (40) + i)]
                                               + (float) (0.5 * level / levelOther) * unrelated[(size_t) i];

    struct Case
    {
        const char* name;
        std::vector<float> a, b;
        double rateB;
        double stretch[2];
        const char* error;
        // Has a default so that rows can leave it out. The one row that sets it to false loses A's
        // Backing.wav after the take is written.
        bool aHasBacking = true;
    };
    // The last three rows concern the stretch, in seconds of take A. A 10 s stretch can't fit in a
    // B of just under 9.9 s. In "better elsewhere" B matches best at 40 s, although the stretch at
    // 12 to 18 s also resembles it. In the last row B covers 1 to 9 s of the song and the stretch
    // begins at 14 s.
    const Case cases[] = {
        { "0.4 s in common", song, excerpt (song, sec (20), sec (0.4)), rate, { 0, 0 }, "The takes hold too little of the same music" },
        { "1.9 s in common", song, excerpt (song, sec (20), sec (1.9)), rate, { 0, 0 }, "The takes hold too little of the same music" },
        { "unrelated music", song, unrelated, rate, { 0, 0 }, "The music of the two takes does not match" },
        { "no backing", song, song, rate, { 0, 0 }, "A take has no Backing.wav (the music) to align by", false },
        { "other rate", song, kit44.song (30.0, 7), 44100.0, { 0, 0 }, "The takes were recorded at different sample rates" },
        { "shorter than the stretch", song, excerpt (song, sec (10), sec (10.0 - 0.1) - 100), rate, { 10.0, 20.0 },
          "The other take is shorter than the stretch" },
        { "better elsewhere", twoChoruses, withNoise (excerpt (twoChoruses, sec (40), sec (10)), 3, 0.01f), rate,
          { 12.0, 18.0 }, "The other take does not cover this stretch" },
        { "stretch past its end", song, withNoise (excerpt (song, sec (1), sec (8)), 3, 0.01f), rate, { 14.0, 15.0 },
          "The other take does not cover this stretch" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The rows share one fixture, so each needs unused folder names. Otherwise files from an
        // earlier row could stand in for ones this row leaves out.
        const auto a = f.take ("A").getNonexistentSibling();
        const auto b = f.take ("B").getNonexistentSibling();
        mireltest::writeTake (a, c.a, rate);
        mireltest::writeTake (b, c.b, c.rateB);
        if (! c.aHasBacking)
            a.getChildFile ("Backing.wav").deleteFile();
        const auto r = alignTakesByBacking (a, b, c.stretch);
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.error, c.error) << r.lagSamples << " " << r.correlation << " " << r.peakRatio;
        if (juce::String (c.name) == "unrelated music")
        {
            EXPECT_LT (r.correlation, 0.6f);
        }
        if (juce::String (c.name) == "1.9 s in common")
        {
            // A refusal still carries its measurements: the overlap is filled in even though ok is
            // false.
            EXPECT_NEAR (r.overlapSeconds, 1.9, 1e-3) << "lined up, but too short";
        }
    }

    // An empty signal, or no rate.
    const float x[4] = { 1, 2, 3, 4 };
    const juce::int64 none[2] = { 0, 0 };
    // Empty A, empty B and a zero rate share one text, and the lag and correlation stay at zero.
    for (const auto& r : { alignSignals (x, 0, x, 4, rate, none), alignSignals (x, 4, x, 0, rate, none), alignSignals (x, 4, x, 4, 0.0, none) })
    {
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.error, "No music to align");
        EXPECT_EQ (r.lagSamples, 0);
        EXPECT_EQ (r.correlation, 0.0f);
    }
}

TEST (TakeAlignment, DryLeadReadsEndBeforeStart)
{
    struct Case
    {
        const char* json; // nullptr: no file
        int lead;
    };
    // The value in "end" wins when it is a number; a missing or null one falls back to "start".
    // Zero is a real lead, and -1 means none was found. Fractions are cut off, 512.75 to 512, and
    // 1e300 comes back as 1,000,000,000, since converting it straight to an int would be
    // undefined.
    const Case cases[] = {
        { nullptr, -1 },
        { "{broken", -1 },
        { R"({"start": {"latency": {"dryLeadSamples": 480}}})", 480 },
        { R"({"start": {"latency": {"dryLeadSamples": 480}}, "end": {"latency": {"dryLeadSamples": 960}}})", 960 },
        { R"({"start": {"latency": {"dryLeadSamples": 480}}, "end": {"latency": {"blockSamples": 512}}})", 480 },
        { R"({"start": {"latency": {"dryLeadSamples": 480}}, "end": {"latency": {"dryLeadSamples": null}}})", 480 },
        { R"({"start": {"latency": {"dryLeadSamples": 0}}, "end": null})", 0 },
        { R"({"start": {"latency": {"dryLeadSamples": 512.75}}})", 512 },
        { R"({"start": {"latency": {"dryLeadSamples": 1e300}}})", 1000000000 },
        { R"({"start": {"latency": 480}, "end": {"latency": [480]}})", -1 },
        { "[1, 2]", -1 },
    };
    mireltest::ScopedTempFolder temp ("dry-lead");
    for (const auto& c : cases)
    {
        const auto take = temp.folder.getChildFile ("t").getNonexistentSibling();
        take.createDirectory();
        if (c.json != nullptr)
            take.getChildFile ("recording.json").replaceWithText (c.json);
        EXPECT_EQ (readDryLeadSamples (take), c.lead) << (c.json != nullptr ? c.json : "no file");
    }
}

TEST (TakeAlignment, CompSourcesLeaveOutTheTakeAndRankTheSong)
{
    struct KeyCase
    {
        const char* name;
        const char* key;
    };
    // Names compare without case, outer spaces or trailing numbering and dates, while a dash
    // inside the name stays. A name made of digits alone leaves an empty key. The last row checks
    // that letters outside ASCII are lowered too, which is why the texts pass through fromUTF8.
    const KeyCase keys[] = { { "My song (2)", "my song" }, { "  My song  ", "my song" }, { "Take 2026-01-02 03-04-05_2", "take" },
                             { "Duet - final_", "duet - final" }, { "2024", "" }, { "Ca khúc Ánh Trăng 3", "ca khúc ánh trăng" } };
    for (const auto& k : keys)
        EXPECT_EQ (takeSongKey (juce::File ("/recordings").getChildFile (juce::String::fromUTF8 (k.name))), juce::String::fromUTF8 (k.key))
            << k.name;

    mireltest::ScopedTempFolder temp ("comp-sources");
    const auto root = temp.folder;
    const auto now = juce::Time::getCurrentTime().toMilliseconds();
    struct Entry
    {
        const char* name;
        bool dry, backing;
        int ageSeconds;
    };
    // "My song" and "my song" must be two folders, so this list needs a file system that tells
    // case apart.
    const Entry entries[] = {
        { "My song", true, true, 100 },      { "My song (2)", true, true, 300 }, { "Take 2026-01-02 03-04-05", true, true, 10 },
        { "Other song", true, true, 50 },    { "No backing", true, false, 1 },   { "No voice", false, true, 1 },
        { "my song", true, true, 5 },
    };
    for (const auto& e : entries)
    {
        const auto folder = root.getChildFile (e.name);
        folder.createDirectory();
        if (e.dry)
            folder.getChildFile ("Vocal (dry).wav").replaceWithText ("x");
        if (e.backing)
            folder.getChildFile ("Backing.wav").replaceWithText ("x");
        // Set after the files are written, because adding a file to a folder updates the folder's
        // own modification time and would undo the age.
        folder.setLastModificationTime (juce::Time (now - e.ageSeconds * 1000));
    }
    root.getChildFile ("Plain file.wav").replaceWithText ("x");
    // A directory called "Backing.wav" must not count as a backing, so this entry stays out of the
    // list although its dry vocal is a real file.
    root.getChildFile ("Folder named Backing.wav").getChildFile ("Backing.wav").createDirectory();
    root.getChildFile ("Folder named Backing.wav").getChildFile ("Vocal (dry).wav").replaceWithText ("x");

    const auto list = listCompSources (root.getChildFile ("My song"));
    // Gives the expected count and nothing about order; the order is checked name by name below.
    const juce::StringArray expected { "My song (2)", "my song", "Take 2026-01-02 03-04-05", "Other song" };
    ASSERT_EQ (list.size(), expected.size()) << list.joinIntoString (", ");
    // "my song" differs from the take only in case: another take, of the same song.
    EXPECT_EQ (juce::File (list[0]).getFileName(), "my song");
    // Takes with the same key come first, newest first, at 5 and 300 s old. The rest follow by
    // age, at 10 and 50 s.
    EXPECT_EQ (juce::File (list[1]).getFileName(), "My song (2)");
    EXPECT_EQ (juce::File (list[2]).getFileName(), "Take 2026-01-02 03-04-05");
    EXPECT_EQ (juce::File (list[3]).getFileName(), "Other song");
    for (const auto& path : list)
        EXPECT_EQ (juce::File (path).getParentDirectory(), root);

    // Default take names share one key: the newest takes come first among them.
    const auto takeList = listCompSources (root.getChildFile ("Take 2026-01-02 03-04-05"));
    // No other folder here has the key "take", so age alone ranks the four: 5, 50, 100 and 300 s.
    ASSERT_EQ (takeList.size(), 4);
    EXPECT_EQ (juce::File (takeList[0]).getFileName(), "my song");
    EXPECT_EQ (juce::File (takeList[3]).getFileName(), "My song (2)");
    EXPECT_TRUE (listCompSources (juce::File()).isEmpty());
}

TEST (TakeAlignment, WholeWavAveragesChannelsAndRefusesHugeHeaders)
{
    mireltest::ScopedTempFolder temp ("whole-wav");
    const auto stereo = temp.folder.getChildFile ("stereo.wav");
    {
        // The writer owns the released stream. It is destroyed at the end of this block, which
        // completes the file before readWholeWav opens it.
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stereo.createOutputStream().release(), 44100.0, 2, 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> buffer (2, 70000); // more than one read block
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (0, i, 0.5f);
            buffer.setSample (1, i, (float) (i % 7) * 0.1f);
        }
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    std::vector<float> samples;
    double rate = 0.0;
    ASSERT_TRUE (readWholeWav (stereo, samples, rate));
    EXPECT_EQ (rate, 44100.0);
    ASSERT_EQ (samples.size(), 70000u);
    // The pattern repeats every 7 samples, which does not divide 65536, so a second block read
    // from the wrong place shows up. Index 65541 is 0 modulo 7 and gives 0.25, while index 5 would
    // give 0.5.
    for (size_t i : { (size_t) 0, (size_t) 3, (size_t) 65536 + 5, (size_t) 69999 })
        EXPECT_FLOAT_EQ (samples[i], 0.5f * (0.5f + (float) (i % 7) * 0.1f)) << i;

    // A mono 8-bit file of 2^28 + 1 frames (sparse): refused before anything is read.
    const auto huge = temp.folder.getChildFile ("huge.wav");
    // One frame above 2^28, and 2^28 frames last about 93.2 minutes at 48 kHz. At one byte a
    // frame, the sizes still fit the header's 32-bit fields.
    const juce::uint32 frames = (1u << 28) + 1;
    juce::MemoryOutputStream header;
    header.write ("RIFF", 4);
    // 36 counts the header bytes after this field, and the last 1 is the pad byte that RIFF needs
    // after a data chunk of odd length.
    header.writeInt ((int) (36 + frames + 1));
    header.write ("WAVEfmt ", 8);
    header.writeInt (16);
    header.writeShort (1);
    header.writeShort (1);
    header.writeInt (48000);
    header.writeInt (48000);
    header.writeShort (1);
    header.writeShort (8);
    header.write ("data", 4);
    header.writeInt ((int) frames);
    ASSERT_TRUE (huge.replaceWithData (header.getData(), header.getDataSize()));
    // Extends the file from its 44 header bytes to the full length without writing the data, so
    // its size agrees with the header.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), (off_t) (44 + frames + 1)), 0);
    juce::String error;
    EXPECT_FALSE (readWholeWav (huge, samples, rate, &error));
    EXPECT_EQ (error, "A take is too long to line up (the limit is 93 minutes at 48 kHz)");
    // The vector still held the stereo file's 70,000 samples, so a refusal has to empty it.
    EXPECT_TRUE (samples.empty());

    for (const char* bad : { "missing.wav", "text.wav" })
    {
        temp.folder.getChildFile ("text.wav").replaceWithText ("not a sound");
        // Clears the text left by the refusal above. For a missing or unreadable file the false
        // result is the whole answer and no text is set.
        error.clear();
        EXPECT_FALSE (readWholeWav (temp.folder.getChildFile (bad), samples, rate, &error)) << bad;
        EXPECT_EQ (error, "") << bad;
    }
}

TEST (TakeAlignment, DecimationKeepsTheLowBandAndTheLength)
{
    struct Case
    {
        int factor;
        double hz; // at 48 kHz
        double gain;
    };
    // Factor 16 leaves a rate of 3000 Hz, whose band ends at 1500 Hz. Without a filter 2400 Hz
    // would fold down to 600 Hz, so its gain must be 0, while 200 Hz passes unchanged.
    const Case cases[] = { { 16, 0.0, 1.0 }, { 16, 200.0, 1.0 }, { 16, 2400.0, 0.0 }, { 15, 100.0, 1.0 }, { 1, 1000.0, 1.0 } };
    constexpr int n = 48000;
    for (const auto& c : cases)
    {
        std::vector<float> x ((size_t) n);
        // A cosine, so that the 0 Hz row is a constant 1; a sine would be silent there.
        for (int i = 0; i < n; ++i)
            x[(size_t) i] = (float) std::cos (juce::MathConstants<double>::twoPi * c.hz * i / 48000.0);
        const auto y = decimateForAlignment (x.data(), n, c.factor);
        ASSERT_EQ ((int) y.size(), n / c.factor);
        double peak = 0.0;
        // Looks at the middle half of the output, away from the ends, where the filter reaches
        // past the input.
        for (size_t j = y.size() / 4; j < 3 * y.size() / 4; ++j)
            peak = juce::jmax (peak, (double) std::abs (y[j]));
        EXPECT_NEAR (peak, c.gain, 0.02) << c.factor << " / " << c.hz << " Hz";
    }
    EXPECT_TRUE (decimateForAlignment (nullptr, 0, 16).empty());
    const float three[3] = { 1, 1, 1 };
    // Three samples don't fill one step of 16, so the output length 3 / 16 rounds down to zero.
    EXPECT_TRUE (decimateForAlignment (three, 3, 16).empty());
}

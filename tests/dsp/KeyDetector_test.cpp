/*
 * Plays KeyDetector sounds whose key is known and checks which key it takes, how soon, and when it
 * lets go of it. Progression synthesises endless chords; Feed cuts them into quarter-second ticks
 * and hands over finished blocks before each update, because update judges the evidence gathered
 * so far. The detector keeps its state between ticks, so each test starts with a fresh one and the
 * order of calls matters. Some tests call the detector directly to fix the exact amount of
 * evidence, and the last one uses rendered instruments.
 */
#include "dsp/KeyDetector.h"

#include "MidiBacking.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 12000.0;
constexpr float tick = 0.25f;

const char* const names[12] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

std::string keyName (int tonic, int scale)
{
    return std::string (names[pitchClassOf (tonic)]) + (scale == 0 ? " major" : scale == 1 ? " minor" : " harmonic minor");
}

using Chord = std::vector<int>; // semitones above the tonic

// The first number of a chord is its root, which render also uses for the bass, so tones past the
// octave are written as 12 and up and not folded back. On tonic 7, { 5, 9, 12 } becomes 12, 16,
// 19: C, E and G, the IV of G major.
const std::vector<Chord> majorCadence { { 0, 4, 7 }, { 5, 9, 12 }, { 7, 11, 14 }, { 0, 4, 7 } };   // I IV V I
const std::vector<Chord> majorPop { { 0, 4, 7 }, { 9, 12, 16 }, { 5, 9, 12 }, { 7, 11, 14 } };     // I vi IV V
const std::vector<Chord> minorNatural { { 0, 3, 7 }, { 5, 8, 12 }, { 7, 10, 14 }, { 0, 3, 7 } };   // i iv v i
const std::vector<Chord> minorRock { { 0, 3, 7 }, { 8, 12, 15 }, { 10, 14, 17 }, { 0, 3, 7 } };    // i VI VII i
// The V has 11 where minorNatural has 10; this raised seventh is the one difference between the
// two progressions.
const std::vector<Chord> minorHarmonic { { 0, 3, 7 }, { 5, 8, 12 }, { 7, 11, 14 }, { 0, 3, 7 } };  // i iv V i

// A chord progression on a tonic: each chord 2 s, root in the bass, tones with a few harmonics,
// everything detuned by the given cents.
class Progression
{
public:
    Progression (int tonic, const std::vector<Chord>& chords, float cents = 0.0f)
        : tonic (tonic), chords (chords), cents (cents)
    {
    }

    // Goes on where the last call stopped, since sample counts on across calls. Phase and chord
    // follow from absolute time, so chunks of any length join without a seam.
    void render (float* out, int count)
    {
        for (int i = 0; i < count; ++i, ++sample)
        {
            const double t = (double) sample / rate;
            const auto& chord = chords[(size_t) ((long long) (t / 2.0) % (long long) chords.size())];
            double v = 0.0;
            const double within = std::fmod (t, 2.0);
            const double envelope = std::min (1.0, within / 0.02) * std::exp (-0.4 * within);
            for (size_t k = 0; k <= chord.size(); ++k)
            {
                // chord tones around middle C, plus the root an octave below
                const int note = k < chord.size() ? 60 + tonic + chord[k] : 48 + tonic + chord[0];
                // Note 69 is 440 Hz and a cent is a hundredth of a note: note 60 gives 261.6 Hz,
                // and 264.7 Hz when detuned by 20 cents.
                const double hz = 440.0 * std::pow (2.0, (note - 69 + cents / 100.0) / 12.0);
                // Partials from 5400 Hz up are left out, because anything above half the sample
                // rate (6000 Hz) would fold back as a false pitch.
                for (int h = 1; h <= 4; ++h)
                    if (hz * h < rate * 0.45)
                        v += std::sin (6.283185307179586 * hz * h * t) / h;
            }
            out[i] = (float) (0.08 * envelope * v);
        }
    }

private:
    int tonic;
    std::vector<Chord> chords;
    float cents;
    long long sample = 0;
};

// Drives a detector the way the analysis tick does: 8192-sample window, a block every 4096 new
// samples, an update every 0.25 s.
class Feed
{
public:
    // The window starts as a full block of zeros, so the first analysis has blockSize samples to
    // read after just 4096 new ones. The detector is held by reference and has to outlive the
    // Feed.
    explicit Feed (KeyDetector& d) : detector (d), window (KeyDetector::blockSize, 0.0f) {}

    // Adds 3000 samples, then updates. A block needs 4096, so fill carries over: the first tick
    // brings no block, the second completes one after 1096 samples and leaves 1904 for the third.
    KeyEstimate tickWith (Progression& music)
    {
        std::vector<float> chunk ((size_t) (rate * tick));
        music.render (chunk.data(), (int) chunk.size());
        for (float s : chunk)
        {
            window.push_back (s);
            if (++fill == 4096)
            {
                // The newest blockSize samples, shifted once per block rather than once per sample.
                window.erase (window.begin(), window.end() - KeyDetector::blockSize);
                // The time passed is what the new samples cover, 4096 / 12000 = 0.341 s. Blocks
                // overlap by half, so giving the length of the whole window would count the music
                // twice.
                detector.analyseMusicBlock (window.data(), rate, (float) (fill / rate));
                fill = 0;
            }
        }
        time += tick;
        return detector.update (tick);
    }

    KeyDetector& detector;
    std::vector<float> window;
    int fill = 0;
    float time = 0.0f;
};

KeyEstimate key (int tonic, int scale, float confidence = 0.5f)
{
    KeyEstimate k;
    k.valid = true;
    k.tonic = tonic;
    k.scale = scale;
    k.confidence = confidence;
    return k;
}
} // namespace

TEST (KeyDetector, NothingHeardGivesNoKey)
{
    KeyDetector d;
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE (d.update (tick).valid);
    EXPECT_EQ (d.candidate.evidence, 0.0f);
    EXPECT_FLOAT_EQ (d.candidate.minInScale, 0.8f);

    // silence, too low a rate, or no time change nothing
    std::vector<float> zeros (KeyDetector::blockSize, 0.0f), tone (KeyDetector::blockSize);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * (float) std::sin (6.2831853 * 440.0 * (double) i / rate);
    d.analyseMusicBlock (zeros.data(), rate, 0.34f);
    d.analyseMusicBlock (tone.data(), 3999.0, 0.34f);
    d.analyseMusicBlock (tone.data(), rate, 0.0f);
    EXPECT_EQ (d.musicWeight, 0.0f);
    d.update (tick);
    EXPECT_EQ (d.candidate.evidence, 0.0f);
    d.analyseMusicBlock (tone.data(), rate, 0.34f);
    EXPECT_FLOAT_EQ (d.musicWeight, 0.34f);
}

TEST (KeyDetector, EvidenceFromVoiceOrMusicAlone)
{
    // 4.8 s of voice: wv = 0.6 and full evidence; the voice weighs in 5 cents bins (linear split)
    KeyDetector voice;
    for (int i = 0; i < 480; ++i)
    {
        // 71.025 lies 2.5 cents above a whole note, half a bin, which exercises the split between
        // bins. The weight is raised by hand beside each pitch: 480 x 0.01 = 4.8 s.
        voice.addVoicePitch (i % 2 == 0 ? 67.0f : 71.025f, 0.01f);
        voice.voiceWeight += 0.01f;
    }
    voice.update (0.0f);
    EXPECT_NEAR (voice.candidate.evidence, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ (voice.candidate.minInScale, 0.8f); // voice alone

    // 1.2 s of music: wm = 0.6
    KeyDetector music;
    std::vector<float> block (KeyDetector::blockSize);
    Progression p (0, majorCadence);
    p.render (block.data(), (int) block.size());
    // Four passes over one block make 4 x 0.3 = 1.2 s. The block lasts 0.68 s and holds just the
    // first chord, which is enough, as the amount of evidence is tested here and not the key.
    for (int i = 0; i < 4; ++i)
        music.analyseMusicBlock (block.data(), rate, 0.3f);
    music.update (0.0f);
    EXPECT_NEAR (music.candidate.evidence, 1.0f, 1e-5f);
    EXPECT_NEAR (music.candidate.minInScale, 0.72f, 1e-5f);
}

TEST (KeyDetector, ProgressionsAreFoundAndHeld)
{
    struct Case { int tonic; const std::vector<Chord>* chords; int scale; };
    const std::vector<Case> cases {
        { 0, &majorCadence, 0 }, { 7, &majorCadence, 0 }, { 6, &majorPop, 0 }, { 10, &majorPop, 0 },
        { 2, &minorNatural, 1 }, { 9, &minorRock, 1 }, { 1, &minorNatural, 1 },
        { 4, &minorHarmonic, 6 }, { 11, &minorHarmonic, 6 },
    };
    for (const auto& c : cases)
    {
        const auto want = keyName (c.tonic, c.scale);
        KeyDetector d;
        Feed feed (d);
        Progression music (c.tonic, *c.chords);
        float firstHeld = -1.0f;
        // Counts from the tick of the first hold, that tick included. sameKeySignature lets a
        // relative key pass, such as A minor for C major; the exact tonic and mode are asked for
        // after the 20 s.
        int wrongTicks = 0;
        for (int i = 0; i < 80; ++i) // 20 s
        {
            const auto k = feed.tickWith (music);
            if (k.valid && firstHeld < 0)
                firstHeld = feed.time;
            // once taken, the key signature never changes (the mode may follow the chords)
            if (firstHeld > 0 && ! (k.valid && sameKeySignature (k, key (c.tonic, c.scale))))
                ++wrongTicks;
        }
        EXPECT_GT (firstHeld, 0.0f) << want;
        EXPECT_LE (firstHeld, 3.0f) << want;
        EXPECT_EQ (wrongTicks, 0) << want;
        EXPECT_TRUE (d.held.tonic == c.tonic && d.held.scale == c.scale) << want << ": held " << keyName (d.held.tonic, d.held.scale);
        EXPECT_GE (d.held.confidence, 0.3f) << want;
        // A change of signature puts heldSeconds back to 0, so this also shows that the key was
        // not taken afresh in the second half of the run.
        EXPECT_GE (d.heldSeconds, 10.0f) << want;
    }
}

TEST (KeyDetector, FirstKeyNeedsTwoAcceptableTicks)
{
    KeyDetector d;
    std::vector<float> block (KeyDetector::blockSize);
    Progression p (7, majorCadence);
    p.render (block.data(), (int) block.size());
    // The evidence goes in before the first update, 6 x 0.34 = 2.04 s, so the wait seen below
    // comes from the two-tick rule and not from a lack of music.
    for (int i = 0; i < 6; ++i)
        d.analyseMusicBlock (block.data(), rate, 0.34f);
    EXPECT_FALSE (d.update (tick).valid);
    EXPECT_EQ (d.getPendingTonic(), 7);
    EXPECT_FLOAT_EQ (d.getPendingSeconds(), 0.25f);
    const auto k = d.update (tick);
    ASSERT_TRUE (k.valid);
    EXPECT_EQ (k.tonic, 7);
    EXPECT_EQ (d.getPendingTonic(), -1);
}

TEST (KeyDetector, KeyChangesNeedTheirLeadAndTime)
{
    // C major to D major differs in four notes: 3 s of contention once C was held 5 s.
    // C major to G major differs in two: after 20 s of holding that takes 12 s.
    struct Case { int to; float holdFirst; float needed; };
    // C to D loses C and F and gains C# and F#; C to G just swaps F for F#. holdFirst is well
    // above the 5 s and 20 s of holding, because the first key takes a moment to be found.
    for (const auto& c : std::vector<Case> { { 2, 12.0f, 3.0f }, { 7, 30.0f, 12.0f } })
    {
        const auto want = keyName (c.to, 0);
        KeyDetector d;
        Feed feed (d);
        Progression first (0, majorCadence), second (c.to, majorCadence);
        while (feed.time < c.holdFirst)
            feed.tickWith (first);
        ASSERT_TRUE (d.held.valid && d.held.tonic == 0 && d.held.scale == 0) << want;

        float contendingSince = -1.0f, changedAt = -1.0f;
        while (feed.time < c.holdFirst + 60.0f && changedAt < 0)
        {
            const auto k = feed.tickWith (second);
            if (contendingSince < 0 && d.getPendingSeconds() > 0 && d.getPendingTonic() == c.to)
                contendingSince = feed.time;
            if (k.tonic == c.to && k.scale == 0)
                changedAt = feed.time;
            else
                EXPECT_EQ (k.tonic, 0) << want;
        }
        ASSERT_GT (changedAt, 0.0f) << want << " never taken";
        // contendingSince is the end of a tick that already counted, hence the extra tick.
        // Contending first at 14.25 s and changing at 17 s makes 17 - 14.25 + 0.25 = 3 s, twelve
        // ticks.
        EXPECT_GE (changedAt - contendingSince + tick, c.needed - 1e-3f) << want;
        EXPECT_GE (changedAt - c.holdFirst, c.needed) << want;
        EXPECT_EQ (d.heldSeconds, 0.0f) << want;
    }
}

TEST (KeyDetector, RelativeMinorSwitchesModeWithoutAKeyChange)
{
    KeyDetector d;
    // Starts from an adopted key, so nothing has to be detected first. A natural minor has the
    // notes of C major, which leaves tonic and mode to change while the signature stays.
    d.adoptKey (key (0, 0));
    Feed feed (d);
    Progression aMinor (9, minorNatural);
    bool becameMinor = false;
    for (int i = 0; i < 60; ++i)
    {
        const auto k = feed.tickWith (aMinor);
        EXPECT_TRUE (sameKeySignature (k, key (0, 0)));
        EXPECT_EQ (d.getPendingSeconds(), 0.0f); // never a contender
        becameMinor = becameMinor || (k.tonic == 9 && k.scale == 1);
    }
    EXPECT_TRUE (becameMinor);
    EXPECT_EQ (d.held.tonic, 9);
}

TEST (KeyDetector, AdoptKeyKeepsTheTimeOfTheSameSignature)
{
    KeyDetector d;
    Feed feed (d);
    Progression music (0, majorCadence);
    for (int i = 0; i < 40; ++i)
        feed.tickWith (music);
    ASSERT_GT (d.heldSeconds, 5.0f);
    const float before = d.heldSeconds;
    // A minor shares the signature of C major, so the held time must stay the very same value,
    // while tonic and confidence come from the adopted key.
    d.adoptKey (key (9, 1, 0.7f));
    EXPECT_EQ (d.heldSeconds, before);
    EXPECT_EQ (d.held.tonic, 9);
    EXPECT_TRUE (d.held.valid);
    EXPECT_EQ (d.held.confidence, 0.7f);
    d.adoptKey (key (2, 0));
    EXPECT_EQ (d.heldSeconds, 0.0f);
    EXPECT_EQ (d.getPendingTonic(), -1);

    d.reset();
    EXPECT_FALSE (d.held.valid);
    EXPECT_EQ (d.held.minInScale, 1.0f);
    EXPECT_FALSE (d.tuningKnown);
}

TEST (KeyDetector, TuningOfTheMusic)
{
    // 45 is close to the 50 cents where a tone is equally near to the next semitone, so a key read
    // without regard to the tuning could slip by one.
    for (float cents : { 0.0f, 20.0f, -30.0f, 45.0f })
    {
        KeyDetector d;
        Feed feed (d);
        Progression music (5, majorCadence, cents);
        bool knownEarly = false;
        for (int i = 0; i < 80; ++i)
        {
            feed.tickWith (music);
            knownEarly = knownEarly || (d.tuningKnown && feed.time < 6.0f);
        }
        EXPECT_FALSE (knownEarly) << cents;
        ASSERT_TRUE (d.tuningKnown) << cents;
        EXPECT_NEAR (d.tuningCents, cents, 3.0f);
        EXPECT_TRUE (d.held.valid && d.held.tonic == 5 && d.held.scale == 0) << cents << ": " << keyName (d.held.tonic, d.held.scale);
    }
}

TEST (KeyDetector, TuningDriftDoesNotJumpAcrossTheWrap)
{
    KeyDetector d;
    Feed feed (d);
    // 58 cents above one note is 42 below the next. Having learnt 40 first, the detector is 18
    // away from one reading and 82 from the other, and must keep to the near one.
    Progression sharp (0, majorCadence, 40.0f), sharper (0, majorCadence, 58.0f);
    for (int i = 0; i < 80; ++i)
        feed.tickWith (sharp);
    ASSERT_TRUE (d.tuningKnown);
    ASSERT_NEAR (d.tuningCents, 40.0f, 3.0f);
    for (int i = 0; i < 240; ++i)
    {
        feed.tickWith (sharper);
        EXPECT_GE (d.tuningCents, 35.0f); // 58 cents sharp reads as sharp, clamped to 50, not as -42
        EXPECT_LE (d.tuningCents, 50.0f);
    }
    EXPECT_EQ (d.tuningCents, 50.0f);
}

TEST (KeyDetector, RenderedBackingsAreFound)
{
    const auto missing = mireltest::fluidSynthMissing();
    if (missing.isNotEmpty())
        GTEST_SKIP() << missing;

    struct Case { int tonic, scale; double bpm; int program; std::vector<std::vector<int>> chords; };
    const std::vector<Case> cases {
        { 7, 0, 100, 0, { { 55, 59, 62 }, { 60, 64, 67 }, { 62, 66, 69 }, { 55, 59, 62 } } }, // G: I IV V I, piano
        { 9, 1, 128, 4, { { 57, 60, 64 }, { 62, 65, 69 }, { 64, 67, 71 }, { 57, 60, 64 } } }, // Am: i iv v i, e-piano
        { 4, 6, 90, 48, { { 64, 67, 71 }, { 57, 60, 64 }, { 59, 63, 66 }, { 64, 67, 71 } } }, // Em: i iv V i, strings
    };
    const auto dir = mireltest::testHome().getChildFile ("keys");
    dir.createDirectory();
    for (const auto& c : cases)
    {
        const auto want = keyName (c.tonic, c.scale);
        mireltest::Backing backing;
        backing.bpm = c.bpm;
        // 24 s in beats, at 4 beats a bar, rounded up: 100 bpm gives 40 beats or 10 bars, 128 bpm
        // gives 12.8 and so 13 bars.
        backing.bars = (int) std::ceil (c.bpm / 60.0 * 24.0 / 4.0); // about 24 s
        backing.program = c.program;
        backing.chords = c.chords;
        const auto wav = dir.getChildFile ("backing" + juce::String (c.tonic) + ".wav");
        juce::String error;
        ASSERT_TRUE (mireltest::renderBacking (backing, wav, 48000.0, error)) << error;
        double rate = 0.0;
        const auto mono = mireltest::readMonoQuarterRate (wav, rate);
        ASSERT_EQ (rate, 12000.0);

        KeyDetector d;
        std::vector<float> window (KeyDetector::blockSize, 0.0f);
        float firstHeld = -1.0f, time = 0.0f;
        int wrongTicks = 0;
        const size_t perTick = (size_t) (rate * tick);
        for (size_t pos = 0; pos + perTick <= mono.size(); pos += perTick)
        {
            for (size_t i = pos; i < pos + perTick; ++i)
            {
                // Shifts by one sample, so the window ends with the newest one whenever a block is
                // due. Blocks follow the position in the recording and may fall anywhere within a
                // tick.
                std::rotate (window.begin(), window.begin() + 1, window.end());
                window.back() = mono[i];
                if ((i + 1) % 4096 == 0)
                    d.analyseMusicBlock (window.data(), rate, (float) (4096 / rate));
            }
            time += tick;
            const auto k = d.update (tick);
            if (k.valid && firstHeld < 0)
                firstHeld = time;
            if (firstHeld > 0 && ! (k.valid && sameKeySignature (k, key (c.tonic, c.scale))))
                ++wrongTicks;
        }
        EXPECT_GT (firstHeld, 0.0f) << want;
        EXPECT_LE (firstHeld, 4.0f) << want;
        EXPECT_EQ (wrongTicks, 0) << want;
        EXPECT_TRUE (d.held.tonic == c.tonic && d.held.scale == c.scale) << want << ": held " << keyName (d.held.tonic, d.held.scale);
        // An unknown tuning passes; once one is claimed, it has to lie within 5 cents of 0.
        EXPECT_FALSE (d.tuningKnown && std::abs (d.tuningCents) > 5.0f) << want << ": tuning " << d.tuningCents;
    }
}

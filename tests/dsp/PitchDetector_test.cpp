#include "dsp/PitchDetector.h"

#include "support/Signals.h"
#include "support/SungVoice.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

enum class Wave { sine, saw, voice };

const char* waveName (Wave w)
{
    return w == Wave::sine ? "sine" : (w == Wave::saw ? "saw" : "voice");
}

// Instantaneous frequency with an optional vibrato (depth in cents, 5.5 Hz).
double instantHz (double f0, double vibratoCents, double t)
{
    return f0 * std::pow (2.0, vibratoCents / 1200.0 * std::sin (twoPi * 5.5 * t));
}

using mireltest::Formant;
using mireltest::glottalFlow;

// Synthetic test signal at the given peak-ish level; noiseSnrDb < 0 means no noise.
std::vector<float> makeSignal (Wave wave, double f0, double vibratoCents, double rate, int numSamples,
                               double noiseSnrDb, float level = 0.3f)
{
    std::vector<double> x ((size_t) numSamples);
    double phase = 0.0; // in cycles
    double lastFlow = 0.0;
    // A neutral vowel: formants in cascade, as in the vocal tract.
    Formant f1 (500.0, 80.0, rate), f2 (1500.0, 100.0, rate), f3 (2500.0, 150.0, rate);

    for (int i = 0; i < numSamples; ++i)
    {
        const double hz = instantHz (f0, vibratoCents, i / rate);
        double v = 0.0;
        switch (wave)
        {
            case Wave::sine:
                v = std::sin (twoPi * phase);
                break;
            case Wave::saw:
                for (int k = 1; k * hz < 0.45 * rate; ++k)
                    v += std::sin (twoPi * k * phase) / k;
                break;
            case Wave::voice:
            {
                const double flow = glottalFlow (phase);
                const double source = flow - lastFlow; // lip radiation
                lastFlow = flow;
                v = f3.process (f2.process (f1.process (source)));
                break;
            }
        }
        x[(size_t) i] = v;
        phase += hz / rate;
        phase -= std::floor (phase);
    }

    double peak = 0.0;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    double power = 0.0;
    for (auto& v : x)
    {
        v *= level / peak;
        power += v * v;
    }
    power /= numSamples;

    std::vector<float> out ((size_t) numSamples);
    juce::Random random (1234);
    const double noiseAmp = noiseSnrDb >= 0 ? std::sqrt (3.0 * power / std::pow (10.0, noiseSnrDb / 10.0)) : 0.0;
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = (float) (x[(size_t) i] + noiseAmp * (2.0 * random.nextDouble() - 1.0));
    return out;
}

struct HopResult
{
    int endSample; // input samples fed when the result appeared
    float hz, clarity;
    bool voiced;
};

// Feeds the signal hop by hop and records every analysis.
std::vector<HopResult> runDetector (PitchDetector& detector, const std::vector<float>& x)
{
    std::vector<HopResult> results;
    const int hopIn = detector.getHopInputSamples();
    for (int start = 0; start + hopIn <= (int) x.size(); start += hopIn)
    {
        detector.analyse (x.data() + start, hopIn);
        results.push_back ({ start + hopIn, detector.pitchHz(), detector.clarity(), detector.voiced() });
    }
    return results;
}

// Mean frequency over the part of the frame the difference function compares.
double referenceHz (double f0, double vibratoCents, double rate, int decimation, int endSample)
{
    const double span = (PitchDetector::window + rate / decimation / f0) * decimation;
    const double frameStart = endSample - span; // the newest window and the period before it
    double sum = 0.0;
    constexpr int steps = 64;
    for (int k = 0; k < steps; ++k)
        sum += std::log2 (instantHz (f0, vibratoCents, (frameStart + span * (k + 0.5) / steps) / rate));
    return std::pow (2.0, sum / steps);
}

double centsBetween (double a, double b)
{
    return 1200.0 * std::log2 (a / b);
}

// How the readings of a sung voice fall, frame by frame, against the voice's pitch in the middle
// of the compared part of each frame (frames that still hold the start are left out).
struct VoiceReadings
{
    int frames = 0, onVoice = 0, octaveLow = 0, octaveUp = 0, unvoiced = 0;
};

VoiceReadings readVoice (PitchDetector& detector, const mireltest::SungVoice& voice, const std::vector<float>& x,
                         double rate)
{
    detector.prepare (rate);
    VoiceReadings v;
    for (const auto& r : runDetector (detector, x))
    {
        if (r.endSample < PitchDetector::ringSize)
            continue;
        ++v.frames;
        const double truth = voice.hzAt ((r.endSample - PitchDetector::ringSize + 600) / rate);
        if (! r.voiced)
        {
            ++v.unvoiced;
            continue;
        }
        const double cents = centsBetween (r.hz, truth);
        if (std::abs (cents) <= 50.0)
            ++v.onVoice;
        if (cents < -1150.0)
            ++v.octaveLow;
        if (cents > 1150.0)
            ++v.octaveUp;
    }
    return v;
}
} // namespace

TEST (PitchDetector, TracksSinesSawsAndVoicesAcrossRatesWithinTenCents)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    const double pitches[] = { 70.0, 98.0, 147.0, 220.0, 330.0, 494.0, 740.0, 980.0 };
    const Wave waves[] = { Wave::sine, Wave::saw, Wave::voice };
    const double noises[] = { -1.0, 25.0 };

    PitchDetector detector;
    for (double rate : rates)
        for (Wave wave : waves)
            for (double noise : noises)
                for (double f : pitches)
                {
                    // The voice sings with a 20-cent vibrato; keep its excursions off the range limits
                    // (the lags of 70 and 1000 Hz are the ends of the search and get no refinement).
                    const double vibrato = wave == Wave::voice ? 20.0 : 0.0;
                    const double f0 = wave == Wave::voice ? std::clamp (f, 75.0, 940.0) : f;
                    const auto x = makeSignal (wave, f0, vibrato, rate, (int) (0.5 * rate), noise);

                    detector.prepare (rate);
                    const auto results = runDetector (detector, x);

                    int checked = 0, bad = 0;
                    double worst = 0.0;
                    for (const auto& r : results)
                    {
                        if (r.endSample < (int) (0.06 * rate)) // the frame still holds the silence before the start
                            continue;
                        ++checked;
                        const double ref = referenceHz (f0, vibrato, rate, detector.getDecimation(), r.endSample);
                        const double err = r.voiced ? std::abs (centsBetween (r.hz, ref)) : 1e9;
                        worst = std::max (worst, err);
                        if (err > 10.0)
                            ++bad;
                    }
                    EXPECT_GT (checked, 50);
                    EXPECT_EQ (bad, 0) << waveName (wave) << " " << f0 << " Hz at " << rate << " Hz, noise "
                                       << noise << ": worst " << worst << " cents";
                }
}

TEST (PitchDetector, SteadySinesAreVoicedWithHighClarityAndRefinedLags)
{
    // 220 Hz at -20 dBFS is the everyday case; the higher ones have periods far from whole lags,
    // so they land within a cent only through the parabolic refinement.
    struct Case
    {
        double rate, hz;
    };
    const Case cases[] = { { 48000.0, 220.0 }, { 48000.0, 740.0 }, { 44100.0, 610.0 }, { 96000.0, 415.0 } };
    PitchDetector detector;
    for (const auto& c : cases)
    {
        detector.prepare (c.rate);
        const auto x = makeSignal (Wave::sine, c.hz, 0.0, c.rate, (int) (0.5 * c.rate), -1.0, 0.1f);
        runDetector (detector, x);
        EXPECT_TRUE (detector.voiced()) << c.hz;
        EXPECT_NEAR (centsBetween (detector.pitchHz(), c.hz), 0.0, 1.0) << c.hz << " at " << c.rate;
        EXPECT_GT (detector.clarity(), 0.97f) << c.hz;
    }
}

TEST (PitchDetector, SilenceAndQuietTonesAreUnvoiced)
{
    struct Case
    {
        const char* name;
        float level;
    };
    const Case cases[] = { { "silence", 0.0f }, { "-60 dBFS", 0.001f } };

    PitchDetector detector;
    for (const auto& c : cases)
    {
        detector.prepare (48000.0);
        auto x = makeSignal (Wave::sine, 220.0, 0.0, 48000.0, 24000, -1.0, 1.0f);
        for (auto& v : x)
            v *= c.level;
        for (const auto& r : runDetector (detector, x))
        {
            EXPECT_FALSE (r.voiced) << c.name;
            EXPECT_EQ (r.hz, 0.0f) << c.name;
            EXPECT_EQ (r.clarity, 0.0f) << c.name;
        }
    }
}

TEST (PitchDetector, NeverReportsPitchesAboveTheTopOfTheRange)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        PitchDetector detector;
        detector.prepare (rate);
        const auto x = makeSignal (Wave::sine, 1200.0, 0.0, rate, (int) (0.3 * rate), -1.0);
        for (const auto& r : runDetector (detector, x))
        {
            EXPECT_LE (r.hz, PitchDetector::maxHz) << rate;
            EXPECT_GT (std::abs (r.hz - 1200.0f), 100.0f) << rate;
        }
    }
}

TEST (PitchDetector, NothingIsReportedBeforeTheFirstHop)
{
    PitchDetector detector;
    detector.prepare (48000.0);
    const auto x = makeSignal (Wave::sine, 220.0, 0.0, 48000.0, 48000, -1.0, 0.5f);

    // Voiced after a second of tone, then prepare clears everything again.
    runDetector (detector, x);
    ASSERT_TRUE (detector.voiced());
    detector.prepare (48000.0);
    EXPECT_FALSE (detector.voiced());
    EXPECT_EQ (detector.pitchHz(), 0.0f);

    detector.analyse (x.data(), detector.getHopInputSamples() - 1);
    EXPECT_FALSE (detector.voiced());
    EXPECT_EQ (detector.pitchHz(), 0.0f);
    EXPECT_EQ (detector.clarity(), 0.0f);
}

TEST (PitchDetector, DecimatesHighRatesKeepingTheHopInTime)
{
    struct Case
    {
        double rate;
        int decimation, hop;
    };
    const Case cases[] = { { 44100.0, 1, 233 }, { 48000.0, 1, 254 }, { 60000.0, 1, 318 },
                           { 96000.0, 2, 254 }, { 192000.0, 4, 254 }, { 8000.0, 1, 64 } };
    PitchDetector detector;
    for (const auto& c : cases)
    {
        detector.prepare (c.rate);
        EXPECT_EQ (detector.getDecimation(), c.decimation) << c.rate;
        EXPECT_EQ (detector.getHop(), c.hop) << c.rate;
        EXPECT_DOUBLE_EQ (detector.getAnalysisRate(), c.rate / c.decimation);
    }
}

TEST (PitchDetector, OddBlockSizesGiveTheSameResultsAsWholeHops)
{
    // Decimation and hop counting carry across calls of any length.
    const auto x = makeSignal (Wave::voice, 180.0, 20.0, 96000.0, 96000, 25.0);
    PitchDetector whole, odd;
    whole.prepare (96000.0);
    odd.prepare (96000.0);
    runDetector (whole, x);

    int pos = 0, size = 1;
    const int total = (int) x.size() / whole.getHopInputSamples() * whole.getHopInputSamples();
    while (pos < total)
    {
        const int n = std::min (size, total - pos);
        odd.analyse (x.data() + pos, n);
        pos += n;
        size = size * 7 % 997 + 1;
    }
    EXPECT_EQ (odd.pitchHz(), whole.pitchHz());
    EXPECT_EQ (odd.clarity(), whole.clarity());
    EXPECT_EQ (odd.voiced(), whole.voiced());
}

TEST (PitchDetector, BackingChordDoesNotPullTheReadingAnOctaveDown)
{
    // Singing through speakers: a sustained chord the voice belongs to sits 6-10 dB below it.
    // Voice and chord repeat together at a common multiple of their periods, an octave or more
    // below the voice, where the normalised difference dips deepest.
    struct Case
    {
        double voiceHz;
        std::vector<double> chordHz;
    };
    const Case cases[] = {
        { 131.0, { 65.4, 82.4, 98.0 } },          // the voice on the root of C major
        { 247.0, { 98.0, 123.5, 146.8, 174.6 } }, // on the third of G7
        { 392.0, { 130.8, 164.8, 196.0 } },       // on the fifth of C major
    };
    constexpr double rate = 48000.0;
    PitchDetector detector;
    int allFrames = 0, allOnVoice = 0, allLow = 0;
    for (const auto& c : cases)
        for (double below : { 6.0, 8.0, 10.0 })
        {
            mireltest::SungVoice voice;
            voice.f0 = c.voiceHz;
            voice.vibratoCents = 60.0;
            voice.breathDb = -25.0;
            auto x = voice.render ((int) rate, rate);
            mireltest::addBacking (x, c.chordHz, 3, below, rate);

            const auto v = readVoice (detector, voice, x, rate);
            const int frames = v.frames, onVoice = v.onVoice, low = v.octaveLow;
            allFrames += frames;
            allOnVoice += onVoice;
            allLow += low;
            if (below >= 10.0)
            {
                EXPECT_LE (low, frames / 10) << c.voiceHz << " Hz voice, chord " << below << " dB below";
            }
        }
    EXPECT_GE (allOnVoice, allFrames * 60 / 100) << allOnVoice << " of " << allFrames << " on the voice";
    EXPECT_LE (allLow, allFrames * 25 / 100) << allLow << " of " << allFrames << " an octave or more low";
}

TEST (PitchDetector, VoiceOverABackingChordReadsOnTheVoiceInMostFrames)
{
    // Each voice sings a note of a chord (three partials a note) 8 or 10 dB below it, with
    // vibrato and breath. Where the voice sits an octave above the chord's root, both repeat
    // together at twice the voice's period and the reading tends to fall an octave.
    struct Case
    {
        double voiceHz;
        std::vector<double> chordHz;
        bool openVowel;
    };
    const Case cases[] = {
        { 165.0, { 82.4, 103.8, 123.5 }, false },        // the root of E major, an octave up
        { 294.0, { 146.8, 185.0, 220.0 }, true },        // the root of D major, an octave up
        { 440.0, { 110.0, 130.8, 164.8, 196.0 }, false }, // the root of A minor seventh, two octaves up
    };
    constexpr double rate = 48000.0;
    PitchDetector detector;
    for (const auto& c : cases)
        for (double below : { 8.0, 10.0 })
        {
            mireltest::SungVoice voice;
            voice.f0 = c.voiceHz;
            voice.vibratoCents = 40.0;
            voice.vibratoHz = 5.8;
            voice.openVowel = c.openVowel;
            voice.breathDb = -22.0;
            auto x = voice.render ((int) rate, rate, 7);
            mireltest::addBacking (x, c.chordHz, 3, below, rate);

            const auto v = readVoice (detector, voice, x, rate);
            const int frames = v.frames, onVoice = v.onVoice;
            EXPECT_GE (onVoice, frames * 90 / 100) << c.voiceHz << " Hz voice, chord " << below << " dB below: "
                                                   << onVoice << " of " << frames << " frames on the voice";
        }
}

TEST (PitchDetector, CloseMidVowelIsNotReadAnOctaveUp)
{
    // "eh" at 180-300 Hz: the second harmonic on the low first formant dips under the absolute
    // threshold at half the period, while the period itself repeats almost perfectly.
    constexpr double rate = 48000.0;
    PitchDetector detector;
    for (double f0 : { 180.0, 220.0, 260.0, 300.0 })
    {
        mireltest::SungVoice voice;
        voice.f0 = f0;
        voice.vibratoCents = 40.0;
        voice.vowel = mireltest::closeMidVowelE;
        const auto x = voice.render ((int) rate, rate, 3);

        const auto v = readVoice (detector, voice, x, rate);
        const int frames = v.frames, onVoice = v.onVoice, up = v.octaveUp;
        EXPECT_LE (up, frames * 2 / 100) << f0 << " Hz: " << up << " of " << frames << " an octave up";
        EXPECT_GE (onVoice, frames * 97 / 100) << f0 << " Hz: " << onVoice << " of " << frames << " on the voice";
    }
}

TEST (PitchDetector, VoiceHiddenInBackingMusicIsStillFound)
{
    // Music 6-10 dB below the voice keeps the plain difference at the voice's own period above
    // the voicing limit, or above the dip where voice and music repeat together, in many frames:
    // a tone a minor sixth, a fourth or a major third away (eight partials), or a chord the voice
    // sings a note of. The weighted difference finds the voice there.
    struct Case
    {
        double voiceHz;
        std::vector<double> backingHz;
        int partials;
    };
    const double sixthDown = std::pow (2.0, -8.0 / 12.0), thirdUp = std::pow (2.0, 4.0 / 12.0);
    const Case cases[] = {
        { 330.0, { 247.2 }, 8 },              // a tone a fourth below
        { 247.0, { 164.8 }, 8 },              // a fifth below
        { 262.0, { 262.0 * sixthDown }, 8 },  // a minor sixth below
        { 196.0, { 196.0 * thirdUp }, 8 },    // a major third above
        { 440.0, { 110.0, 130.8, 164.8 }, 3 }, // the root of A minor, two octaves up
        { 349.0, { 87.3, 110.0, 130.8 }, 3 },  // the root of F major, two octaves up
        { 294.0, { 98.0, 123.5, 146.8 }, 3 },  // the fifth of G major, an octave up
        { 196.0, { 65.4, 82.4, 98.0 }, 3 },    // the fifth of C major, an octave up
    };
    constexpr double rate = 48000.0;
    PitchDetector detector;
    int allFrames = 0, allOnVoice = 0;
    for (const auto& c : cases)
        for (double below : { 6.0, 8.0, 10.0 })
        {
            mireltest::SungVoice voice;
            voice.f0 = c.voiceHz;
            voice.vibratoCents = 60.0;
            voice.breathDb = -22.0;
            auto x = voice.render ((int) rate, rate, 11);
            mireltest::addBacking (x, c.backingHz, c.partials, below, rate);

            const auto v = readVoice (detector, voice, x, rate);
            const int frames = v.frames, onVoice = v.onVoice, unvoiced = v.unvoiced;
            allFrames += frames;
            allOnVoice += onVoice;
            EXPECT_LE (unvoiced, frames * 2 / 100) << c.voiceHz << " Hz voice, " << below << " dB: " << unvoiced
                                                   << " of " << frames << " unvoiced";
            EXPECT_GE (onVoice, frames * 75 / 100) << c.voiceHz << " Hz voice, " << below << " dB: " << onVoice
                                                   << " of " << frames << " on the voice";
        }
    EXPECT_GE (allOnVoice, allFrames * 93 / 100) << allOnVoice << " of " << allFrames << " on the voice";
}

TEST (PitchDetector, SilentFramesRestWithTheResultsOfTheirAnalysis)
{
    // Sung phrases with silent gaps shorter and longer than a frame, at a plain and a decimated
    // rate: after every hop a resting detector reads what one that analyses every frame reads.
    struct Row { double rate; double gapSeconds; };
    for (const auto& row : { Row { 48000.0, 0.02 }, Row { 48000.0, 0.5 }, Row { 192000.0, 0.3 } })
    {
        const int phrase = (int) (0.4 * row.rate), gap = (int) (row.gapSeconds * row.rate);
        std::vector<float> x;
        for (double hz : { 196.0, 262.0, 330.0 })
        {
            const auto sung = makeSignal (Wave::voice, hz, 20.0, row.rate, phrase, 30.0);
            x.insert (x.end(), sung.begin(), sung.end());
            x.resize (x.size() + (size_t) gap, 0.0f);
        }
        // In hops, and in blocks that fall across the hops and the decimation.
        for (const int block : { 0, 128, 97 })
        {
            PitchDetector resting, analysing;
            resting.prepare (row.rate);
            analysing.prepare (row.rate);
            analysing.setRestingAllowed (false);
            const int hop = block > 0 ? block : resting.getHopInputSamples();
            int voicedHops = 0;
            for (size_t pos = 0; pos + (size_t) hop <= x.size(); pos += (size_t) hop)
            {
                resting.analyse (x.data() + pos, hop);
                analysing.analyse (x.data() + pos, hop);
                ASSERT_EQ (resting.pitchHz(), analysing.pitchHz()) << row.rate << " at " << pos << " in " << hop;
                ASSERT_EQ (resting.clarity(), analysing.clarity()) << row.rate << " at " << pos << " in " << hop;
                ASSERT_EQ (resting.voiced(), analysing.voiced()) << row.rate << " at " << pos << " in " << hop;
                voicedHops += resting.voiced() ? 1 : 0;
            }
            EXPECT_GT (voicedHops, 10) << row.rate << " in " << hop;
        }
    }
}

/*
 * Renders synthetic voices through VoiceChain block by block and compares the output and the
 * meters with values worked out from the settings. Many tests start from parameters that make the
 * chain a pure delay and then switch on what they examine, so a difference from the delayed input
 * belongs to that stage. prepare must come before process and clears the state; between process
 * calls, fades, echo lines and reverb tails carry on, which several tests use by feeding one chain
 * several signals in a row. Other tests cover sample rates, repeatability, the analysis ring,
 * denormals and allocation.
 */
#include "dsp/VoiceChain.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

using mireltest::allocationCount;
using mireltest::countAllocations;

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr int block = 480;

std::array<EqBand, 6> flatBands()
{
    std::array<EqBand, 6> b {};
    // The bands are switched on at 0 dB, so the EQ is transparent by its gain and not by being
    // off.
    for (auto& band : b)
        band = EqBand { 2, 1000.0f, 0.0f, 0.707f, true };
    return b;
}

std::array<EqBand, 6> defaultBands()
{
    std::array<EqBand, 6> b {};
    for (int i = 0; i < 6; ++i)
        b[(size_t) i] = MultiBandEq::defaultVoiceBand (i);
    return b;
}

// Every stage transparent: the chain is a plain delay.
VoiceChainParams neutral()
{
    VoiceChainParams p;
    p.tuneOn = false;
    p.autotuneAmount = 0.0f;
    // With a range of 0 dB a closed gate takes nothing off, so the threshold can keep its default.
    p.gateRangeDb = 0.0f;
    p.compAmount = 0.0f;
    p.deEssAmount = 0.0f;
    p.reverbMix = 0.0f;
    p.reverbShortMix = 0.0f;
    p.echoMix = 0.0f;
    p.reverbMode = 0;
    p.eqBands = flatBands();
    return p;
}

// Every stage on at typical settings.
VoiceChainParams allOn()
{
    VoiceChainParams p;
    p.autotuneAmount = 80.0f;
    p.scaleMask = 0xAB5; // C major
    p.harmonyOn = true;
    p.voiceFxMode = 4;
    p.reverbShortMix = 15.0f;
    p.echoMix = 20.0f;
    p.reverbMode = 1;
    p.eqBands = defaultBands();
    return p;
}

// A sung-like tone: harmonics of 220 Hz with vibrato, a swell and a little noise.
std::vector<float> voice (int n, double fs, unsigned seed = 5)
{
    // The fixed seed makes the noise the same on each run, so a result can be reproduced.
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-0.01f, 0.01f);
    std::vector<float> x ((size_t) n);
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double t = i / fs;
        // The phase is summed sample by sample because the frequency moves; it swings by 1 %,
        // about 17 cents, 5.5 times a second.
        phase += twoPi * 220.0 * (1.0 + 0.01 * std::sin (twoPi * 5.5 * t)) / fs;
        const double env = 0.25 * (0.6 + 0.4 * std::sin (twoPi * 0.7 * t));
        double s = 0.0;
        for (int h = 1; h <= 6; ++h)
            s += std::sin (h * phase) / h;
        x[(size_t) i] = (float) (env * s) + d (rng);
    }
    return x;
}

std::vector<float> sine (int n, double fs, double hz, float amplitude)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (twoPi * hz * i / fs);
    return x;
}

struct Output
{
    std::vector<float> left, right;
    VoiceChainMeters meters;       // of the last block
    float maxCompressionDb = 0.0f; // largest over the blocks
    float maxDeEssDb = 0.0f;
};

// Runs the whole input through the chain without preparing it, so a second call continues from the
// state the first one left. In mono the chain gets a null right pointer and out.right stays empty.
Output run (VoiceChain& chain, const std::vector<float>& input, const VoiceChainParams& p, bool stereo = true,
            int blockSize = block)
{
    Output out;
    const int n = (int) input.size();
    out.left.assign ((size_t) n, 0.0f);
    if (stereo)
        out.right.assign ((size_t) n, 0.0f);
    for (int i = 0; i < n; i += blockSize)
    {
        const int count = std::min (blockSize, n - i);
        // Fresh meters for each block keep values of an earlier block from standing in for ones
        // not written now.
        out.meters = VoiceChainMeters {};
        chain.process (input.data() + i, out.left.data() + i, stereo ? out.right.data() + i : nullptr, count, p,
                       out.meters);
        out.maxCompressionDb = std::max (out.maxCompressionDb, out.meters.compressorReductionDb);
        out.maxDeEssDb = std::max (out.maxDeEssDb, out.meters.deEsserReductionDb);
    }
    return out;
}

double rms (const std::vector<float>& x, size_t from, size_t to)
{
    double sum = 0.0;
    to = std::min (to, x.size());
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    // The lower bound of 1 gives 0 for an empty range instead of a division by zero.
    return std::sqrt (sum / (double) std::max<size_t> (1, to - from));
}

// Amplitude of one frequency over [from, to) (single-bin DFT).
double toneAmplitude (const std::vector<float>& x, double fs, double hz, size_t from, size_t to)
{
    // Correlating with both cosine and sine makes the result independent of phase. A sine of
    // amplitude A sums to about A x N / 2 over N samples, hence the factor 2 / N; the range should
    // hold whole cycles or many of them.
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        re += x[i] * std::cos (twoPi * hz * (double) i / fs);
        im += x[i] * std::sin (twoPi * hz * (double) i / fs);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) (to - from);
}

// Hard, complete correction to every semitone.
VoiceChainParams hardTune (VoiceChainParams p)
{
    // p arrives by value with the caller's switches, such as bypass, and keeps what is not set
    // here.
    p.tuneOn = true;
    p.autotuneAmount = 100.0f;
    p.retuneSpeed = 0.0f;
    p.humanize = 0.0f;
    p.vibrato = 0.0f;
    p.flexTune = 0.0f;
    p.scaleMask = 0xFFF;
    return p;
}

std::vector<float> impulse (int n, float height = 1.0f)
{
    std::vector<float> x ((size_t) n, 0.0f);
    x[0] = height;
    return x;
}
} // namespace

//==============================================================================
TEST (VoiceChain, NeutralChainIsExactlyItsLatencyDelay)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    for (double fs : rates)
    {
        VoiceChain chain;
        chain.prepare (fs, flatBands());
        EXPECT_EQ (chain.getLatencySamples(), (int) std::lround (0.015 * fs));

        const auto x = voice ((int) fs, fs);
        const auto out = run (chain, x, neutral());
        const int lat = chain.getLatencySamples();
        for (int i = 0; i < lat; ++i)
            ASSERT_EQ (out.left[(size_t) i], 0.0f) << fs;
        // The equality is exact, so a transparent stage has to pass samples on without even a
        // rounding step.
        for (size_t i = (size_t) lat; i < x.size(); ++i)
            ASSERT_EQ (out.left[i], x[i - (size_t) lat]) << fs << " at " << i;
        EXPECT_EQ (out.left, out.right);
    }
}

TEST (VoiceChain, UnusableRateStillGivesAFiniteVoice)
{
    VoiceChain chain;
    chain.prepare (0.0, defaultBands());
    EXPECT_EQ (chain.getLatencySamples(), 720); // the shifter falls back to 48 kHz
    const auto out = run (chain, voice (48000, 48000.0), allOn());
    EXPECT_TRUE (std::all_of (out.left.begin(), out.left.end(), [] (float v) { return std::isfinite (v); }));
}

TEST (VoiceChain, ImpulseLatencyEqualsTheReportedLatency)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    for (double fs : rates)
        for (bool defaultEq : { false, true })
        {
            VoiceChain chain;
            chain.prepare (fs, defaultEq ? defaultBands() : flatBands());
            auto p = neutral();
            // The bands given to prepare are also those in p, so the EQ starts where it should
            // stay and has no change to glide through.
            if (defaultEq)
                p.eqBands = defaultBands();
            const auto out = run (chain, impulse ((int) (0.2 * fs), 0.5f), p);
            const auto peak = std::max_element (out.left.begin(), out.left.end(),
                                                [] (float a, float b) { return std::abs (a) < std::abs (b); });
            // The filters spread the impulse, but its largest sample must stay where the reported
            // delay puts it.
            EXPECT_EQ ((int) (peak - out.left.begin()), chain.getLatencySamples()) << fs << " eq " << defaultEq;
        }
}

TEST (VoiceChain, InstancesSetUpAlikeGiveIdenticalOutput)
{
    const double fs = 48000.0;
    const auto x = voice ((int) (3 * fs), fs);
    const auto p = allOn();

    VoiceChain reference;
    reference.prepare (fs, defaultBands());
    const auto expected = run (reference, x, p);

    // Several instances at once on worker threads, as the take render runs them.
    std::vector<Output> results (4);
    // results has its full size before the threads start, so the references stay valid; each
    // thread writes its own element, and x and p are only read.
    std::vector<std::thread> workers;
    for (auto& r : results)
        workers.emplace_back ([&r, &x, &p, fs] {
            VoiceChain chain;
            chain.prepare (fs, defaultBands());
            r = run (chain, x, p);
        });
    for (auto& w : workers)
        w.join();
    for (const auto& r : results)
    {
        EXPECT_EQ (r.left, expected.left);
        EXPECT_EQ (r.right, expected.right);
    }

    // Preparing again forgets everything: the same input gives the same output again.
    reference.prepare (fs, defaultBands());
    EXPECT_EQ (run (reference, x, p).left, expected.left);
}

TEST (VoiceChain, EchoIsPingPongInStereoAndLeftOnlyInMono)
{
    const double fs = 48000.0;
    auto p = neutral();
    p.echoMix = 50.0f;
    const float first = 0.5f * 0.42f;

    VoiceChain chain;
    chain.prepare (fs, flatBands());
    const int lat = chain.getLatencySamples();
    // At 48 kHz the left tap is at 720 + 15360 = 16080 and the right one at 720 + 16800 = 17520.
    // An echo that went through both lines comes at 32880.
    const size_t tapL = (size_t) (lat + (int) (0.32 * fs)), tapR = (size_t) (lat + (int) (0.35 * fs));
    const size_t backL = (size_t) (lat + (int) (0.35 * fs) + (int) (0.32 * fs));

    const auto stereo = run (chain, impulse ((int) fs), p);
    EXPECT_FLOAT_EQ (stereo.left[tapL], first);
    EXPECT_EQ (stereo.right[tapL], 0.0f);
    EXPECT_FLOAT_EQ (stereo.right[tapR], first);
    EXPECT_EQ (stereo.left[tapR], 0.0f);
    // The second pass multiplies the first echo by 0.36: 0.21 x 0.36 = 0.0756.
    EXPECT_FLOAT_EQ (stereo.left[backL], first * 0.36f); // the right echo crossed back to the left

    VoiceChain monoChain;
    monoChain.prepare (fs, flatBands());
    const auto mono = run (monoChain, impulse ((int) fs), p, false);
    EXPECT_FLOAT_EQ (mono.left[tapL], first);
    EXPECT_EQ (mono.left[tapR], 0.0f); // only the left tap is heard
    // The right line keeps running in mono: its output is not heard directly but still feeds the
    // left line.
    EXPECT_FLOAT_EQ (mono.left[backL], first * 0.36f);
}

TEST (VoiceChain, EchoLevelFollowsEchoMixOrTheReverbMode)
{
    const double fs = 48000.0;
    struct Case
    {
        int reverbMode;
        float echoMix, reverbMix, expectedLevel;
    };
    const Case cases[] = {
        { 3, 0.0f, 40.0f, 0.40f * 0.55f },  // Lush Echo: 0.55 of the long reverb's amount
        { 3, 0.04f, 40.0f, 0.40f * 0.55f }, // echo mix too small to count
        { 2, 0.0f, 40.0f, 0.40f * 0.25f },  // Plate: 0.25
        { 0, 0.0f, 40.0f, 0.0f },           // Room: none
        { 1, 0.0f, 40.0f, 0.0f },           // Hall: none
        { 1, 30.0f, 40.0f, 0.30f },         // the echo mix itself
    };
    for (const auto& c : cases)
    {
        // The echo's share is the difference between the echo switched on and off.
        auto render = [&] (bool echoOn) {
            // Both renders share every setting but echoOn, so the reverb's part of the dry voice
            // cancels in the difference.
            auto p = neutral();
            p.reverbMode = c.reverbMode;
            p.reverbMix = c.reverbMix;
            p.echoMix = c.echoMix;
            p.echoOn = echoOn;
            VoiceChain chain;
            chain.prepare (fs, flatBands());
            run (chain, std::vector<float> ((size_t) (2 * fs), 0.0f), p, false); // fades settle
            return run (chain, impulse ((int) (0.5 * fs), 0.01f), p, false).left;
        };
        const auto on = render (true), off = render (false);
        VoiceChain probe;
        probe.prepare (fs, flatBands());
        const size_t tap = (size_t) (probe.getLatencySamples() + (int) (0.32 * fs));
        const float longReverbDry = 1.0f - 0.15f * c.reverbMix / 100.0f;
        // For Lush Echo at reverb mix 40 this is 0.22 x 0.42 x 0.94, about 0.087. The factor 0.94
        // is there because the echo passes through the long reverb's dry path, which drops by 0.15
        // of the reverb mix.
        EXPECT_NEAR ((on[tap] - off[tap]) / 0.01f, c.expectedLevel * 0.42f * longReverbDry, 0.002f)
            << "mode " << c.reverbMode << " echo mix " << c.echoMix;
    }
}

TEST (VoiceChain, EchoFadesOutAndLaterReplaysWhatWasLeft)
{
    const double fs = 48000.0;
    auto p = neutral();
    p.echoMix = 50.0f;
    VoiceChain chain;
    chain.prepare (fs, flatBands());
    const int lat = chain.getLatencySamples();

    // The impulse goes in; 0.1 s later the echo is switched off and fades with 80 ms.
    auto head = run (chain, impulse ((int) (0.1 * fs)), p, false);
    p.echoOn = false;
    auto rest = run (chain, std::vector<float> ((size_t) (2 * fs), 0.0f), p, false);
    // head already used up 4800 samples, so the echo at 16080 appears at 11280 in rest. By then
    // the fade has run for 0.235 s, which leaves e^(-0.235 / 0.08), about 5 %, between the two
    // limits below.
    const float echo = rest.left[(size_t) (lat + (int) (0.32 * fs) - (int) (0.1 * fs))];
    const float full = 0.5f * 0.42f;
    EXPECT_GT (echo, 0.02f * full);
    EXPECT_LT (echo, 0.15f * full);
    // Exactly 0 after 1 s means that the fade ends at 0 and the echo stops, rather than sinking
    // towards it.
    EXPECT_EQ (rms (rest.left, (size_t) fs, rest.left.size()), 0.0); // stopped: nothing more

    // Switched on again the lines play what they kept.
    p.echoOn = true;
    // The input is silent, so what is heard can come only from the lines' memory.
    const auto again = run (chain, std::vector<float> ((size_t) fs, 0.0f), p, false);
    EXPECT_GT (rms (again.left, 0, again.left.size()), 1e-5);
}

TEST (VoiceChain, BypassAndMuteDecideWhichStagesRun)
{
    const double fs = 48000.0;
    // The order of these values is shared with names and with the columns of Case::expected; a new
    // stage needs its place in all three and a probe in the switch below.
    enum Stage
    {
        correctionStage,
        harmonyStage,
        pitchFxStage,
        gateStage,
        volumeStage,
        fxStage,
        compressorStage,
        eqStage,
        deEsserStage,
        echoStage,
        reverbStage,
        numStages
    };
    const char* names[] = { "correction", "harmony", "pitch effect", "gate", "volume", "filter effect", "compressor", "eq", "de-esser", "echo", "reverb" };

    // Whether a stage acted on its probe signal with these switches.
    auto acts = [&] (Stage stage, bool bypass, bool muted) {
        // The other stages stay transparent, so the probe answers for one stage alone.
        auto p = neutral();
        p.bypass = bypass;
        p.inputMuted = muted;
        std::vector<float> x;
        VoiceChain chain;
        chain.prepare (fs, flatBands());
        const size_t lat = (size_t) chain.getLatencySamples();
        switch (stage)
        {
            case correctionStage: // a tone 30 cents sharp of A3
            {
                p = hardTune (p);
                x = sine ((int) fs, fs, 220.0 * std::pow (2.0, 30.0 / 1200.0), 0.3f);
                // The tone is 30 cents sharp, so full correction shows about -30 cents, well past
                // the limit of -20.
                return run (chain, x, p).meters.correctionCents < -20.0f;
            }
            case harmonyStage: // an octave up at full mix
            {
                p.harmonyOn = true;
                p.harmonyVoice = 4;
                p.harmonyMix = 100.0f;
                p.scaleMask = 0xFFF;
                x = sine ((int) fs, fs, 220.0, 0.3f);
                const auto out = run (chain, x, p);
                // Only the second half is measured, which leaves time for the start of the voice
                // to settle.
                return toneAmplitude (out.left, fs, 440.0, x.size() / 2, x.size()) > 0.05;
            }
            case pitchFxStage: // Chipmunk: 7 semitones up without correction
            {
                p.voiceFxMode = 7;
                x = sine ((int) fs, fs, 220.0, 0.3f);
                const auto out = run (chain, x, p);
                return toneAmplitude (out.left, fs, 220.0 * std::pow (2.0, 7.0 / 12.0), x.size() / 2, x.size()) > 0.1;
            }
            case gateStage: // a -50 dB tone under a -30 dB threshold
            {
                p.gateThreshDb = -30.0f;
                p.gateRangeDb = -100.0f;
                x = sine ((int) fs, fs, 440.0, 0.003f);
                const auto out = run (chain, x, p);
                return rms (out.left, x.size() / 2, x.size()) < 0.1 * rms (x, x.size() / 2, x.size());
            }
            case volumeStage:
            {
                p.micVolume = 0.5f;
                x = sine ((int) fs, fs, 440.0, 0.1f);
                const auto out = run (chain, x, p);
                return std::abs (rms (out.left, x.size() / 2, x.size()) / rms (x, 0, x.size()) - 0.5) < 0.01;
            }
            case fxStage: // PK Megaphone cuts a 100 Hz tone
            {
                p.voiceFxMode = 9;
                x = sine ((int) fs, fs, 100.0, 0.5f);
                const auto out = run (chain, x, p);
                return rms (out.left, x.size() / 2, x.size()) < 0.5 * rms (x, 0, x.size());
            }
            case compressorStage:
            {
                p.compAmount = 100.0f;
                p.compThreshDb = -30.0f;
                x = sine ((int) fs, fs, 440.0, 0.5f);
                return run (chain, x, p).maxCompressionDb > 3.0f;
            }
            case eqStage: // +12 dB at 1 kHz
            {
                p.eqBands[3] = EqBand { 2, 1000.0f, 12.0f, 1.0f, true };
                x = sine ((int) fs, fs, 1000.0, 0.05f);
                const auto out = run (chain, x, p);
                // The chain was prepared flat, so the EQ has to move to the new gain first; +12 dB
                // is a factor of 3.98, and 3 leaves a margin.
                return rms (out.left, x.size() / 2, x.size()) > 3.0 * rms (x, 0, x.size());
            }
            case deEsserStage:
            {
                p.deEssAmount = 100.0f;
                x = sine ((int) fs, fs, 7000.0, 0.3f);
                return run (chain, x, p).maxDeEssDb > 1.0f;
            }
            case echoStage:
            {
                p.echoMix = 50.0f;
                const auto out = run (chain, impulse ((int) fs, 0.5f), p);
                // A working echo gives 0.5 x 0.5 x 0.42 = 0.105 here.
                return std::abs (out.left[lat + (size_t) (0.32 * fs)]) > 0.05f;
            }
            case reverbStage:
            {
                p.reverbMix = 100.0f;
                p.reverbMode = 1;
                const auto out = run (chain, impulse ((int) fs, 0.5f), p);
                // The window starts 50 ms after the delayed impulse, so the dry signal cannot
                // count as reverb.
                return rms (out.left, lat + (size_t) (0.05 * fs), lat + (size_t) (0.3 * fs)) > 1e-4;
            }
            default: return false;
        }
    };

    struct Case
    {
        const char* name;
        bool bypass, muted;
        bool expected[numStages];
    };
    // correction, harmony, pitch effect, gate, volume, filter effect, compressor, eq, de-esser, echo, reverb
    const Case cases[] = {
        { "normal", false, false, { true, true, true, true, true, true, true, true, true, true, true } },
        { "bypass", true, false, { false, false, false, true, true, false, false, false, false, false, false } },
        { "muted", false, true, { false, false, false, true, true, false, true, true, true, true, true } },
        { "bypass and muted", true, true, { false, false, false, true, true, false, false, false, false, false, false } },
    };
    // bypass leaves the gate and the volume as the only stages at work, and it wins over mute.
    // inputMuted does not silence the voice here: it switches off correction, harmony, pitch
    // effect and filter effect, and the rest keeps running.
    for (const auto& c : cases)
        for (int s = 0; s < numStages; ++s)
            EXPECT_EQ (acts ((Stage) s, c.bypass, c.muted), c.expected[s]) << c.name << ": " << names[s];
}

TEST (VoiceChain, CorrectionPullsASharpToneOntoItsNote)
{
    const double fs = 48000.0;
    VoiceChain chain;
    chain.prepare (fs, flatBands());
    const auto x = sine ((int) (1.5 * fs), fs, 220.0 * std::pow (2.0, 30.0 / 1200.0), 0.3f);
    const auto out = run (chain, x, hardTune (neutral()));
    // A3 (220 Hz) is note 57, and 30 cents are 0.3 of a semitone; the frequency is 220 x 2^(0.3 /
    // 12), about 223.8 Hz.
    EXPECT_NEAR (out.meters.detectedNote, 57.3f, 0.05f);
    EXPECT_NEAR (out.meters.detectedHz, 223.8f, 0.5f);
    EXPECT_FLOAT_EQ (out.meters.targetNote, 57.0f);
    EXPECT_NEAR (out.meters.correctionCents, -30.0f, 2.0f);
    EXPECT_TRUE (chain.isPitchTracked());

    // The voice leaves the chain at the note itself.
    PitchDetector detector;
    detector.prepare (fs);
    // Only the last 0.5 s, samples 48000 to 71999, is analysed, after the correction has settled.
    detector.analyse (out.left.data() + (size_t) fs, (int) (0.5 * fs));
    ASSERT_TRUE (detector.voiced());
    EXPECT_NEAR (1200.0 * std::log2 (detector.pitchHz() / 220.0), 0.0, 4.0);
}

TEST (VoiceChain, ReverbSendsFadeAndTailsRingOut)
{
    const double fs = 48000.0;
    auto p = neutral();
    p.reverbMix = 60.0f;
    p.reverbShortMix = 30.0f;
    p.reverbMode = 3;
    VoiceChain chain;
    chain.prepare (fs, flatBands());
    EXPECT_EQ (chain.getShortReverb().getMode(), 0);

    run (chain, voice ((int) fs, fs), p);
    EXPECT_EQ (chain.getLongReverb().getMode(), 3);
    EXPECT_NEAR (chain.getLongReverb().getSendSmoothed(), 0.6f, 1e-3f);
    EXPECT_NEAR (chain.getShortReverb().getSendSmoothed(), 0.3f, 1e-3f);

    // REVERB_ON off: both sends glide to exactly 0 and the output becomes exactly dry
    // while the tails decay inside.
    p.reverbOn = false;
    // A send that only decayed would leave a trace in the output; the 3 s let both reach exactly
    // 0, where the dry level is back at 1 too.
    run (chain, std::vector<float> ((size_t) (3 * fs), 0.0f), p);
    EXPECT_EQ (chain.getLongReverb().getSendSmoothed(), 0.0f);
    EXPECT_EQ (chain.getShortReverb().getSendSmoothed(), 0.0f);
    const auto x = voice ((int) fs, fs, 9);
    const auto out = run (chain, x, p);
    const size_t lat = (size_t) chain.getLatencySamples();
    for (size_t i = lat; i < x.size(); i += 13)
        ASSERT_EQ (out.left[i], x[i - lat]) << i;
}

TEST (VoiceChain, LoudVoiceReportsTheDucking)
{
    const double fs = 48000.0;
    auto p = neutral();
    p.reverbMix = 50.0f;
    p.reverbMode = 3; // ducks 8 dB
    VoiceChain chain;
    chain.prepare (fs, flatBands());
    const auto out = run (chain, sine ((int) fs, fs, 300.0, 0.5f), p);
    EXPECT_NEAR (out.meters.reverbDuckDb, 8.0f, 0.1f);
    EXPECT_FLOAT_EQ (out.meters.gateGain, 1.0f);
}

TEST (VoiceChain, AnalysisRingReceivesTheEqualisedVoice)
{
    const double fs = 48000.0;
    VoiceChain chain;
    chain.prepare (fs, flatBands());
    // Atomics cannot be copied, so the vector is built at its full size and then filled.
    std::vector<std::atomic<float>> ring (VoiceChain::analysisRingSize);
    for (auto& v : ring)
        v = -1.0f;
    std::atomic<int> index { 4090 };
    const auto x = voice (1000, fs);
    std::vector<float> left (1000);
    VoiceChainMeters meters;
    chain.process (x.data(), left.data(), nullptr, 1000, neutral(), meters, ring.data(), &index);
    EXPECT_EQ (index.load(), (4090 + 1000) % 4096);
    // Neutral output is 0 for the first 720 samples, so the -1 filled in before is what tells a
    // written 0 from an untouched slot.
    EXPECT_EQ (ring[4090].load(), left[0]);
    // Slots 4090 to 4095 take six samples, so the seventh goes to slot 0 and the last to (5090 mod
    // 4096) - 1 = 993.
    EXPECT_EQ (ring[0].load(), left[6]); // wrapped
    EXPECT_EQ (ring[(size_t) index.load() - 1].load(), left[999]);
}

TEST (VoiceChain, LfoOffsetLetsAChunkMatchAContinuousRender)
{
    const double fs = 48000.0;
    auto p = neutral();
    p.reverbMix = 70.0f;
    p.reverbShortMix = 40.0f;
    p.reverbMode = 1;
    // 101600 samples; an offset that ended within a hop would put the two chains' detector
    // analyses at different places in the voice.
    const int offset = 254 * 400; // whole detector hops

    VoiceChain continuous, chunk;
    continuous.prepare (fs, flatBands());
    chunk.prepare (fs, flatBands());
    // The continuous render reaches the chunk's start with closed sends, as a fresh chain starts.
    auto closed = p;
    closed.reverbMix = closed.reverbShortMix = 0.0f;
    // Silence with closed sends leaves the reverbs empty, so apart from the time that has passed
    // the chain is like a fresh one; lfoOffset makes up for that time in the other chain.
    run (continuous, std::vector<float> ((size_t) offset, 0.0f), closed);
    chunk.lfoOffset = offset;

    const auto x = voice ((int) fs, fs);
    const auto a = run (continuous, x, p), b = run (chunk, x, p);
    // The offset is used up by processing; if it stayed set, it could be applied again in a later
    // block.
    EXPECT_EQ (chunk.lfoOffset, 0);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (VoiceChain, TinyInputsGiveNoDenormalsOrNaN)
{
    const double fs = 48000.0;
    // 1e-38 is already below the smallest normal float, about 1.18e-38, and 1e-44 is only a few
    // steps above 0, so the input itself holds denormals, which the chain must not pass on.
    const float levels[] = { 1e-12f, 1e-25f, 1e-38f, 1e-44f };
    for (float level : levels)
    {
        VoiceChain chain;
        chain.prepare (fs, defaultBands());
        auto x = voice ((int) fs, fs);
        for (auto& v : x)
            v *= level;
        const auto out = run (chain, x, allOn());
        for (size_t i = 0; i < out.left.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << level;
            ASSERT_NE (std::fpclassify (out.left[i]), FP_SUBNORMAL) << level << " at " << i;
            ASSERT_NE (std::fpclassify (out.right[i]), FP_SUBNORMAL) << level << " at " << i;
        }
    }
}

TEST (VoiceChain, ProcessDoesNotAllocate)
{
    const double fs = 48000.0;
    VoiceChain chain;
    chain.prepare (fs, defaultBands());
    const auto x = voice (4096 * 8, fs);
    // The buffers are made before counting starts, so their own allocations do not show up in the
    // total.
    std::vector<float> left (4096), right (4096);
    std::vector<std::atomic<float>> ring (4096);
    std::atomic<int> index { 0 };
    auto p = allOn();
    countAllocations = true;
    allocationCount = 0;
    for (int b = 0; b < 8; ++b)
    {
        p.reverbMode = b % 4; // mode changes redesign without allocating
        // The effect alternates between 10 and 9, and the null right pointer for b = 0, 3 and 6
        // puts mono blocks among the stereo ones.
        p.voiceFxMode = (b % 2) ? 9 : 10;
        VoiceChainMeters meters;
        chain.process (x.data() + b * 4096, left.data(), (b % 3) ? right.data() : nullptr, 4096, p, meters,
                       ring.data(), &index);
    }
    // Counting stops before the expectation, so what the test framework allocates is left out.
    countAllocations = false;
    EXPECT_EQ (allocationCount, 0);
}

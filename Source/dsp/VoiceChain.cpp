#include "dsp/VoiceChain.h"
#include "dsp/RestingBlocks.h"
#include "dsp/NonFinite.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Glides toward a 0/1 goal and lands on it exactly, so a faded-out send becomes exactly 0.
float fadeToward (float value, float goal, float factor) noexcept
{
    value += (goal - value) * factor;
    return std::abs (goal - value) < 1e-6f ? goal : value;
}
} // namespace

VoiceChain::VoiceChain() = default;

void VoiceChain::prepare (double newRate, const std::array<EqBand, numEqBands>& bands)
{
    sampleRate = newRate;
    detector.prepare (sampleRate);

    PitchCorrection::configureTuneShifter (tuneShifter);
    tuneShifter.prepare (sampleRate);
    harmonyShifter.prepare (sampleRate);
    correction.prepare (sampleRate);

    gate.prepare (sampleRate);
    compressor.prepare (sampleRate);
    deEsser.prepare (sampleRate);
    state = {};

    {
        const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
        const double k = std::tan (pi * std::min (65.0, 0.45 * fs) / fs);
        const double q = 1.0 / 0.707;
        const double d = 1.0 / (1.0 + q * k + k * k);
        inputHighPass.reset();
        inputHighPass.setCoefficients ({ d, -2.0 * d, d, 1.0, 2.0 * d * (k * k - 1.0), d * (1.0 - q * k + k * k) });
    }

    eq.prepare (sampleRate);
    for (int i = 0; i < numEqBands; ++i)
        eq.bands[(size_t) i] = bands[(size_t) i];
    eq.reset();

    const int echoLength = std::max (1, (int) (1.5 * sampleRate));
    echoLeft.assign ((size_t) echoLength, 0.0f);
    echoRight.assign ((size_t) echoLength, 0.0f);
    echoTapLeft = std::max (0, (int) (0.32 * sampleRate));
    echoTapRight = std::max (0, (int) (0.35 * sampleRate));

    // Sends start closed and glide open, as in a fresh chain.
    shortReverb.send = longReverb.send = 0.0f;
    shortReverb.prepare (sampleRate);
    shortReverb.settings = ReverbSettings::forMode (0);
    shortReverb.mode = 0;
    shortReverb.design();
    longReverb.prepare (sampleRate);

    fx.prepare (sampleRate);
}

void VoiceChain::reset() noexcept
{
    detector.reset();
    tuneShifter.reset();
    correction.reset();
    harmonyShifter.reset();
    gate.reset();
    compressor.reset();
    eq.reset();
    deEsser.reset();
    fx.reset();
    inputHighPass.reset();
    std::fill (echoLeft.begin(), echoLeft.end(), 0.0f);
    std::fill (echoRight.begin(), echoRight.end(), 0.0f);
    // Sends start closed and glide open, as after prepare().
    shortReverb.send = longReverb.send = 0.0f;
    shortReverb.reset();
    longReverb.reset();
    state = {};
}

void VoiceChain::process (const float* input, float* outLeft, float* outRight, int n, const VoiceChainParams& params,
                          VoiceChainMeters& meters, std::atomic<float>* analysisRing, std::atomic<int>* analysisWriteIndex) noexcept
{
    if (input == nullptr || outLeft == nullptr || n <= 0)
        return;
    const mirel::dsp::FiniteBlockGuard guard (*this, outLeft, outRight, n, mirel::dsp::allFinite (input, n));
    if (guard.skip)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const bool bypass = params.bypass;

    // The EQ's targets; its bands glide to them.
    for (int i = 0; i < numEqBands; ++i)
        eq.bands[(size_t) i] = params.eqBands[(size_t) i];

    if (lfoOffset > 0 && ! state.started)
    {
        detector.advanceRunningPosition (lfoOffset);
        tuneShifter.advanceRunningPosition (lfoOffset);
        harmonyShifter.advanceRunningPosition (lfoOffset);
    }
    state.started = true;

    detector.analyse (input, n);
    const auto control = correction.update ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, n,
                                            tuneShifter, harmonyShifter);

    const bool compressing = setDynamics (params);
    runSampleLoop (input, outLeft, n, params.micVolume, compressing);
    runVoiceEffects (outLeft, n, params);
    correction.finishBlock();

    meters.gateGain = gate.state.gateGainValue;
    meters.compressorReductionDb = compressing ? compressor.state.compReductionDb : 0.0f;
    // The voice is mono up to the echo: the EQ and the de-esser run on one channel, which is
    // then copied (both would treat two equal channels alike).
    if (! bypass)
        eq.process (outLeft, nullptr, n);
    writeAnalysisRing (outLeft, n, analysisRing, analysisWriteIndex);
    meters.deEsserReductionDb = runDeEsser (outLeft, nullptr, n, params);
    if (outRight != nullptr)
        std::copy (outLeft, outLeft + n, outRight);

    const Sends sends = updateSends (params, n);
    if (! bypass && sends.echo > 0.0005f && ! echoLeft.empty())
        runEcho (outLeft, outRight, n, sends.echo);
    runReverbs (outLeft, outRight, n, params, sends.reverb);

    meters.reverbDuckDb = std::max (shortReverb.getDuckDb(), longReverb.getDuckDb());
    meters.detectedHz = control.detectedHz;
    meters.detectedNote = control.detectedNote;
    meters.correctionCents = control.correctionCents;
    meters.targetNote = control.targetNote;
}

// Gate and compressor settings for the block; returns whether the compressor runs.
bool VoiceChain::setDynamics (const VoiceChainParams& params) noexcept
{
    gate.setParameters (params.gateThreshDb, params.gateRangeDb);
    compressor.setParameters (params.compAmount, params.compMode, params.compThreshDb, params.compRatio,
                              params.compMakeupDb, params.makeupCapDb, params.bypass);
    return compressor.isActive();
}

// The gate, then the tune shifter and harmony sample by sample (a resting shifter takes silence a
// chunk at a time), then the compressor and the volume over the block. The gate runs also under
// bypass.
void VoiceChain::runSampleLoop (const float* input, float* out, int n, float micVolume, bool compressing) noexcept
{
    const bool harmony = correction.isHarmonyRunning();
    constexpr int chunk = 256;
    float gated[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int count = std::min (chunk, n - start);
        if (! gate.processSilence (input + start, gated, count))
            for (int i = 0; i < count; ++i)
                gated[i] = input[start + i] * gate.processSample (input[start + i]);
        float* y = out + start;
        // A resting shifter gives +0 for silence.
        if (! harmony && tuneShifter.processSilence (gated, count))
        {
            std::fill (y, y + count, 0.0f);
            continue;
        }
        for (int i = 0; i < count; ++i)
        {
            const float x = gated[i];
            float v = tuneShifter.process (x);
            if (harmony)
                v += harmonyShifter.process (x) * correction.nextHarmonyLevel();
            y[i] = v;
        }
    }
    if (compressing)
        compressor.processBlock (out, n);
    const float volume = state.volume;
    if (mirel::dsp::sameBits (volume + (micVolume - volume) * 0.005f, volume))
    {
        // The volume has arrived: every step leaves it where it is.
        for (int i = 0; i < n; ++i)
            out[i] *= volume;
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        state.volume += (micVolume - state.volume) * 0.005f;
        out[i] *= state.volume;
    }
}

// The filter voice effects; bypass and muted input leave them to start from cleared filters.
void VoiceChain::runVoiceEffects (float* out, int n, const VoiceChainParams& params) noexcept
{
    if (! params.bypass && ! params.inputMuted && voicefx::usesFilters (params.voiceFxMode))
        fx.process (out, n, params.voiceFxMode);
    else
        fx.forget();
}

// The equalised voice for the EQ graph.
void VoiceChain::writeAnalysisRing (const float* out, int n, std::atomic<float>* analysisRing,
                                    std::atomic<int>* analysisWriteIndex) noexcept
{
    if (analysisRing == nullptr || analysisWriteIndex == nullptr)
        return;
    int w = analysisWriteIndex->load (std::memory_order_relaxed);
    w = ((w % analysisRingSize) + analysisRingSize) % analysisRingSize;
    for (int i = 0; i < n; ++i)
    {
        analysisRing[w].store (out[i], std::memory_order_relaxed);
        w = (w + 1) % analysisRingSize;
    }
    analysisWriteIndex->store (w, std::memory_order_release);
}

// Returns the block's largest reduction, 0 under bypass.
float VoiceChain::runDeEsser (float* left, float* right, int n, const VoiceChainParams& params) noexcept
{
    deEsser.setAmount (params.deEssAmount);
    if (params.bypass)
        return 0.0f;
    deEsser.process (left, right, n);
    return deEsser.getPeakReductionDb();
}

// The reverb and echo sends. Switching either off fades it over 80 ms; reverb modes 3 and 2
// ("Lush Echo" and "Plate") add some echo of their own while the echo itself is off.
VoiceChain::Sends VoiceChain::updateSends (const VoiceChainParams& params, int n) noexcept
{
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const float fadeFactor = (float) (1.0 - std::exp (-((double) n / fs) / 0.08));
    state.reverbOnFade = fadeToward (state.reverbOnFade, params.reverbOn ? 1.0f : 0.0f, fadeFactor);
    state.echoOnFade = fadeToward (state.echoOnFade, params.echoOn ? 1.0f : 0.0f, fadeFactor);

    Sends sends;
    sends.reverb = state.reverbOnFade * params.reverbMix / 100.0f;
    if (state.echoOnFade * params.echoMix > 0.05f)
        sends.echo = state.echoOnFade * params.echoMix / 100.0f;
    else if (params.reverbMode == 3)
        sends.echo = sends.reverb * state.echoOnFade * 0.55f;
    else if (params.reverbMode == 2)
        sends.echo = sends.reverb * state.echoOnFade * 0.25f;
    return sends;
}

// The short reverb, always the Room, then the long reverb in the chosen mode.
void VoiceChain::runReverbs (float* left, float* right, int n, const VoiceChainParams& params,
                             float reverbAmount) noexcept
{
    const bool bypass = params.bypass;
    if (shortReverb.getMode() != 0)
    {
        shortReverb.settings = ReverbSettings::forMode (0);
        shortReverb.mode = 0;
        shortReverb.design();
    }
    if (lfoOffset > 0)
        shortReverb.advanceOscillators (lfoOffset);
    shortReverb.send = bypass ? 0.0f : std::clamp (state.reverbOnFade * params.reverbShortMix / 100.0f, 0.0f, 1.0f);
    shortReverb.process (left, right, n);

    longReverb.setMode (params.reverbMode);
    if (lfoOffset > 0)
        longReverb.advanceOscillators (lfoOffset);
    lfoOffset = 0;
    longReverb.send = (bypass || reverbAmount < 0.0f) ? 0.0f : std::min (1.0f, reverbAmount);
    longReverb.process (left, right, n);
}

void VoiceChain::runEcho (float* left, float* right, int n, float level) noexcept
{
    const int length = (int) echoLeft.size();
    const float gain = level * 0.42f;
    int w = state.echoWrite;
    int readLeft = ((w - echoTapLeft) % length + length) % length;
    int readRight = ((w - echoTapRight) % length + length) % length;
    for (int i = 0; i < n; ++i)
    {
        const float tapL = echoLeft[(size_t) readLeft];
        const float tapR = echoRight[(size_t) readRight];
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;
        echoLeft[(size_t) w] = inL + 0.36f * tapR;
        echoRight[(size_t) w] = inR + 0.36f * tapL;
        left[i] += gain * tapL;
        if (right != nullptr)
            right[i] += gain * tapR;
        if (++w >= length)
            w = 0;
        if (++readLeft >= length)
            readLeft = 0;
        if (++readRight >= length)
            readRight = 0;
    }
    state.echoWrite = w;
}

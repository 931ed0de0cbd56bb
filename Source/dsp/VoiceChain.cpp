#include "dsp/VoiceChain.h"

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
    volume = 1.0f;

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
    eq.updateCoefficients();

    const int echoLength = std::max (1, (int) (1.5 * sampleRate));
    echoLeft.assign ((size_t) echoLength, 0.0f);
    echoRight.assign ((size_t) echoLength, 0.0f);
    echoWrite = 0;
    echoTapLeft = std::max (0, (int) (0.32 * sampleRate));
    echoTapRight = std::max (0, (int) (0.35 * sampleRate));
    reverbOnFade = echoOnFade = 1.0f;

    // Sends start closed and glide open, as in a fresh chain.
    shortReverb.send = longReverb.send = 0.0f;
    shortReverb.prepare (sampleRate);
    shortReverb.settings = ReverbSettings::forMode (0);
    shortReverb.mode = 0;
    shortReverb.design();
    longReverb.prepare (sampleRate);

    fx.prepare (sampleRate);
}

void VoiceChain::process (const float* input, float* outLeft, float* outRight, int n, const VoiceChainParams& params,
                          VoiceChainMeters& meters, float* analysisRing, std::atomic<int>* analysisWriteIndex) noexcept
{
    if (input == nullptr || outLeft == nullptr || n <= 0)
        return;

    const juce::ScopedNoDenormals noDenormals;
    const bool bypass = params.bypass;
    const bool muted = params.inputMuted;

    // 1-2. EQ targets (they glide) and pitch detection.
    for (int i = 0; i < numEqBands; ++i)
        eq.bands[(size_t) i] = params.eqBands[(size_t) i];
    detector.analyse (input, n);

    // 3. Correction and harmony control: both shifters' settings for this block.
    const auto control = correction.update ({ detector.pitchHz(), detector.clarity(), detector.voiced() }, params, n,
                                            tuneShifter, harmonyShifter);

    // 4. Gate and compressor settings.
    gate.setParameters (params.gateThreshDb, params.gateRangeDb);
    compressor.setParameters (params.compAmount, params.compMode, params.compThreshDb, params.compRatio,
                              params.compMakeupDb, params.makeupCapDb, bypass);
    const bool compressing = compressor.isActive();

    // 5. The sample loop. The gate runs also under bypass.
    const bool harmony = correction.isHarmonyRunning();
    for (int i = 0; i < n; ++i)
    {
        const float x = input[i] * gate.processSample (input[i]);
        float y = tuneShifter.process (x);
        if (harmony)
            y += harmonyShifter.process (x) * correction.nextHarmonyLevel();
        if (compressing)
            y = compressor.processSample (y);
        volume += (params.micVolume - volume) * 0.005f;
        outLeft[i] = y * volume;
    }

    // 6. Filter voice effects.
    if (! bypass && ! muted && voicefx::usesFilters (params.voiceFxMode))
        fx.process (outLeft, n, params.voiceFxMode);
    else
        fx.forget();

    // 7. The harmony voice stops once it is no longer requested and has faded out.
    correction.finishBlock();

    // 8-9. Meters; the voice is mono up to here.
    meters.gateGain = gate.gateGainValue;
    meters.compressorReductionDb = compressing ? compressor.compReductionDb : 0.0f;
    if (outRight != nullptr)
        std::copy (outLeft, outLeft + n, outRight);

    // 10. Equaliser.
    if (! bypass)
        eq.process (outLeft, outRight, n);

    // 11. Analysis ring for the EQ graph.
    if (analysisRing != nullptr && analysisWriteIndex != nullptr)
    {
        int w = analysisWriteIndex->load (std::memory_order_relaxed);
        w = ((w % analysisRingSize) + analysisRingSize) % analysisRingSize;
        for (int i = 0; i < n; ++i)
        {
            analysisRing[w] = outLeft[i];
            w = (w + 1) % analysisRingSize;
        }
        analysisWriteIndex->store (w, std::memory_order_release);
    }

    // 12. De-esser.
    deEsser.setAmount (params.deEssAmount);
    if (! bypass)
    {
        deEsser.process (outLeft, outRight, n);
        meters.deEsserReductionDb = deEsser.getPeakReductionDb();
    }
    else
    {
        meters.deEsserReductionDb = 0.0f;
    }

    // 13. Send levels.
    const double fs = sampleRate > 0.0 ? sampleRate : 48000.0;
    const float fadeFactor = (float) (1.0 - std::exp (-((double) n / fs) / 0.08));
    reverbOnFade = fadeToward (reverbOnFade, params.reverbOn ? 1.0f : 0.0f, fadeFactor);
    echoOnFade = fadeToward (echoOnFade, params.echoOn ? 1.0f : 0.0f, fadeFactor);
    const float reverbAmount = reverbOnFade * params.reverbMix / 100.0f;
    float echoLevel = 0.0f;
    if (echoOnFade * params.echoMix > 0.05f)
        echoLevel = echoOnFade * params.echoMix / 100.0f;
    else if (params.reverbMode == 3)
        echoLevel = reverbAmount * echoOnFade * 0.55f;
    else if (params.reverbMode == 2)
        echoLevel = reverbAmount * echoOnFade * 0.25f;

    // 14. Ping-pong echo.
    if (! bypass && echoLevel > 0.0005f && ! echoLeft.empty())
        runEcho (outLeft, outRight, n, echoLevel);

    // 15. Short reverb, always the Room.
    if (shortReverb.getMode() != 0)
    {
        shortReverb.settings = ReverbSettings::forMode (0);
        shortReverb.mode = 0;
        shortReverb.design();
    }
    if (lfoOffset > 0)
        shortReverb.advanceOscillators (lfoOffset);
    shortReverb.send = bypass ? 0.0f : std::clamp (reverbOnFade * params.reverbShortMix / 100.0f, 0.0f, 1.0f);
    shortReverb.process (outLeft, outRight, n);

    // 16. Long reverb, the chosen mode.
    longReverb.setMode (params.reverbMode);
    if (lfoOffset > 0)
        longReverb.advanceOscillators (lfoOffset);
    lfoOffset = 0;
    longReverb.send = (bypass || reverbAmount < 0.0f) ? 0.0f : std::min (1.0f, reverbAmount);
    longReverb.process (outLeft, outRight, n);

    // 17. Remaining meters.
    meters.reverbDuckDb = std::max (shortReverb.getDuckDb(), longReverb.getDuckDb());
    meters.detectedHz = control.detectedHz;
    meters.detectedNote = control.detectedNote;
    meters.correctionCents = control.correctionCents;
    meters.targetNote = control.targetNote;
}

void VoiceChain::runEcho (float* left, float* right, int n, float level) noexcept
{
    const int length = (int) echoLeft.size();
    const float gain = level * 0.42f;
    int w = echoWrite;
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
    echoWrite = w;
}

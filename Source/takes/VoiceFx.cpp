/*
 * Applies the exciter, the doubler and the per-region reverb and echo sends to a stereo voice in
 * place. Settings come from the chain's JSON and regions from the take's edit, with region times
 * turned into sample positions. VoiceFxProcessor::prepare must run first: it sizes every buffer
 * and clears the filters, so process allocates nothing. The doubler's delays and the region
 * weights follow the absolute position, but filters, rings and reverb carry state from call to
 * call, so blocks have to arrive in order. The harmony settings are only read here, and the
 * harmony note is worked out separately from the edited pitch.
 */
#include "takes/VoiceFx.h"
#include "dsp/PitchCorrection.h"
#include "services/JsonFields.h"
#include "takes/analysis/PitchAnalysis.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

float limitedMember (const juce::var& chain, const char* key, float low, float high, float fallback)
{
    const auto value = chain.getProperty (key, juce::var());
    if (value.isVoid())
        return fallback;
    // The fallback also passes through the limits when the member exists but gives no usable
    // number.
    return (float) juce::jlimit ((double) low, (double) high, jsonNumber (value, fallback));
}

int powerOfTwoAtLeast (int n)
{
    int size = 1;
    while (size < n)
        size <<= 1;
    return size;
}
} // namespace

VoiceFx readVoiceFx (const juce::var& chain)
{
    VoiceFx fx;
    if (! isJsonObject (chain))
        return fx;
    fx.doubler = limitedMember (chain, "X_DOUBLER", 0.0f, 100.0f, 0.0f);
    fx.exciter = limitedMember (chain, "X_EXCITER", 0.0f, 100.0f, 0.0f);
    fx.harmony = (int) std::lround (limitedMember (chain, "X_HARMONY", 0.0f, 5.0f, 0.0f));
    fx.harmonyMix = limitedMember (chain, "X_HARMONY_MIX", 0.0f, 100.0f, 50.0f);
    return fx;
}

std::vector<RegionSend> buildRegionSends (const TakeEdit& edit, double sampleRate)
{
    std::vector<RegionSend> sends;
    // Regions that send nothing are left out, so an empty list later means there is no send work
    // at all. A start of 1.5 at 48000 Hz becomes sample 72000, and a send of 40 becomes 0.4.
    for (const auto& r : edit.regions)
        if (r.reverbSend > 0.0f || r.echoSend > 0.0f)
            sends.push_back ({ (juce::int64) std::llround (sampleRate * r.start), (juce::int64) std::llround (sampleRate * r.end),
                               r.reverbSend / 100.0f, r.echoSend / 100.0f });
    return sends;
}

int pitchanalysis::Note::harmonyMidi (const TakeEdit& edit, const KeyScale& key, int interval) const
{
    double x = centerMidi;
    // The harmony follows the note as edited, not as sung. With a centre of 60.4 that snaps to 60,
    // a shift of 100 cents and a correction of 50, x is 60.4 + 1 - 0.2 = 61.2.
    if (const auto* noteEdit = edit.findNoteEdit (id))
        x = centerMidi + noteEdit->pitchShiftCents / 100.0
            + ((double) key.snapToKey (centerMidi) - centerMidi) * noteEdit->centerCorrection / 100.0;
    return harmonyNote ((int) std::lround (x - key.offset), interval, key.mask);
}

void VoiceFxProcessor::HighPass::design (double hz, double sampleRate)
{
    // Second-order Butterworth high-pass: the division by the square root of 2 sets its Q to
    // 0.707. All coefficients are divided by a0 here, so run needs no division.
    const double w = twoPi * hz / sampleRate;
    const double alpha = std::sin (w) / std::sqrt (2.0);
    const double a0 = 1.0 + alpha;
    b0 = b2 = (1.0 + std::cos (w)) / 2.0 / a0;
    b1 = -(1.0 + std::cos (w)) / a0;
    a1 = -2.0 * std::cos (w) / a0;
    a2 = (1.0 - alpha) / a0;
    s1 = s2 = 0.0;
}

double VoiceFxProcessor::HighPass::run (double x) noexcept
{
    const double y = b0 * x + s1;
    // s1 takes the old s2, so these two lines can't change places.
    s1 = b1 * x - a1 * y + s2;
    s2 = b2 * x - a2 * y;
    return y;
}

float VoiceFxProcessor::Band::run (float x, double fastCoef, double slowCoef) noexcept
{
    // Two one-pole low-passes in a row; their difference keeps what lies between the slow and the
    // fast corner, which prepare sets to 250 and 5000 Hz.
    fast += (x - fast) * fastCoef;
    slow += (fast - slow) * slowCoef;
    return (float) (fast - slow);
}

void VoiceFxProcessor::prepare (double sampleRate, const VoiceFx& effects, std::vector<RegionSend> regionSends,
                                juce::int64 startPosition)
{
    rate = sampleRate > 8000.0 ? sampleRate : 48000.0;
    fx = effects;
    sends = std::move (regionSends);
    // sendRegions stops at the first region that starts too late, which only works in order of
    // start.
    std::stable_sort (sends.begin(), sends.end(), [] (const RegionSend& a, const RegionSend& b) { return a.start < b.start; });
    current = 0;
    // 20 ms, 960 samples at 48000 Hz.
    ramp = (juce::int64) std::llround (rate * 0.02);

    anyReverb = std::any_of (sends.begin(), sends.end(), [] (const RegionSend& s) { return s.reverb > 0.0f; });
    anyEcho = std::any_of (sends.begin(), sends.end(), [] (const RegionSend& s) { return s.echo > 0.0f; });
    anySend = ! sends.empty();
    // Harmony plays no part in this: with nothing but harmony set, process returns at once.
    active = fx.doubler > 0.0f || fx.exciter > 0.0f || anySend;

    for (auto& c : exciterChannels)
    {
        c.low1.design (3000.0, rate);
        c.low2.design (3000.0, rate);
        c.high1.design (5000.0, rate);
        c.high2.design (5000.0, rate);
        c.envelope = 0.0;
    }
    envelopeCoef = 1.0 - std::exp (-1.0 / (0.05 * rate));

    // The longest delay is 28.5 ms, 1368 samples at 48000 Hz, plus one for interpolation. 50 ms
    // and 8 samples make 2408, rounded up to 4096 so that a mask can wrap the index. Without the
    // doubler, size 1 gives mask 0.
    const int doublerSize = fx.doubler > 0.0f ? powerOfTwoAtLeast ((int) std::floor (0.05 * rate) + 8) : 1;
    doublerRing.assign ((size_t) doublerSize, 0.0f);
    doublerMask = doublerSize - 1;
    doublerWrite = 0;

    const auto echoLength = (size_t) (anyEcho ? std::lround (0.375 * rate) : 1);
    echoA.assign (echoLength, 0.0f);
    echoB.assign (echoLength, 0.0f);
    echoIndex = 0;
    bandA = bandB = {};
    fastCoef = 1.0 - std::exp (-twoPi * 5000.0 / rate);
    slowCoef = 1.0 - std::exp (-twoPi * 250.0 / rate);

    // process hands sendRegions at most pieceLength samples at a time, so these buffers suffice
    // for a block of any size.
    const auto work = (size_t) (anyReverb ? pieceLength : 1);
    for (auto* buffer : { &reverbLeft, &reverbRight, &inputLeft, &inputRight })
        buffer->assign (work, 0.0f);
    if (anyReverb)
    {
        reverb.send = 1.0f;
        reverb.prepare (rate);
        reverb.setMode (1);
        reverb.reset();
        if (startPosition > 0)
            reverb.advanceOscillators (startPosition);
    }
}

void VoiceFxProcessor::process (float* left, float* right, int numSamples, juce::int64 position) noexcept
{
    if (! active || left == nullptr || right == nullptr || numSamples <= 0)
        return;
    // The order is audible: the doubler repeats the excited voice, and the sends take in the
    // result of both.
    if (fx.exciter > 0.0f)
    {
        excite (left, numSamples, exciterChannels[0]);
        excite (right, numSamples, exciterChannels[1]);
    }
    if (fx.doubler > 0.0f)
        doubleVoice (left, right, numSamples, position);
    if (anySend)
        for (int done = 0; done < numSamples; done += pieceLength)
            sendRegions (left + done, right + done, std::min (pieceLength, numSamples - done), position + done);
}

void VoiceFxProcessor::excite (float* samples, int n, ExciterChannel& c) noexcept
{
    // tanh (0.75) is the shaper's value at u = 0, as 2.5 * 0.3 = 0.75, and scale is its slope
    // there. Subtracting t, dividing by scale and taking off u leaves only the added distortion,
    // with no offset at rest and none of the straight signal.
    const double t = std::tanh (0.75);
    const double scale = 2.5 * (1.0 - t * t);
    const double amount = fx.exciter / 100.0 * 0.9;
    for (int i = 0; i < n; ++i)
    {
        const double x = samples[i];
        const double y = c.low2.run (c.low1.run (x));
        c.envelope += (y * y - c.envelope) * envelopeCoef;
        // Dividing by twice the running RMS level makes the distortion depend little on how loud
        // the voice is; the small constant avoids a division by zero in silence.
        const double l = 2.0 * std::sqrt (c.envelope) + 0.000001;
        const double u = y / l;
        const double h = ((std::tanh (2.5 * (u + 0.3)) - t) / scale - u) * l;
        const double z = c.high2.run (c.high1.run (h));
        samples[i] = (float) (x + amount * z);
    }
}

std::array<double, 2> VoiceFxProcessor::doublerDelays (juce::int64 position) const noexcept
{
    static constexpr double slow[] = { 0.23, 0.29 }, fast[] = { 0.37, 0.41 }, base[] = { 18.0, 26.0 };
    const double t = (double) position / rate;
    std::array<double, 2> d {};
    for (int i = 0; i < 2; ++i)
    {
        // The two sine weights add up to 1, so the delays stay within 2.5 ms of 18 and 26 ms. At
        // position 0 the first is exactly 18 ms, 864 samples at 48000 Hz. As only the position
        // counts, the block size doesn't change the result.
        const double ms = (0.4 * std::sin (twoPi * fast[i] * t + 1.3 * i) + 0.6 * std::sin (twoPi * slow[i] * t)) * 2.5 + base[i];
        d[(size_t) i] = ms * 0.001 * rate;
    }
    return d;
}

void VoiceFxProcessor::doubleVoice (float* left, float* right, int n, juce::int64 position) noexcept
{
    const float level = fx.doubler * 0.5f / 100.0f;
    for (int i = 0; i < n; ++i)
    {
        // Written before the voices are read, so a delay counts back from the current sample.
        doublerRing[(size_t) doublerWrite] = (left[i] + right[i]) * 0.5f;
        const auto delays = doublerDelays (position + i);
        float voice[2];
        for (int v = 0; v < 2; ++v)
        {
            const double whole = std::floor (delays[(size_t) v]);
            const float fraction = (float) (delays[(size_t) v] - whole);
            const int j = doublerWrite - (int) whole;
            // j is negative near the ring's start and the mask wraps it: -864 & 4095 is 3232. A
            // delay of 864.25 mixes three quarters of the sample 864 back with one quarter of the
            // one 865 back.
            const float a = doublerRing[(size_t) (j & doublerMask)];
            const float b = doublerRing[(size_t) ((j - 1) & doublerMask)];
            voice[v] = a + (b - a) * fraction;
        }
        doublerWrite = (doublerWrite + 1) & doublerMask;
        left[i] += voice[0] * level;
        right[i] += voice[1] * level;
    }
}

void VoiceFxProcessor::sendRegions (float* left, float* right, int n, juce::int64 position) noexcept
{
    // current only moves forward, so going back to an earlier position needs a new prepare. A
    // region is passed once its fade-out is over as well.
    while (current < sends.size() && sends[current].end + ramp < position)
        ++current;
    const auto echoLength = (int) echoA.size();
    for (int i = 0; i < n; ++i)
    {
        const auto p = position + i;
        float r = 0.0f, e = 0.0f;
        for (size_t k = current; k < sends.size() && sends[k].start - ramp <= p; ++k)
        {
            const float weight = regionEdgeGain (p, sends[k].start, sends[k].end, ramp);
            // Where regions overlap the strongest send wins; they are not summed, so 0.3 and 0.5
            // at full weight give 0.5.
            r = std::max (r, weight * sends[k].reverb);
            e = std::max (e, weight * sends[k].echo);
        }
        // Taken before the echo is added below, so the reverb gets the voice without its echoes.
        const float l = left[i], rr = right[i];
        // Runs outside the regions too, where e is 0, so that the repeats can die away. The rings
        // feed each other: with 0.375 s each, a sound returns left at 0.7, right at 0.315 after
        // 0.75 s, then left at about 0.14, before the band's losses.
        if (anyEcho)
        {
            const float a = echoA[(size_t) echoIndex], b = echoB[(size_t) echoIndex];
            // Every repeat is band-limited, the first one too: the input passes ring A's band.
            echoA[(size_t) echoIndex] = bandA.run ((l + rr) * 0.5f * e + 0.45f * b, fastCoef, slowCoef);
            echoB[(size_t) echoIndex] = 0.45f * bandB.run (a, fastCoef, slowCoef);
            if (++echoIndex >= echoLength)
                echoIndex = 0;
            left[i] += 0.7f * a;
            right[i] += 0.7f * b;
        }
        if (anyReverb)
        {
            reverbLeft[(size_t) i] = l * r;
            reverbRight[(size_t) i] = rr * r;
        }
    }
    if (anyReverb)
    {
        // The reverb overwrites its buffers, so the input is kept to take 0.85 of it off the
        // result; the untreated voice is already in left and right.
        std::copy (reverbLeft.begin(), reverbLeft.begin() + n, inputLeft.begin());
        std::copy (reverbRight.begin(), reverbRight.begin() + n, inputRight.begin());
        reverb.process (reverbLeft.data(), reverbRight.data(), n);
        for (int i = 0; i < n; ++i)
        {
            left[i] += reverbLeft[(size_t) i] - 0.85f * inputLeft[(size_t) i];
            right[i] += reverbRight[(size_t) i] - 0.85f * inputRight[(size_t) i];
        }
    }
}

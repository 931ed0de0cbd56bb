/*
 * Measures how far the voice sits above the music by K-weighting both, summing their squares over
 * 100 ms blocks and comparing leaky sums of the blocks where both are present. process() picks one
 * of four routes by how much of the input and filter state is silent: count only, high-passes
 * only, paired lanes, or channel by channel. The routes share the same State and end each full
 * block in blockUpdate(), which alone moves the history, the counters and the published result.
 * prepare() must come first, since it designs the filters and sets the leak.
 */
#include "dsp/VoiceOverMusicMeter.h"
#include "dsp/RestingBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
// Seconds per finished block; confidence and quietSteps both count in seconds.
constexpr float step = 0.1f;

// Counters grow in 0.1 steps; half a step of slack absorbs the rounding of the sum.
inline bool reached (float value, float limit) noexcept { return value >= limit - 0.5f * step; }

inline double loudnessOrFloor (double meanSquare) noexcept
{
    // Avoids the logarithm of zero. The floor lies far below the -50 gate in blockUpdate(), so
    // silence never counts as present.
    return meanSquare > 0.0 ? KWeighting::loudness (meanSquare) : -200.0;
}

// Silence into a filter with no state gives silence and leaves it so: the channel adds nothing.
bool restsThrough (const KWeighting::Channel& c, const float* x, int n) noexcept
{
    // The state must be exactly zero, not merely small: a filter still decaying has output left to
    // add.
    if (c.shelf.z1 != 0.0 || c.shelf.z2 != 0.0 || c.highPass.z1 != 0.0 || c.highPass.z2 != 0.0)
        return false;
    if (x != nullptr)
        for (int i = 0; i < n; ++i)
            if (x[i] != 0.0f)
                return false;
    return true;
}
} // namespace

// Every input silent and every shelf at rest.
bool VoiceOverMusicMeter::silentAfterShelves (const float* voiceLeft, const float* voiceRight, const float* musicLeft,
                                              const float* musicRight, int n) const noexcept
{
    for (const auto* c : { &state.voiceLeftState, &state.voiceRightState, &state.musicLeftState, &state.musicRightState })
        if (c->shelf.z1 != 0.0 || c->shelf.z2 != 0.0)
            return false;
    return mirel::dsp::allZero (voiceLeft, n) && mirel::dsp::allZero (voiceRight, n) && mirel::dsp::allZero (musicLeft, n)
           && mirel::dsp::allZero (musicRight, n);
}

void VoiceOverMusicMeter::prepare (double rate)
{
    sampleRate = rate > 0.0 ? rate : 48000.0;
    blockLen = (int) std::lround (0.1 * sampleRate);
    // A length of zero would give the resting loops pieces of k = 0 and they would never end.
    if (blockLen < 2)
        blockLen = 1;
    // Applied once per contributing block, so the sums forget with a time constant of 1 / 0.0125 =
    // 80 blocks, or 8 s of singing.
    leak = std::exp (-0.0125);
    weighting.design (sampleRate);
    reset();
}

void VoiceOverMusicMeter::reset() noexcept
{
    state = {};
    voiceOverMusicLu.store (0.0f, std::memory_order_relaxed);
    valid.store (false, std::memory_order_relaxed);
}

void VoiceOverMusicMeter::process (const float* voiceLeft, const float* voiceRight, const float* musicLeft,
                                   const float* musicRight, int numSamples) noexcept
{
    // The request is carried out here because State is not atomic: another thread only raises the
    // flag, and the exchange makes sure one request resets once.
    if (resetRequest.exchange (false))
        reset();

    // Has to precede the silence tests, so that they see the channel that is really used. A mono
    // voice thus counts twice in the sum, like two equal stereo channels.
    if (voiceRight == nullptr)
        voiceRight = voiceLeft;
    if (musicRight == nullptr)
        musicRight = musicLeft;

    // One test holds for the whole call, since zero input cannot wake a filter whose state is
    // zero.
    const bool restVL = restingAllowed && restsThrough (state.voiceLeftState, voiceLeft, numSamples);
    const bool restVR = restingAllowed && restsThrough (state.voiceRightState, voiceRight, numSamples);
    const bool restML = restingAllowed && restsThrough (state.musicLeftState, musicLeft, numSamples);
    const bool restMR = restingAllowed && restsThrough (state.musicRightState, musicRight, numSamples);
    if (restVL && restVR && restML && restMR)
    {
        // Only the 100 ms blocks move on.
        for (int left = numSamples; left > 0;)
        {
            // Cuts the samples at block ends: with 4000 of 4800 counted and 1000 to go, k is 800,
            // blockUpdate() runs, and the last 200 open the next block.
            const int k = std::min (left, blockLen - state.count);
            state.count += k;
            left -= k;
            if (state.count >= blockLen)
                blockUpdate();
        }
        return;
    }

    if (restingAllowed && silentAfterShelves (voiceLeft, voiceRight, musicLeft, musicRight, numSamples))
    {
        // Silence through settled shelves gives zeros (of either sign, which the squares do not
        // tell apart): only the high-passes still ringing run, on zeros, up to each 100 ms block.
        const KWeighting::Biquad c = weighting.highPass;
        // Only the high-pass states are copied and written back; the shelves are known to be zero
        // and stay so.
        KWeighting::State vl = state.voiceLeftState.highPass, vr = state.voiceRightState.highPass;
        KWeighting::State ml = state.musicLeftState.highPass, mr = state.musicRightState.highPass;
        for (int left = numSamples; left > 0;)
        {
            const int k = std::min (left, blockLen - state.count);
            double voiceSum = state.voiceSum, musicSum = state.musicSum;
            // Two voice channels in the same state ring alike (a mono voice copied to both);
            // the music adds +0 to its sum.
            if (! restVL && ! restVR && restML && restMR && std::memcmp (&vl, &vr, sizeof (vl)) == 0)
            {
                for (int i = 0; i < k; ++i)
                {
                    const double a = KWeighting::run (c, vl, 0.0);
                    voiceSum += a * a + a * a;
                }
                // Keeps both channels identical, so the comparison holds again for the next piece
                // and the right state is correct when written back.
                vr = vl;
            }
            else
            {
                for (int i = 0; i < k; ++i)
                {
                    const double a = restVL ? 0.0 : KWeighting::run (c, vl, 0.0);
                    const double b = restVR ? 0.0 : KWeighting::run (c, vr, 0.0);
                    const double d = restML ? 0.0 : KWeighting::run (c, ml, 0.0);
                    const double e = restMR ? 0.0 : KWeighting::run (c, mr, 0.0);
                    voiceSum += a * a + b * b;
                    musicSum += d * d + e * e;
                }
            }
            state.voiceSum = voiceSum;
            state.musicSum = musicSum;
            state.count += k;
            left -= k;
            if (state.count >= blockLen)
                blockUpdate();
        }
        state.voiceLeftState.highPass = vl;
        state.voiceRightState.highPass = vr;
        state.musicLeftState.highPass = ml;
        state.musicRightState.highPass = mr;
        return;
    }

    if (! (restVL || restVR || restML || restMR) && voiceLeft != nullptr && voiceRight != nullptr && musicLeft != nullptr
        && musicRight != nullptr)
    {
        // The four channels in two pairs of lanes, each with the arithmetic of its own filters.
        typedef double Doubles2 __attribute__ ((vector_size (16)));
        struct Lanes
        {
            Doubles2 z1, z2;
        };
        const auto lanes = [] (const KWeighting::State& a, const KWeighting::State& b) {
            return Lanes { Doubles2 { a.z1, b.z1 }, Doubles2 { a.z2, b.z2 } };
        };
        // The order matters: z1 needs the old z2, so z2 is overwritten last.
        const auto run = [] (const KWeighting::Biquad& c, Lanes& s, Doubles2 x) {
            const Doubles2 y = c.b0 * x + s.z1;
            s.z1 = c.b1 * x - c.a1 * y + s.z2;
            s.z2 = c.b2 * x - c.a2 * y;
            return y;
        };
        Lanes voiceShelf = lanes (state.voiceLeftState.shelf, state.voiceRightState.shelf);
        Lanes voiceHigh = lanes (state.voiceLeftState.highPass, state.voiceRightState.highPass);
        Lanes musicShelf = lanes (state.musicLeftState.shelf, state.musicRightState.shelf);
        Lanes musicHigh = lanes (state.musicLeftState.highPass, state.musicRightState.highPass);
        // Lane 0 is the left channel and lane 1 the right. Without this write-back the next call
        // would continue from stale filter states.
        const auto keep = [] (const Lanes& s, KWeighting::State& a, KWeighting::State& b) {
            a = { s.z1[0], s.z2[0] };
            b = { s.z1[1], s.z2[1] };
        };
        for (int i = 0; i < numSamples; ++i)
        {
            const Doubles2 v = run (weighting.highPass, voiceHigh,
                                    run (weighting.shelf, voiceShelf, Doubles2 { voiceLeft[i], voiceRight[i] }));
            const Doubles2 m = run (weighting.highPass, musicHigh,
                                    run (weighting.shelf, musicShelf, Doubles2 { musicLeft[i], musicRight[i] }));
            state.voiceSum += v[0] * v[0] + v[1] * v[1];
            state.musicSum += m[0] * m[0] + m[1] * m[1];
            if (++state.count >= blockLen)
                blockUpdate();
        }
        keep (voiceShelf, state.voiceLeftState.shelf, state.voiceRightState.shelf);
        keep (voiceHigh, state.voiceLeftState.highPass, state.voiceRightState.highPass);
        keep (musicShelf, state.musicLeftState.shelf, state.musicRightState.shelf);
        keep (musicHigh, state.musicLeftState.highPass, state.musicRightState.highPass);
        return;
    }

    // Reached when some channels rest while others do not, or when a null channel is not resting
    // because resting is switched off. Null then runs through its filter as zeros.
    for (int i = 0; i < numSamples; ++i)
    {
        const double vl = restVL ? 0.0 : weighting.process (state.voiceLeftState, voiceLeft != nullptr ? voiceLeft[i] : 0.0f);
        const double vr = restVR ? 0.0 : weighting.process (state.voiceRightState, voiceRight != nullptr ? voiceRight[i] : 0.0f);
        const double ml = restML ? 0.0 : weighting.process (state.musicLeftState, musicLeft != nullptr ? musicLeft[i] : 0.0f);
        const double mr = restMR ? 0.0 : weighting.process (state.musicRightState, musicRight != nullptr ? musicRight[i] : 0.0f);
        state.voiceSum += vl * vl + vr * vr;
        state.musicSum += ml * ml + mr * mr;
        if (++state.count >= blockLen)
            blockUpdate();
    }
}

void VoiceOverMusicMeter::blockUpdate() noexcept
{
    // The sums cover left plus right and are divided by samples only, so equal stereo reads twice
    // the power of one channel, for voice and music alike.
    state.history[(size_t) state.historyIndex] = state.voiceSum / state.count;
    state.history[(size_t) state.historyIndex + 4] = state.musicSum / state.count;
    state.historyIndex = (state.historyIndex + 1) % 4;
    state.voiceSum = state.musicSum = 0.0;
    state.count = 0;
    // Read before the increment: with three earlier blocks stored, the current one completes the
    // 400 ms window, so the fourth block is the first that can count.
    const bool wasFull = state.historyFill >= 3;
    state.historyFill = std::min (state.historyFill + 1, 4);

    double v = 0.0, m = 0.0;
    for (int i = 0; i < 4; ++i)
    {
        v += state.history[(size_t) i];
        m += state.history[(size_t) i + 4];
    }
    v *= 0.25;
    m *= 0.25;
    const double voiceLoudness = loudnessOrFloor (v);
    const double musicLoudness = loudnessOrFloor (m);

    // Both must be above -50, and the voice may be at most 15 LU lower: with music at -16, a voice
    // at -30 counts and one at -32 does not.
    if (wasFull && musicLoudness > -50.0 && voiceLoudness > -50.0 && voiceLoudness > musicLoudness - 15.0)
    {
        // Voice and music leak at the same moments by the same factor, so pauses do not shift
        // their ratio.
        state.voiceAcc = leak * state.voiceAcc + v;
        state.musicAcc = leak * state.musicAcc + m;
        // Confidence grows only here and is not lowered by quiet blocks; 30 contributing blocks
        // reach the 3 s needed for a valid result.
        state.confidence = std::min (8.0f, state.confidence + step);
        state.quietSteps = 0.0f;
        // A power ratio in decibels: four times the music's power gives about 6 LU. The music sum
        // is above zero because its loudness has just passed the gate.
        voiceOverMusicLu.store ((float) (10.0 * std::log10 (state.voiceAcc / state.musicAcc)), std::memory_order_relaxed);
    }
    else
    {
        state.quietSteps += step;
        if (reached (state.quietSteps, 20.0f))
        {
            // After 20 s without a contributing block the measurement starts over. The last
            // published figure stays in voiceOverMusicLu, so readers need isValid() to tell
            // whether it still applies.
            state.voiceAcc = state.musicAcc = 0.0;
            state.confidence = 0.0f;
        }
    }

    valid.store (reached (state.confidence, 3.0f) && ! reached (state.quietSteps, 20.0f), std::memory_order_relaxed);
}

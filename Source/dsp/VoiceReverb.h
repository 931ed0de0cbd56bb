#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

// One row of the reverb mode table. Times in ms unless noted.
struct ReverbSettings
{
    const char* name = "Hall";
    double preDelayMs = 22.0;
    double diffusionMs = 45.0;
    double fdnMinMs = 60.0;
    double fdnMaxMs = 140.0;
    double rt60Seconds = 2.3;
    double dampingHz = 5000.0;
    double highPassHz = 180.0;
    double lowPassHz = 8500.0;
    double modDepthMs = 0.4;
    double modRateHz = 0.5;
    float diffusionLevel = 0.35f;
    float lateLevel = 1.0f;
    float duckDepthDb = 6.0f;

    // Mode 0 "Room", 1 "Hall", 2 "Plate", 3 "Lush Echo"; m is clamped to 0..3.
    static ReverbSettings forMode (int m) noexcept;
};

// Stereo insert reverb for the voice: band-limited mono input, pre-delay, four stages of
// eight-line Hadamard diffusion and an eight-line feedback delay network with modulated
// delays, damping and a Householder matrix. It ducks its own wet signal while the voice is loud.
// The design depends only on the mode and the rate, so equal instances sound equal.
class VoiceReverb
{
public:
    static constexpr int numModes = 4;
    static constexpr int numLines = 8;
    static constexpr int numStages = 4;

    // Allocates the lines (48000 when the rate is not above 8000), designs the current mode
    // (Hall when none was set) and resets.
    void prepare (double sampleRate);

    // Clears all lines and filter states; the send jumps to its target, the ducking rests.
    void reset() noexcept;

    // Copies the table row and designs; nothing happens when m is the current mode.
    void setMode (int m) noexcept;

    // Designs from `settings` at the prepared rate. Line contents are kept.
    void design() noexcept;

    // Advances the eight modulation phases as n processed samples would.
    void advanceOscillators (int64_t n) noexcept;

    // In place; right may be null (mono).
    void process (float* left, float* right, int n) noexcept;

    // True while the last block did no work: no send (the output is the input; the network
    // starts again empty), or silence in with nothing left ringing (the output is silence).
    bool isResting() const noexcept { return resting; }
    // Off: the network always runs, for comparisons with a resting instance.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    int getMode() const noexcept { return mode; }
    double getSampleRate() const noexcept { return sampleRate; }
    float getDuckDb() const noexcept { return duckDb; }
    float getSendSmoothed() const noexcept { return sendSmoothed; }

    // Design read-outs.
    int getPreDelaySamples() const noexcept { return preDelaySamples; }
    int getDiffusionLength (int stage, int line) const noexcept { return diffusion[(size_t) (stage * numLines + line)].length; }
    float getDiffusionSign (int stage, int line) const noexcept { return diffusion[(size_t) (stage * numLines + line)].sign; }
    float getFdnLength (int line) const noexcept { return fdn[(size_t) line].length; }
    float getFdnGain (int line) const noexcept { return fdn[(size_t) line].gain; }
    double getFdnPhase (int line) const noexcept { return fdn[(size_t) line].phase; }
    double getFdnRate (int line) const noexcept { return fdn[(size_t) line].rate; }

    // The current settings; an owner may write a row here, set `mode` to its index and call design().
    ReverbSettings settings = ReverbSettings::forMode (1);
    int mode = -1; // -1 = none

    float send = 0.0f; // target 0..1, set by the owner

private:
    struct DelayLine
    {
        std::vector<float> data;
        int mask = 0;
        int write = 0;

        void allocate (int maxLength);
        void clear() noexcept;
        void push (float x) noexcept
        {
            data[(size_t) write] = x;
            write = (write + 1) & mask;
        }
        // The value stored d samples before the newest one.
        float ago (int d) const noexcept { return data[(size_t) ((write - 1 - d) & mask)]; }
        void pushBlock (const float* x, int n) noexcept
        {
            const int first = std::min (n, mask + 1 - write);
            std::copy (x, x + first, data.data() + write);
            std::copy (x + first, x + n, data.data());
            write = (write + n) & mask;
        }
        // out[i] = sign * the value pushed `d` pushes before the i-th of the last n pushes.
        void readBlock (float* __restrict out, int n, int d, float sign) const noexcept
        {
            const int from = (write - n - d) & mask;
            const int first = std::min (n, mask + 1 - from);
            const float* src = data.data() + from;
            for (int i = 0; i < first; ++i)
                out[i] = src[i] * sign;
            for (int i = first; i < n; ++i)
                out[i] = data[(size_t) (i - first)] * sign;
        }
        // Asks the cache for what the reads of the next n pushes, d samples before each, touch.
        void prefetch (int n, int d) const noexcept
        {
            constexpr int perLine = 16; // floats in a cache line
            for (int k = 0; k < n + perLine; k += perLine)
                __builtin_prefetch (data.data() + ((write - d + k) & mask), 0);
        }
        // Whether the newest n values are all zero.
        bool newestAreZero (int n) const noexcept;
    };

    struct DiffusionLine
    {
        DelayLine line;
        int length = 1;
        float sign = 1.0f;
    };

    struct FdnLine
    {
        DelayLine line;
        float length = 1.0f; // samples
        float gain = 0.0f;
        float damp = 0.0f;
        double phase = 0.0;
        double rate = 0.0; // radians per sample
    };

    double sampleRate = 48000.0;
    DelayLine preDelay;
    std::array<DiffusionLine, numStages * numLines> diffusion;
    std::array<FdnLine, numLines> fdn;
    float modDepthSamples = 0.0f, dampCoef = 1.0f;
    int preDelaySamples = 0;
    // The band limit: juce::IIRFilter's arithmetic, inline.
    struct Biquad
    {
        float c[5] {}; // b0, b1, b2, a1, a2 over a0
        float v1 = 0.0f, v2 = 0.0f;

        void setCoefficients (const juce::IIRCoefficients& k) noexcept { std::copy (k.coefficients, k.coefficients + 5, c); }
        void reset() noexcept { v1 = v2 = 0.0f; }
        float process (float in) noexcept
        {
            float out = c[0] * in + v1;
#if JUCE_INTEL
            if (! (out < -1.0e-8f || out > 1.0e-8f))
                out = 0.0f;
#endif
            v1 = c[1] * in - c[3] * out + v2;
            v2 = c[2] * in - c[4] * out;
            return out;
        }
    };
    Biquad highPass, lowPass;
    float sendSmoothed = 0.0f, sendCoef = 1.0f;
    float inputEnv = 0.0f, inputAttack = 1.0f, inputRelease = 1.0f;
    float duckDb = 0.0f, duckGain = 1.0f, duckAttack = 1.0f, duckRelease = 1.0f;
    bool prepared = false;

    // Resting: samples in a row in which every line took in only zeros, the read reach of the
    // longest line, and whether the lines were left as they were when the send went to 0.
    int64_t quietSamples = 0;
    int quietReach = 1;
    bool frozen = false, resting = false, restingAllowed = true;
    bool networkIsQuiet() const noexcept;

    // The network runs in chunks no longer than any line's shortest reach (set by design()).
    static constexpr int maxChunk = 64;
    int chunkLength = 1;
    struct ChunkBuffers
    {
        std::array<std::array<float, maxChunk>, numLines> diffused {}, late {};
        std::array<float, maxChunk> duck {}, mix {}, feedback {};
        // Each sample's read position in every feedback line: whole samples back and the fraction.
        std::array<std::array<int, numLines>, maxChunk> readWhole {};
        std::array<std::array<float, numLines>, maxChunk> readFrac {};
    } chunk;
    void processChunk (float* left, float* right, int n) noexcept;
    void clearNetwork() noexcept;
    void glideSend (int n) noexcept;
};

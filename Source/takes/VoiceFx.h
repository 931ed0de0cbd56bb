#pragma once

#include "dsp/VoiceReverb.h"
#include "takes/TakeEdit.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// The take's extra voice effects, from its chain settings ("X_" keys).
struct VoiceFx
{
    float doubler = 0.0f;     // "X_DOUBLER", 0..100
    float exciter = 0.0f;     // "X_EXCITER", 0..100
    int harmony = 0;          // "X_HARMONY", 0 "Off", 1 "3rd Up", 2 "5th Up", 3 "3rd Down", 4 "Octave Down", 5 "Octave Up"
    float harmonyMix = 50.0f; // "X_HARMONY_MIX", 0..100
};

VoiceFx readVoiceFx (const juce::var& chain);

// One level region's send, in samples of the take, levels 0..1.
struct RegionSend
{
    juce::int64 start = 0, end = 0;
    float reverb = 0.0f, echo = 0.0f;
};

// The regions of the edit that send anything, in their order.
std::vector<RegionSend> buildRegionSends (const TakeEdit& edit, double sampleRate);

// Adds doubler, exciter and the regions' reverb and echo to a rendered stereo vocal. Prepared for
// one stretch of a render, which it then processes in order; a processor prepared at a later start
// position sounds there as one that ran from the start (its modulations go by the take position).
class VoiceFxProcessor
{
public:
    void prepare (double sampleRate, const VoiceFx& fx, std::vector<RegionSend> sends, juce::int64 startPosition);
    // In place; position is the take sample of the first sample, following on from the last call.
    void process (float* left, float* right, int numSamples, juce::int64 position) noexcept;

    bool isActive() const { return active; }
    // The two doubler delays in samples at a take position.
    std::array<double, 2> doublerDelays (juce::int64 position) const noexcept;
    const VoiceReverb& getReverb() const { return reverb; }

    static constexpr int pieceLength = 2048;

private:
    struct HighPass
    {
        double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, s1 = 0, s2 = 0;
        void design (double hz, double rate);
        double run (double x) noexcept;
    };
    struct ExciterChannel
    {
        HighPass low1, low2, high1, high2;
        double envelope = 0.0;
    };
    struct Band
    {
        double fast = 0.0, slow = 0.0;
        float run (float x, double fastCoef, double slowCoef) noexcept;
    };

    void excite (float* samples, int n, ExciterChannel& channel) noexcept;
    void doubleVoice (float* left, float* right, int n, juce::int64 position) noexcept;
    void sendRegions (float* left, float* right, int n, juce::int64 position) noexcept;

    double rate = 48000.0;
    bool active = false, anyReverb = false, anyEcho = false, anySend = false;
    VoiceFx fx;
    std::vector<RegionSend> sends;
    size_t current = 0;
    juce::int64 ramp = 960;

    std::array<ExciterChannel, 2> exciterChannels;
    double envelopeCoef = 0.0;

    std::vector<float> doublerRing;
    int doublerMask = 0, doublerWrite = 0;

    std::vector<float> echoA, echoB;
    int echoIndex = 0;
    Band bandA, bandB;
    double fastCoef = 0.0, slowCoef = 0.0;

    VoiceReverb reverb;
    std::vector<float> reverbLeft, reverbRight, inputLeft, inputRight;
};

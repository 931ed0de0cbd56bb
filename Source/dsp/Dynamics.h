#pragma once

// Dynamics stages of the voice chain: a noise gate on the raw microphone, a soft-knee
// compressor on the shifted voice and a split-band de-esser after the equaliser.
// Settings are given once per block; gate and compressor run per sample.

struct VoiceGate
{
    // Sets the time constants and clears the state.
    void prepare (double sampleRate) noexcept;

    void reset() noexcept { state = {}; }

    void setParameters (float gateThreshDb, float gateRangeDb) noexcept;

    // Feeds one raw input sample and returns the gain to multiply it by.
    float processSample (float x) noexcept;

    // Silence into a closed gate whose level and gain stand still: writes each sample times the
    // gain into gated, as processSample would give it, and returns true; otherwise changes
    // nothing and returns false.
    bool processSilence (const float* x, float* gated, int n) noexcept;

    // Off: silence always goes through processSample, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    // Off: the level is taken in dB at every sample, for comparisons (applies from setParameters).
    void setQuietShortcutAllowed (bool allowed) noexcept { quietShortcut = allowed; }

    double gateRate = 48000.0;
    float envAttack = 1.0f, envRelease = 1.0f;
    float gateOpenCoef = 1.0f, gateCloseCoef = 1.0f;
    int holdSamples = 0;
    float gateThreshold = -54.0f;      // dB
    float gateCloseThreshold = -58.0f; // dB
    // The thresholds as envelope powers: the level is compared without taking it in dB.
    float openPower = 3.9810717e-6f, closePower = 1.5848932e-6f;
    float gateFloor = 0.01f;           // linear
    float quietPower = 0.0f;           // an envelope below it is under both thresholds
    bool quietShortcut = true, restingAllowed = true;

    struct State
    {
        int holdCounter = 0;
        float gateEnv = 0.0f; // power
        float gateGainValue = 1.0f;
        bool gateOpen = true;
    } state;
};

struct VoiceCompressor
{
private:
    bool restsThrough (const float* y, int n) const noexcept;
    float reductionForLevel (float level) const noexcept;

public:
    struct Detector
    {
        double rate = 48000.0;
        float attack = 1.0f, release = 1.0f;         // envelope, 1 ms and 30 ms
        float gainAttack = 1.0f, gainRelease = 1.0f; // from the mode table
    };

    // Sets the time constants (gain 5 ms / 120 ms until the first block) and clears the state.
    void prepare (double sampleRate) noexcept;

    // compMode 0 Vocal, 1 Soft, 2 Punchy, 3 Broadcast; percentages as 0..100.
    void setParameters (float compAmount, int compMode, float compThreshDb, float compRatio, float compMakeupDb,
                        float makeupCapDb, bool bypass) noexcept;

    void reset() noexcept { state = {}; }

    bool isActive() const noexcept { return active; }

    // Compresses one sample (call only while active).
    float processSample (float y) noexcept;

    // Compresses n samples in place (call only while active).
    void processBlock (float* y, int n) noexcept;

    // Off: the level is taken in dB at every sample, for comparisons (applies from setParameters).
    void setQuietShortcutAllowed (bool allowed) noexcept { quietShortcut = allowed; }
    // Off: silence runs through the detector after it has settled too, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    // The static gain reduction in dB for a level this far above the threshold (6 dB soft knee).
    float reductionForOverDb (float overDb) const noexcept;

    Detector compDetector;
    float compThreshold = -15.0f; // dB
    float compSlope = 0.0f;
    float compMakeupGain = 1.0f;  // linear
    float quietPower = 0.0f;      // an envelope below it is under the knee
    bool active = false;
    bool quietShortcut = true, restingAllowed = true;

    struct State
    {
        float compEnv = 0.0f; // power
        float compReductionDb = 0.0f;
    } state;
};

class DeEsser
{
public:
    // Designs the crossover at min(0.45 fs, 4800) Hz and clears the state.
    void prepare (double sampleRate) noexcept;

    // deEssAmount 0..100: up to 14 dB of reduction, threshold -4 - 8 a dB.
    void reset() noexcept { state = {}; }

    void setAmount (float deEssAmount) noexcept;

    // In place; right may be null (the left channel decides the reduction for both).
    void process (float* left, float* right, int n) noexcept;

    // Off: the level is taken in dB at every sample, for comparisons.
    void setQuietShortcutAllowed (bool allowed) noexcept { quietShortcut = allowed; }
    // Off: silence runs through the filters after they have died away too, for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    float getPeakReductionDb() const noexcept { return state.peakReductionDb; }
    float getReductionDb() const noexcept { return state.reductionDb; }
    float getMaxReductionDb() const noexcept { return maxReductionDb; }
    float getThresholdDb() const noexcept { return thresholdDb; }
    double getCrossoverHz() const noexcept { return crossoverHz; }

private:
    struct Split
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    // Detection uses the high-pass part; lastLowPass keeps the low-pass of the latest split.
    void split (Split& st, float x, float& low, float& high) noexcept;
    bool restsThrough (float* left, float* right, int n, float quietHighPower) noexcept;
    float reductionGoal (float highEnv, float fullEnv, float quietHighPower) const noexcept;

    double rate = 48000.0;
    double crossoverHz = 4800.0;
    float k = 1.0f / 0.707f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    float envAttack = 1.0f, envRelease = 1.0f, grAttack = 1.0f, grRelease = 1.0f;
    float maxReductionDb = 0.0f, thresholdDb = -4.0f;
    float thresholdRatio = 0.39810717f; // the threshold as a ratio of the envelopes' powers
    bool quietShortcut = true, restingAllowed = true;

    struct State
    {
        Split left, right;
        float highEnv = 0.0f, fullEnv = 0.0f;
        float reductionDb = 0.0f, peakReductionDb = 0.0f;
        float lastLowPass = 0.0f;
    } state;
};

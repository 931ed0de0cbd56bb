#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

// Pitch-synchronous overlap-add pitch shifter for a monophonic voice. Pitch marks are placed
// on the input one period apart; two-sided windowed grains are cut around them and laid down
// period / ratio apart. The formant factor reads each grain faster or slower. Works sample by
// sample with a fixed latency of `window` samples (15 ms).
//
// The owner writes the settings before each block. `dryCrossfade` and `holdMs` are set once,
// before prepare(). A ratio, formant or blend outside its range is clamped to it (one that is
// not a number becomes neutral), and input samples that are not finite count as silence.
class PitchShifter
{
public:
    // ---- settings
    float periodRequest = 0.0f; // current pitch period in samples, 0 when unvoiced
    float ratio = 1.0f;         // 0.5..2
    float shiftCents = 0.0f;    // |1200 log2 ratio|, only for the dry decision
    float formant = 1.0f;       // grains are read at this speed
    bool active = false;        // marks are searched and voiced grains made only when true
    bool dryCrossfade = false;  // fade to the plain delayed input when no shift is needed
    bool strictPeriod = false;
    float periodBlend = 0.0f;   // 0..1
    bool pullJitter = false;    // lean on periodRequest as far as the marks jitter (for a correction)
    float holdMs = 0.0f;        // how long a lost period is kept

    PitchShifter() = default;

    // Sets the fixed values, allocates the rings and resets.
    void prepare (double sampleRate);

    // Clears the rings and all running state.
    void reset() noexcept;

    // Right after reset: starts the running position that many samples on, as if that much
    // silence had passed (a render that starts in the middle of a take).
    void advanceRunningPosition (int64_t samples) noexcept;

    // One sample in, one sample out, `window` samples later.
    float process (float x) noexcept;

    // A block of silence at rest (unvoiced and quiet, the grains on their resting grid, the
    // output already silent): the running state moves on as n calls of process() would move it
    // and true is returned, every output sample being +0. The resting grains' window weights are
    // laid only when process() next runs. Otherwise nothing changes and false is returned.
    bool processSilence (const float* x, int n) noexcept;

    // Off: silence always goes through process(), for comparisons.
    void setRestingAllowed (bool allowed) noexcept { restingAllowed = allowed; }

    int getLatency() const noexcept { return window; }
    double getSampleRate() const noexcept { return sampleRate; }

    // Read-outs for the owner and for tests.
    float getMix() const noexcept { return state.mix; }
    double getDrift() const noexcept { return state.drift; }
    float getPeriod() const noexcept { return state.period; }
    bool isHolding() const noexcept { return state.holding; }
    int getMarkCount() const noexcept { return state.markCount; }
    double getNewestMark() const noexcept;
    int64_t getInputIndex() const noexcept { return state.count; } // index of the next input sample

    // Smallest distance, since reset, between the newest written input sample and the newest
    // sample any read touched (interpolation support included). Never negative.
    int64_t getReadHeadroom() const noexcept { return state.readHeadroom; }

private:
    static constexpr int markRingSize = 64;
    static constexpr int64_t startIndex = int64_t (1) << 24;

    // The stages of process(), in order.
    void writeInput (float x) noexcept;
    float choosePeriod() noexcept;
    void layGrains (float p, bool voiced, int64_t o, int64_t i) noexcept;
    bool layMarkedGrain (float p, int B, int leftTaper, int64_t o, int64_t i, bool fullyDry) noexcept;
    void layPlainGrain (int B, int leftTaper, int64_t o, int64_t i) noexcept;
    float takeOutput (int64_t o) noexcept;
    void updateDrift (bool voiced) noexcept;
    void forgetVoice() noexcept;
    float crossfadeDry (float psola, int64_t o, int64_t i) noexcept;
    void followShiftSize (int n) noexcept;
    void sanitiseSettings() noexcept;
    bool outputCellsClear (int64_t from, int64_t to) const noexcept;
    void layPendingGrains (int64_t o) noexcept;

    float readInput (double position, int64_t newest) noexcept;
    void updateMarks (float p, int64_t n) noexcept;
    void addMark (double position) noexcept;
    double periodAt (double position, float p, double smoothness) const noexcept;
    double markRoughness() const noexcept;
    double markAt (int age) const noexcept
    {
        return state.marks[(std::size_t) ((state.markIndex - 1 - age) & (markRingSize - 1))];
    }
    void layGrain (int64_t centre, double from, int left, int leftTaper, int right, int rightTaper,
                   int64_t o, int64_t i) noexcept;

    // ---- fixed after prepare
    using DotProduct = double (*) (const float*, const float*, int) noexcept;
    DotProduct dotProduct = nullptr;
    double sampleRate = 48000.0;
    int window = 720;
    int maxHalf = 359;
    int64_t mask = 0;
    float smoothCoef = 0.0f;
    float mixStep = 0.0f;
    float envDecay = 0.0f;
    int holdSamples = 0;
    int quietLimit = 0;
    bool restingAllowed = true;

    // ---- rings, sized by prepare
    std::vector<float> input, smoothed, outSum, weightSum;
    std::vector<float> scratch;        // mark search
    std::vector<double> energyScratch; // mark search

    // ---- running state; reset() starts it from these values
    struct State
    {
        float smoothState = 0.0f;
        int64_t count = startIndex;
        int64_t synthPos = startIndex; // reset() puts it one window before count
        std::array<double, markRingSize> marks {};
        int markIndex = 0;
        int markCount = 0;
        double nextMark = -1.0;
        float marksCheckedFor = -1.0f; // period of the last mark update
        int64_t marksDueAt = 0;        // first sample at which marks may need work again
        double measuredPeriod = 0.0;
        double lastMark = -1.0;
        double lastMarkPeriod = 0.0;
        double deviation = 0.0;
        double grainOffset = 0.0;
        double analysisPos = 0.0;
        double drift = 0.0;
        double hopFrac = 0.0;
        int lastHop = 0;
        std::array<double, 2> hopReadAt {};     // where the last hops' periods were read, newest first
        std::array<double, 2> hopReadPeriod {}; // and what was read there
        int hopReads = 0;
        int lastTaper = 0; // fade length at the end of the last grain's right half
        float envelope = 0.0f;
        float period = 0.0f;
        float heldPeriod = 0.0f;
        bool holding = false;
        int holdCount = 0;
        bool shifting = false;
        int quietCount = 0;
        bool resting = false; // unvoiced and quiet since forgetVoice()
        float mix = 1.0f; // reset() starts it at 0 with the dry crossfade
        float cachedFormant = 1.0f, formantCents = 0.0f;
        int64_t readHeadroom = std::numeric_limits<int64_t>::max();
        int64_t zeroRun = 0; // input samples in a row that were zero, up to the newest
        // Resting grains passed over by processSilence() whose weights are still to be laid:
        // their centres and the input index at which process() would have laid them.
        std::array<int64_t, 4> pendingCentre {}, pendingAt {};
        int pendingGrains = 0;
        bool cellsClear = false; // the output cells from the output position on hold +0
    } state;
};

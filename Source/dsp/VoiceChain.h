#pragma once

#include "dsp/Dynamics.h"
#include "dsp/MultiBandEq.h"
#include "dsp/PitchCorrection.h"
#include "dsp/PitchDetector.h"
#include "dsp/PitchShifter.h"
#include "dsp/VoiceChainParams.h"
#include "dsp/VoiceEffects.h"
#include "dsp/VoiceReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// What one block of the voice chain measured. The owner clears it to the defaults below
// before each call.
struct VoiceChainMeters
{
    float detectedHz = 0.0f;            // tracked voice pitch, 0 when none
    float detectedNote = 0.0f;          // the same as a fractional MIDI note, 0 when none
    float correctionCents = 0.0f;       // correction shift applied in this block
    float targetNote = 0.0f;            // target note plus tuning offset, 0 when none
    float gateGain = 1.0f;              // after the last sample
    float compressorReductionDb = 0.0f; // after the last sample, 0 when the compressor is off
    float deEsserReductionDb = 0.0f;    // largest within the block, 0 when bypassed
    float reverbDuckDb = 0.0f;          // larger of the two reverbs' ducking
};

// The voice processing chain: pitch detection and correction, harmony, gate, compressor,
// voice effects, six-band EQ,
// de-esser, ping-pong echo and two reverbs in series (a fixed short room and the selectable
// long reverb). A plain object: no thread, no globals, no allocation in process(), and the same
// input and settings always give the same output, so several may run on worker threads.
class VoiceChain
{
public:
    static constexpr int numEqBands = 6;
    static constexpr int analysisRingSize = 4096;

    VoiceChain();

    // Allocates and clears every line and filter state.
    void prepare (double sampleRate, const std::array<EqBand, numEqBands>& bands);

    // Clears every line and filter state and forgets the tracked pitch; the settings stay.
    void reset() noexcept;

    // input: the mono voice (read only, not outLeft). outRight may be null (mono).
    // analysisRing: 4096 floats written from *analysisWriteIndex on; both may be null.
    void process (const float* input, float* outLeft, float* outRight, int n, const VoiceChainParams& params,
                  VoiceChainMeters& meters, std::atomic<float>* analysisRing = nullptr,
                  std::atomic<int>* analysisWriteIndex = nullptr) noexcept;

    // The voice's delay through the chain in samples (the tune shifter's window).
    int getLatencySamples() const noexcept { return tuneShifter.getLatency(); }

    double getSampleRate() const noexcept { return sampleRate; }

    // The tracked pitch after the last block, 0 when none.
    float getTrackedHz() const noexcept { return correction.getTrackedHz(); }
    bool isPitchTracked() const noexcept { return correction.getTrackedHz() > 0.0f; }

    const VoiceReverb& getShortReverb() const noexcept { return shortReverb; }
    const VoiceReverb& getLongReverb() const noexcept { return longReverb; }

    // The 65 Hz microphone high-pass. The owner runs it on the input just before process().
    juce::IIRFilter inputHighPass;

    // Samples by which both reverbs' modulation is advanced before the next block (a take
    // render that starts in the middle of a take sets it); process() consumes it. Before the
    // first block it also starts the pitch shifters' running position there.
    int64_t lfoOffset = 0;

private:
    struct Sends
    {
        float reverb = 0.0f, echo = 0.0f;
    };

    // The stages of process(), in order.
    bool setDynamics (const VoiceChainParams& params) noexcept;
    void runSampleLoop (const float* input, float* out, int n, float micVolume, bool compressing) noexcept;
    void runVoiceEffects (float* out, int n, const VoiceChainParams& params) noexcept;
    void writeAnalysisRing (const float* out, int n, std::atomic<float>* analysisRing, std::atomic<int>* analysisWriteIndex) noexcept;
    float runDeEsser (float* left, float* right, int n, const VoiceChainParams& params) noexcept;
    Sends updateSends (const VoiceChainParams& params, int n) noexcept;
    void runEcho (float* left, float* right, int n, float level) noexcept;
    void runReverbs (float* left, float* right, int n, const VoiceChainParams& params, float reverbAmount) noexcept;

    double sampleRate = 48000.0;

    PitchDetector detector;
    PitchShifter tuneShifter;   // correction and the pitch voice effects
    PitchCorrection correction; // correction and harmony control
    PitchShifter harmonyShifter;

    VoiceGate gate;
    VoiceCompressor compressor;

    MultiBandEq eq { numEqBands };
    DeEsser deEsser;
    VoiceFxFilters fx;

    VoiceReverb shortReverb, longReverb;

    std::vector<float> echoLeft, echoRight;
    int echoTapLeft = 1, echoTapRight = 1;

    // The chain's own running state; the stages keep theirs.
    struct State
    {
        float volume = 1.0f;
        int echoWrite = 0;
        float reverbOnFade = 1.0f, echoOnFade = 1.0f;
        bool started = false; // a block has run since prepare() or reset()
    } state;
};

#pragma once

#include "dsp/StftStretcher.h"

#include <memory>
#include <vector>

// Key change of the background music by whole semitones, same speed. Switching between the dry
// and the transposed music fades over 20 ms; switching on restarts the engine and mutes its latency.
class MusicTransposer
{
public:
    MusicTransposer();
    ~MusicTransposer();

    void prepare (double sampleRate);

    // In place; right == nullptr means one channel.
    void process (float* left, float* right, int numSamples);

    // Clears the stretcher's rings and spectra (no allocation).
    void reset() noexcept;

    // Written by the owner before each process() call: -12 .. +12, 0 = dry.
    int targetSemitones = 0;

    int getAppliedSemitones() const { return appliedSemitones; }
    bool isActive() const { return active != 0; }
    int getMaxBlock() const { return maxBlock; }
    int getEngineLatency() const;

private:
    struct Engine
    {
        StftStretcher stretcher;
        double sampleRate = 48000.0;
        std::vector<float> inLeft, inRight, outLeft, outRight;
    };

    void processSlice (float* left, float* right, int count);

    std::unique_ptr<Engine> engine;
    int active = 0;
    int appliedSemitones = 0;
    float fadeGain = 1.0f;
    float fadeStep = 0.0f;
    bool fadingOut = false;
    int muteSamples = 0;
    int maxBlock = 0;
};

#pragma once

#include "dsp/MultiBandEq.h"

#include <atomic>

// Makes room for the voice: while the user sings, one bell band lowers the music around
// 2 kHz by up to depthDb, released with a 250 ms time constant. Goes idle 0.2 s after the
// cut has returned to 0.
class VocalSpaceStage
{
public:
    static constexpr int chunkSamples = 32;
    static constexpr float centreHz = 2000.0f;
    static constexpr float bandQ = 0.7f;

    VocalSpaceStage();

    void prepare (double sampleRate);

    // Music in place; musicRight and voiceRight may be null (the voice's right repeats its left).
    void process (float* musicLeft, float* musicRight, const float* voiceLeft, const float* voiceRight,
                  int numSamples) noexcept;

    // Set by the owner before each block.
    // Clears the filter and the envelope; the cut starts from none.
    void reset() noexcept;

    bool enabled = false;  // "MUSIC_SPACE_ON"
    float depthDb = 3.0f;  // "MUSIC_SPACE_DB", 0..6

    float getDuckDb() const noexcept { return duckDb; }
    bool isSettled() const noexcept { return settleCount >= settleSamples; }
    int getSettleCount() const noexcept { return settleCount; }
    int getSettleSamples() const noexcept { return settleSamples; }

    // The cut in dB for meters; may be read from any thread.
    float getDuckMeter() const noexcept { return duckMeter.load (std::memory_order_relaxed); }

private:
    void setCut (float cutDb) noexcept;

    MultiBandEq eq { 1 };
    double sampleRate = 48000.0;
    float envCoef = 0.9f;
    float releaseCoef = 0.99f;
    float voiceEnv = 0.0f;
    float duckDb = 0.0f;
    int settleCount = 9600;
    int settleSamples = 9600;
    std::atomic<float> duckMeter { 0.0f };
};

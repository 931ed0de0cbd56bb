#pragma once

#include "dsp/ButterworthSvf.h"

// Helps laptop and small speakers: adds harmonics of the bass (rectified below 120 Hz,
// kept between 90 and 500 Hz) and scales the stereo width. Off and settled, it does not
// touch the audio at all.
class SmallSpeakers
{
public:
    SmallSpeakers();

    void prepare (double sampleRate);

    // In place; right may be null.
    void process (float* left, float* right, int numSamples) noexcept;

    // Clears the filters; bass and width start from neutral.
    void reset() noexcept;

    // Set by the owner before each block.
    bool enabled = false; // "MUSIC_SPK_ON"
    float bass = 0.5f;    // "MUSIC_SPK_BASS" / 100, 0..1
    float width = 1.0f;   // "MUSIC_SPK_WIDTH" / 100, 0..1.5

    float getBassSmoothed() const noexcept { return (float) state.bassSmoothed; }
    float getWidthSmoothed() const noexcept { return (float) state.widthSmoothed; }

    // True when the stage would leave the audio untouched.
    bool isNeutral() const noexcept;

private:
    void design() noexcept;

    double sampleRate = 48000.0;
    ButterworthSvf bassBand, harmonicsHighPass, harmonicsLowPass;
    // Double: in float a coefficient this close to 1 stalls about 1e-4 short of the target.
    double smoothCoef = 0.9996;

    struct State
    {
        double bassSmoothed = 0.0;
        double widthSmoothed = 1.0;
    } state;
};

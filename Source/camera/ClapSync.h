#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace mrcam
{
// Finds the flash of movement that a clap makes in small camera thumbnails: a frame that changed
// much more than the picture's noise, followed by one that did not go on changing.
struct ClapFlashDetector
{
    static constexpr int thumbWidth = 48;
    static constexpr int thumbHeight = 27;

    std::vector<std::uint8_t> previous; // empty or 48 x 27 grey values
    float difference = 0.0f;            // mean difference of the last two thumbnails
    float noise = -1.0f;                // -1: not known yet
    double previousTime = 0.0;
    double lastFlash = -1.0e9;
    std::vector<double> flashTimes;

    // BGRA rows stepping by stride bytes; time in ms.
    void addFrame (const std::uint8_t* pixels, int width, int height, size_t stride, double time);
};

struct AvSyncResult
{
    bool ok = false;
    int pairs = 0;
    double offsetMs = 0.0; // median of heard minus seen
    double spreadMs = 0.0; // median distance of the pairs from the offset
    juce::String message;  // empty when ok
};

// 0 for an empty list.
double medianOf (std::vector<double> values);

// Pairs every heard clap with its nearest flash within windowMs.
AvSyncResult measureAvOffset (const std::vector<double>& heard, const std::vector<double>& seen, double windowMs,
                              double largestSpreadMs);

// How long the picture or the sound is held back so that they meet.
struct AvDelayModel
{
    static constexpr double largestHoldMs = 300.0;

    struct Step
    {
        double gap = 0.0, pictureHold = 0.0, soundHold = 0.0, residual = 0.0;
    };

    bool enabled = false;
    double targetOffset = 0.0;
    double measuredCorrection = 0.0;
    double lastGap = 0.0;
    double pictureHold = 0.0;
    double soundHold = 0.0;
    double residual = 0.0;
    bool force = false;

    Step update (double soundLatencyMs, double pictureLatencyMs, bool soundHoldAllowed);
};
} // namespace mrcam

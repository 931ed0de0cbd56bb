#pragma once

#include "dsp/FeedbackSuppressor.h"

#include <juce_core/juce_core.h>

#include <array>
#include <limits>

using FeedbackNotch = FeedbackSuppressor::NotchState;
using FeedbackNotches = FeedbackSuppressor::SavedNotches;

// True when both are above 0 and less than a semitone apart.
bool sameSemitone (float a, float b);

// The gain ramp, howl handling and ending of the speaker feedback test; no audio, no clock.
struct FeedbackTestState
{
    enum { idle = 0, running = 1, done = 2 };

    int state = idle;
    int endReason = 0; // 1 all spots used, 2 top of the ramp, 3 several at once, 4 time, 5 stopped
    FeedbackNotches slots = emptySlots();
    double elapsedSec = 0.0, stepAccSec = 0.0, holdSec = 0.0, lastHowlSec = -1.0e9;
    float gainDb = -12.0f;
    float firstHowlGainDb = std::numeric_limits<float>::quiet_NaN();
    float maxGainDb = std::numeric_limits<float>::quiet_NaN();
    float lastHowlHz = 0.0f;
    int howlCount = 0;
    juce::Array<double> recentHowls;

    static FeedbackNotches emptySlots();

    // Start values, running.
    void start();
    // One accepted howl at hz.
    void handleHowl (float hz);
    // One tick of dt seconds (clamped by the caller) with the suppressor's report.
    void advance (double dt, bool reported, float hz);
    // Stopped by the user while running.
    void stopByUser();

    int activeSlots() const;
    int depthSum() const; // sum of the four depths, each rounded to whole dB
};

// What the result page says about an ended test.
struct FeedbackVerdict
{
    juce::String title, message; // translated
    int colour = 0;              // 0 accentGreen, 1 accentAmber, 2 accentRed
    juce::String roomFigure, wonFigure, spotsFigure;
    juce::String note; // translated end-reason note, or empty
};

FeedbackVerdict feedbackVerdict (const FeedbackTestState& test);

#pragma once

#include "audio/MixOutSink.h"

// A Mix Out renderer without a device: it reports what it is told and reads nothing.
struct StandInMixOutSink : MixOutSink
{
    explicit StandInMixOutSink (juce::String n, double rate = 48000.0, double latency = -1.0)
        : name (std::move (n)), sampleRate (rate), latencyMs (latency)
    {
    }
    juce::String getDeviceName() const override { return name; }
    double getSampleRate() const override { return sampleRate; }
    bool isRunning() const override { return true; }
    double getLatencyMs() const override { return latencyMs; }

    juce::String name;
    double sampleRate, latencyMs;
};

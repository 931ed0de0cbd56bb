#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <vector>

class LarimonAudioProcessor;

// The measuring core of the automatic microphone setup: three steps (room silence, normal singing,
// loud singing) read from the processor's microphone tap in 10 ms windows, turned into a verdict
// and a set of voice settings. Message thread only.
class MicCalibrator
{
public:
    struct Window
    {
        float levelDb = -90.0f; // RMS of the high-passed signal
        float peak = 0.0f;      // largest raw sample, linear
        int clips = 0;          // raw samples at 0.985 or more
    };

    explicit MicCalibrator (LarimonAudioProcessor& processor);
    ~MicCalibrator();

    void beginStep (int index); // 0 silence, 1 normal singing, 2 loud singing
    void pull();
    void stop();

    LarimonAudioProcessor& processor;
    double sampleRate = 48000.0;
    int windowSamples = 480;
    bool running = false;
    int stepIndex = 0;
    std::array<std::vector<Window>, 3> steps;
    juce::int64 totalSamples = 0;
    float liveLevelDb = -90.0f, livePeakDb = -90.0f, liveNoiseFloorDb = -90.0f;

private:
    void closeWindow();

    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;
    double sumSquares = 0.0;
    float peak = 0.0f;
    int clips = 0, count = 0;
    std::vector<float> readBuffer;
    std::vector<float> levelScratch;

    JUCE_DECLARE_NON_COPYABLE (MicCalibrator)
};

struct MicSettings
{
    float inputTrimDb = 0.0f;
    float gateThreshDb = -54.0f;
    float gateRangeDb = -40.0f;
    float compThreshDb = -15.0f;
    float compRatio = 3.0f;
    float compMakeupDb = 3.0f;
    float compAmount = 50.0f;
};

struct MicCalibrationResult
{
    bool ok = false;
    juce::String title, message;
    float noiseFloorDb = -90.0f;
    float quietVoiceDb = -60.0f;
    float voiceDb = -60.0f;
    float loudVoiceDb = -60.0f;
    float peakDb = -90.0f;
    int clipCount = 0;
    float normalVoicedShare = 0.0f;
    float loudVoicedShare = 0.0f;
    MicSettings settings;
    int roomVerdict = 0, levelVerdict = 0, peakVerdict = 0; // 0 good, 1 caution, 2 problem
    juce::String roomText, levelText, peakText, dynamicsText, adviceText;
};

MicCalibrationResult analyseMicCalibration (const MicCalibrator& calibrator);

// Sets each of the seven parameters that exists, snapped to its range.
void applyMicSettings (juce::AudioProcessorValueTreeState& state, const MicSettings& settings);

// Replaces the "MicCalibration" child of the state tree.
void saveMicCalibration (juce::AudioProcessorValueTreeState& state, const MicCalibrationResult& result);
bool hasMicCalibration (const juce::AudioProcessorValueTreeState& state);

// The element at floor(clamp((n - 1) p, 0, n - 1)) in sorted order; -90 for an empty list.
float percentile (std::vector<float> values, float p);

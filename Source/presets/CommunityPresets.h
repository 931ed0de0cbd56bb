#pragma once

#include "services/Base64Text.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

class LarimonAudioProcessor;

// One voice EQ band of a community preset. type: 0 Low Cut, 1 Low Shelf, 2 Bell, 3 High Shelf, 4 High Cut.
struct CommunityEqBand
{
    int type = 2;
    float freq = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    bool on = true;
};

// A preset of the community library: its texts, rating figures and sound values in the units of
// the controls.
struct PresetMeta
{
    PresetMeta() = default;

    juce::String id, name, author, description;
    juce::String genre { "Live Stream" };
    juce::String voiceType { "All Voices" };
    float ratingAvg = 4.8f;
    int ratingCount = 1;
    int userRating = 0; // 1..5, 0 = not rated
    int downloads = 0;
    bool builtIn = false;

    float tuneAmount = 50.0f;
    int tuneMode = 0;
    float retuneSpeedMs = 40.0f;
    float humanize = 20.0f;
    float flexTune = 0.0f;
    float vibrato = 100.0f;
    std::array<CommunityEqBand, 6> eqBands {};
    float deEss = 40.0f;
    float compAmount = 50.0f;
    int compMode = 0;
    float reverbAmount = 35.0f;
    int reverbMode = 1;
};

// The six bands every built-in and every preset read from JSON start from.
std::array<CommunityEqBand, 6> communityEqTemplate();

struct CommunityTuneValues
{
    float tuneAmount;
    int tuneMode;
    float retuneSpeedMs, humanize, flexTune, vibrato;
};

struct CommunityEffectValues
{
    float deEss, compAmount;
    int compMode;
    float reverbAmount;
    int reverbMode;
};

PresetMeta makeBuiltinCommunityPreset (const juce::String& id, const juce::String& name, const juce::String& author,
                                       const juce::String& description, const juce::String& genre,
                                       const juce::String& voiceType, float ratingAvg, int ratingCount, int downloads,
                                       const CommunityTuneValues& tune, float band1Cutoff,
                                       const std::array<float, 5>& gainsOfBands2To6, const CommunityEffectValues& effects);

// The six built-in presets in their shipped order.
std::vector<PresetMeta> builtinCommunityPresets();

const juce::StringArray& communityGenres();
const juce::StringArray& communityVoiceTypes();

// "id" + 8 lower-case hexadecimal digits of a new random UUID.
juce::String communityPresetId (const juce::String& prefix);

juce::var communityPresetToJson (const PresetMeta& preset);
PresetMeta communityPresetFromJson (const juce::var& json);

// A member read as a float (a text by its leading number, true as 1); the fallback when the value is
// no object, lacks the member or holds no finite number.
float getFloatProperty (const juce::var& object, const juce::Identifier& name, float fallback);

// Reads a legacy code ("MR1:", "LU1:", "YR1:" + standard Base64 of the JSON) or community preset JSON.
// The messages stay English. On failure the preset is untouched.
bool parsePresetCode (const juce::String& text, PresetMeta& preset, juce::String& error);

// The current settings as a preset to publish.
PresetMeta snapshotCommunityPreset (const LarimonAudioProcessor& processor, const juce::String& name,
                                    const juce::String& author, const juce::String& description,
                                    const juce::String& genre, const juce::String& voiceType);

// Sets the preset's tune, EQ, de-esser, compressor and reverb parameters (EQ_PRESET to 0), snapped.
void applyCommunityPreset (LarimonAudioProcessor& processor, const PresetMeta& preset);

struct VoiceSummary
{
    bool hasMicCalibration = false;
    float noiseFloorDb = -90.0f;
    float normalVoiceDb = -60.0f;
    float loudVoiceDb = -60.0f;
    float peakDb = -90.0f;
    float loudnessSpreadDb = 0.0f;
    float inputTrimDb = 0.0f;
    float pitchHz = 0.0f;
    juce::String voiceType;
};

// The voice type that the pitch, the voice EQ gains and the calibration suggest.
VoiceSummary describeVoice (const LarimonAudioProcessor& processor);

// The rule behind describeVoice; gains are the voice EQ band gains in dB, band 1 first.
juce::String voiceTypeFor (float pitchHz, const std::array<float, 6>& gains, bool hasMicCalibration,
                           float loudnessSpreadDb);

#pragma once

#include "ParamIDs.h"
#include "dsp/MultiBandEq.h"

#include <juce_core/juce_core.h>
#include <array>
#include <cstdint>
#include <functional>

// Every setting of the voice chain for one block, copied by value.
struct VoiceChainParams
{
    bool bypass = false;
    bool inputMuted = false;  // set by the processor
    float micVolume = 1.0f;   // linear gain
    bool tuneOn = true;
    int autotuneMode = 0;     // 0 Classic, 1 Natural, 2 Hard Tune, 3 Off, 4 Custom
    float autotuneAmount = 50.0f;
    float retuneSpeed = 40.0f; // ms
    float humanize = 20.0f;
    float flexTune = 0.0f;
    float vibrato = 100.0f;
    uint16_t scaleMask = 0;   // bits 0..11 = allowed pitch classes C..B
    float tuningOffset = 0.0f; // semitones, -0.5..+0.5
    int voiceFxMode = 0;
    bool harmonyOn = false;
    int harmonyVoice = 0;     // 0 3rd Up, 1 5th Up, 2 3rd Down, 3 Octave Down, 4 Octave Up
    float harmonyMix = 50.0f;
    float gateThreshDb = -54.0f;
    float gateRangeDb = -40.0f;
    float compAmount = 40.0f;
    int compMode = 0;         // 0 Vocal, 1 Soft, 2 Punchy, 3 Broadcast
    float compThreshDb = -15.0f;
    float compRatio = 3.0f;
    float compMakeupDb = 3.0f;
    float makeupCapDb = 1000.0f; // set by the processor (3 in speaker mode)
    std::array<EqBand, 6> eqBands {};
    float deEssAmount = 40.0f;
    float reverbMix = 35.0f;
    float reverbShortMix = 0.0f;
    float echoMix = 0.0f;
    int reverbMode = 0;       // 0 Room, 1 Hall, 2 Plate, 3 Lush Echo
    bool reverbOn = true;
    bool echoOn = true;
};

// The parameters the voice chain reads, as positions in voiceParamIds(). Each voice EQ band has
// five in a row: ON, TYPE, FREQ, GAIN, Q.
namespace VoiceParam
{
enum Index : int
{
    bypass,
    micVolume,
    tuneOn,
    autotuneMode,
    autotuneAmount,
    retuneSpeed,
    humanize,
    flexTune,
    vibrato,
    note0,
    key = note0 + 12,
    scale,
    tuningOffset,
    voiceFxMode,
    harmonyOn,
    harmonyVoice,
    harmonyMix,
    gateThreshDb,
    gateRangeDb,
    compAmount,
    compMode,
    compThreshDb,
    compRatio,
    compMakeupDb,
    eqBand0,
    deEssAmount = eqBand0 + 5 * 6,
    reverbMix,
    reverbShortMix,
    echoMix,
    reverbMode,
    reverbOn,
    echoOn,
    count
};
} // namespace VoiceParam

// A parameter's ID, the value the reader takes when a saved record lacks it, and the range of
// the processor's parameter.
struct VoiceParamId
{
    const char* id;
    float fallback;
    float minimum;
    float maximum;

    // The value limited to the range; not finite: the fallback.
    float clamp (float value) const noexcept;
};

// Every parameter the voice chain reads, indexed by VoiceParam::Index.
const std::array<VoiceParamId, VoiceParam::count>& voiceParamIds() noexcept;

// One value per VoiceParam::Index.
using VoiceParamValues = std::array<float, VoiceParam::count>;

// Fills the record from one value per parameter. Allocates nothing.
VoiceChainParams readVoiceChainParams (const VoiceParamValues& values) noexcept;

// (parameter ID, default) -> the parameter's current value, or the default when the ID is unknown.
using ParamGetter = std::function<float (juce::StringRef id, float defaultValue)>;

// Fills the record from parameter IDs, asking the getter once for each of voiceParamIds() (for
// saved records: presets, takes).
VoiceChainParams readVoiceChainParams (const ParamGetter& getter);

// The property of that name in a saved JSON object when it is a number or a boolean (1 or 0).
ParamGetter makeJsonParamGetter (const juce::var& object);

#pragma once

#include "dsp/VoiceChainParams.h"
#include "takes/TakeEdit.h"
#include "takes/VoiceFx.h"
#include "takes/analysis/KeyScale.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

// The settings of one offline voice render: the take's own chain object when it has one, else the
// processor parameters recorded with the take.
struct OfflineChainSettings
{
    VoiceChainParams params;
    int blockSamples = 480;         // 16..4096
    bool hasRecordedParams = false; // recording.json held a "params" object
    KeyScale key;                   // for note edits; all twelve classes when no key applies
    bool tuneActive = false;        // the chain's pitch correction would act
    juce::String keyLabel;          // "A Minor", "B"; empty unless a key applies
    float harshReduce = 0.0f;       // 0..100
    VoiceFx voiceFx;
    std::vector<RegionSend> regionSends;
    double regionSendsRate = 48000.0;
};

// Never fails: missing or broken files and members give the defaults. Every parameter value is
// limited to its range.
OfflineChainSettings readOfflineChainSettings (const juce::File& takeFolder, const TakeEdit& edit);

// The comped dry voice, cleaned when the take asks for it, as one channel. False with the reason
// in error ("This take has no readable Vocal (dry).wav", or the comp's or clean-up's text).
bool loadVoiceSource (const juce::File& takeFolder, const TakeEdit& edit, juce::AudioBuffer<float>& voice,
                      double& sampleRate, juce::String& error, const std::function<bool()>& cancelled);

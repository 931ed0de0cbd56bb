/*
 * Collects what an offline render needs from a take: the chain parameters, key, block size and
 * effects on one side, the voice samples on the other. readOfflineChainSettings takes the
 * parameters from the take's own chain, else from recording.json, and then switches off chain
 * stages that the edits replace. loadVoiceSource renders the comp and passes it through the
 * clean-up when one is on.
 */
#include "takes/analysis/OfflineChainSettings.h"

#include "KeyNames.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "takes/CompClips.h"
#include "takes/TakeFiles.h"
#include "takes/analysis/CleanupJob.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr juce::int64 maxRecordingJsonBytes = 16 * 1024 * 1024;

juce::var readRecordingJson (const juce::File& takeFolder)
{
    const auto bytes = mirel::platform::readSmallRegularFile (takeFolder.getChildFile ("recording.json"),
                                                              maxRecordingJsonBytes);
    juce::var parsed;
    // An unreadable file, broken JSON or a non-object all give a void var, on which later property
    // lookups return their defaults.
    if (! bytes || parseJsonSafely (*bytes, parsed).failed() || ! isJsonObject (parsed))
        return {};
    return parsed;
}

// One value per parameter from a saved object, each limited to its parameter's range.
VoiceParamValues readLimitedValues (const juce::var& object)
{
    const auto getter = makeJsonParamGetter (object);
    const auto& ids = voiceParamIds();
    VoiceParamValues values {};
    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = ids[i].clamp (getter (juce::StringRef (ids[i].id), ids[i].fallback));
    // A key is a pitch class: -1 is B.
    const float key = getter (juce::StringRef (ids[VoiceParam::key].id), 0.0f);
    if (std::isfinite (key))
    {
        // Limiting the float first keeps the conversion to int defined. The double modulo wraps
        // negatives: -1 becomes 11 and 13 becomes 1. A non-finite key keeps the value from the
        // loop.
        const int whole = (int) std::clamp (key, -1.0e6f, 1.0e6f);
        values[VoiceParam::key] = (float) ((whole % 12 + 12) % 12);
    }
    return values;
}
} // namespace

OfflineChainSettings readOfflineChainSettings (const juce::File& takeFolder, const TakeEdit& edit)
{
    OfflineChainSettings s;
    const auto recording = readRecordingJson (takeFolder);
    const auto end = recording.getProperty ("end", {});
    // The state at the end of the recording wins when it has parameters; the block size comes from
    // the same state.
    const auto source = isJsonObject (end.getProperty ("params", {})) ? end : recording.getProperty ("start", {});
    const auto recorded = source.getProperty ("params", {});
    s.hasRecordedParams = isJsonObject (recorded);

    const bool takeChain = isJsonObject (edit.chain);
    // The two objects are not mixed: a parameter absent from the take's chain gets its fallback,
    // not the recorded value.
    const auto object = takeChain ? edit.chain : recorded;
    const auto values = readLimitedValues (object);
    s.params = readVoiceChainParams (values);

    const auto latency = source.getProperty ("latency", {});
    const auto block = isJsonObject (latency) ? jsonInt64 (latency, "blockSamples", 0) : juce::int64 (0);
    // Missing or non-positive sizes give 480, while 5 becomes 16 and 10000 becomes 4096.
    s.blockSamples = block < 1 ? 480 : (int) std::clamp<juce::int64> (block, 16, 4096);

    const bool anyParams = s.hasRecordedParams || takeChain;
    s.key.mask = anyParams && s.params.scaleMask != 0 ? s.params.scaleMask : (std::uint16_t) 0x0fff;
    s.key.offset = s.params.tuningOffset;

    const int key = (int) values[VoiceParam::key];
    const int scale = (int) values[VoiceParam::scale];
    if (scale != 2 && s.key.mask != 0x0fff)
        s.keyLabel = scale == 5 ? effectchoices::noteNames()[((key % 12) + 12) % 12] : effectchoices::keyName (key, scale);

    const auto& p = s.params;
    // Must come before tuneOn is cleared below, because p refers to s.params.
    s.tuneActive = p.tuneOn && p.autotuneMode != 3 && p.autotuneAmount > 0.0f && ! p.bypass;
    if (! edit.noteEdits.empty())
        s.params.tuneOn = false;

    if (takeChain)
    {
        const float harsh = makeJsonParamGetter (edit.chain) ("HARSH_REDUCE", 0.0f);
        s.harshReduce = std::isfinite (harsh) ? std::clamp (harsh, 0.0f, 100.0f) : 0.0f;
    }

    s.voiceFx = readVoiceFx (edit.chain);
    // An audible harmony effect of the take replaces the chain's own harmony, so the two don't
    // sound together.
    if (s.voiceFx.harmony > 0 && s.voiceFx.harmonyMix > 0.0f)
        s.params.harmonyOn = false;

    s.regionSendsRate = 48000.0;
    s.regionSends = buildRegionSends (edit, 48000.0);
    return s;
}

bool loadVoiceSource (const juce::File& takeFolder, const TakeEdit& edit, juce::AudioBuffer<float>& voice,
                      double& sampleRate, juce::String& error, const std::function<bool()>& cancelled)
{
    const auto file = renderComp (takeFolder, edit, error);
    if (file == juce::File())
        return false;

    const auto cleanup = CleanupSettings::fromVar (edit.cleanup);
    if (cleanup.anyOn())
    {
        CleanupStats stats;
        return cleanupJob (takeFolder, cleanup, voice, sampleRate, stats, error, cancelled, file);
    }

    if (readVoiceFirstChannel (file, voice, sampleRate))
        return true;
    error = NEEDS_TRANS ("This take has no readable Vocal (dry).wav");
    return false;
}

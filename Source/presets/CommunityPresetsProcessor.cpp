// Community presets against the processor: snapshot for publishing, applying, the voice summary.
#include "presets/CommunityPresets.h"
#include "PluginProcessor.h"

namespace
{
// Parameters hold a normalised 0..1 value; this turns it back into the control's own unit, such as
// Hz or dB. An unknown id reads as 0.
float plainValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    if (auto* p = tree.getParameter (id))
        return p->convertFrom0to1 (p->getValue());
    return 0.0f;
}

// Snapping comes first, in plain units, so a value outside the range or between steps becomes one
// the control can hold before it is normalised. An unknown id is skipped without a sign.
void setSnapped (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    if (auto* p = tree.getParameter (id))
        p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (value)));
}

// A level of the saved calibration, kept inside a range a float holds (the state is outside input).
float levelDb (const juce::ValueTree& calibration, const char* name, double fallback)
{
    const double value = calibration.getProperty (name, fallback);
    // NaN and infinities give the fallback, and 5000 becomes 1000.
    return std::isfinite (value) ? (float) juce::jlimit (-1000.0, 1000.0, value) : (float) fallback;
}
} // namespace

// Reads the parameters one by one and changes nothing in the processor or the library; the caller
// has to store the result.
PresetMeta snapshotCommunityPreset (const LarimonAudioProcessor& processor, const juce::String& name,
                                    const juce::String& author, const juce::String& description,
                                    const juce::String& genre, const juce::String& voiceType)
{
    const auto& tree = processor.parameters;
    PresetMeta p;
    // A fresh id for each snapshot, so publishing the same name twice makes two entries instead of
    // replacing the first.
    p.id = communityPresetId ("user_");
    p.name = name.trim().isEmpty() ? juce::String ("Custom Vocal Chain") : name.trim();
    p.author = author.trim().isEmpty() ? juce::String ("Mirel Studio User") : author.trim();
    p.description = description.trim();
    p.genre = genre;
    p.voiceType = voiceType;
    p.ratingAvg = 5.0f;
    p.ratingCount = 1;
    // The user's own five stars are already the single vote in the average, and a non-zero
    // userRating keeps CommunityLibrary::load from counting them again.
    p.userRating = 5;
    p.downloads = 1;
    p.builtIn = false;

    p.tuneAmount = plainValue (tree, ParamIDs::AUTOTUNE_AMOUNT);
    p.tuneMode = (int) plainValue (tree, ParamIDs::AUTOTUNE_MODE);
    p.retuneSpeedMs = plainValue (tree, ParamIDs::RETUNE_SPEED);
    p.humanize = plainValue (tree, ParamIDs::HUMANIZE);
    p.flexTune = plainValue (tree, ParamIDs::FLEX_TUNE);
    p.vibrato = plainValue (tree, ParamIDs::VIBRATO);
    for (int n = 0; n < numVoiceEqBands; ++n)
    {
        auto& band = p.eqBands[(size_t) n];
        // Switches are read as a float like the other parameters, so the halfway point separates
        // off from on.
        band.on = plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_ON)) > 0.5f;
        band.type = (int) plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_TYPE));
        band.freq = plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_FREQ));
        band.gain = plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_GAIN));
        band.q = plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_Q));
    }
    p.deEss = plainValue (tree, ParamIDs::DEESS_AMOUNT);
    p.compAmount = plainValue (tree, ParamIDs::COMP_AMOUNT);
    p.compMode = (int) plainValue (tree, ParamIDs::COMP_MODE);
    p.reverbAmount = plainValue (tree, ParamIDs::REVERB_MIX);
    p.reverbMode = (int) plainValue (tree, ParamIDs::REVERB_MODE);
    return p;
}

// Takes the preset's values as they are and relies on setSnapped to fit them to each control.
// Every parameter is set and announced on its own, so a listener can see a mix of old and new
// values until the last call returns. Parameters outside the preset, such as the input trim, keep
// their values.
void applyCommunityPreset (LarimonAudioProcessor& processor, const PresetMeta& p)
{
    auto& tree = processor.parameters;
    setSnapped (tree, ParamIDs::AUTOTUNE_AMOUNT, p.tuneAmount);
    setSnapped (tree, ParamIDs::AUTOTUNE_MODE, (float) p.tuneMode);
    setSnapped (tree, ParamIDs::RETUNE_SPEED, p.retuneSpeedMs);
    setSnapped (tree, ParamIDs::HUMANIZE, p.humanize);
    setSnapped (tree, ParamIDs::FLEX_TUNE, p.flexTune);
    setSnapped (tree, ParamIDs::VIBRATO, p.vibrato);
    for (int n = 0; n < numVoiceEqBands; ++n)
    {
        const auto& band = p.eqBands[(size_t) n];
        setSnapped (tree, voiceEqParamId (n, ParamIDs::BAND_ON), band.on ? 1.0f : 0.0f);
        setSnapped (tree, voiceEqParamId (n, ParamIDs::BAND_TYPE), (float) band.type);
        setSnapped (tree, voiceEqParamId (n, ParamIDs::BAND_FREQ), band.freq);
        setSnapped (tree, voiceEqParamId (n, ParamIDs::BAND_GAIN), band.gain);
        setSnapped (tree, voiceEqParamId (n, ParamIDs::BAND_Q), band.q);
    }
    // Set after the bands, so they already hold the preset's values when this change is announced.
    setSnapped (tree, ParamIDs::EQ_PRESET, 0.0f);
    setSnapped (tree, ParamIDs::DEESS_AMOUNT, p.deEss);
    setSnapped (tree, ParamIDs::COMP_AMOUNT, p.compAmount);
    setSnapped (tree, ParamIDs::COMP_MODE, (float) p.compMode);
    setSnapped (tree, ParamIDs::REVERB_MIX, p.reverbAmount);
    setSnapped (tree, ParamIDs::REVERB_MODE, (float) p.reverbMode);
}

// Gathers the calibration levels, the current pitch and the EQ gains, then leaves the decision to
// voiceTypeFor. Without a saved calibration the level fields keep their defaults and the spread
// stays 0.
VoiceSummary describeVoice (const LarimonAudioProcessor& processor)
{
    const auto& tree = processor.parameters;
    VoiceSummary v;
    const auto calibration = tree.state.getChildWithName ("MicCalibration");
    v.hasMicCalibration = calibration.isValid();
    if (v.hasMicCalibration)
    {
        v.noiseFloorDb = levelDb (calibration, "noiseFloorDb", -90.0);
        v.normalVoiceDb = levelDb (calibration, "normalVoiceDb", -60.0);
        v.loudVoiceDb = levelDb (calibration, "loudVoiceDb", -60.0);
        v.peakDb = levelDb (calibration, "peakDb", -90.0);
        // Never negative: normal -26 and loud -12 give 14 dB, while a loud level below the normal
        // one gives 0.
        v.loudnessSpreadDb = juce::jmax (0.0f, v.loudVoiceDb - v.normalVoiceDb);
    }
    v.inputTrimDb = plainValue (tree, ParamIDs::INPUT_TRIM_DB);
    // Read once into the summary, so the pitch reported is the one the voice type was chosen from.
    v.pitchHz = processor.meters.pitchHz.load();
    std::array<float, 6> gains {};
    // Only the gain counts here; a band that is switched off still contributes its setting.
    for (int n = 0; n < numVoiceEqBands; ++n)
        gains[(size_t) n] = plainValue (tree, voiceEqParamId (n, ParamIDs::BAND_GAIN));
    v.voiceType = voiceTypeFor (v.pitchHz, gains, v.hasMicCalibration, v.loudnessSpreadDb);
    return v;
}

/*
 * Reads and writes the equaliser bands through the plug-in's parameter tree. The constructor looks
 * up the atomic behind each band parameter once, so the band getters only load atomics and need no
 * search by name. Writes go through the parameter objects instead, which tell the host of each
 * change. A profile is applied band by band and its id is then kept as a property of the state
 * tree; the edited check finds the profile again by that id and compares it with the live bands.
 */
#include "EqualiserBands.h"

#include "ParameterLayout.h"
#include "PresetParameterLists.h"
#include "dsp/MusicEqProfiles.h"

namespace
{
const juce::Identifier musicEqProfileProperty ("musicEqProfile");

template <typename IdFn>
void bindBand (juce::AudioProcessorValueTreeState& state, int index, IdFn makeId,
               std::atomic<float>*& on, std::atomic<float>*& type, std::atomic<float>*& frequency,
               std::atomic<float>*& gain, std::atomic<float>*& q)
{
    // An id the tree does not hold gives a null pointer here, which complete() tests for before a
    // band is read.
    on = state.getRawParameterValue (makeId (index, ParamIDs::BAND_ON));
    type = state.getRawParameterValue (makeId (index, ParamIDs::BAND_TYPE));
    frequency = state.getRawParameterValue (makeId (index, ParamIDs::BAND_FREQ));
    gain = state.getRawParameterValue (makeId (index, ParamIDs::BAND_GAIN));
    q = state.getRawParameterValue (makeId (index, ParamIDs::BAND_Q));
}
} // namespace

EqualiserBands::EqualiserBands (juce::AudioProcessorValueTreeState& s)
    : state (s)
{
    for (int i = 0; i < (int) voiceBands.size(); ++i)
    {
        auto& b = voiceBands[(size_t) i];
        bindBand (state, i, voiceEqParamId, b.on, b.type, b.frequency, b.gain, b.q);
    }
    for (int i = 0; i < (int) musicBands.size(); ++i)
    {
        auto& b = musicBands[(size_t) i];
        bindBand (state, i, musicEqParamId, b.on, b.type, b.frequency, b.gain, b.q);
    }
}

EqBand EqualiserBands::BandValues::read() const noexcept
{
    EqBand b;
    // The parameter holds the type as a float; the cast drops any fraction, so 2.0 becomes type 2.
    b.type = (int) type->load (std::memory_order_relaxed);
    b.frequency = frequency->load (std::memory_order_relaxed);
    b.gain = gain->load (std::memory_order_relaxed);
    b.q = q->load (std::memory_order_relaxed);
    b.on = on->load (std::memory_order_relaxed) > 0.5f;
    return b;
}

EqBand EqualiserBands::getVoiceEqBand (int index) const noexcept
{
    index = juce::jlimit (0, (int) voiceBands.size() - 1, index);
    const auto& b = voiceBands[(size_t) index];
    // One missing parameter is enough to use the whole default band, so read() is not reached with
    // a null pointer.
    return b.complete() ? b.read() : MultiBandEq::defaultVoiceBand (index);
}

EqBand EqualiserBands::getMusicEqBand (int index) const noexcept
{
    // With eight bands, index 9 reads band 7 and index -1 reads band 0.
    index = juce::jlimit (0, (int) musicBands.size() - 1, index);
    const auto& b = musicBands[(size_t) index];
    return b.complete() ? b.read() : defaultMusicEqBand (index);
}

void EqualiserBands::applyEqPreset (float gain2, float gain3, float gain5, float gain6)
{
    // The entries hold real units, while the host call takes 0..1, hence the conversion through
    // the parameter's own range. An id without a parameter is skipped.
    for (const auto& entry : voiceEqBandParameters (gain2, gain3, gain5, gain6))
        if (auto* p = state.getParameter (entry.id))
            p->setValueNotifyingHost (p->convertTo0to1 (entry.value));
}

void EqualiserBands::setWithGesture (const juce::String& id, float value)
{
    if (auto* p = state.getParameter (id))
    {
        // The begin and end calls bracket the change so that a host recording automation sees a
        // complete edit.
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
}

bool EqualiserBands::applyMusicEqProfile (const juce::String& profileId)
{
    const auto* profile = findMusicEqProfile (profileId);
    // An unknown id returns before any parameter is touched, so the bands and the remembered
    // profile stay as they were.
    if (profile == nullptr)
        return false;

    for (int i = 0; i < (int) profile->bands.size(); ++i)
    {
        const auto& band = profile->bands[(size_t) i];
        setWithGesture (musicEqParamId (i, ParamIDs::BAND_ON), band.on ? 1.0f : 0.0f);
        setWithGesture (musicEqParamId (i, ParamIDs::BAND_TYPE), (float) band.type);
        setWithGesture (musicEqParamId (i, ParamIDs::BAND_FREQ), band.frequency);
        setWithGesture (musicEqParamId (i, ParamIDs::BAND_GAIN), band.gain);
        setWithGesture (musicEqParamId (i, ParamIDs::BAND_Q), band.q);
    }
    setWithGesture (ParamIDs::MUSIC_EQ_ON, 1.0f);
    state.state.setProperty (musicEqProfileProperty, juce::String (profile->id), nullptr);
    return true;
}

juce::String EqualiserBands::getMusicEqProfile() const
{
    return state.state.getProperty (musicEqProfileProperty).toString();
}

bool EqualiserBands::isMusicEqProfileEdited() const
{
    const auto* profile = findMusicEqProfile (getMusicEqProfile());
    if (profile == nullptr)
        return false;

    // Only the bands are compared: switching the whole Music EQ off does not count as an edit. The
    // first differing band settles the answer.
    for (int i = 0; i < (int) profile->bands.size(); ++i)
        if (musicEqBandDiffers (profile->bands[(size_t) i], getMusicEqBand (i)))
            return true;
    return false;
}

/*
 * Drives processor parameters from the song's markers by acting on changes. songMixFor compares
 * the new state with lastState, calling applyEffect when a flag rises and restoreEffect when it
 * falls. Each kind has its own list of remembered values, filled by setRemembered and emptied by
 * restoreEffect. The transposition is tracked separately in appliedTranspose and takes no part in
 * restoring.
 */
#include "karaoke/SongMix.h"
#include "dsp/ParamIDs.h"

// The numbering must agree with the cases in applyEffect, as songMixFor uses one index for both.
bool KaraokeSongMix::State::flag (int kind) const
{
    switch (kind)
    {
        case 0: return vibratoEnding;
        case 1: return lofi;
        case 2: return bigReverb;
        case 3: return harmony;
        default: return false;
    }
}

KaraokeSongMix::KaraokeSongMix (juce::AudioProcessorValueTreeState& processorParameters) : parameters (processorParameters) {}

// Writes parameters, so the value tree state must outlive this object and destruction belongs on
// the message thread.
KaraokeSongMix::~KaraokeSongMix() { restoreAll(); }

float KaraokeSongMix::currentValue (const juce::String& id) const
{
    const auto* p = parameters.getParameter (id);
    return p != nullptr ? p->convertFrom0to1 (p->getValue()) : 0.0f;
}

void KaraokeSongMix::setParameter (const juce::String& id, float plainValue)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return;
    // Snapping works on the plain value, and the host call expects the 0 to 1 form, hence this
    // order.
    const auto normalised = p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plainValue));
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

void KaraokeSongMix::setRemembered (int kind, const juce::String& id, float plainValue)
{
    if (kind < 0 || kind >= kindCount)
        return;
    // The old value has to be read before setParameter replaces it. restoreEffect later compares
    // with the plainValue stored here, so it should be a value the parameter can hold to within
    // 0.01.
    remembered[(size_t) kind].push_back ({ id, currentValue (id), plainValue });
    setParameter (id, plainValue);
}

void KaraokeSongMix::applyEffect (int kind)
{
    // Raises a setting without lowering it: with a floor of 70, a current 50 becomes 70 and 80
    // stays 80.
    const auto atLeast = [this] (const char* id, float value) { return juce::jmax (value, currentValue (id)); };
    switch (kind)
    {
        case 0:
            setRemembered (kind, ParamIDs::FLEX_TUNE, atLeast (ParamIDs::FLEX_TUNE, 70.0f));
            setRemembered (kind, ParamIDs::HUMANIZE, atLeast (ParamIDs::HUMANIZE, 70.0f));
            break;
        case 1:
            setRemembered (kind, ParamIDs::VOICE_FX_MODE, 4.0f);
            break;
        case 2:
            setRemembered (kind, ParamIDs::REVERB_ON, 1.0f);
            setRemembered (kind, ParamIDs::REVERB_MIX, atLeast (ParamIDs::REVERB_MIX, 65.0f));
            setRemembered (kind, ParamIDs::ECHO_ON, 1.0f);
            setRemembered (kind, ParamIDs::ECHO_MIX, atLeast (ParamIDs::ECHO_MIX, 35.0f));
            break;
        case 3:
            setRemembered (kind, ParamIDs::HARMONY_ON, 1.0f);
            break;
        default:
            break;
    }
}

void KaraokeSongMix::restoreEffect (int kind)
{
    if (kind < 0 || kind >= kindCount)
        return;
    auto& list = remembered[(size_t) kind];
    // If reverb mix went from 30 to 65 and still reads 65, it returns to 30; if the user moved it
    // to 50, it stays there. The tolerance absorbs rounding from the 0 to 1 conversion.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (parameters.getParameter (it->id) != nullptr && std::abs (currentValue (it->id) - it->set) < 0.01f)
            setParameter (it->id, it->before);
    // Entries the user changed are dropped too, so a second call does nothing.
    list.clear();
}

void KaraokeSongMix::songMixFor (const State& state, int songTranspose)
{
    // The sum is limited, not each part: 10 plus a shift of 5 gives 12.
    const int wanted = juce::jlimit (-12, 12, songTranspose + state.keyShift);
    // Compared with the value last set, not the parameter itself, so a manual change survives
    // until the wanted value differs. noTranspose lies outside -12 to 12, which makes the first
    // call write.
    if (wanted != appliedTranspose)
    {
        setParameter (ParamIDs::MUSIC_TRANSPOSE, (float) wanted);
        appliedTranspose = wanted;
    }
    for (int kind = 0; kind < kindCount; ++kind)
    {
        // Acting on edges keeps a lasting marker from adding its already raised values to the
        // remembered list on every call.
        const bool was = lastState.flag (kind), now = state.flag (kind);
        if (was && ! now)
            restoreEffect (kind);
        else if (! was && now)
            applyEffect (kind);
    }
    lastState = state;
}

void KaraokeSongMix::restoreAll()
{
    for (int kind = kindCount; --kind >= 0;)
        restoreEffect (kind);
    // With the flags cleared, a marker still active at the next songMixFor counts as newly started
    // and is applied again.
    lastState.vibratoEnding = lastState.lofi = lastState.bigReverb = lastState.harmony = false;
}

/*
 * Writes tune settings into the parameter tree, either from a mode's preset list or by shifting
 * the key and the twelve note switches when the music's transpose changes.
 */
#include "PluginProcessor.h"
#include "PresetParameterLists.h"

void LarimonAudioProcessor::applyTuneModePreset (int mode)
{
    applyParameterList (parameters, tuneModeParameters (mode));
}

void LarimonAudioProcessor::followMusicTranspose()
{
    const juce::ScopedLock sl (stateFollow.keyLock);

    const int heard = blockStatus.transposeApplies.load() ? (int) paramPointers.musicTransposeParam->load() : 0;
    const int d = heard - stateFollow.followedTranspose.load();
    if (d == 0)
        return;
    // Holds the shift already applied, so a repeated call with the same transpose finds d 0 and
    // does not shift twice.
    stateFollow.followedTranspose.store (heard);

    const int key = pitchClassOf ((int) parameters.getRawParameterValue (ParamIDs::KEY)->load() + d);
    applyParameterList (parameters, { { ParamIDs::KEY, (float) key } });

    // All switches are read before one is written, or a moved note could be read again as a
    // source. With d 2, the state of note 4 goes to note 6.
    bool on[12] {};
    for (int i = 0; i < 12; ++i)
        if (auto* v = parameters.getRawParameterValue (noteParamId (i)))
            on[pitchClassOf (i + d)] = v->load() > 0.5f;
    ParameterList notes;
    for (int i = 0; i < 12; ++i)
        notes.push_back ({ noteParamId (i), on[i] ? 1.0f : 0.0f });
    applyParameterList (parameters, notes);

    if (stateFollow.lastAppliedKey >= 0)
        stateFollow.lastAppliedKey = key;
}

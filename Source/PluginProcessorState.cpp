#include "PluginProcessor.h"
#include "platform/NumberText.h"
#include "FeedbackNotchesState.h"
#include "PresetParameterLists.h"
#include "platform/XmlReader.h"

#include <cmath>

namespace
{
const juce::Identifier followedProperty ("followedMusicTranspose");
const juce::Identifier stemsMarker ("recordStemsDryV1");
const juce::Identifier masterGainMarker ("masterGainV2");
constexpr int maxTranspose = 12; // the range of MUSIC_TRANSPOSE

// A plain decimal number as JUCE writes one ("-12", "0.5", "1e-05"), finite.
bool isFiniteNumberText (const juce::String& raw)
{
    const auto text = raw.trim();
    auto p = text.getCharPointer();
    if (*p == '-' || *p == '+')
        ++p;
    int digits = 0;
    while (p.isDigit())
        ++p, ++digits;
    if (*p == '.')
        for (++p; p.isDigit(); ++p)
            ++digits;
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (! p.isDigit())
            return false;
        // JUCE's reader, which reads the value later, overflows an int on a long exponent.
        while (*p == '0')
            ++p;
        int exponentDigits = 0;
        while (p.isDigit())
            ++p, ++exponentDigits;
        if (exponentDigits > 4)
            return false;
    }
    return p.isEmpty() && std::isfinite (mirel::platform::doubleFromText (text));
}

// An integer property of a restored tree (held as text), limited to lo..hi; fallback when
// absent or not a number. Read as a double: JUCE's own integer reading overflows on long texts.
int intProperty (const juce::ValueTree& state, const juce::Identifier& id, int fallback, int lo, int hi)
{
    if (! state.hasProperty (id))
        return fallback;
    const auto& v = state.getProperty (id);
    const double d = v.isString() ? mirel::platform::doubleFromText (v.toString()) : (double) v;
    return std::isfinite (d) ? (int) juce::jlimit ((double) lo, (double) hi, d) : fallback;
}

// What the restore needs to know of a readable blob before the live state is touched.
struct BlobFacts
{
    bool hasRetuneSpeed = false;
    bool legacyEq = false;
    float legacyGains[4] {};
};

// Refuses the tree unless every PARAM carries a finite value and at least one names a
// parameter of ours (another plug-in's tree names none).
bool inspectBlob (const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& tree, BlobFacts& facts)
{
    bool knownParameter = false, hasEq1Type = false, hasLegacyBand1 = false;
    for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
    {
        if (! isFiniteNumberText (param->getStringAttribute ("value")))
            return false;
        const auto id = param->getStringAttribute ("id");
        knownParameter = knownParameter || tree.getParameter (id) != nullptr;
        facts.hasRetuneSpeed = facts.hasRetuneSpeed || id == ParamIDs::RETUNE_SPEED;
        hasEq1Type = hasEq1Type || id == "EQ1_TYPE";
        hasLegacyBand1 = hasLegacyBand1 || id == "EQ_BAND1";
    }
    if (! knownParameter)
        return false;

    facts.legacyEq = hasLegacyBand1 && ! hasEq1Type;
    if (facts.legacyEq)
        for (int n = 0; n < 4; ++n)
            if (auto* band = xml.getChildByAttribute ("id", "EQ_BAND" + juce::String (n + 1)))
                facts.legacyGains[n] = (float) mirel::platform::numberAttribute (*band, "value");
    return true;
}
} // namespace

void LarimonAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::ValueTree copy;
    int followed = 0;
    {
        // The key and the followed amount are saved as one.
        const juce::ScopedLock sl (stateFollow.keyLock);
        copy = parameters.copyState();
        followed = stateFollow.followedTranspose.load();
    }
    copy.setProperty (followedProperty, followed, nullptr);
    if (auto xml = copy.createXml())
        copyXmlToBinary (*xml, destData);
}

void LarimonAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = sizeInBytes > 0 ? mirel::platform::parseXmlStateBlob (data, (size_t) sizeInBytes) : nullptr;
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;
    BlobFacts facts;
    if (! inspectBlob (*xml, parameters, facts))
        return;

    // From here on nothing is refused. The tree's own items are read and migrated before it
    // goes live, so no other thread ever sees it half done.
    auto state = juce::ValueTree::fromXml (*xml);
    const auto notches = feedbacknotches::read (state);
    const int channelMode = intProperty (state, "inputChannelMode", 0, 0, 2);
    const bool followedSaved = state.hasProperty (followedProperty);
    const int followed = intProperty (state, followedProperty, 0, -maxTranspose, maxTranspose);
    state.removeProperty (followedProperty, nullptr);

    bool showStemsNotice = false;
    if (! state.hasProperty (stemsMarker))
    {
        bool allStems = false;
        if (state.hasProperty ("recordStems"))
        {
            const int m = (intProperty (state, "recordStems", 15, -(1 << 30), 1 << 30) & 14) | 1;
            allStems = m == 15 || m == 7;
        }
        else
        {
            allStems = intProperty (state, "recordTracks", 1, 1, 3) == 3;
        }
        showStemsNotice = ! allStems;
        state.setProperty ("recordStems", 15, nullptr);
        state.removeProperty ("recordTracks", nullptr);
        state.setProperty (stemsMarker, true, nullptr);
    }
    const bool resetMasterGain = ! state.hasProperty (masterGainMarker);
    state.setProperty (masterGainMarker, true, nullptr);

    const juce::ScopedLock sl (stateFollow.keyLock);

    parameters.replaceState (state);
    // JUCE leaves a parameter the tree lacks as it was; a restored state has it at its default,
    // and the tree holds that value, so the next saved state carries it (JUCE writes a value only
    // when it changes).
    for (auto* p : getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
            if (xml->getChildByAttribute ("id", withId->paramID) == nullptr)
            {
                p->setValueNotifyingHost (p->getDefaultValue());
                auto child = parameters.state.getChildWithProperty ("id", withId->paramID);
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && child.isValid()
                                                                               && ! child.hasProperty ("value"))
                    child.setProperty ("value", ranged->convertFrom0to1 (ranged->getDefaultValue()), nullptr);
            }

    feedbackSuppressor.postSavedNotches (notches);
    stateFollow.stateRestored.store (true);
    controls.inputChannelMode.store (channelMode);

    // The key returns to the song's own key: the transposition never survives a restore.
    stateFollow.followedTranspose.store (followedSaved ? followed : (int) paramPointers.musicTransposeParam->load());
    applyParameterList (parameters, { { ParamIDs::MUSIC_TRANSPOSE, 0.0f } });
    followMusicTranspose();

    // States from before RETUNE_SPEED or the six-band EQ.
    if (! facts.hasRetuneSpeed)
        applyTuneModePreset ((int) parameters.getRawParameterValue (ParamIDs::AUTOTUNE_MODE)->load());
    if (facts.legacyEq) // the four old gains were those of bands 2, 3, 5 and 6
        equaliserBands.applyEqPreset (facts.legacyGains[0], facts.legacyGains[1], facts.legacyGains[2],
                                      facts.legacyGains[3]);

    if (showStemsNotice)
        stateFollow.stemsNoticePending.store (true);
    if (resetMasterGain)
        applyParameterList (parameters, { { ParamIDs::GAIN, 0.0f } });
}

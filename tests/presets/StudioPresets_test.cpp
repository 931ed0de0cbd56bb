/*
 * Checks how studio presets are numbered, applied to a processor, recognised as current and
 * listed. One index covers three ranges: built-in presets from 1, user presets from 1001 and
 * visible online presets from 2001. Applying a preset sets parameter values, leaves a marker in
 * the state that names the preset, and stores a baseline against which later changes are measured.
 * The last test then carries markers and baseline through a saved state into a second processor.
 */
#include "presets/StudioPresets.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "presets/PresetReference.h"
#include "I18n.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>

using namespace studiopresets;

namespace
{
using mireltest::realParam;
using mireltest::setRealParam;

// A property that was never set also reads as an empty text, so an empty result covers both a
// cleared and a missing marker.
juce::String marker (LarimonAudioProcessor& p, const char* name)
{
    return p.parameters.state.getProperty (name).toString();
}

// The position in the list gives the index: the first preset is 1001 and the second 1002.
UserPresetList users()
{
    UserPreset dry { "Dry Talk", {} };
    dry.values.set (ParamIDs::AUTOTUNE_AMOUNT, 0.0);
    dry.values.set (ParamIDs::ECHO_MIX, 7.4);
    dry.values.set (ParamIDs::GAIN, 9.0); // outside the preset set: never applied
    return { dry, { "Empty", {} } };
}

serverpresets::Catalog catalogueWithOnline()
{
    auto c = serverpresets::Catalog::fresh();
    c.rev = 1;
    // The hidden preset comes first on purpose. It takes no number, so "warm" gets 2001 and there
    // is no 2002.
    for (auto [key, hidden] : { std::pair { "hidden-one", true }, { "warm", false } })
    {
        serverpresets::OnlinePreset o;
        o.key = key;
        o.nameVi = juce::String (key) + "-vi";
        o.nameEn = juce::String (key) + "-en";
        o.values = builtinStudioPresets[0];
        // The other values are copied from a built-in preset. This one is set apart so that a test
        // can tell that the online preset was applied.
        o.values.reverbMix = 61.0f;
        o.hidden = hidden;
        c.online.push_back (o);
    }
    // The array counts from 0 and the index from 1, so this hides the preset with index 4.
    c.builtins[3].hidden = true;
    c.builtins[1].descriptionEn = "Catalogue words";
    return c;
}

// Publishes a catalogue for one scope and puts a fresh one back at its end. It keeps a reference
// into the processor, so it must be declared after the processor and go first.
struct Published
{
    Published (LarimonAudioProcessor& p, serverpresets::Catalog c) : catalogue (*p.studioPresets) { catalogue.publish (std::move (c)); }
    ~Published() { catalogue.publish (serverpresets::Catalog::fresh()); }
    StudioPresetCatalog& catalogue;
};
} // namespace

TEST (StudioPresets, IdentifiersOfIndexWords)
{
    const auto list = users();
    const auto c = catalogueWithOnline();
    struct Case { int index; const char* id; };
    // Each range is probed at its ends and just outside them, where an empty identifier is
    // expected.
    const Case cases[] = { { 1, "mirel:Live Stream" }, { 17, "mirel:Southern Folk (Ly, Ho)" }, { 18, "" }, { 0, "" },
                           { 1001, "user:Dry Talk" }, { 1002, "user:Empty" }, { 1003, "" },
                           { 2001, "online:warm" }, { 2002, "" }, { -5, "" } };
    for (const auto& k : cases)
        EXPECT_EQ (identifierOfIndex (k.index, list, c), k.id) << k.index;
    EXPECT_EQ (builtinListName (13), juce::String (juce::CharPointer_UTF8 ("Ca Huế")));
    EXPECT_EQ (userPresetDetail (list[0]), TRANS ("Tune off") + juce::String (juce::CharPointer_UTF8 (" · ")) + TRANS ("Echo") + " 7 %");
    UserPreset loud { "Loud", {} };
    // The detail text shows whole percentages: 59.6 becomes 60, while a reverb of 0.4 rounds to 0
    // and is left out.
    loud.values.set (ParamIDs::AUTOTUNE_AMOUNT, 59.6);
    loud.values.set (ParamIDs::REVERB_MIX, 0.4);
    EXPECT_EQ (userPresetDetail (loud), TRANS ("Tune %1 %").replace ("%1", "60"));
}

TEST (StudioPresets, ApplyByIndexWordSetsValuesAndMarkers)
{
    LarimonAudioProcessor p;
    Published published (p, catalogueWithOnline());
    const auto list = users();

    ASSERT_TRUE (applyPresetByIndex (p, 3, list)); // Lush Echo Ballad
    // STUDIO_PRESET counts from 0, so index 3 is stored as 2.
    EXPECT_EQ (realParam (p, ParamIDs::STUDIO_PRESET), 2.0f);
    EXPECT_NEAR (realParam (p, ParamIDs::ECHO_MIX), 40.0f, 0.05f);
    EXPECT_EQ (marker (p, "userPreset"), "");
    EXPECT_FALSE (p.hasChangedSincePreset());

    setRealParam (p, ParamIDs::REVERB_MIX, 33.0f);
    EXPECT_TRUE (p.hasChangedSincePreset());
    // Only the values the preset names are set, so the reverb keeps its 33. The baseline is taken
    // anew, and that 33 no longer counts as a change.
    ASSERT_TRUE (applyPresetByIndex (p, 1001, list)); // lacks REVERB_MIX
    EXPECT_NEAR (realParam (p, ParamIDs::REVERB_MIX), 33.0f, 0.05f);
    EXPECT_NEAR (realParam (p, ParamIDs::ECHO_MIX), 7.4f, 0.05f);
    EXPECT_NE (realParam (p, ParamIDs::GAIN), 9.0f);
    EXPECT_EQ (realParam (p, ParamIDs::STUDIO_PRESET), 2.0f) << "a user preset leaves STUDIO_PRESET";
    EXPECT_EQ (marker (p, "userPreset"), "Dry Talk");
    EXPECT_FALSE (p.hasChangedSincePreset());
    EXPECT_EQ (currentPreset (p, list, *p.studioPresets->getSnapshot(), false).index, 1001);

    ASSERT_TRUE (applyPresetByIndex (p, 2001, list));
    EXPECT_EQ (marker (p, "onlinePreset"), "warm");
    EXPECT_EQ (marker (p, "userPreset"), "");
    EXPECT_NEAR (realParam (p, ParamIDs::REVERB_MIX), 61.0f, 0.05f);
    EXPECT_EQ (currentPreset (p, list, *p.studioPresets->getSnapshot(), true).name, "warm-en");

    // The whole state is compared as text, which shows that a refused index touches neither a
    // value nor a marker.
    const auto before = p.parameters.copyState().toXmlString();
    for (int index : { 0, 18, 1003, 2002, -1 })
        EXPECT_FALSE (applyPresetByIndex (p, index, list)) << index;
    EXPECT_EQ (p.parameters.copyState().toXmlString(), before);
}

TEST (StudioPresets, CurrentPresetPrecedenceAndStateRoundTrip)
{
    LarimonAudioProcessor p;
    const auto list = users();
    {
        Published published (p, catalogueWithOnline());
        // This refers into the published snapshot, so nothing else may be published while it is in
        // use.
        const auto& c = *p.studioPresets->getSnapshot();
        // The catalogue has no preset with this key. The name stored with the reference is shown
        // instead, or the key itself if that name is empty.
        setOnlinePresetReference (p, "gone", "Gone name");
        EXPECT_EQ (currentPreset (p, list, c, false).name, "Gone name");
        setOnlinePresetReference (p, "gone", "");
        EXPECT_EQ (currentPreset (p, list, c, false).name, "gone");
        setUserPresetReference (p, "DRY TALK");
        EXPECT_EQ (currentPreset (p, list, c, false).index, 1001) << "user names match in any case";
        // Both references are cleared so that the built-in preset can count as the current one.
        setUserPresetReference (p, "");
        setOnlinePresetReference (p, "", "");
        ASSERT_TRUE (applyPresetByIndex (p, 4, list)); // Trap, hidden by the catalogue but current
        const auto entries = buildStudioPresetEntries (p, list, { "MIREL:trap / hard tune", "user:empty" }, c, true);
        // The list holds 17 built-in presets, one online and two user presets, in that order, so
        // entry 17 is "warm" and entry 19 is "Empty". Favourites match in any case.
        ASSERT_EQ (entries.size(), 17u + 1u + 2u);
        EXPECT_EQ (entries[3].id, "mirel:Trap / Hard Tune");
        EXPECT_TRUE (entries[3].favourite);
        EXPECT_EQ (entries[1].detail, "Catalogue words");
        EXPECT_EQ (entries[11].group, 2);
        EXPECT_EQ (entries[17].group, 3);
        EXPECT_EQ (entries[17].index, 2001);
        EXPECT_TRUE (entries[19].favourite);
        ASSERT_TRUE (applyPresetByIndex (p, 1, list));
        EXPECT_EQ (buildStudioPresetEntries (p, list, {}, c, true).size(), 16u + 1u + 2u) << "hidden unless current";
    }

    // markers and the baseline travel with the state; STUDIO_PRESET automation applies nothing
    setRealParam (p, ParamIDs::REVERB_MIX, 12.0f);
    ASSERT_TRUE (p.hasChangedSincePreset());
    juce::MemoryBlock state;
    p.getStateInformation (state);
    LarimonAudioProcessor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (q.hasChangedSincePreset());
    EXPECT_EQ (marker (q, "userPreset"), "");
    // Going back to the baseline read from the loaded state clears the change, so the second
    // processor measures against the saved baseline and not against its own defaults.
    const float baseline = (float) q.parameters.state.getChildWithName ("PresetReference").getProperty (ParamIDs::REVERB_MIX);
    setRealParam (q, ParamIDs::REVERB_MIX, baseline);
    EXPECT_FALSE (q.hasChangedSincePreset());
    const auto values = q.capturePresetValues();
    setRealParam (q, ParamIDs::STUDIO_PRESET, 9.0f);
    EXPECT_EQ (q.capturePresetValues(), values);
}

/*
 * Checks how studio presets are found, applied and compared with the current sound. A preset comes
 * from the published catalogue or, failing that, from the built-in table; applying it by key sets
 * the parameters, records its name in the state and stores a reference of 44 values.
 * hasChangedSincePreset then measures the parameters against that reference. The catalogue and the
 * language flag are shared by the whole process, so tests that change them put them back.
 */
#include "PluginProcessor.h"
#include "PresetParameterLists.h"
#include "presets/PresetReference.h"
#include "I18n.h"
#include "ProcessorParameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
using mireltest::realParam;
using mireltest::setRealParam;

// Only the tune amount differs between calls, so a test can tell from it which record it got.
// Fields not set here keep the defaults of BuiltinStudioPreset.
BuiltinStudioPreset onlinePreset (float tuneAmount)
{
    BuiltinStudioPreset preset;
    preset.tuneAmount = tuneAmount;
    preset.tuneMode = 1;
    preset.lowCutHz = 95.0f;
    preset.eq2Gain = -1.5f;
    preset.deEss = 33.0f;
    preset.comp = 44.0f;
    preset.reverbMix = 30.0f;
    preset.reverbMode = 1;
    return preset;
}

// The process shares one catalogue: each test publishes what it needs and empties it again.
struct PublishedCatalogue
{
    // Keeps a reference into the processor's catalogue, so it must be declared after the
    // processor: locals are destroyed in reverse order, and the destructor still publishes through
    // it.
    explicit PublishedCatalogue (LarimonAudioProcessor& p, StudioPresetCatalog::Snapshot snapshot) : catalogue (*p.studioPresets)
    {
        catalogue.publish (std::move (snapshot));
    }
    ~PublishedCatalogue() { catalogue.publish ({}); }
    StudioPresetCatalog& catalogue;
};
} // namespace

TEST (PluginProcessorPresets, TheFortyFourIds)
{
    const auto& ids = studioPresetParameterIds();
    // An ASSERT, because the fixed positions below would index past the end of a shorter list.
    ASSERT_EQ (ids.size(), 44);
    EXPECT_EQ (ids[0], "AUTOTUNE_AMOUNT");
    EXPECT_EQ (ids[6], "EQ_PRESET");
    // Each EQ band takes five places in a row: band 1 runs from 7 to 11, and band 6 ends at 7 + 6
    // * 5 - 1 = 36.
    EXPECT_EQ (ids[7], "EQ1_ON");
    EXPECT_EQ (ids[11], "EQ1_Q");
    EXPECT_EQ (ids[36], "EQ6_Q");
    EXPECT_EQ (ids[37], "DEESS_AMOUNT");
    EXPECT_EQ (ids[43], "ECHO_MIX");
    LarimonAudioProcessor p;
    for (const auto& id : ids)
        EXPECT_NE (p.parameters.getParameter (id), nullptr) << id;
    EXPECT_EQ (p.capturePresetValues().size(), 44);
}

TEST (PluginProcessorPresets, StudioPresetFromTheCatalogueOrBuiltIn)
{
    LarimonAudioProcessor p;
    struct Case
    {
        int n;
        int builtinRow; // -1: the catalogue's record
        float catalogueTune;
    };
    // Catalogue records here have no name of their own and are told apart by tune amount, while
    // built-in rows are told apart by name.
    auto tuneOf = [&] (int n) { return p.getStudioPreset (n).tuneAmount; };
    auto nameOf = [&] (int n) { return juce::String (p.getStudioPreset (n).name); };

    // An empty catalogue: the built-in rows, n clamped.
    for (const auto& [n, row] : { std::pair { -3, 0 }, { 0, 0 }, { 5, 5 }, { 16, 16 }, { 20, 16 } })
        EXPECT_EQ (nameOf (n), builtinStudioPresets[(size_t) row].name) << n;

    StudioPresetCatalog::Snapshot snapshot;
    for (float t : { 11.0f, 12.0f, 13.0f })
        snapshot.builtins.push_back ({ onlinePreset (t), {}, {} });
    PublishedCatalogue published (p, snapshot);
    // With three records published, 0 to 2 come from the catalogue and 3 falls through to built-in
    // row 3. Out of range numbers are clamped first, so 20 becomes row 16 and -1 becomes the
    // catalogue's first record.
    const Case cases[] = { { 0, -1, 11.0f }, { 2, -1, 13.0f }, { 3, 3, 0 }, { 20, 16, 0 }, { -1, -1, 11.0f } };
    for (const auto& c : cases)
    {
        if (c.builtinRow < 0)
            EXPECT_EQ (tuneOf (c.n), c.catalogueTune) << c.n;
        else
            EXPECT_EQ (nameOf (c.n), builtinStudioPresets[(size_t) c.builtinRow].name) << c.n;
    }
}

TEST (PluginProcessorPresets, ApplyingByKeySetsValuesNamesAndReference)
{
    LarimonAudioProcessor p;
    StudioPresetCatalog::Snapshot snapshot;
    serverpresets::OnlinePreset warm;
    warm.key = "warm-42";
    warm.nameVi = juce::String::fromUTF8 ("Ấm áp");
    warm.nameEn = "Warm";
    warm.values = onlinePreset (77.0f);
    warm.hidden = true; // hidden presets are found too
    snapshot.online.push_back (warm);
    PublishedCatalogue published (p, snapshot);
    // Starting from a user preset and a tune amount other than 77 gives a refused key something to
    // damage and an accepted key something to replace.
    setUserPresetReference (p, "Mine");
    setRealParam (p, ParamIDs::AUTOTUNE_AMOUNT, 5.0f);
    const auto before = p.parameters.copyState().toXmlString();

    // Different case, a missing last character, a trailing space and an empty key are all refused:
    // a key has to match exactly. The full state is compared, so not even a name may change.
    for (auto* key : { "WARM-42", "warm-4", "warm-42 ", "" })
    {
        EXPECT_FALSE (p.applyStudioPreset (key)) << key;
        EXPECT_EQ (p.parameters.copyState().toXmlString(), before) << key;
    }

    for (const bool english : { false, true })
    {
        // The stored name is picked when the preset is applied, so the preset is applied again for
        // each language.
        i18n::instance().english.store (english);
        ASSERT_TRUE (p.applyStudioPreset ("warm-42"));
        const auto& s = p.parameters.state;
        EXPECT_EQ (s.getProperty ("userPreset").toString(), "");
        EXPECT_EQ (s.getProperty ("onlinePreset").toString(), "warm-42");
        EXPECT_EQ (s.getProperty ("onlinePresetName").toString(), english ? "Warm" : juce::String::fromUTF8 ("Ấm áp"));
        std::map<juce::String, float> last; // an ID set twice keeps its later value
        for (const auto& entry : studioPresetParameters (onlinePreset (77.0f)))
            last[entry.id] = entry.value;
        for (const auto& [id, value] : last)
            EXPECT_NEAR (realParam (p, id), value, 0.06f) << id;
        // The preset's low cut of 95 Hz ends up as the frequency of the first EQ band.
        EXPECT_NEAR (realParam (p, voiceEqParamId (0, ParamIDs::BAND_FREQ)), 95.0f, 0.1f);
        EXPECT_EQ (s.getChildWithName ("PresetReference").getNumProperties(), 44);
        EXPECT_FALSE (p.hasChangedSincePreset());
    }
    i18n::instance().english.store (false);

    // A user preset's name clears the online one; an empty one does not.
    setUserPresetReference (p, "");
    EXPECT_EQ (p.parameters.state.getProperty ("onlinePreset").toString(), "warm-42");
    setUserPresetReference (p, "Evening");
    EXPECT_EQ (p.parameters.state.getProperty ("onlinePreset").toString(), "");
    EXPECT_EQ (p.parameters.state.getProperty ("onlinePresetName").toString(), "");
}

TEST (PluginProcessorPresets, ChangedSincePreset)
{
    LarimonAudioProcessor p;
    // Must come before the first question, since hasChangedSincePreset itself stores a reference
    // when there is none.
    ASSERT_FALSE (p.parameters.state.getChildWithName ("PresetReference").isValid());
    EXPECT_FALSE (p.hasChangedSincePreset()); // no reference yet: the current sound becomes it
    EXPECT_EQ (p.parameters.state.getChildWithName ("PresetReference").getNumProperties(), 44);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool changed;
    };
    auto* reverb = p.parameters.getParameter (ParamIDs::REVERB_MIX);
    const float start = reverb->getValue();
    // The steps run in order on one processor, and each builds on the state the last one left. A
    // cleared reference counts as changed and stays so, unlike one that was never set, which is
    // filled in on first use.
    const Step steps[] = {
        { "a move below 0.0001 of the range", [&] { reverb->setValueNotifyingHost (start + 0.00005f); }, false },
        { "a real move", [&] { setRealParam (p, ParamIDs::REVERB_MIX, 70.0f); }, true },
        { "new reference", [&] { p.setPresetReference(); }, false },
        { "a parameter outside the preset", [&] { setRealParam (p, ParamIDs::GAIN, 5.0f); }, false },
        { "cleared", [&] { p.clearPresetReference(); }, true },
        { "still cleared", [] {}, true },
        { "a preset applied", [&] { p.applyStudioPresetValues (builtinStudioPresets[2]); p.setPresetReference(); }, false },
        { "a stored value that is no number", [&] {
             // Comparisons with NaN are false, so a plain test for a difference above the limit
             // would call this unchanged; the expected answer is changed.
             p.parameters.state.getChildWithName ("PresetReference").setProperty ("VIBRATO", "nan", nullptr);
         }, true },
    };
    for (const auto& s : steps)
    {
        s.act();
        EXPECT_EQ (p.hasChangedSincePreset(), s.changed) << s.what;
    }
    EXPECT_TRUE (p.parameters.state.getChildWithName ("PresetReference").isValid());
}

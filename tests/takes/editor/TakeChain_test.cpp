// The take's voice chain: reading numbers and sources, deriving and changing chains without
// touching the base, the current-settings list and its capture, legal values of the parameters,
// and a reset chain leaving take.json.
#include "takes/editor/TakeChain.h"

#include "I18n.h"
#include "presets/SharedPreset.h"
#include "takes/TakeEdit.h"

#include "support/ParameterHost.h"
#include "support/ParsedJson.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using mireltest::parsedJson;

// Property names in their stored order. juce keeps an object's properties in the order they were
// set, so comparing these lists checks the order of a chain's entries as well as which ones are
// there.
juce::StringArray keysOf (const juce::var& chain)
{
    juce::StringArray keys;
    // A void value or an array holds no DynamicObject, so the pointer is null and the list comes
    // back empty.
    if (auto* object = chain.getDynamicObject())
        for (const auto& property : object->getProperties())
            keys.add (property.name.toString());
    return keys;
}

// Holds a boolean, whole numbers and a decimal, but neither _source nor _edited, so where those
// keys turn up in a derived chain, the chain functions put them there.
const char* const recordedText = R"({"TUNE_ON": false, "AUTOTUNE_AMOUNT": 20, "REVERB_MIX": 12.5, "GATE_THRESH_DB": -50})";
} // namespace

TEST (TakeChain, ChainNumberReadsNumbersAndBooleansOnly)
{
    // One entry for each kind of JSON value. 5000000000 does not fit in 32 bits, so it has to be
    // read as a 64-bit integer or a double.
    const auto chain = parsedJson (R"({"i": 7, "big": 5000000000, "d": 2.5, "t": true, "f": false,
                                      "s": "12", "o": {}, "a": [1], "n": null})");
    struct Case
    {
        const char* key;
        float expected;
    };
    // The fallback -1 equals none of the numbers in the chain, so a key that falls back can't be
    // mistaken for false read as 0. The text "12" must fall back too, although a plain juce::var
    // conversion would turn it into 12.
    for (const auto& c : { Case { "i", 7.0f }, Case { "big", 5.0e9f }, Case { "d", 2.5f }, Case { "t", 1.0f }, Case { "f", 0.0f },
                           Case { "s", -1.0f }, Case { "o", -1.0f }, Case { "a", -1.0f }, Case { "n", -1.0f },
                           Case { "missing", -1.0f } })
        EXPECT_EQ (chainNumber (chain, c.key, -1.0f), c.expected) << c.key;
    // An array is no chain: "0" is not taken as an index, which would have given 1, and the
    // fallback 3 comes back.
    EXPECT_EQ (chainNumber (parsedJson ("[1, 2]"), "0", 3.0f), 3.0f);
    EXPECT_EQ (chainNumber (juce::var(), "i", 3.0f), 3.0f);
}

TEST (TakeChain, SourceAndEditedMarks)
{
    // A source that is missing or empty reads as "recorded", and a number is turned into text, so
    // 5 gives "5". The edited mark is independent of the source and counts as false when it is
    // absent.
    struct Case
    {
        juce::String json, source;
        bool edited;
    };
    for (const auto& c : { Case { "", "recorded", false }, Case { "[1]", "recorded", false },
                           Case { R"({"_source": ""})", "recorded", false }, Case { R"({"_source": 5})", "5", false },
                           Case { R"({"_source": "live", "_edited": true})", "live", true },
                           Case { R"({"_source": "user:Warm", "_edited": false})", "user:Warm", false } })
    {
        const auto chain = parsedJson (c.json);
        EXPECT_EQ (chainSource (chain), c.source) << c.json;
        EXPECT_EQ (isChainEdited (chain), c.edited) << c.json;
    }
}

TEST (TakeChain, SingleChangeOnATakeWithoutChainCopiesTheRecordedSet)
{
    const auto recorded = parsedJson (recordedText);
    // Copying a juce::var that holds an object shares the object, so a change written through such
    // a copy would show in the base as well. The text taken here, before the change, is what the
    // base is compared with afterwards.
    const auto before = juce::JSON::toString (recorded, true);
    const auto chain = withChainChange (recorded, "REVERB_MIX", 30.0f);

    EXPECT_EQ (juce::JSON::toString (recorded, true), before) << "the base stays as it was";
    // REVERB_MIX is overwritten in its place and keeps its position; the source and the edited
    // mark come after the recorded entries, in that order.
    EXPECT_EQ (keysOf (chain),
               juce::StringArray ({ "TUNE_ON", "AUTOTUNE_AMOUNT", "REVERB_MIX", "GATE_THRESH_DB", "_source", "_edited" }));
    EXPECT_EQ ((double) chain["REVERB_MIX"], 30.0);
    // The fallback is 1 here, so a TUNE_ON lost in copying would fail, while the recorded false
    // gives 0.
    EXPECT_EQ (chainNumber (chain, "TUNE_ON", 1.0f), 0.0f);
    EXPECT_EQ (chainSource (chain), "recorded");
    EXPECT_TRUE (isChainEdited (chain));

    // A second change keeps the mark and the source.
    const auto again = withChainChange (chain, "X_DOUBLER", 40.0f);
    EXPECT_TRUE (isChainEdited (again));
    EXPECT_EQ ((double) again["REVERB_MIX"], 30.0);
    EXPECT_EQ ((double) again["X_DOUBLER"], 40.0);
    // The second change made its own object too; the chain it started from has not gained the new
    // key.
    EXPECT_FALSE (chain.hasProperty ("X_DOUBLER"));
}

TEST (TakeChain, PresetAfterEditsKeepsWhatItDoesNotSet)
{
    // X_HARMONY and HARSH_REDUCE are absent from the preset's values below, and GATE_THRESH_DB
    // comes from the recorded set. All three must come through the preset unchanged.
    auto edited = withChainChange (parsedJson (recordedText), "X_HARMONY", 2.0f);
    edited = withChainChange (edited, "HARSH_REDUCE", 35.0f);
    const auto chain = deriveChain (edited, { { "REVERB_MIX", 40.0f }, { "AUTOTUNE_AMOUNT", 70.0f }, { "REVERB_MIX", 44.0f } },
                                    "mirel:Pop Ballad");

    EXPECT_EQ (chainSource (chain), "mirel:Pop Ballad");
    EXPECT_FALSE (isChainEdited (chain));
    // The mark has to be gone, not merely set to false. isChainEdited gives false in both cases,
    // so the key itself is looked for.
    EXPECT_FALSE (chain.hasProperty ("_edited"));
    EXPECT_EQ ((double) chain["REVERB_MIX"], 44.0) << "the later entry wins";
    EXPECT_EQ ((double) chain["AUTOTUNE_AMOUNT"], 70.0);
    EXPECT_EQ ((double) chain["X_HARMONY"], 2.0);
    EXPECT_EQ ((double) chain["HARSH_REDUCE"], 35.0);
    EXPECT_EQ ((double) chain["GATE_THRESH_DB"], -50.0);
    EXPECT_TRUE (isChainEdited (edited)) << "the base keeps its mark";

    // A base that is not an object gives only the values and the source.
    EXPECT_EQ (keysOf (deriveChain (parsedJson ("[3]"), { { "ECHO_MIX", 5.0f } }, "live")),
               juce::StringArray ({ "ECHO_MIX", "_source" }));
}

TEST (TakeChain, CurrentSettingsListHasTheSharedSoundIdsInItsOwnOrder)
{
    const auto& ids = currentSettingsParameterIds();
    // An ASSERT, because the range check below reads five strings through a raw pointer from entry
    // 21 on. The count is 21 entries before the EQ bands plus 6 bands of 5, so the last index is
    // 50.
    ASSERT_EQ (ids.size(), 51);
    // Two calls must give the same list object, not equal copies.
    EXPECT_EQ (&ids, &currentSettingsParameterIds());
    EXPECT_EQ (ids[0], "TUNE_ON");
    EXPECT_EQ (ids[20], "HARMONY_MIX");
    EXPECT_EQ (juce::StringArray (ids.begin() + 21, 5), juce::StringArray ({ "EQ1_ON", "EQ1_TYPE", "EQ1_FREQ", "EQ1_GAIN", "EQ1_Q" }));
    EXPECT_EQ (ids[50], "EQ6_Q");

    // Sorting works in place, so copies are sorted and the list's own order, checked above, stays
    // out of the comparison.
    auto ours = ids, shared = sharedSoundParameterIds();
    ours.sort (false);
    shared.sort (false);
    EXPECT_EQ (ours, shared);
    // Two equal sorted lists could still share a repeated id. If removing duplicates leaves 51,
    // there was none.
    ours.removeDuplicates (false);
    EXPECT_EQ (ours.size(), 51);

    mireltest::ParameterHost host;
    for (const auto& id : ids)
        EXPECT_NE (host.tree.getParameter (id), nullptr) << id;
}

TEST (TakeChain, UseCurrentSettingsOverAUserPresetChain)
{
    mireltest::ParameterHost host;
    host.set ("REVERB_MIX", 61.0f);
    host.set ("EQ3_GAIN", -4.0f);
    // The base ends up with four settings, the source user:Warm and the edited mark. REVERB_MIX
    // and ECHO_MIX are in the captured list and get replaced; GATE_THRESH_DB and X_DOUBLER are not
    // and must stay.
    const auto base = withChainChange (deriveChain (parsedJson (R"({"REVERB_MIX": 5, "GATE_THRESH_DB": -45, "X_DOUBLER": 30})"),
                                                    {}, "user:Warm"),
                                       "ECHO_MIX", 9.0f);
    const auto captured = captureCurrentSettings (host.tree);
    ASSERT_EQ (captured.size(), 51u);
    const auto chain = deriveChain (base, captured, "live");

    EXPECT_EQ (chainSource (chain), "live");
    EXPECT_FALSE (isChainEdited (chain));
    EXPECT_FLOAT_EQ (chainNumber (chain, "REVERB_MIX", 0.0f), 61.0f);
    EXPECT_FLOAT_EQ (chainNumber (chain, "EQ3_GAIN", 0.0f), -4.0f);
    // The edited 9 gives way to the host's value, although this test never set ECHO_MIX on the
    // host.
    EXPECT_FLOAT_EQ (chainNumber (chain, "ECHO_MIX", -1.0f), host.value ("ECHO_MIX"));
    EXPECT_EQ ((double) chain["GATE_THRESH_DB"], -45.0) << "not in the list";
    EXPECT_EQ ((double) chain["X_DOUBLER"], 30.0);
    EXPECT_EQ (keysOf (chain).size(), 2 + 51 + 1) << "two entries off the list and the source";
}

TEST (TakeChain, SnapToParameterGivesLegalValues)
{
    mireltest::ParameterHost host;
    struct Case
    {
        const char* id;
        float value, expected;
    };
    // Numbers are clamped to the range (150 to 100, -3 to 0), choices and switches also go to a
    // whole step (1.6 to 2, 0.7 to 1), and 42.25 is already legal. NOT_A_PARAMETER and
    // HARSH_REDUCE come back as given, with no clamping.
    for (const auto& c : { Case { "REVERB_MIX", 150.0f, 100.0f }, Case { "REVERB_MIX", -3.0f, 0.0f },
                           Case { "REVERB_MIX", 42.25f, 42.25f }, Case { "RETUNE_SPEED", 500.0f, 400.0f },
                           Case { "EQ_PRESET", 7.0f, 3.0f }, Case { "EQ_PRESET", 1.6f, 2.0f }, Case { "TUNE_ON", 0.7f, 1.0f },
                           Case { "HARSH_REDUCE", 150.5f, 150.5f }, Case { "NOT_A_PARAMETER", -7.0f, -7.0f } })
        EXPECT_FLOAT_EQ (snapToParameter (host.tree, c.id, c.value), c.expected) << c.id << " " << c.value;

    // On one of the range's steps.
    const float retune = snapToParameter (host.tree, "RETUNE_SPEED", 123.456f);
    EXPECT_NEAR (retune, 123.5f, 1.0e-3f);
    // std::remainder measures from the nearest multiple of 0.1, so a float just under a step gives
    // a tiny negative number instead of nearly 0.1.
    EXPECT_NEAR (std::remainder (retune, 0.1f), 0.0f, 1.0e-3f);
    // NaN compares false with both ends of a range, so a clamp made of comparisons would let it
    // through.
    EXPECT_FLOAT_EQ (snapToParameter (host.tree, "REVERB_MIX", std::nanf ("")), 35.0f) << "the default";
}

TEST (TakeChain, AsRecordedLeavesTakeJsonAndTheNextChangeStartsAgain)
{
    const auto recorded = parsedJson (recordedText);
    TakeEdit edit;
    edit.chain = withChainChange (deriveChain (recorded, { { "X_EXCITER", 20.0f } }, "mirel:Bolero"), "REVERB_MIX", 70.0f);
    EXPECT_TRUE (edit.toVar().hasProperty ("chain"));

    // A void chain stands for the take as recorded: toVar then writes no "chain" key, and reading
    // that back gives void again.
    edit.chain = juce::var();
    const auto stored = edit.toVar();
    EXPECT_FALSE (stored.hasProperty ("chain"));
    EXPECT_TRUE (TakeEdit::fromVar (stored).chain.isVoid());

    const auto again = withChainChange (recorded, "ECHO_MIX", 8.0f);
    EXPECT_EQ (keysOf (again),
               juce::StringArray ({ "TUNE_ON", "AUTOTUNE_AMOUNT", "REVERB_MIX", "GATE_THRESH_DB", "ECHO_MIX", "_source", "_edited" }));
    // 12.5 is the recorded value. Neither the 70 nor the X_EXCITER of the dropped chain may come
    // back.
    EXPECT_EQ ((double) again["REVERB_MIX"], 12.5);
    EXPECT_EQ (chainSource (again), "recorded");
}

TEST (TakeChain, HarmonyIntervalNames)
{
    // The names depend on the language set for the whole program, and the expected texts are the
    // English ones.
    i18n::setLanguage (true);
    const juce::StringArray expected { "Off", "Off", "3rd Up", "5th Up", "3rd Down", "Octave Down", "Octave Up", "Octave Up" };
    // Indexes outside the list take the nearest end: -1 reads as "Off" like 0, and 6 as "Octave
    // Up" like 5. Hence the repeated first and last names and the offset of one.
    for (int i = -1; i <= 6; ++i)
        EXPECT_EQ (harmonyIntervalName (i), expected[i + 1]) << i;
}

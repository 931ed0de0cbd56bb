/*
 * Checks that a shared preset survives its trips between the parameter tree, JSON, codes and
 * recorded take folders. The fixture gives each test its own ParameterHost, whose tree supplies
 * the current values for capture, diff and apply. Presets are read from JSON, a community code or
 * a take folder, then compared field by field or applied to the host and read back. Two fixed id
 * lists, one for sound and one for the device, decide which values are kept.
 */
#include "presets/SharedPreset.h"
#include "dsp/ParamIDs.h"
#include "ParameterHost.h"
#include "StoreFiles.h"
#include "presets/PresetShareCodes.h"
#include "I18n.h"

#include <gtest/gtest.h>

namespace
{
struct SharedPresets : ::testing::Test
{
    // TakeSettings compares failure texts word for word in English, so the language is set before
    // each test and not left to an earlier one.
    void SetUp() override { i18n::applyTranslation (true); }

    mireltest::ParameterHost host;

    // A refused preset is recorded as a failure here, but the test goes on with whatever was
    // filled in, so later checks may fail as a consequence.
    SharedPreset fromJson (const juce::String& text)
    {
        juce::var parsed = juce::JSON::parse (text);
        SharedPreset preset;
        juce::String error;
        EXPECT_TRUE (presetFromJson (parsed, host.tree, preset, error)) << error;
        return preset;
    }

    // The take sits one level below the fresh folder because its own folder name becomes the
    // preset's name. An empty recording writes no recording.json at all, which is a different case
    // from a damaged one.
    juce::File takeFolder (const juce::String& name, const juce::String& recording)
    {
        auto folder = mireltest::freshStoreFolder ("takes-" + name).getChildFile (name);
        folder.createDirectory();
        if (recording.isNotEmpty())
            folder.getChildFile ("recording.json").replaceWithText (recording);
        return folder;
    }
};
} // namespace

TEST_F (SharedPresets, TheTwoListsAreDisjointAndExist)
{
    // The counts and the ids at 0, 7 and 50 (the last of 51) pin the order as well as the content:
    // an id inserted in the middle shifts the later ones and fails here.
    EXPECT_EQ (sharedSoundParameterIds().size(), 51);
    EXPECT_EQ (sharedDeviceParameterIds().size(), 12);
    EXPECT_EQ (sharedSoundParameterIds()[0], "AUTOTUNE_AMOUNT");
    EXPECT_EQ (sharedSoundParameterIds()[7], "EQ1_ON");
    EXPECT_EQ (sharedSoundParameterIds()[50], "VOICE_FX_MODE");
    for (const auto& id : sharedDeviceParameterIds())
        EXPECT_FALSE (sharedSoundParameterIds().contains (id)) << id;
    for (const auto* list : { &sharedSoundParameterIds(), &sharedDeviceParameterIds() })
        for (const auto& id : *list)
            EXPECT_NE (host.tree.getParameter (id), nullptr) << id;
}

TEST_F (SharedPresets, ReadingCleansTextsAndKeepsEachListInItsSet)
{
    // 253 characters go in. The line feed stays while the carriage return and tab are dropped, so
    // the limit of 200 leaves 100 d, one line feed and 99 e.
    const auto desc = juce::String::repeatedString ("d", 100) + "\n\r\t" + juce::String::repeatedString ("e", 150);
    auto p = fromJson ("{\"mirel\":\"preset\",\"name\":\"Warm\\tVoice  and  more words to cut off here at 32\","
                       "\"author\":\"   \",\"app\":\"1.13.0 and a long tail\",\"desc\":" + juce::JSON::toString (desc) + ","
                       "\"sound\":{\"MIC_VOLUME\":1,\"ECHO_MIX\":20},\"device\":{\"ECHO_MIX\":3,\"AFS_SENS\":1}}");
    // The tab vanishes without leaving a space and double spaces shrink to one. The cut at 32 then
    // falls just after a space, which is trimmed, leaving 31 characters. The app text is cut at
    // 16.
    EXPECT_EQ (p.name, "WarmVoice and more words to cut");
    EXPECT_EQ (p.author, "");
    EXPECT_EQ (p.app, "1.13.0 and a lon");
    EXPECT_EQ (p.desc.length(), 200);
    EXPECT_TRUE (p.desc.startsWith (juce::String::repeatedString ("d", 100) + "\n" + "e"));
    // Each id is named in the wrong object once: MIC_VOLUME under sound and ECHO_MIX under device
    // are both dropped, not moved to the list they belong to.
    EXPECT_TRUE (p.sound.contains (ParamIDs::ECHO_MIX));
    EXPECT_FALSE (p.sound.contains (ParamIDs::MIC_VOLUME));
    EXPECT_TRUE (p.device.contains (ParamIDs::AFS_SENS));
    EXPECT_FALSE (p.device.contains (ParamIDs::ECHO_MIX));

    EXPECT_EQ (fromJson ("{\"mirel\":\"preset\",\"name\":\" \\t \"}").name, "Shared preset");
    // A missing version, the number 2 and the text "2" all mean that the sound part is complete.
    for (auto* v : { "", ",\"v\":2", ",\"v\":\"2\"" })
        EXPECT_TRUE (fromJson (juce::String ("{\"mirel\":\"preset\"") + v + "}").completeSound) << v;
}

TEST_F (SharedPresets, DefaultsAreSkippedOnlyWhenAsked)
{
    // The host is untouched, so each captured value equals its default. Skipping then empties both
    // objects but still writes them, while an empty author is left out altogether.
    const auto p = captureSharedPreset (host.tree, "All default", {}, {});
    const auto skipped = presetToJson (p, true, &host.tree);
    EXPECT_EQ (skipped["sound"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_EQ (skipped["device"].getDynamicObject()->getProperties().size(), 0);
    EXPECT_FALSE (skipped.hasProperty ("author"));
    const auto full = presetToJson (p, false, nullptr);
    EXPECT_EQ (full["sound"].getDynamicObject()->getProperties().size(), 51);
    EXPECT_EQ (full["device"].getDynamicObject()->getProperties().size(), 12);
    EXPECT_EQ (full["v"], juce::var (2));
}

TEST_F (SharedPresets, DiffAndApplyFollowTheTolerance)
{
    host.set (ParamIDs::AUTOTUNE_AMOUNT, 10.0f); // range 0..100: tolerance 0.01
    host.set (ParamIDs::HARMONY_ON, 1.0f);
    // The preset names no values but counts as complete, so a missing sound value stands for its
    // default. Only the two parameters moved above can differ.
    auto p = fromJson ("{\"mirel\":\"preset\"}");
    auto changes = diffSharedPreset (p, host.tree);
    ASSERT_EQ (changes.size(), 2u);
    EXPECT_EQ (changes[0].id, "AUTOTUNE_AMOUNT");
    EXPECT_EQ (changes[0].current, 10.0);
    EXPECT_EQ (changes[1].id, "HARMONY_ON");

    // Apply returns the former values of just the parameters it changed, which is what an undo
    // needs. A second apply finds nothing to change and returns an empty set.
    const auto undo = applySharedPreset (p, host.tree);
    EXPECT_EQ ((double) undo[ParamIDs::AUTOTUNE_AMOUNT], 10.0);
    EXPECT_EQ (undo.size(), 2);
    EXPECT_TRUE (diffSharedPreset (p, host.tree).empty());
    EXPECT_TRUE (applySharedPreset (p, host.tree).isEmpty());

    // The value is read back from the host, so the offsets start from what it really holds: 0.009
    // lies within the tolerance of 0.01, and 0.02 lies outside.
    const double start = host.value (ParamIDs::AUTOTUNE_AMOUNT);
    p.sound.set (ParamIDs::AUTOTUNE_AMOUNT, start + 0.009);
    EXPECT_TRUE (diffSharedPreset (p, host.tree).empty());
    p.sound.set (ParamIDs::AUTOTUNE_AMOUNT, start + 0.02);
    EXPECT_EQ (diffSharedPreset (p, host.tree).size(), 1u);

    // an incomplete preset leaves what it does not name
    p.completeSound = false;
    p.sound.clear();
    host.set (ParamIDs::ECHO_MIX, 55.0f);
    EXPECT_TRUE (diffSharedPreset (p, host.tree).empty());
}

TEST_F (SharedPresets, LegacyPresetTouchesOnlyItsParameters)
{
    for (auto* id : { ParamIDs::HARMONY_ON, ParamIDs::ECHO_ON })
        host.set (id, 1.0f);
    host.set (ParamIDs::ECHO_MIX, 61.0f);
    host.set (ParamIDs::REVERB_SHORT_MIX, 33.0f);
    host.set (ParamIDs::EQ_PRESET, 2.0f);
    SharedPreset p;
    juce::String error;
    ASSERT_TRUE (presetFromCommunityCode ("{\"name\":\"Legacy\",\"tuneAmount\":77,\"reverbMode\":9}", host.tree, p, error)) << error;
    // An old code fills a fixed set of 42 sound values, although this one names only two. That is
    // why EQ_PRESET goes back to 0 below, while ECHO_MIX, outside the set, keeps 61. The
    // reverbMode of 9 ends as 3.
    EXPECT_EQ (p.sound.size(), 6 + 30 + 1 + 5);
    EXPECT_EQ (p.author, "Community");
    const auto undo = applySharedPreset (p, host.tree);
    EXPECT_EQ (host.value (ParamIDs::AUTOTUNE_AMOUNT), 77.0f);
    EXPECT_EQ (host.value (ParamIDs::REVERB_MODE), 3.0f);
    EXPECT_EQ (host.value (ParamIDs::EQ_PRESET), 0.0f);
    EXPECT_EQ (host.value (ParamIDs::ECHO_MIX), 61.0f);
    EXPECT_EQ (host.value (ParamIDs::REVERB_SHORT_MIX), 33.0f);
    EXPECT_EQ (host.value (ParamIDs::HARMONY_ON), 1.0f);
    for (const auto& entry : undo)
        EXPECT_TRUE (p.sound.contains (entry.name)) << entry.name.toString();
}

TEST_F (SharedPresets, TakeSettings)
{
    // The values at the end of the take win over those at its start, but the app text comes from
    // the start. GAIN is in neither list and is dropped, a number given as text is read, and
    // 12.34567 is rounded to three decimals.
    const auto both = takeFolder ("Take 2024-05-01 20-15-00",
                                  "{\"start\":{\"app\":\"Mirel Studio 1.13.0\",\"params\":{\"ECHO_MIX\":1}},"
                                  "\"end\":{\"params\":{\"ECHO_MIX\":12.34567,\"MIC_VOLUME\":-3,\"GAIN\":4,\"AFS_SENS\":\"7\"}}}");
    SharedPreset p;
    juce::String error;
    ASSERT_TRUE (readTakePreset (both, p, error)) << error;
    EXPECT_EQ (p.name, "Take 2024-05-01 20-15-00");
    EXPECT_EQ (p.app, "1.13.0");
    EXPECT_EQ ((double) p.sound[ParamIDs::ECHO_MIX], 12.346);
    EXPECT_EQ ((double) p.device[ParamIDs::MIC_VOLUME], -3.0);
    EXPECT_EQ ((double) p.device[ParamIDs::AFS_SENS], 7.0);
    EXPECT_EQ (p.sound.size() + p.device.size(), 3);
    EXPECT_TRUE (p.completeSound);
    // the code of a take carries the same values
    SharedPreset back;
    ASSERT_TRUE (importPresetCode (exportPresetCode (p, host.tree), host.tree, back, error)) << error;
    EXPECT_NEAR ((double) back.sound[ParamIDs::ECHO_MIX], 12.35, 1.0e-5) << "snapped to the 0.01 grid";

    // With no end, the start values are used. The preset p is reused on purpose, so the old 12.346
    // must give way to 9.
    const auto startOnly = takeFolder ("Take start", "{\"start\":{\"app\":\"x\",\"params\":{\"ECHO_MIX\":9}},\"end\":null}");
    ASSERT_TRUE (readTakePreset (startOnly, p, error));
    EXPECT_EQ ((double) p.sound[ParamIDs::ECHO_MIX], 9.0);
    EXPECT_EQ (p.app, "x");

    const std::pair<juce::File, const char*> failures[] = {
        { takeFolder ("Old take", {}), "This take was recorded before Mirel Studio saved its settings with each take." },
        { takeFolder ("Damaged", "{\"start\": {\"params\": "), "The take's settings file is damaged." },
        { takeFolder ("No params", "{\"start\":{\"params\":[1]}}"), "The take's settings file is damaged." },
    };
    for (const auto& [folder, message] : failures)
    {
        // Cleared so that the message of the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE (readTakePreset (folder, p, error));
        EXPECT_EQ (error, message) << folder.getFileName();
    }
}

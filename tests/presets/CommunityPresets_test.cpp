/*
 * Follows community presets through their whole life: read from JSON or a shared code, limited to
 * valid ranges, applied to a real processor, captured from it again, and stored in a library file.
 * PresetMeta is the common currency between these steps. The library tests each work in a fresh
 * folder; a library reads its file when constructed, so files are prepared first, and a second
 * library on the same folder shows what reached the disk.
 */
#include "presets/CommunityPresets.h"
#include "presets/CommunityLibrary.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "StoreFiles.h"
#include "audio/MicCalibrator.h"
#include "services/JsonWriter.h"

#include <gtest/gtest.h>

namespace
{
PresetMeta fromJson (const juce::String& text)
{
    return communityPresetFromJson (juce::JSON::parse (text));
}

// Must run before the library is constructed on the folder, as that is when the file is read.
juce::File libraryFile (const juce::File& folder, const juce::String& text)
{
    auto file = folder.getChildFile ("community_library.json");
    file.replaceWithText (text);
    return file;
}

// The pointer leads into library.presets, so it holds only until that list changes. Null means
// that no preset has the id.
const PresetMeta* findPreset (const CommunityLibrary& library, const juce::String& id)
{
    for (const auto& p : library.presets)
        if (p.id == id)
            return &p;
    return nullptr;
}
} // namespace

TEST (CommunityPresets, JsonReadsWithDefaultsAndLimits)
{
    const auto p = fromJson ("{\"tuneMode\":7,\"userRating\":-2,\"ratingAvg\":0,\"downloads\":0,\"reverbAmount\":\"1e999\","
                             "\"humanize\":true,\"vibrato\":1e300,\"compMode\":-5e20,\"ratingCount\":1e20,"
                             "\"eqBands\":[{\"gain\":30},5,{\"type\":9,\"freq\":1,\"q\":0,\"on\":false},{},{},{},{\"gain\":-9}]}");
    // Numbers outside a range move to its nearest end: 7 becomes 4 here, and a rating of -2
    // becomes 0.
    EXPECT_EQ (p.tuneMode, 4);
    EXPECT_EQ (p.userRating, 0);
    // A stored 0 is raised to the lowest average, 1, while a missing average becomes 5, as the
    // absent case below shows. Downloads differ too: a stored 0 stays 0, a missing count becomes
    // 1.
    EXPECT_EQ (p.ratingAvg, 1.0f);
    EXPECT_EQ (p.downloads, 0);
    EXPECT_EQ (p.humanize, 1.0f);
    EXPECT_EQ (p.vibrato, 100.0f);
    EXPECT_EQ (p.compMode, 0);
    // 1e20 does not fit an int. It has to be limited before the conversion, since converting an
    // out-of-range floating-point value to int is undefined in C++.
    EXPECT_EQ (p.ratingCount, std::numeric_limits<int>::max());
    // The prefix has 9 characters, which leaves 8 for the generated part.
    EXPECT_TRUE (p.id.startsWith ("imported_") && p.id.length() == 17) << p.id;
    EXPECT_EQ (p.name, "Imported Preset");
    EXPECT_EQ (p.author, "Community");

    const auto t = communityEqTemplate();
    // The gain of 30 is cut to 18, while the type and frequency missing from the same element come
    // from the template band at the same index.
    EXPECT_EQ (p.eqBands[0].gain, 18.0f);
    EXPECT_EQ (p.eqBands[0].type, t[0].type);
    EXPECT_EQ (p.eqBands[0].freq, t[0].freq);
    EXPECT_EQ (p.eqBands[1].gain, t[1].gain) << "a number element keeps the template";
    EXPECT_EQ (p.eqBands[2].type, 4);
    EXPECT_EQ (p.eqBands[2].freq, 20.0f);
    EXPECT_EQ (p.eqBands[2].q, 0.1f);
    EXPECT_FALSE (p.eqBands[2].on);
    EXPECT_EQ (p.eqBands[5].gain, t[5].gain) << "the seventh element is not read";

    const auto absent = fromJson ("{\"eqBands\":[{},{}]}");
    EXPECT_EQ (absent.downloads, 1);
    EXPECT_EQ (absent.ratingAvg, 5.0f);
    // The array has just two elements, yet the fifth band is filled: bands beyond the end of the
    // array come from the template as well.
    EXPECT_EQ (absent.eqBands[4].freq, 2800.0f);
    EXPECT_FALSE (absent.builtIn);
}

TEST (CommunityPresets, JsonRoundTripKeepsEveryField)
{
    const auto builtins = builtinCommunityPresets();
    ASSERT_EQ (builtins.size(), 6u);
    for (const auto& b : builtins)
    {
        EXPECT_TRUE (b.builtIn);
        EXPECT_TRUE (b.author.isNotEmpty());
        const auto back = communityPresetFromJson (communityPresetToJson (b));
        // Writing the preset that was read back must give the same text, which covers the fields
        // the writer puts out without naming them one by one.
        EXPECT_EQ (writeJson (communityPresetToJson (back), JsonLayout::compact), writeJson (communityPresetToJson (b), JsonLayout::compact));
        EXPECT_EQ (back.eqBands[0].freq, b.eqBands[0].freq);
    }
    // Pins the order of the built-ins as well as their values, since other tests pick them by
    // index.
    EXPECT_EQ (builtins[1].id, "comm_tiktok_idol");
    EXPECT_EQ (builtins[1].eqBands[5].gain, 4.8f);
    EXPECT_EQ (builtins[5].reverbMode, 0);
    EXPECT_EQ (communityGenres().size(), 6);
    EXPECT_EQ (communityVoiceTypes()[5], "Husky / Emotional");
}

TEST (CommunityPresets, LegacyCodesAndTheirMessages)
{
    const auto json = juce::String ("{\"name\":\"Old\",\"tuneAmount\":12}");
    PresetMeta p;
    juce::String error;
    // Outer spaces, a lower-case prefix and a space after the colon are all accepted.
    ASSERT_TRUE (parsePresetCode ("  yr1: " + juce::Base64::toBase64 (json) + " ", p, error)) << error;
    EXPECT_EQ (p.name, "Old");
    EXPECT_EQ (p.tuneAmount, 12.0f);

    const auto body = juce::Base64::toBase64 (json);
    // The messages tell the stages apart. An unknown prefix is unrecognized, a known prefix with
    // an unusable body is a format error, and a body that decodes to something other than a JSON
    // object, such as [1], is corrupted data. LU1 counts as a known prefix, though its message
    // names MR1. A line break inside the body is refused, unlike the spaces around a code.
    const std::pair<juce::String, const char*> table[] = {
        { "  ", "Clipboard or preset code is empty." },
        { "MR1:" + body.substring (0, 4) + "\n" + body.substring (4), "Invalid MR1 preset code format." },
        { "LU1:", "Invalid MR1 preset code format." },
        { "MR1:a===", "Invalid MR1 preset code format." },
        { "MR2:abcd", "Unrecognized preset code. Codes start with MR1: or JSON." },
        { "MR1:" + juce::Base64::toBase64 ("[1]"), "Corrupted preset data inside code." },
        { "{broken", "Corrupted preset data inside code." },
    };
    for (const auto& [text, message] : table)
    {
        // Starts with a marked name to prove that a failed parse leaves the caller's preset as it
        // was.
        PresetMeta untouched;
        untouched.name = "kept";
        EXPECT_FALSE (parsePresetCode (text, untouched, error));
        EXPECT_EQ (error, message) << text;
        EXPECT_EQ (untouched.name, "kept");
    }
}

TEST (CommunityPresets, VoiceTypeRules)
{
    struct Row
    {
        float pitch;
        float g2, g5, g6;
        bool calibrated;
        float spread;
        const char* type;
    };
    // The second and third rows sit on either side of a limit for bands 5 and 6: 3 + 2.6 = 5.6
    // gives Female Bright, 3 + 2.5 = 5.5 does not. The last row has a wide spread but no
    // calibration, and stays at All Voices.
    const Row rows[] = {
        { 220, 0, 0, 0, false, 0, "Female Bright" },  { 0, 0, 3, 2.6f, false, 0, "Female Bright" },
        { 0, 0, 3, 2.5f, false, 0, "All Voices" },     { 120, 1, 0, 0, true, 20, "Deep / Bass" },
        { 145, 0, 0, 0, true, 12, "Husky / Emotional" }, { 75, 0, 0, 0, true, 5, "Light / Airy" },
        { 0, 0.5f, 0, 0, true, 8, "Male Warm" },       { 0, 0.4f, 0, 0, false, 20, "All Voices" },
    };
    for (const auto& r : rows)
        EXPECT_EQ (voiceTypeFor (r.pitch, { 0, r.g2, 0, 0, r.g5, r.g6 }, r.calibrated, r.spread), r.type)
            << r.pitch << " " << r.g2 << " " << r.spread;
}

TEST (CommunityPresets, SnapshotApplyAndDescribeOnTheProcessor)
{
    LarimonAudioProcessor processor;
    auto& tree = processor.parameters;
    // Takes values in the parameter's own units, because setValueNotifyingHost expects them scaled
    // to 0..1.
    auto set = [&tree] (const juce::String& id, float v) {
        auto* p = tree.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    };
    auto value = [&tree] (const juce::String& id) { return tree.getRawParameterValue (id)->load(); };

    // Both values differ from what a mere default might show: applying the preset must set
    // EQ_PRESET back to 0, and must leave ECHO_MIX, which is not part of it, at 42.
    set (ParamIDs::EQ_PRESET, 1.0f);
    set (ParamIDs::ECHO_MIX, 42.0f);
    auto preset = builtinCommunityPresets()[3];
    preset.eqBands[2].freq = 1.0f; // below the parameter's range: snapped into it
    applyCommunityPreset (processor, preset);
    EXPECT_EQ (value (ParamIDs::AUTOTUNE_AMOUNT), 82.0f);
    EXPECT_EQ (value (ParamIDs::COMP_MODE), 2.0f);
    EXPECT_EQ (value (ParamIDs::EQ_PRESET), 0.0f);
    EXPECT_EQ (value (ParamIDs::ECHO_MIX), 42.0f);
    // Parameter names count bands from one, so eqBands[2] is EQ3. The expected value is taken from
    // the parameter's range, so it follows a change of that range.
    EXPECT_EQ (value ("EQ3_FREQ"), tree.getParameter ("EQ3_FREQ")->getNormalisableRange().start);
    EXPECT_NEAR (value ("EQ6_GAIN"), 5.2f, 1e-4);

    // A blank name and an empty author fall back to defaults, and the description is trimmed. The
    // sound values, such as the 82 below, are read from the processor as the preset left it.
    const auto snap = snapshotCommunityPreset (processor, " ", "", " Mine ", "Bolero", "Male Warm");
    EXPECT_EQ (snap.name, "Custom Vocal Chain");
    EXPECT_EQ (snap.author, "Mirel Studio User");
    EXPECT_EQ (snap.description, "Mine");
    EXPECT_TRUE (snap.id.startsWith ("user_"));
    EXPECT_EQ (snap.userRating, 5);
    EXPECT_EQ (snap.tuneAmount, 82.0f);
    EXPECT_EQ (snap.reverbMode, 2);

    // With no pitch measured, the voice type has to come from the EQ gains: 4.0 + 5.2 = 9.2 is
    // above the 5.5 limit.
    processor.meters.pitchHz = 0.0f;
    auto voice = describeVoice (processor);
    EXPECT_FALSE (voice.hasMicCalibration);
    EXPECT_EQ (voice.loudnessSpreadDb, 0.0f);
    EXPECT_EQ (voice.voiceType, "Female Bright"); // bands 5 and 6: 4.0 + 5.2

    MicCalibrationResult calibration;
    calibration.voiceDb = -30.0f;
    calibration.loudVoiceDb = -14.0f;
    saveMicCalibration (tree, calibration);
    // Brings the sum of bands 5 and 6 down to 0 + 5.2 = 5.2, below the limit, so Female Bright no
    // longer applies and the calibrated spread can decide.
    set ("EQ5_GAIN", 0.0f);
    set ("EQ2_GAIN", 1.0f);
    voice = describeVoice (processor);
    EXPECT_TRUE (voice.hasMicCalibration);
    // The spread is the loud level minus the normal one: -14 - (-30) = 16.
    EXPECT_FLOAT_EQ (voice.loudnessSpreadDb, 16.0f);
    EXPECT_EQ (voice.voiceType, "Husky / Emotional");
}

TEST (CommunityLibraryStore, NoFileGivesTheBuiltinsUnrated)
{
    CommunityLibrary library (mireltest::freshStoreFolder ("community-none"));
    ASSERT_EQ (library.presets.size(), 6u);
    EXPECT_EQ (library.presets[0].id, "comm_bolero_sweet");
    for (const auto& p : library.presets)
        EXPECT_EQ (p.userRating, 0);
}

TEST (CommunityLibraryStore, RatingsAndUserPresetsMerge)
{
    const auto folder = mireltest::freshStoreFolder ("community-merge");
    libraryFile (folder, "{\"ratings\":{\"comm_tiktok_idol\":4,\"comm_ballad_tear\":9,\"comm_vpop_remix\":0,\"user_x\":3},"
                         "\"userPresets\":[{\"id\":\"dup\",\"name\":\"First\"},{\"id\":\"comm_bolero_sweet\",\"name\":\"Mine now\"},"
                         "7,\"text\",{\"id\":\"dup\",\"name\":\"Second\"}]}");
    CommunityLibrary library (folder);

    const auto* idol = findPreset (library, "comm_tiktok_idol");
    ASSERT_NE (idol, nullptr);
    EXPECT_EQ (idol->userRating, 4);
    EXPECT_EQ (idol->ratingCount, 216);
    // The user's rating joins the shipped ones as one more vote: (215 x 4.8 + 4) / 216 is about
    // 4.796.
    EXPECT_FLOAT_EQ (idol->ratingAvg, (float) ((215 * (double) 4.8f + 4) / 216));
    // Ratings in the file are limited to 1..5, so the 9 reads as 5 and the 0 as 1.
    EXPECT_EQ (findPreset (library, "comm_ballad_tear")->userRating, 5);
    EXPECT_EQ (findPreset (library, "comm_vpop_remix")->userRating, 1);

    // new ids go first in file order; the first "dup" wins; the built-in of that id is overwritten in place
    ASSERT_EQ (library.presets.size(), 4u + 5u);
    EXPECT_EQ (library.presets[0].name, "Imported Preset");
    EXPECT_EQ (library.presets[0].author, "Community");
    EXPECT_EQ (library.presets[1].name, "Imported Preset");
    // It comes first in the file but third in the list: new presets are put at the front one after
    // another, so the number and the text, which became imported presets, push it back.
    EXPECT_EQ (library.presets[2].name, "First");
    const auto* bolero = findPreset (library, "comm_bolero_sweet");
    EXPECT_EQ (bolero->name, "Mine now");
    EXPECT_FALSE (bolero->builtIn);

    ASSERT_TRUE (library.save());
    const auto file = folder.getChildFile ("community_library.json");
    mireltest::expectStrictJsonWithCrLf (file);
    const auto saved = juce::JSON::parse (file);
    // The four are the first "dup", the two imported entries and the overwritten built-in. A
    // built-in that was merely rated is stored under ratings alone.
    EXPECT_EQ (saved["userPresets"].size(), 4);
    for (int i = 0; i < saved["userPresets"].size(); ++i)
        EXPECT_FALSE (saved["userPresets"][i]["id"].toString() == "comm_tiktok_idol");
    EXPECT_EQ (saved["ratings"]["comm_tiktok_idol"], juce::var (4));
    EXPECT_FALSE (saved.hasProperty ("version"));

    CommunityLibrary again (folder);
    EXPECT_EQ (again.presets.size(), library.presets.size());
    // The rating is added to the shipped count of 215 again at each load, so the total stays 216
    // and does not grow to 217.
    EXPECT_EQ (findPreset (again, "comm_tiktok_idol")->ratingCount, 216) << "a rated built-in is not counted twice";
}

TEST (CommunityLibraryStore, PublishingAndFailedWrites)
{
    const auto folder = mireltest::freshStoreFolder ("community-publish");
    // This folder does not exist yet, so the first save has to create it.
    CommunityLibrary library (folder.getChildFile ("made"));
    PresetMeta mine;
    mine.name = "One";
    ASSERT_TRUE (library.addOrReplace (mine));
    const auto id = library.presets[0].id;
    // Publishing without an id assigns one: 5 characters of prefix and 8 generated.
    EXPECT_TRUE (id.startsWith ("user_") && id.length() == 13) << id;
    auto second = library.presets[0];
    second.name = "Two";
    PresetMeta newer;
    newer.id = "user_newer";
    ASSERT_TRUE (library.addOrReplace (newer));
    // The copy still carries the id of the first preset, so it replaces that entry where it
    // stands, at index 1 behind the newer one. The size is 6 + 2 = 8, not 9.
    ASSERT_TRUE (library.addOrReplace (second));
    ASSERT_EQ (library.presets.size(), 8u);
    EXPECT_EQ (library.presets[0].id, "user_newer");
    EXPECT_EQ (library.presets[1].name, "Two");
    EXPECT_EQ (CommunityLibrary (folder.getChildFile ("made")).presets[1].name, "Two");

    // a broken file is kept aside at the next save, not lost
    const auto brokenFolder = mireltest::freshStoreFolder ("community-broken");
    const auto file = libraryFile (brokenFolder, "{\"userPresets\": [");
    CommunityLibrary fromBroken (brokenFolder);
    // Unreadable JSON loads as if there were no file; the damaged text stays on disk until the
    // save below moves it aside.
    EXPECT_EQ (fromBroken.presets.size(), 6u);
    ASSERT_TRUE (fromBroken.addOrReplace (mine));
    ASSERT_EQ (mireltest::brokenCopies (file).size(), 1);
    EXPECT_EQ (mireltest::brokenCopies (file)[0].loadFileAsString(), "{\"userPresets\": [");

    // a folder that cannot be written (tests run as root, so a file stands where the folder should be)
    const auto blocked = mireltest::freshStoreFolder ("community-blocked").getChildFile ("folder");
    blocked.replaceWithText ("a file");
    CommunityLibrary locked (blocked);
    EXPECT_FALSE (locked.addOrReplace (mine));
    // The 6 built-ins and the new preset: a failed write is reported through the return value, and
    // the addition is not undone.
    EXPECT_EQ (locked.presets.size(), 7u) << "the list in memory stays";
    EXPECT_EQ (blocked.loadFileAsString(), "a file");
}

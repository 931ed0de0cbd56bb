/*
 * Exercises the conversion of score settings to and from a juce::var, JSON text and a properties
 * file. Writing is pinned down to key order, value types and the exact one-line text. Reading is
 * checked for tolerance: out-of-range numbers are clamped, long strings cut, and input that is not
 * an object gives the defaults. Most checks compare whole settings objects with operator==, so a
 * wrong side effect on another field fails too.
 */
#include "karaoke/ScoreSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
juce::var json (const char* text)
{
    // Malformed text parses to a void var, which the reader under test has to accept like any
    // other non-object.
    return juce::JSON::parse (juce::String::fromUTF8 (text));
}
} // namespace

TEST (ScoreSettings, DefaultsAndTheirJson)
{
    const ScoreSettings s;
    const auto v = s.toVar();
    auto* obj = v.getDynamicObject();
    ASSERT_NE (obj, nullptr);

    // The order matters as well as the names, because the object keeps its properties in insertion
    // order and the JSON text follows it.
    const char* keys[] = { "enabled", "style", "strictness", "waitForClose", "showName", "overlayOn",
                           "overlayTheme", "overlayPort", "overlayWindowGreen", "floatX", "floatY" };
    const auto& props = obj->getProperties();
    // Must hold before the loop, which asks for names by index 0 to 10.
    ASSERT_EQ (props.size(), 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (props.getName (i).toString(), keys[i]);

    // A bool stored as 0 or 1 would still read back correctly, so the stored types are checked on
    // their own.
    EXPECT_TRUE (props["enabled"].isBool());
    EXPECT_TRUE (props["strictness"].isInt());
    EXPECT_TRUE (props["style"].isString());

    EXPECT_EQ (s.toJsonText(),
               R"({"enabled": false, "style": "tinh_nghich", "strictness": 1, "waitForClose": false, "showName": true, )"
               R"("overlayOn": false, "overlayTheme": "mirel", "overlayPort": 17890, "overlayWindowGreen": false, )"
               R"("floatX": -1, "floatY": -1})");
    EXPECT_FALSE (s.toJsonText().containsAnyOf ("\r\n"));
}

TEST (ScoreSettings, ReadingClampsCutsAndDefaults)
{
    // The letter takes several bytes in UTF-8, so a cut at 40 bytes instead of 40 characters would
    // give a shorter string.
    const juce::String fifty = juce::String::repeatedString ("ấ", 50);
    const juce::String seventy = juce::String::repeatedString ("x", 70);

    struct Case
    {
        juce::var input;
        // Left empty when the input should give plain defaults.
        std::function<void (ScoreSettings&)> expectedChange; // applied to the defaults
    };
    // Ranges shown by the rows: strictness 0 to 2, overlayPort 1024 to 65000, floatX and floatY -1
    // to 20000. Numbers in strings are read and fractions truncated, so 1.9 gives 1. 4294968296 is
    // 2^32 + 1000: narrowed to 32 bits before the clamp it would become 1000 and end at 1024,
    // while the right result is 65000. An array counts as 0 and so lands on the lower port limit.
    // An array around a valid object is not searched, and unknown keys are ignored.
    const std::vector<Case> cases {
        { juce::var(), {} },
        { json ("{}"), {} },
        { json ("[1, 2, 3]"), {} },
        { json ("[{\"strictness\": 2}]"), {} },
        { json ("\"text\""), {} },
        { json ("42"), {} },
        { json (R"({"strictness": 7})"), [] (auto& s) { s.strictness = 2; } },
        { json (R"({"strictness": -3})"), [] (auto& s) { s.strictness = 0; } },
        { json (R"({"strictness": "2"})"), [] (auto& s) { s.strictness = 2; } },
        { json (R"({"strictness": 1.9})"), [] (auto& s) { s.strictness = 1; } },
        { json (R"({"overlayPort": 80})"), [] (auto& s) { s.overlayPort = 1024; } },
        { json (R"({"overlayPort": 70000})"), [] (auto& s) { s.overlayPort = 65000; } },
        { json (R"({"overlayPort": 4294968296})"), [] (auto& s) { s.overlayPort = 65000; } },  // no wrap-around
        { json (R"({"overlayPort": 1e12})"), [] (auto& s) { s.overlayPort = 65000; } },
        { json (R"({"overlayPort": "99999999999"})"), [] (auto& s) { s.overlayPort = 65000; } },
        { json (R"({"overlayPort": [1]})"), [] (auto& s) { s.overlayPort = 1024; } },
        { json (R"({"overlayPort": 20000})"), [] (auto& s) { s.overlayPort = 20000; } },
        { json (R"({"floatX": -50, "floatY": 99999})"), [] (auto& s) { s.floatX = -1; s.floatY = 20000; } },
        { json (R"({"floatX": 300, "floatY": 0})"), [] (auto& s) { s.floatX = 300; s.floatY = 0; } },
        { json (R"({"showName": false})"), [] (auto& s) { s.showName = false; } },
        { json (R"({"enabled": 1, "overlayOn": "true", "waitForClose": "yes", "overlayWindowGreen": 0})"),
          [] (auto& s) { s.enabled = true; s.overlayOn = true; s.waitForClose = true; } },
        { json (R"({"enabled": "false"})"), {} },
        { json (R"({"style": 12})"), [] (auto& s) { s.style = "12"; } },
        { json (R"({"style": ""})"), [] (auto& s) { s.style = ""; } },
        { juce::JSON::parse ("{\"style\": \"" + fifty + "\"}"), [&] (auto& s) { s.style = fifty.substring (0, 40); } },
        { juce::JSON::parse ("{\"overlayTheme\": \"" + seventy + "\"}"), [&] (auto& s) { s.overlayTheme = seventy.substring (0, 64); } },
        { json (R"({"unknown": 5, "overlayTheme": "neon_arcade"})"), [] (auto& s) { s.overlayTheme = "neon_arcade"; } },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        ScoreSettings expected;
        // Calling an empty std::function throws, so rows without a change skip it.
        if (cases[i].expectedChange)
            cases[i].expectedChange (expected);
        const auto got = ScoreSettings::fromVar (cases[i].input);
        // The index and both JSON forms are printed because operator== alone does not tell which
        // field differs.
        EXPECT_TRUE (got == expected) << "case " << i << ": " << juce::JSON::toString (cases[i].input, true)
                                      << " -> " << got.toJsonText();
    }
    // Counts the characters directly, independent of the substring call that builds the expected
    // value in the table.
    EXPECT_EQ (ScoreSettings::fromVar (juce::JSON::parse ("{\"style\": \"" + fifty + "\"}")).style.length(), 40);
}

TEST (ScoreSettings, RoundTripAndBrokenText)
{
    // All fields except floatY differ from their defaults, so a field lost on the way shows up.
    // strictness, overlayPort and both positions sit on a limit of their range, which the clamp
    // must leave alone.
    ScoreSettings s;
    s.enabled = true;
    // Quotes and non-ASCII letters have to survive JSON escaping and parsing.
    s.style = juce::String::fromUTF8 ("hài_hước \"x\"");
    s.strictness = 2;
    s.waitForClose = true;
    s.showName = false;
    s.overlayOn = true;
    s.overlayTheme = "kawaii";
    s.overlayPort = 1024;
    s.overlayWindowGreen = true;
    s.floatX = 20000;
    s.floatY = -1;

    EXPECT_TRUE (ScoreSettings::fromVar (s.toVar()) == s);
    EXPECT_TRUE (ScoreSettings::fromJsonText (s.toJsonText()) == s);
    EXPECT_TRUE (ScoreSettings::fromJsonText (ScoreSettings().toJsonText()) == ScoreSettings());

    // The last text is valid JSON but no object. In the one before it, a readable key precedes the
    // broken value, and still nothing of it may be applied.
    for (const char* broken : { "", "{", "not json", "{\"enabled\": tru}", "null" })
        EXPECT_TRUE (ScoreSettings::fromJsonText (broken) == ScoreSettings()) << broken;
}

TEST (ScoreSettings, StoredUnderItsSettingsKey)
{
    // A name of its own keeps these writes out of any real application's settings.
    juce::PropertiesFile::Options options;
    options.applicationName = "score-settings-test";
    options.filenameSuffix = "settings";
    options.folderName = "score-settings-test";
    juce::PropertiesFile settings (options);

    // A missing key reads as the defaults.
    EXPECT_TRUE (readScoreSettings (settings) == ScoreSettings());

    ScoreSettings s;
    s.overlayPort = 23456;
    s.style = "nghiem_tuc";
    writeScoreSettings (settings, s);
    // Reads the raw property, because a write and a read that agreed on a different key would pass
    // the round trip below.
    EXPECT_TRUE (settings.getValue ("scoreSettings").contains ("23456"));
    EXPECT_FALSE (settings.getValue ("scoreSettings").containsChar ('\n'));
    EXPECT_TRUE (readScoreSettings (settings) == s);

    // Damaged stored text must fall back to the defaults and not fail the read.
    settings.setValue ("scoreSettings", "{broken");
    EXPECT_TRUE (readScoreSettings (settings) == ScoreSettings());
}

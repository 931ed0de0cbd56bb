/*
 * Exercises the assistant's settings record on its way between memory, JSON and the settings file,
 * where it sits as text under the key "assistant". settingsFromJson has to return a usable record
 * for whatever JSON it gets, replacing what it can't use with defaults, while settingsToJson
 * tidies the record as it writes. saveSettings and loadSettings add the file to that path. The
 * cases share the file on disk and the global pointer globalSettings, so both are reset around
 * every case.
 */
#include "assistant/AssistantSettings.h"
#include "assistant/ChatJson.h"
#include "assistant/ProviderCatalog.h"

#include "AppSettings.h"
#include "services/JsonFields.h"

#include "ParsedJson.h"

#include <gtest/gtest.h>

using namespace assistant;

namespace
{
juce::var parse (const juce::String& text) { return mireltest::parsedJson (text); }

// Each case starts from a settings file without "assistant".
struct AssistantSettingsTest : ::testing::Test
{
    void SetUp() override
    {
        // What an earlier case saved would otherwise be read back here, and the test of the
        // defaults would depend on the order of the cases.
        settingsFileLocation().deleteFile();
        globalSettings.store (nullptr);
    }
    // A case may point globalSettings at a settings object that it owns itself. A failed ASSERT
    // returns from the case early, so the pointer is cleared here as well, before the next case
    // could follow it to a destroyed object.
    void TearDown() override { globalSettings.store (nullptr); }
};

// A bare object, so each case adds the array brackets itself. The slash at the end of baseUrl and
// the "api" value are both expected to change on reading: the slash goes and the api comes out as
// openai.
const char* const customEntry =
    R"({"id": "custom-00ff00ff", "name": "Box", "baseUrl": "http://192.168.1.20:8080/v1/", "defaultModel": "llama3", "api": "anthropic"})";
} // namespace

TEST_F (AssistantSettingsTest, AnEmptySettingsFileGivesTheDefaults)
{
    // Four ways to have nothing: no file, a void var, JSON of the wrong type and an object without
    // keys.
    for (const auto& s : { loadSettings(), settingsFromJson ({}), settingsFromJson (parse ("[]")), settingsFromJson (parse ("{}")) })
    {
        EXPECT_EQ (s.provider, "gemini");
        EXPECT_TRUE (s.models.empty());
        EXPECT_EQ (s.mode, ApplyMode::confirm);
        EXPECT_FALSE (s.panelOpen);
        EXPECT_TRUE (s.customProviders.empty());
    }
    // Compared as whole text, so the order of the keys and the spacing count too.
    EXPECT_EQ (chatJsonText (settingsToJson (Settings())),
               R"({"provider": "gemini", "models": {}, "mode": "confirm", "panelOpen": false, "customProviders": []})");
}

TEST_F (AssistantSettingsTest, ModeTable)
{
    struct Case
    {
        const char* json;
        ApplyMode mode;
    };
    // The match is exact in case and spacing. The stored word for ApplyMode::automatic is "auto",
    // so the enumerator's own name falls back to confirm.
    const Case cases[] {
        { R"({"mode": "suggest"})", ApplyMode::suggest }, { R"({"mode": "auto"})", ApplyMode::automatic },
        { R"({"mode": "confirm"})", ApplyMode::confirm }, { R"({"mode": "Auto"})", ApplyMode::confirm },
        { R"({"mode": "SUGGEST"})", ApplyMode::confirm }, { R"({"mode": "automatic"})", ApplyMode::confirm },
        { R"({"mode": " auto"})", ApplyMode::confirm },   { R"({"mode": ""})", ApplyMode::confirm },
        { R"({"mode": 2})", ApplyMode::confirm },         { R"({"mode": null})", ApplyMode::confirm },
        { "{}", ApplyMode::confirm },
    };
    for (const auto& c : cases)
        EXPECT_EQ (settingsFromJson (parse (c.json)).mode, c.mode) << c.json;
    // This makes the row with the number 2 above meaningful: 2 is the value of automatic, yet a
    // number in the JSON is not taken as a mode.
    EXPECT_EQ ((int) ApplyMode::automatic, 2);
    for (const auto mode : { ApplyMode::suggest, ApplyMode::confirm, ApplyMode::automatic })
    {
        Settings s;
        s.mode = mode;
        EXPECT_EQ (settingsFromJson (settingsToJson (s)).mode, mode);
    }
}

TEST_F (AssistantSettingsTest, ProviderMustBeKnown)
{
    struct Case
    {
        juce::String json;
        const char* provider;
    };
    // A custom id counts as known only if the same record also lists that provider. In the last
    // row customProviders is an object and not an array, so no entry is read and the provider
    // falls back to gemini.
    const Case cases[] {
        { R"({"provider": "openai"})", "openai" },
        { R"({"provider": "local"})", "local" },
        { R"({"provider": "OPENAI"})", "gemini" },
        { R"({"provider": " openai"})", "gemini" },
        { R"({"provider": "nobody"})", "gemini" },
        { R"({"provider": 5})", "gemini" },
        { R"({"provider": "custom-00ff00ff"})", "gemini" },
        { juce::String (R"({"provider": "custom-00ff00ff", "customProviders": [)") + customEntry + "]}", "custom-00ff00ff" },
        { juce::String (R"({"provider": "custom-00ff00ff", "customProviders": )") + customEntry + "}", "gemini" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (settingsFromJson (parse (c.json)).provider, c.provider) << c.json;
}

TEST_F (AssistantSettingsTest, ModelsPanelFlagAndCustomProvidersRead)
{
    // Reading keeps model names as they are: the spaces stay, the number 3 becomes "3" and the
    // blank "zz" still counts, which makes three. The entry with the id "bad" is dropped, which
    // leaves one custom provider.
    const auto s = settingsFromJson (parse (juce::String (R"({"models": {"openai": " gpt-x ", "gemini": 3, "zz": ""}, "panelOpen": true, )")
                                            + R"("customProviders": [)" + customEntry + R"(, {"id": "bad", "baseUrl": "https://b"}]})"));
    ASSERT_EQ (s.models.size(), 3u);
    EXPECT_EQ (s.models.at ("openai"), " gpt-x ");
    EXPECT_EQ (s.models.at ("gemini"), "3");
    EXPECT_TRUE (s.panelOpen);
    ASSERT_EQ (s.customProviders.size(), 1u);
    const auto& box = s.customProviders[0];
    EXPECT_EQ (box.baseUrl, "http://192.168.1.20:8080/v1");
    EXPECT_EQ (box.api, ProviderApi::openai);
    EXPECT_FALSE (box.needsKey);
    EXPECT_TRUE (box.custom);

    EXPECT_TRUE (settingsFromJson (parse (R"({"models": [1], "customProviders": {}})")).models.empty());
    EXPECT_FALSE (settingsFromJson (parse (R"({"panelOpen": "no"})")).panelOpen);
}

TEST_F (AssistantSettingsTest, BlankModelsAreLeftOutAndTheDefaultModelServes)
{
    // This case relies on the order of the built-in providers: gemini, openai, deepseek.
    const auto& gemini = builtInProviders()[0];
    Settings s;
    s.models["gemini"] = "   ";
    s.models["openai"] = " gpt-4.1 ";
    s.models["deepseek"] = "";
    // Trimming and dropping blanks happen in the written text. The record s still holds "   " for
    // gemini, so modelFor below has to cope with blanks by itself.
    EXPECT_EQ (chatJsonText (settingsToJson (s)),
               R"({"provider": "gemini", "models": {"openai": "gpt-4.1"}, "mode": "confirm", "panelOpen": false, "customProviders": []})");
    EXPECT_EQ (modelFor (s, gemini), gemini.defaultModel);
    EXPECT_EQ (modelFor (s, builtInProviders()[1]), "gpt-4.1");
    EXPECT_EQ (modelFor (s, builtInProviders()[2]), "deepseek-chat");
    // With no model stored for its id, the provider's default comes back untrimmed.
    ProviderInfo unknown;
    unknown.id = "x";
    unknown.defaultModel = " kept as it is ";
    EXPECT_EQ (modelFor (s, unknown), " kept as it is ");
}

TEST_F (AssistantSettingsTest, SaveAndLoadGiveTheSameRecord)
{
    Settings s;
    s.provider = "custom-00ff00ff";
    s.models = { { "custom-00ff00ff", " llama3 " }, { "anthropic", "claude-x" }, { "openai", " " } };
    s.mode = ApplyMode::automatic;
    s.panelOpen = true;
    s.customProviders = customProvidersFromJson (parse (juce::String ("[") + customEntry + "]"));
    saveSettings (s);

    const auto text = openSettingsFile()->getValue ("assistant");
    EXPECT_EQ (text, R"({"provider": "custom-00ff00ff", "models": {"anthropic": "claude-x", "custom-00ff00ff": "llama3"}, "mode": "auto", )"
                     R"("panelOpen": true, "customProviders": [{"id": "custom-00ff00ff", "name": "Box", "baseUrl": "http://192.168.1.20:8080/v1", "defaultModel": "llama3"}]})");

    const auto back = loadSettings();
    EXPECT_EQ (back.provider, s.provider);
    // Not equal to s.models: saving trimmed " llama3 " and left out the blank openai entry.
    EXPECT_EQ (back.models, (std::map<juce::String, juce::String> { { "anthropic", "claude-x" }, { "custom-00ff00ff", "llama3" } }));
    EXPECT_EQ (back.mode, s.mode);
    EXPECT_EQ (back.panelOpen, s.panelOpen);
    ASSERT_EQ (back.customProviders.size(), 1u);
    EXPECT_EQ (back.customProviders[0].id, "custom-00ff00ff");
    // Writing the loaded record again gives the same text, so repeated saving changes nothing
    // more.
    EXPECT_EQ (chatJsonText (settingsToJson (back)), text);

    // text that is no JSON gives the defaults
    setSettingsValue ("assistant", "{not json");
    EXPECT_EQ (loadSettings().provider, "gemini");
}

TEST_F (AssistantSettingsTest, TheProgramsOpenSettingsKeepTheSavedValue)
{
    auto open = openSettingsFile();
    open->setValue ("theme", "dark");
    open->save();
    // From here on this open object stands for the running program's settings, and saveSettings
    // has to reach it.
    globalSettings.store (open.get());

    Settings s;
    s.provider = "openai";
    saveSettings (s);
    // A value written only to disk would be lost, because the open object writes its own values
    // when it next saves.
    EXPECT_EQ (open->getValue ("assistant"), chatJsonText (settingsToJson (s)));
    ASSERT_TRUE (open->save()); // the program's periodic save
    // Cleared so that the checks below can't be answered from the open object through the global
    // pointer.
    globalSettings.store (nullptr);

    const auto reread = openSettingsFile();
    EXPECT_EQ (reread->getValue ("assistant"), chatJsonText (settingsToJson (s)));
    EXPECT_EQ (reread->getValue ("theme"), "dark");
    EXPECT_EQ (loadSettings().provider, "openai");
}

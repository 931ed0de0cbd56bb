/*
 * Checks how the interface language is loaded, stored, switched and applied. The fixture deletes
 * the settings file and marks the language state as not loaded, so the next ensureLoaded or
 * setLanguage reads the stored value again. Results are then read back from the state object, from
 * the "language" key on disk and from what TRANS returns for a known text. The state, the
 * framework's current mappings and globalSettings are shared by the whole process, so TearDown
 * clears what a test leaves behind.
 */
#include "I18n.h"
#include "AppSettings.h"
#include "support/TestEnv.h"
#include "TranslationFile.h"

#include <gtest/gtest.h>
#include <thread>

namespace
{
struct LanguageTest : public ::testing::Test
{
    struct Counter : i18n::Listener
    {
        int calls = 0;
        void languageChanged() override { ++calls; }
    };

    void SetUp() override { reset(); }

    void TearDown() override
    {
        // The counter is a fixture member registered by address, so it has to leave the listener
        // list before the fixture is destroyed.
        i18n::removeListener (&counter);
        // SwitchingNotifiesOncePerChange points this at a local object that is gone once the test
        // body ends.
        globalSettings = nullptr;
        i18n::applyTranslation (true);
    }

    void reset()
    {
        settingsFileLocation().deleteFile();
        auto& s = i18n::instance();
        s.loaded = false;
        s.english = false;
        i18n::applyTranslation (true);
        i18n::addListener (&counter);
    }

    // Opens the file anew, so it sees what reached the disk and not a copy in memory; "<absent>"
    // tells a missing key from a stored empty text.
    static juce::String storedLanguage() { return openSettingsFile()->getValue ("language", "<absent>"); }

    Counter counter;
};

// A text of the theme menus that the embedded translation has.
const char* const knownText = "Light Studio";
} // namespace

TEST_F (LanguageTest, FirstStartWritesVietnamese)
{
    ASSERT_FALSE (settingsFileLocation().existsAsFile());
    auto& state = i18n::ensureLoaded();
    EXPECT_FALSE (state.english.load());
    EXPECT_EQ (storedLanguage(), "vi");
    EXPECT_NE (TRANS (knownText), knownText);
    ASSERT_NE (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "Vietnamese");
}

TEST_F (LanguageTest, StoredValues)
{
    // Only the exact text "en" selects English. Another case, a leading space, an unknown code or
    // an empty value gives Vietnamese.
    struct Case { const char* stored; bool english; };
    const Case cases[] = { { "en", true }, { "vi", false }, { "EN", false }, { "", false },
                           { "fr", false }, { " en", false } };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        reset();
        setSettingsValue ("language", juce::String (c.stored));
        EXPECT_EQ (i18n::ensureLoaded().english.load(), c.english);
        EXPECT_EQ (storedLanguage(), c.stored);   // a present value is left as it is
        // English has no mappings, so TRANS returns its key unchanged; the Vietnamese result
        // differs from it.
        EXPECT_EQ (TRANS (knownText) == knownText, c.english);
    }
}

TEST_F (LanguageTest, SwitchingNotifiesOncePerChange)
{
    auto app = std::make_unique<juce::PropertiesFile> (
        mireltest::testHome().getChildFile ("app.settings"), settingsFileOptions (".settings"));
    globalSettings = app.get();

    // Loading is not a change: the counter is still 0 when setLanguage (true) raises it to 1.
    i18n::ensureLoaded();
    const auto vietnamese = TRANS (knownText);

    i18n::setLanguage (true);
    EXPECT_EQ (counter.calls, 1);
    EXPECT_TRUE (i18n::instance().english.load());
    EXPECT_EQ (storedLanguage(), "en");
    EXPECT_EQ (app->getValue ("language"), "en");
    EXPECT_EQ (TRANS (knownText), knownText);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);

    // Makes the file disagree with the state in memory, to show that setLanguage writes even when
    // the language stays the same.
    setSettingsValue ("language", "vi");
    i18n::setLanguage (true);                   // already English: written again, no notification
    EXPECT_EQ (counter.calls, 1);
    EXPECT_EQ (storedLanguage(), "en");

    i18n::setLanguage (false);                  // back: the mappings are built again
    EXPECT_EQ (counter.calls, 2);
    EXPECT_EQ (storedLanguage(), "vi");
    EXPECT_EQ (app->getValue ("language"), "vi");
    EXPECT_EQ (TRANS (knownText), vietnamese);
}

TEST_F (LanguageTest, SetLanguageLoadsFirst)
{
    setSettingsValue ("language", "en");
    // If setLanguage compared against the unloaded state, where english is false, this would count
    // as a change.
    i18n::setLanguage (true);
    EXPECT_EQ (counter.calls, 0);
    EXPECT_EQ (TRANS (knownText), knownText);
}

// The framework's loader and the checker read the embedded file the same way: every entry the
// checker sees translates to its value, escaped quotes and line breaks included.
TEST_F (LanguageTest, EveryEmbeddedEntryTranslates)
{
    const auto file = transcheck::parseTranslationFile (i18n::embeddedTranslationText());
    ASSERT_FALSE (file.entries.empty());
    i18n::applyTranslation (false);

    std::map<juce::String, juce::String> last;   // the framework keeps the last value of a key
    for (auto& e : file.entries)
        last[e.key] = e.value;
    for (auto& [key, value] : last)
    {
        EXPECT_EQ (juce::translate (key), value) << key;
        EXPECT_EQ (i18n::translate (key), value) << key;
        EXPECT_EQ (i18n::translate (key.toRawUTF8()), value) << key;
    }

    EXPECT_EQ (juce::translate ("no such text in the translation"), "no such text in the translation");
    EXPECT_EQ (TRANS ("no such text in the translation"), "no such text in the translation");
}

TEST_F (LanguageTest, InstalledTextRules)
{
    i18n::installTranslation (juce::CharPointer_UTF8 (
        "language: Vietnamese\r\ncountries: vn\r\n"
        "# == Audio\r\n"
        "\"%n% samples (~%ms% ms)\" = \"%n% m\xe1\xba\xabu (~%ms% ms)\"\r\n"
        "\"Press \\\"Start\\\" to begin\" = \"B\xe1\xba\xa5m \\\"B\xe1\xba\xaft \xc4\x91\xe1\xba\xa7u\\\" \xc4\x91\xe1\xbb\x83 ch\xe1\xba\xa1y\"\r\n"
        "\"Empty\" = \"\"\r\n"
        "\"Connected\" = \"\xc4\x90\xc3\xa3 k\xe1\xba\xbft n\xe1\xbb\x91i\"\n"));

    // Placeholders are part of the key, so values are filled in after the lookup: "(~%ms% ms)"
    // becomes "(~5.3 ms)".
    auto fill = [] (juce::String t) { return t.replace ("%n%", "256").replace ("%ms%", "5.3"); };
    EXPECT_EQ (fill (TRANS ("%n% samples (~%ms% ms)")), juce::String (juce::CharPointer_UTF8 ("256 m\xe1\xba\xabu (~5.3 ms)")));
    EXPECT_EQ (TRANS ("Press \"Start\" to begin"),
               juce::String (juce::CharPointer_UTF8 ("B\xe1\xba\xa5m \"B\xe1\xba\xaft \xc4\x91\xe1\xba\xa7u\" \xc4\x91\xe1\xbb\x83 ch\xe1\xba\xa1y")));
    EXPECT_EQ (TRANS ("Empty"), "Empty");            // an empty translation is skipped
    EXPECT_EQ (TRANS ("connected"), "connected");    // keys are case-sensitive
    EXPECT_EQ (juce::translate ("Connected"), TRANS ("Connected"));

    i18n::applyTranslation (true);
    EXPECT_EQ (fill (TRANS ("%n% samples (~%ms% ms)")), "256 samples (~5.3 ms)");
    EXPECT_EQ (i18n::translate ("Ti\xe1\xba\xbfng"), juce::String (juce::CharPointer_UTF8 ("Ti\xe1\xba\xbfng")));   // read as UTF-8
}

// Other threads translate while the language switches: each result is one of the two texts.
TEST_F (LanguageTest, TranslatingWhileSwitchingIsSafe)
{
    i18n::ensureLoaded();
    const juce::String english (knownText), vietnamese = TRANS (knownText);
    ASSERT_NE (english, vietnamese);

    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    // The thread just counts wrong results; the check waits until after join.
    std::thread reader ([&]
    {
        while (! stop)
        {
            const auto t = i18n::translate (knownText);
            if (t != english && t != vietnamese)
                ++wrong;
        }
    });

    // Starts from Vietnamese, and an even i selects English, so all 200 calls are real changes and
    // the last one, i = 199, ends in Vietnamese.
    for (int i = 0; i < 200; ++i)
        i18n::setLanguage (i % 2 == 0);
    // Set before join, which would otherwise wait for ever.
    stop = true;
    reader.join();
    EXPECT_EQ (wrong.load(), 0);
    EXPECT_EQ (counter.calls, 200);
}

/*
 * Runs the settings store against real files on disk: importing from an earlier product's file,
 * factory reset, text size, unreadable files and a store that cannot be written. Files are seeded
 * through writeProperties or raw text, then read back through openSettingsFile, or through a plain
 * juce::PropertiesFile where the disk itself must be seen. ImportRules and FactoryReset share a
 * fixture that empties the settings folder first; the plain TEST cases start from whatever the
 * process and the disk already hold. The reset notice and the save failure are handed out once and
 * then come back empty, so taking one early changes what later code sees.
 */
#include "AppSettings.h"
#include "TestEnv.h"
#include "platform/Folders.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
// Gives the file exactly the listed entries and returns its path. juce::PropertiesFile loads an
// existing file when it is constructed, so the old file is deleted first; otherwise its keys would
// mix with the new ones.
juce::File writeProperties (const juce::File& file, const std::vector<std::pair<juce::String, juce::String>>& values)
{
    juce::PropertiesFile::Options o;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    // Keeps keys apart that differ only in case: the import test stores both theme and Theme and
    // expects two separate values.
    o.ignoreCaseOfKeyNames = false;
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::PropertiesFile p (file, o);
    for (auto& [k, v] : values)
        p.setValue (k, v);
    // setValue only marks the properties as changed and leaves the writing for later, so the
    // explicit save is what puts the entries on disk before the path is returned.
    EXPECT_TRUE (p.save());
    return file;
}

// Cleans up before a test and not after it, so a failed test leaves its files behind to look at.
// The using aliases give this one fixture two suite names.
struct SettingsFolderReset : ::testing::Test
{
    void SetUp() override { mirel::platform::roamingAppDataFolder().deleteRecursively(); }
};
} // namespace

using ImportRules = SettingsFolderReset;

// Five entries in the earlier file meet three in the current settings. The import decides key by
// key, and the presence check is exact: theme exists and stays "mine", while Theme counts as
// absent and is added.
TEST_F (ImportRules, CopiesAudioSetupAlwaysLanguageNeverOthersOnlyWhenAbsent)
{
    const auto earlier = writeProperties (earlierProductSettingsFile(),
                                          { { "audioSetup", "<DEVICESETUP old=\"1\"/>" },
                                            { "language", "en" },
                                            { "theme", "earlier-theme" },
                                            { "musicApp", "spotify" },
                                            { "Theme", "other-case" } });
    ASSERT_TRUE (earlier.existsAsFile());

    auto settings = openSettingsFile();
    settings->setValue ("audioSetup", "<DEVICESETUP current=\"1\"/>");
    settings->setValue ("language", "vi");
    settings->setValue ("theme", "mine");
    importEarlierProductSettings (*settings);

    struct Case { const char* key; const char* expected; };
    const Case cases[] = {
        { "audioSetup", "<DEVICESETUP old=\"1\"/>" }, // always replaced
        { "language", "vi" },                         // never copied
        { "theme", "mine" },                          // present: kept
        { "musicApp", "spotify" },                    // absent: added
        { "Theme", "other-case" },                    // keys are case-sensitive
        { "importedFromLumioStudio", "1" },
    };
    for (auto& c : cases)
        EXPECT_EQ (settings->getValue (c.key), juce::String (c.expected)) << c.key;

    // Saved at once: a fresh object reads the same from disk.
    auto reread = openSettingsFile();
    EXPECT_EQ (reread->getValue ("musicApp"), "spotify");
    EXPECT_TRUE (reread->getBoolValue ("importedFromLumioStudio"));
}

TEST_F (ImportRules, RunsOnceAndSetsTheFlagWithoutAnEarlierFile)
{
    {
        // The block ends this object's life, so the second half starts from the file and the flag
        // must have reached the disk by then.
        auto settings = openSettingsFile();
        importEarlierProductSettings (*settings);
        EXPECT_TRUE (settings->getBoolValue ("importedFromLumioStudio"));
        // One entry in total: without an earlier file the import adds its flag and no empty
        // placeholders for the keys it would have copied.
        EXPECT_EQ (settings->getAllProperties().size(), 1);
    }
    // A file that appears later is never read.
    writeProperties (earlierProductSettingsFile(), { { "audioSetup", "late" }, { "musicApp", "late" } });
    auto settings = openSettingsFile();
    importEarlierProductSettings (*settings);
    EXPECT_FALSE (settings->containsKey ("musicApp"));
    EXPECT_FALSE (settings->containsKey ("audioSetup"));
}

using FactoryReset = SettingsFolderReset;

TEST_F (FactoryReset, KeepsOnlyLanguageAndImportFlagAndDeletesAssistantKeys)
{
    const auto file = writeProperties (settingsFileLocation(), { { "language", "en" },
                                                                 { "importedFromLumioStudio", "1" },
                                                                 { "filterState", "abc" },
                                                                 { "textSize", "2" } });
    // The assistant's key has a file of its own, so dropping entries from the settings would not
    // remove it; the reset has to delete it separately.
    ASSERT_TRUE (assistantKeyFile().replaceWithText ("secret"));
    factoryResetSettings (file);

    EXPECT_FALSE (assistantKeyFile().exists());
    auto settings = openSettingsFile();
    EXPECT_EQ (settings->getAllProperties().size(), 2);
    EXPECT_EQ (settings->getValue ("language"), "en");
    EXPECT_TRUE (settings->getBoolValue ("importedFromLumioStudio"));
}

TEST_F (FactoryReset, WithoutLanguageOrFlagLeavesAnEmptyFileAndToleratesMissingFiles)
{
    const auto file = writeProperties (settingsFileLocation(), { { "theme", "x" } });
    factoryResetSettings (file);
    EXPECT_EQ (openSettingsFile()->getAllProperties().size(), 0);

    file.deleteFile();
    factoryResetSettings (file);
    // A default juce::File has an empty path. Neither this call nor the one on the deleted file
    // may fail, and the check below shows that a reset does not create a file where there was
    // none.
    factoryResetSettings ({});
    EXPECT_FALSE (file.exists());
}

TEST (TextSize, FittingTableFollowsTheUsableArea)
{
    // The limits are 760 x 500 times the scale: 851.2 x 560 at 1.12 and 950 x 625 at 1.25. For
    // choice 2 on 1280 x 600, 600 < 625 rules out 2 and 600 >= 560 gives 1. Width and height are
    // doubles because the row at exactly 851.2 must still fit: 760 times the float 1.12f is
    // slightly more than 851.2 and, compared without tolerance, would turn it into 0.
    struct Case { int chosen; double w, h; int expected; };
    const Case cases[] = {
        { 2, 1366, 728, 2 },  // 1366 >= 950, 728 >= 625
        { 2, 1280, 600, 1 },  // 600 < 625 but fits size 1
        { 1, 1280, 600, 1 },
        { 2, 800, 480, 0 },   // everything drops to 0, although 480 < 500
        { 1, 800, 480, 0 },
        { 0, 800, 480, 0 },
        { 1, 851.2, 560, 1 }, // exact limit of size 1
        { 2, 950, 625, 2 },   // exact limit of size 2
        { 1, 851.1, 560, 0 },
        { 1, 900, 559, 0 },
        { 2, 0, 0, 2 },       // no usable area: keep the choice
        { 2, -5, 100, 2 },
    };
    for (auto& c : cases)
        EXPECT_EQ (fittingTextSize (c.chosen, c.w, c.h), c.expected) << c.chosen << " " << c.w << "x" << c.h;

    EXPECT_FLOAT_EQ (textScaleForSize (0), 1.0f);
    EXPECT_FLOAT_EQ (textScaleForSize (1), 1.12f);
    EXPECT_FLOAT_EQ (textScaleForSize (2), 1.25f);
    // A size outside 0 to 2 gives the neutral scale, so the lookup has to check both ends of its
    // range before it picks an entry.
    EXPECT_FLOAT_EQ (textScaleForSize (7), 1.0f);
    EXPECT_FLOAT_EQ (textScaleForSize (-1), 1.0f);
}

// The first check needs a store without a textSize key, and no fixture clears the folder here.
// Afterwards the stored choice and the applied size differ on purpose: 2 is saved, 0 is in effect
// and the desktop stays at scale 1.
TEST (TextSize, SetIsStoredAtOnceAndThePluginNeverScales)
{
    // The first read sees no key: size 1.
    EXPECT_EQ (getTextSize(), 1);
    setTextSize (2);
    EXPECT_EQ (getTextSize(), 2);
    EXPECT_EQ (openSettingsFile()->getIntValue ("textSize"), 2);
    // Not a standalone application here: nothing is applied.
    EXPECT_EQ (effectiveTextSize(), 0);
    EXPECT_FLOAT_EQ (juce::Desktop::getInstance().getGlobalScaleFactor(), 1.0f);
}

TEST (SettingsFile, LivesInTheXdgConfigFolder)
{
    EXPECT_EQ (settingsFileLocation(),
               mireltest::testHome().getChildFile (".config/Mirel Studio/Mirel Studio.settings"));
    // The options and the location function must lead to the same path, or code that builds a
    // juce::PropertiesFile from the options would work on a different file.
    EXPECT_EQ (settingsFileOptions (".settings").getDefaultFile(), settingsFileLocation());
}

TEST (SettingsFile, BrokenFileIsKeptAsideAndDefaultsApply)
{
    const auto file = settingsFileLocation();
    file.getParentDirectory().createDirectory();
    // Three ways to be unreadable: no XML at all, well-formed XML with the wrong root element, and
    // a tag that is cut off.
    for (const char* garbage : { "not xml at all \x01\x02", "<OTHER><VALUE name=\"a\" val=\"1\"/></OTHER>", "<PROPERTIES" })
    {
        ASSERT_TRUE (file.replaceWithText (garbage));
        auto settings = openSettingsFile();
        EXPECT_EQ (settings->getAllProperties().size(), 0) << garbage;
        // The store must be usable right after the damaged file was moved away. The file saved
        // here is replaced by the next round's text, and the last one is the good file checked
        // after the loop.
        settings->setValue ("textSize", 1);
        EXPECT_TRUE (settings->save());

        auto broken = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Mirel Studio.settings.broken-*");
        ASSERT_FALSE (broken.isEmpty()) << garbage;
        bool kept = false;
        // Files kept aside add up over the rounds and several can match the pattern, so the search
        // goes by content and not by position.
        for (auto& b : broken)
            kept = kept || b.loadFileAsString() == garbage;
        EXPECT_TRUE (kept) << garbage;
    }
    // A good file is left where it is.
    auto settings = openSettingsFile();
    EXPECT_EQ (settings->getIntValue ("textSize"), 1);

    // The reset is told once, with the first file kept aside.
    const auto told = takeSettingsResetNotice();
    EXPECT_TRUE (told.startsWith (file.getFullPathName() + ".broken-")) << told;
    EXPECT_TRUE (juce::File (told).existsAsFile());
    EXPECT_EQ (takeSettingsResetNotice(), "");
}

// A store that cannot be written (a folder where the file goes, which stops root too): the
// session keeps its choices, the failure is told once with the path, and the file gets them all
// with the first write that works.
TEST (SettingsFile, UnwritableStoreKeepsTheSessionsChoices)
{
    const auto file = settingsFileLocation();
    file.deleteRecursively();
    ASSERT_TRUE (file.createDirectory());
    EXPECT_EQ (takeSettingsSaveFailure(), "") << "nothing failed yet";
    // The values are compared as text, the way a properties file holds them: the bool true becomes
    // "1".
    const std::pair<const char*, juce::var> values[] = {
        { "speakerSafeOutputs", "Speakers" }, { "mixOutDevice", "Null Output" }, { "windowAlwaysOnTop", true }
    };
    for (const auto& [key, value] : values)
    {
        setSettingsValue (key, value);
        // A newly opened object already knows a value that is not on disk, so the unsaved choices
        // must be held somewhere that outlives a single settings object.
        EXPECT_EQ (openSettingsFile()->getValue (key), value.toString()) << key;
    }
    EXPECT_TRUE (settingsUnsaved());
    // The folder in the way must stay as it is; it is not treated as a damaged file and moved
    // aside.
    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (takeSettingsSaveFailure(), file.getFullPathName());
    EXPECT_EQ (takeSettingsSaveFailure(), "") << "told once";

    ASSERT_TRUE (file.deleteRecursively());
    setSettingsValue ("textSize", 1);
    EXPECT_FALSE (settingsUnsaved());
    // Built directly from the options and not through openSettingsFile, which would also answer
    // from the session's unsaved choices. This way the three earlier values are proven to be on
    // disk, although just textSize was set after the folder was removed.
    juce::PropertiesFile onDisk (settingsFileOptions());
    for (const auto& [key, value] : values)
        EXPECT_EQ (onDisk.getValue (key), value.toString()) << key;
    EXPECT_EQ (onDisk.getIntValue ("textSize"), 1);
}

TEST (SettingsFile, DamagedFilesFromFuzzingAreKeptAside)
{
    const auto file = settingsFileLocation();
    const auto folder = mireltest::sourceDir().getChildFile ("tests/fuzz/seeds/settings");
    const auto damaged = folder.findChildFiles (juce::File::findFiles, false);
    // Without a minimum, a wrong path or an empty folder would let the loop run zero times and the
    // test pass.
    ASSERT_GE (damaged.size(), 17);
    for (const auto& seed : damaged)
    {
        SCOPED_TRACE (seed.getFileName());
        // Starting from an empty folder in each round is what makes the count of exactly one file
        // kept aside meaningful.
        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (seed.copyFileTo (file));
        auto settings = openSettingsFile();
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        auto aside = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Mirel Studio.settings.broken-*");
        ASSERT_EQ (aside.size(), 1);
        EXPECT_TRUE (aside[0].hasIdenticalContentTo (seed));
        settings->setValue ("textSize", 2);
        EXPECT_TRUE (settings->save());
    }
}

TEST (SettingsFile, CommentsAndValuesJuceWritesStayInPlace)
{
    const auto file = settingsFileLocation();
    file.getParentDirectory().deleteRecursively();
    writeProperties (file, { { "textSize", "2" }, { "audioSetup", "<DEVICESETUP deviceType=\"ALSA\"/>" },
                             { "name", "a <?pi?> in a value is only text" } });
    const auto written = file.loadFileAsString();
    // All variants derive from text that JUCE wrote itself. It stores a value that parses as XML
    // as a child element of its VALUE and other text as an attribute, so audioSetup and name cover
    // both forms. The "<?pi?>" must not be taken for markup, since it is inside an attribute.
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "as written", written },
        { "trailing comment", written + "<!-- edited by hand -->\n" },
        { "comment inside", written.replace ("<VALUE name=\"textSize\"", "<!-- size -->\n  <VALUE name=\"textSize\"") },
    };
    for (const auto& [name, text] : cases)
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (file.replaceWithText (text));
        // The length is counted in bytes without the terminating zero, so the check has to work
        // from the length it is given.
        EXPECT_TRUE (isReadableSettingsText (text.toRawUTF8(), text.getNumBytesAsUTF8()));
        auto settings = openSettingsFile();
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_TRUE (file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.broken-*").isEmpty());
        EXPECT_EQ (settings->getIntValue ("textSize"), 2);
        ASSERT_NE (settings->getXmlValue ("audioSetup"), nullptr);
        EXPECT_EQ (settings->getValue ("name"), "a <?pi?> in a value is only text");
    }
}

TEST_F (FactoryReset, RelaunchStartsTheProgramWithTheSingleArgument)
{
    const auto marker = mireltest::testHome().getChildFile ("relaunched.txt");
    ::setenv ("MIREL_TEST_RELAUNCH_MARKER", marker.getFullPathName().toRawUTF8(), 1);
    // The test starts its own executable again. The child inherits the environment variable, which
    // names the file to leave its arguments in, so the variable can be removed as soon as the
    // child has started.
    const int pid = relaunchAfterFactoryReset (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    ::unsetenv ("MIREL_TEST_RELAUNCH_MARKER");
    ASSERT_GT (pid, 0);
    for (int i = 0; i < 500 && ! marker.existsAsFile(); ++i)
        juce::Thread::sleep (10);
    // The marker exists from the moment it is created, possibly before its text is in it; the
    // pause leaves time for the write to finish. The loop above gives up after 500 x 10 ms = 5 s.
    juce::Thread::sleep (50);
    EXPECT_EQ (marker.loadFileAsString(), "--after-factory-reset");
    // A program that cannot be started must be reported as -1 and not as the pid of a child that
    // failed right away.
    EXPECT_EQ (relaunchAfterFactoryReset (juce::File ("/nonexistent/mirel")), -1);
}

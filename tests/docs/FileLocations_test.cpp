// The README's table of where the program's files live, against where the stores put them: the
// stores write into a fresh home whose XDG folders all have names of their own, and every file that
// lands must lie in a folder the table names, under a name it gives, and every row must get a file.

#include "TestEnv.h"
#include "TempFolder.h"

#include "AppSettings.h"
#include "LivestreamKillSwitch.h"
#include "StandaloneHost.h"
#include "assistant/KeyStore.h"
#include "karaoke/ReferenceMelody.h"
#include "karaoke/Remarks.h"
#include "karaoke/ScoreCardFiles.h"
#include "karaoke/ScoreThemes.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/ScorePopoutWindow.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "presets/CommunityLibrary.h"
#include "presets/PresetFavorites.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/UserPresets.h"
#include "presets/VoiceProfiles.h"
#include "quick/QuickActions.h"
#include "services/InstallationId.h"
#include "services/SettingsBackup.h"
#include "services/SupportSample.h"
#include "services/UpdateDownload.h"
#include "services/UpdateManager.h"
#include "sfx/PkLibrary.h"
#include "takes/SessionRecorder.h"
#include "takes/editor/TakeExport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <vector>

namespace
{
// One row of the table: the names in its second column (in double quotes; "*" matches any text)
// and the folder of its third, with a leading $VARIABLE read from the environment.
struct LocationRow
{
    int line = 0;
    juce::StringArray names;
    juce::String folderText;
    juce::File folder;
};

juce::File expandFolder (const juce::String& text)
{
    if (! text.startsWithChar ('$'))
        return {};
    const auto variable = text.substring (1).upToFirstOccurrenceOf ("/", false, false);
    const char* value = std::getenv (variable.toRawUTF8());
    if (value == nullptr || *value != '/')
        return {};
    const auto rest = text.fromFirstOccurrenceOf ("/", false, false);
    const juce::File base { juce::String (juce::CharPointer_UTF8 (value)) };
    return rest.isEmpty() ? base : base.getChildFile (rest);
}

// The rows of the table under "## Where its files live" in the Markdown text.
std::vector<LocationRow> parseLocationTable (const juce::String& markdown)
{
    juce::StringArray lines;
    lines.addLines (markdown);
    std::vector<LocationRow> rows;
    bool inSection = false;
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line.startsWith ("## "))
            inSection = line == "## Where its files live";
        if (! inSection || ! line.startsWithChar ('|') || line.startsWith ("|---") || line.startsWith ("| what |"))
            continue;
        juce::StringArray cells;
        cells.addTokens (line.substring (1, line.length() - 1), "|", "");
        if (cells.size() != 3)
        {
            rows.push_back ({ i + 1, {}, "(a row without three cells)", {} });
            continue;
        }
        LocationRow row;
        row.line = i + 1;
        for (auto rest = cells[1]; rest.contains ("\"");)
        {
            rest = rest.fromFirstOccurrenceOf ("\"", false, false);
            row.names.add (rest.upToFirstOccurrenceOf ("\"", false, false));
            rest = rest.fromFirstOccurrenceOf ("\"", false, false);
        }
        row.folderText = cells[2].fromFirstOccurrenceOf ("`", false, false).upToFirstOccurrenceOf ("`", false, false);
        row.folder = expandFolder (row.folderText);
        rows.push_back (row);
    }
    return rows;
}

// The first part of file's path below folder, or empty when it does not lie inside it.
juce::String firstPartBelow (const juce::File& file, const juce::File& folder)
{
    if (folder == juce::File() || ! file.isAChildOf (folder))
        return {};
    return file.getRelativePathFrom (folder).upToFirstOccurrenceOf ("/", false, false);
}

bool rowHolds (const LocationRow& row, const juce::File& file)
{
    const auto part = firstPartBelow (file, row.folder);
    if (part.isEmpty())
        return false;
    for (const auto& name : row.names)
        if (part.matchesWildcard (name, false))
            return true;
    return false;
}

// What disagrees between the table and the files that landed: a file no row holds, a row whose
// folder is not one the table can name, and a name of a row under which nothing landed.
juce::StringArray disagreements (const std::vector<LocationRow>& rows, const juce::Array<juce::File>& landed,
                                 const juce::File& home)
{
    juce::StringArray problems;
    for (const auto& row : rows)
        if (row.folder == juce::File() || row.names.isEmpty())
            problems.add ("README.md:" + juce::String (row.line) + ": no names or no $XDG folder in "
                          + row.folderText.quoted());
    for (const auto& file : landed)
    {
        bool held = false;
        for (const auto& row : rows)
            held = held || rowHolds (row, file);
        if (! held)
            problems.add (file.getRelativePathFrom (home) + " landed where no row of the table puts it");
    }
    for (const auto& row : rows)
        for (const auto& name : row.names)
        {
            bool found = false;
            for (const auto& file : landed)
                found = found || firstPartBelow (file, row.folder).matchesWildcard (name, false);
            if (! found && row.folder != juce::File())
                problems.add ("README.md:" + juce::String (row.line) + ": nothing landed as " + name.quoted() + " in "
                              + row.folderText);
        }
    return problems;
}

// A fresh home whose XDG folders each have a name of their own, so that a file put under the wrong
// one, or under the fallback beside it, shows; the user folders exist, as a desktop makes them.
class FileLocations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE (temp.folder, juce::File());
        home = temp.folder.getChildFile ("home");
        const struct { const char* variable; const char* sub; } places[] = {
            { "HOME", "" }, { "XDG_CONFIG_HOME", "config home" }, { "XDG_DATA_HOME", "data home" },
            { "XDG_CACHE_HOME", "cache home" }, { "XDG_DOCUMENTS_DIR", "Documents folder" },
            { "XDG_DOWNLOAD_DIR", "Downloads folder" }, { "XDG_PICTURES_DIR", "Pictures folder" },
            { "XDG_MUSIC_DIR", "Music folder" }
        };
        for (const auto& p : places)
        {
            const auto folder = *p.sub != 0 ? home.getChildFile (p.sub) : home;
            ASSERT_TRUE (folder.createDirectory());
            ::setenv (p.variable, folder.getFullPathName().toRawUTF8(), 1);
        }
        outside = temp.folder.getChildFile ("outside");
        ASSERT_TRUE (outside.createDirectory());
    }

    // A file at a place the code gives, for the stores whose own writes need a device, a window,
    // the keyring or the network; a folder the code gives gets a file inside it.
    static void place (const juce::File& file) { ASSERT_TRUE (mirel::platform::writeFileAtomically (file, "x")); }
    static void placeIn (const juce::File& folder) { place (folder.getChildFile ("probe")); }

    // Every store writes, through its own code where a test can run it.
    void writeEveryStore()
    {
        using mirel::platform::appDataFolder;
        setSettingsValue ("fileLocationsProbe", true);
        ASSERT_TRUE (settingsbackup::backupSettings (appDataFolder()));
        UserPreset preset;
        preset.name = "Probe";
        ASSERT_TRUE (saveUserPresets ({ preset }, userPresetsFile()));
        ASSERT_TRUE (saveFavorites ({ "probe" }, presetFavoritesFile()));
        ASSERT_TRUE (VoiceProfiles().save (voiceProfilesFile()));
        place (StudioPresetCatalog::defaultCacheFile());
        place (CommunityLibrary (appDataFolder()).getFile());
        place (QuickActions::quickControlsFile());
        const auto sound = outside.getChildFile ("clap.wav");
        place (sound);
        ASSERT_NE (copySoundIntoSoundsFolder (sound), sound);
        placeIn (pkLibraryFolder());
        const auto karaoke = KaraokeWindow::Content::defaultOptions();
        place (karaoke.dataFolder.getChildFile ("KaraokeLibrary.json"));
        placeIn (karaoke.dataFolder.getChildFile ("KaraokeWebView"));
        placeIn (karaoke.cacheFolder.getChildFile ("KaraokeWebView"));
        place (melodyFileFor ("probe"));
        place (karaokescore::remarksFile());
        placeIn (karaoke::scoreThemesFolder());
        placeIn (karaokescore::ScorePopoutWindow::webViewDataFolder());
        placeIn (karaokescore::ScorePopoutWindow::webViewCacheFolder());
        // As the processor gives it to its notification centre.
        place (appDataFolder().getChildFile ("notifications.json"));
        place (UpdateManager::stateFile());
        ASSERT_TRUE (installationId().isNotEmpty());
        place (killSwitchRulesFile());
        place (assistant::keyFile());
        placeIn (updatedownload::installerFolder());
        ASSERT_TRUE (support::prepareSupportSamplesFolder (support::supportSamplesFolder()));
        placeIn (support::supportSamplesFolder());
        placeIn (getRecordingsFolder());
        place (standaloneLastStateFile());
        for (const int format : { 0, 2, 3 }) // MP3, M4A, WAV
            place (takeexport::suggestedExportFile (takeexport::exportFolder(), "Probe take", format));
        const juce::Image card (juce::Image::ARGB, 4, 4, true);
        ASSERT_NE (karaokescore::saveImageToPictures (card, "mirel-probe.png"), juce::File());
    }

    juce::Array<juce::File> landedFiles() const
    {
        juce::Array<juce::File> files;
        for (const auto& entry : juce::RangedDirectoryIterator (home, true, "*", juce::File::findFiles))
            files.add (entry.getFile());
        return files;
    }

    const mireltest::ScopedTempFolder temp { "mirel-file-locations" };
    juce::File home, outside;
};

TEST_F (FileLocations, EveryFileLandsWhereTheReadmeTableSays)
{
    writeEveryStore();
    const auto rows = parseLocationTable (mireltest::sourceDir().getChildFile ("README.md").loadFileAsString());
    ASSERT_FALSE (rows.empty()) << "README.md has no table under \"## Where its files live\"";
    const auto landed = landedFiles();
    for (const auto& problem : disagreements (rows, landed, home))
        ADD_FAILURE() << problem;
}

// A table that puts one store in the wrong folder is caught both ways: its file lands outside
// every row, and its row gets nothing.
TEST_F (FileLocations, ARowWithTheWrongFolderIsReported)
{
    writeEveryStore();
    auto text = mireltest::sourceDir().getChildFile ("README.md").loadFileAsString();
    const juce::String row = "| \"Mirel Studio.settings\", \"backups\" | `$XDG_CONFIG_HOME/Mirel Studio` |";
    ASSERT_TRUE (text.contains (row)) << "the settings row of README.md changed; change it here too";
    text = text.replace (row, "| \"Mirel Studio.settings\", \"backups\" | `$XDG_DATA_HOME/Mirel Studio` |");
    const auto problems = disagreements (parseLocationTable (text), landedFiles(), home);
    EXPECT_TRUE (problems.joinIntoString ("\n").contains ("Mirel Studio.settings landed where no row"))
        << problems.joinIntoString ("\n");
    EXPECT_TRUE (problems.joinIntoString ("\n").contains ("nothing landed as \"Mirel Studio.settings\""))
        << problems.joinIntoString ("\n");
}
} // namespace

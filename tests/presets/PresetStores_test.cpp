/*
 * Checks the name rules and the two JSON files behind the user's own presets and favourites. Tests
 * work in folders from freshStoreFolder and pass the file to each store function, often writing
 * its text by hand first and then comparing what a load gives back. Names are cleaned and compared
 * without regard to case, and the stores build on both rules when they drop duplicates, replace,
 * rename and delete. Other tests cover damaged files and failed writes, where the content already
 * on disk must be kept.
 */
#include "presets/PresetFavorites.h"
#include "presets/PresetNames.h"
#include "presets/UserPresets.h"
#include "StoreFiles.h"

#include <gtest/gtest.h>
#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

using mireltest::freshStoreFolder;

namespace
{
// Names here hold Vietnamese text, and JUCE expects plain ASCII when a String is built straight
// from a char pointer, so the encoding is stated.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// ASSERT leaves only this helper when the write fails; the calling test is marked as failed but
// goes on.
void writeText (const juce::File& f, const char* text) { ASSERT_TRUE (f.replaceWithText (utf8 (text))); }

// The name is stored uncleaned, so a test can hand saveTo a blank one and see it refused.
UserPreset preset (const juce::String& name, std::initializer_list<std::pair<const char*, float>> values)
{
    UserPreset p { name, {} };
    for (auto& v : values)
        p.values.set (v.first, v.second);
    return p;
}
} // namespace

TEST (PresetNames, SanitiseCases)
{
    struct Case { const char* in; const char* out; };
    // A name is cleaned first and then cut to 24 characters. In the fourth row the 24th character
    // is the blank after "w", so a second trim leaves 23. The Vietnamese row keeps exactly 24 code
    // points, which take more than 24 bytes.
    const Case cases[] = {
        { "  Warm\tvoice\r\n   ballad ", "Warm voice ballad" },
        { "abcdefghijklmnopqrstuvwxyz0123", "abcdefghijklmnopqrstuvwx" }, // 30 -> 24
        { "abcdefghijklmnopqrstuvwx    ", "abcdefghijklmnopqrstuvwx" },
        { "abcdefghijklmnopqrstuvw yz", "abcdefghijklmnopqrstuvw" }, // cut after a blank, trimmed
        { "Giọng ấm áp của Hương Giang nè", "Giọng ấm áp của Hương Gi" }, // code points, not bytes
        { " \t \n", "" },
    };
    for (auto& c : cases)
        EXPECT_EQ (sanitisePresetName (utf8 (c.in)), utf8 (c.out)) << c.in;
}

TEST (PresetNames, VietnameseCapitalsMatchUnderTheCLocale)
{
    const auto* saved = std::setlocale (LC_ALL, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string before = saved != nullptr ? saved : "C";
    // In the C locale the library's own case functions handle ASCII letters only, so a comparison
    // that relied on them would fail on the Vietnamese, French and Russian pairs below.
    std::setlocale (LC_ALL, "C");
    EXPECT_TRUE (equalsIgnoringCase (utf8 ("ĐÀN BẦU Ơi Ưng"), utf8 ("đàn bầu ơi ưng")));
    EXPECT_TRUE (equalsIgnoringCase (utf8 ("QUAN HỌ"), utf8 ("quan họ")));
    EXPECT_TRUE (equalsIgnoringCase (utf8 ("ÉCOLE Ящик"), utf8 ("école ящик")));
    // Only case is ignored. Letters with different accents stay different, so two such names can
    // exist side by side.
    EXPECT_FALSE (equalsIgnoringCase (utf8 ("quan ho"), utf8 ("quan họ")));
    EXPECT_FALSE (equalsIgnoringCase ("Ballad", "Ballads"));
    // The locale belongs to the whole process and must be put back for the tests that follow. The
    // checks above are EXPECTs, so a failure doesn't skip this line.
    std::setlocale (LC_ALL, before.c_str());
}

TEST (UserPresets, LoadCleansSkipsAndConvertsValues)
{
    const auto file = freshStoreFolder ("up-load").getChildFile ("user_presets.json");
    // Five entries become three. " Live\t one " is cleaned to "Live one", so the second entry is a
    // duplicate and the first one's 30 stays instead of 99. The blank name is skipped. "Bare" and
    // "Bad values" are kept, since missing or unusable values don't cost a preset its place.
    writeText (file, R"({"version": 1, "presets": [
        {"name": " Live\t one ", "values": {"REVERB_MIX": 30, "TUNE_ON": true, "KEY": "5", "X": null, "Y": 1.5}},
        {"name": "live one", "values": {"REVERB_MIX": 99}},
        {"name": "   "},
        {"name": "Bare"},
        {"name": "Bad values", "values": [1, 2]}
    ]})");
    const auto list = loadUserPresets (file);
    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[0].name, "Live one");
    EXPECT_EQ ((float) list[0].values["REVERB_MIX"], 30.0f);
    // A JSON true becomes the number 1, while text and null are dropped, even text such as "5"
    // that looks like a number.
    EXPECT_EQ ((float) list[0].values["TUNE_ON"], 1.0f);
    EXPECT_EQ ((float) list[0].values["Y"], 1.5f);
    EXPECT_FALSE (list[0].values.contains ("KEY"));
    EXPECT_FALSE (list[0].values.contains ("X"));
    EXPECT_EQ (list[1].name, "Bare");
    EXPECT_EQ (list[1].values.size(), 0);
    EXPECT_EQ (list[2].name, "Bad values");

    // Empty text, a wrong top level, a wrong type for "presets" and a cut-off file must each load
    // as an empty list. So must an empty path and a folder, below.
    for (const char* bad : { "", "[1,2]", "{\"presets\": 3}", "{\"presets\": [" })
    {
        writeText (file, bad);
        EXPECT_TRUE (loadUserPresets (file).empty()) << bad;
    }
    EXPECT_TRUE (loadUserPresets (juce::File()).empty());
    EXPECT_TRUE (loadUserPresets (file.getParentDirectory()).empty());
}

TEST (UserPresets, SaveRenameDeleteFollowTheirRules)
{
    const auto file = freshStoreFolder ("up-ops").getChildFile ("user_presets.json");
    // A name that is blank after cleaning is refused before anything is written, so the file isn't
    // even created.
    EXPECT_FALSE (preset ("  ", {}).saveTo (file));
    EXPECT_FALSE (file.exists());

    ASSERT_TRUE (preset ("Ballad", { { "REVERB_MIX", 40.0f } }).saveTo (file));
    ASSERT_TRUE (preset ("Pop", { { "REVERB_MIX", 0.1f } }).saveTo (file));
    // "ballad" matches the stored "Ballad", so it replaces that preset where it stands: still two
    // entries, the same position, with the new spelling and 12.5 in place of 40.
    ASSERT_TRUE (preset ("ballad", { { "REVERB_MIX", 12.5f } }).saveTo (file));
    auto list = loadUserPresets (file);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].name, "ballad");
    EXPECT_EQ ((float) list[0].values["REVERB_MIX"], 12.5f);
    // The float 0.1f widened to a double is 0.10000000149..., which would also contain "0.1". The
    // comma or line end after it is what proves the short form.
    EXPECT_TRUE (file.loadFileAsString().contains ("0.1,") || file.loadFileAsString().contains ("0.1\r\n"))
        << "floats are written in their shortest form";

    // Three refusals: the new name belongs to another preset in a different case, the old name
    // doesn't exist, the new name is blank.
    EXPECT_FALSE (renameUserPreset ("ballad", "POP", file));
    EXPECT_FALSE (renameUserPreset ("nothing", "New", file));
    EXPECT_FALSE (renameUserPreset ("ballad", " \t", file));
    // Changing only the case of a preset's own name is allowed, so the search for a clash must
    // leave out the preset being renamed.
    EXPECT_TRUE (renameUserPreset ("BALLAD", "Ballad", file));
    EXPECT_EQ (loadUserPresets (file)[0].name, "Ballad");
    EXPECT_EQ (findUserPreset (loadUserPresets (file), "pop"), 1);

    // A rewrite with the same content would leave the text equal, so the modification time is
    // compared too: deleting a missing preset must not write the file.
    const auto before = file.getLastModificationTime();
    const auto text = file.loadFileAsString();
    EXPECT_FALSE (deleteUserPreset ("missing", file));
    EXPECT_EQ (file.loadFileAsString(), text);
    EXPECT_EQ (file.getLastModificationTime(), before);
    EXPECT_TRUE (deleteUserPreset ("ballad", file));
    list = loadUserPresets (file);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Pop");
    mireltest::expectStrictJsonWithCrLf (file);
}

TEST (PresetStores, BrokenFileIsKeptAsideAndTheNextSaveWritesBesideIt)
{
    const auto folder = freshStoreFolder ("broken");
    const auto presets = folder.getChildFile ("user_presets.json");
    const auto favourites = folder.getChildFile ("preset_favorites.json");
    // Cut off in the middle of an entry, as after an interrupted write.
    const char* broken = "{\"presets\": [ {\"name\": \"Mine\", ";
    writeText (presets, broken);
    writeText (favourites, broken);

    // The presets are loaded and then saved, while the favourites go straight to a toggle. Either
    // way exactly one copy of the broken text must be set aside, and the load itself must not
    // stand in the way of the later save.
    EXPECT_TRUE (loadUserPresets (presets).empty());
    ASSERT_TRUE (preset ("New", {}).saveTo (presets));
    ASSERT_TRUE (toggleFavorite ("mirel:Bolero", favourites));

    for (const auto& store : { presets, favourites })
    {
        const auto copies = mireltest::brokenCopies (store);
        ASSERT_EQ (copies.size(), 1) << store.getFileName();
        // The copy must hold the broken text unchanged, so that the user's presets can still be
        // recovered by hand.
        EXPECT_EQ (copies[0].loadFileAsString(), utf8 (broken));
        mireltest::expectStrictJsonWithCrLf (store);
    }
    EXPECT_EQ (loadUserPresets (presets).size(), 1u);
    EXPECT_EQ (loadFavorites (favourites), juce::StringArray ("mirel:Bolero"));
}

TEST (PresetStores, ReadOnlyFolderGivesFalseAndKeepsTheFile)
{
    // A folder in the store's place fails every save, also for root (CI runs as root).
    {
        const auto folder = freshStoreFolder ("taken");
        const auto presets = folder.getChildFile ("user_presets.json");
        const auto favourites = folder.getChildFile ("preset_favorites.json");
        // Creating "inside" also creates its parent folder under the store's file name. With a
        // file in it that folder isn't empty, so a save can't simply put its own file in the
        // folder's place.
        for (const auto& f : { presets, favourites })
            ASSERT_TRUE (f.getChildFile ("inside").create().wasOk());
        EXPECT_FALSE (preset ("Other", {}).saveTo (presets));
        // False is the state of the star here: the new favourite couldn't be stored, so it isn't
        // one.
        EXPECT_FALSE (toggleFavorite ("user:New", favourites));
        EXPECT_FALSE (saveFavorites ({ "a" }, favourites));
        for (const auto& f : { presets, favourites })
        {
            EXPECT_TRUE (f.getChildFile ("inside").existsAsFile()) << f.getFileName();
            // The search covers this folder only and counts files, not folders. The two stores are
            // folders here, so a single hit would be something a failed save left behind.
            EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 0) << "no temporary file left";
        }
    }

    // A read-only folder keeps the files that are there; root writes it anyway.
    if (::geteuid() == 0)
        return;
    const auto folder = freshStoreFolder ("readonly");
    const auto presets = folder.getChildFile ("user_presets.json");
    const auto favourites = folder.getChildFile ("preset_favorites.json");
    ASSERT_TRUE (preset ("Old", {}).saveTo (presets));
    ASSERT_TRUE (toggleFavorite ("user:Old", favourites));
    // The files are written first, then the folder loses its write permission. The files
    // themselves stay writable, so these saves fail only because they need to create or replace an
    // entry in the folder; writing straight into the old file would succeed and break the checks
    // below.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);

    EXPECT_FALSE (preset ("Other", {}).saveTo (presets));
    EXPECT_FALSE (deleteUserPreset ("Old", presets));
    // toggleFavorite returns whether the id is a favourite afterwards, not whether the save
    // worked. Removing "user:Old" fails, so it is still one and the answer is true; adding
    // "user:New" fails, so the answer is false.
    EXPECT_TRUE (toggleFavorite ("user:Old", favourites)) << "the star shows what the file still holds";
    EXPECT_FALSE (toggleFavorite ("user:New", favourites));
    EXPECT_FALSE (renameUserPresetFavorite ("Old", "New", favourites));
    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    EXPECT_EQ (loadUserPresets (presets).size(), 1u);
    EXPECT_EQ (loadFavorites (favourites), juce::StringArray ("user:Old"));
}

TEST (PresetFavorites, TableOfEdgeCases)
{
    const auto file = freshStoreFolder ("fav").getChildFile ("preset_favorites.json");
    // Entries are trimmed, blank ones are dropped and duplicates are found without regard to case,
    // so "  A  " falls to the earlier "a". The number 7 is kept as text.
    writeText (file, R"({"favorites": ["a", "  A  ", "", 7]})");
    EXPECT_EQ (loadFavorites (file), juce::StringArray ("a", "7"));
    writeText (file, R"({"favorites": "a"})");
    EXPECT_TRUE (loadFavorites (file).isEmpty());

    // A missing file counts as an empty list, and the first toggle creates it.
    file.deleteFile();
    EXPECT_TRUE (toggleFavorite ("mirel:Live Stream", file));
    EXPECT_TRUE (file.loadFileAsString().contains ("\"version\": 1"));
    // The id matches in another case, so this removes the favourite instead of adding a second
    // one.
    EXPECT_FALSE (toggleFavorite ("MIREL:live stream", file));
    EXPECT_TRUE (loadFavorites (file).isEmpty());
    EXPECT_FALSE (toggleFavorite ("  ", file));

    ASSERT_TRUE (saveFavorites ({ "a", "user:x", "b" }, file));
    // Callers pass the bare preset name, and the function matches it behind "user:". The renamed
    // entry keeps its place in the list.
    EXPECT_TRUE (renameUserPresetFavorite ("X", "y", file));
    EXPECT_EQ (loadFavorites (file), juce::StringArray ("a", "user:y", "b"));
    // Renaming x to y meets the existing "user:Y". The two become one entry, and the spelling
    // already in the list stays.
    ASSERT_TRUE (saveFavorites ({ "user:x", "user:Y" }, file));
    EXPECT_TRUE (renameUserPresetFavorite ("x", "y", file));
    EXPECT_EQ (loadFavorites (file), juce::StringArray ("user:Y"));
    EXPECT_FALSE (renameUserPresetFavorite ("nope", "z", file));
    EXPECT_TRUE (removeUserPresetFavorite ("y", file));
    // The second removal finds nothing and returns false, so the result says whether an entry was
    // removed.
    EXPECT_FALSE (removeUserPresetFavorite ("y", file));
    saveFavorites ({ utf8 ("user:Quan Họ") }, file);
    EXPECT_TRUE (removeUserPresetFavorite (utf8 ("QUAN HỌ"), file));
    mireltest::expectStrictJsonWithCrLf (file);
}

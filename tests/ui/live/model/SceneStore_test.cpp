/*
 * Exercises scene files on a real disk: saving under Scenes, one folder per id, reading with exact
 * messages, listing in display order, and keeping the old file when a write fails. Each test works
 * in temporary folders of its own. The write failure needs a file-size limit on the whole process,
 * so one test starts another as a child process and hands it the folder through an environment
 * variable.
 */
#include "SceneChecks.h"

#include "ChildProcesses.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"
#include "platform/Folders.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace
{
using mrcam::SceneSettings;

// The path is built here independently of the store, as Scenes, then the scene's folder, then
// scene.json, so a change of layout in the store makes the tests fail.
juce::File sceneFile (const juce::File& data, const juce::String& folder)
{
    return data.getChildFile ("Scenes").getChildFile (folder).getChildFile ("scene.json");
}

// The ASSERTs return from this helper only, so the calling test goes on after a failed setup.
void putFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    // The arguments ask for no UTF-16, no byte order mark and unchanged line ends, so plain ASCII
    // text lands on disk byte for byte.
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

juce::StringArray hiddenTemporaries (const juce::File& folder)
{
    juce::StringArray names;
    // Dot files are included because no flag asks to leave them out. Temporary files of a write
    // begin with a dot, so an empty result means none was left behind.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, ".*"))
        names.add (f.getFileName());
    return names;
}

juce::StringArray listed (const std::vector<SceneSettings>& scenes)
{
    juce::StringArray ids;
    for (const auto& s : scenes)
        ids.add (s.id);
    return ids;
}
} // namespace

TEST (SceneStore, SavingGivesANewSceneAnIdAndRefusesPathIds)
{
    mireltest::ScopedTempFolder data ("scene-store");
    SceneSettings scene;
    scene.name = "first";
    ASSERT_TRUE (mrlive::saveSceneFile (scene, data.folder).wasOk());
    // Saving fills the id into the scene passed in. It has the form of a random UUID: 36
    // lower-case characters, dashes at 8, 13, 18 and 23, and the version digit 4 at index 14.
    ASSERT_EQ (scene.id.length(), 36);
    EXPECT_TRUE (scene.id.containsOnly ("0123456789abcdef-"));
    EXPECT_EQ (scene.id.substring (14, 15), "4");
    for (const int dash : { 8, 13, 18, 23 })
        EXPECT_EQ (scene.id[dash], '-');
    SceneSettings back;
    ASSERT_TRUE (mrlive::readSceneFile (sceneFile (data.folder, scene.id), back).wasOk());
    EXPECT_EQ (back.id, scene.id);
    EXPECT_EQ (back.name, "first");
    EXPECT_TRUE (hiddenTemporaries (sceneFile (data.folder, scene.id).getParentDirectory()).isEmpty());

    // A second, untouched folder shows that the id is refused before anything is created: after
    // all refusals there is still no Scenes folder in it.
    mireltest::ScopedTempFolder empty ("scene-store-refused");
    // Both kinds of slash, the colon and a leading dot are refused, so an id can be used directly
    // as a folder name.
    for (const auto* id : { "a/b", "a\\b", "c:d", ".x", "..", "../up" })
    {
        SceneSettings refused;
        refused.id = id;
        EXPECT_EQ (mrlive::saveSceneFile (refused, empty.folder).getErrorMessage(), "scene id has path characters") << id;
    }
    EXPECT_FALSE (empty.folder.getChildFile ("Scenes").exists());
    EXPECT_FALSE (empty.folder.getParentDirectory().getChildFile ("up").exists());

    SceneSettings dots;
    // Two dots inside a name do not step up a folder, so this id is allowed.
    dots.id = "a..b";
    EXPECT_TRUE (mrlive::saveSceneFile (dots, empty.folder).wasOk());
    EXPECT_TRUE (sceneFile (empty.folder, "a..b").existsAsFile());
}

TEST (SceneStore, ReadingAFileSaysWhatIsWrongAndLeavesTheScene)
{
    mireltest::ScopedTempFolder data ("scene-read");
    const auto file = sceneFile (data.folder, "s");
    struct Case
    {
        const char* text; // nullptr: no file
        juce::String message;
    };
    // Messages are compared by their beginning, because what the parser adds after "broken JSON in
    // scene.json: " is not fixed here. An empty file counts as broken JSON, not as a missing file.
    for (const auto& c : { Case { nullptr, "no file " + file.getFullPathName() }, Case { "", "broken JSON in scene.json: " },
                           Case { "{\"a\": ", "broken JSON in scene.json: " },
                           Case { "\"text\"", "scene is not a JSON object" }, Case { "12", "scene is not a JSON object" },
                           Case { "[1]", "scene is not a JSON object" },
                           Case { "{\"version\": 3}", "scene version 3 is newer than this Mirel Studio" } })
    {
        // The file of the previous case is removed first; otherwise the case without text would
        // find an old one.
        file.deleteFile();
        if (c.text != nullptr)
            putFile (file, c.text);
        SceneSettings scene;
        scene.name = "kept";
        const auto r = mrlive::readSceneFile (file, scene);
        EXPECT_TRUE (r.getErrorMessage().startsWith (c.message)) << r.getErrorMessage() << " / " << c.message;
        EXPECT_TRUE (r.failed());
        EXPECT_EQ (scene.name, "kept");
    }
    // A folder where the file should be is no file.
    file.deleteFile();
    ASSERT_TRUE (file.createDirectory().wasOk());
    SceneSettings scene;
    EXPECT_EQ (mrlive::readSceneFile (file, scene).getErrorMessage(), "no file " + file.getFullPathName());
    // An empty juce::File has an empty path, so the message ends right after "no file ".
    EXPECT_EQ (mrlive::readSceneFile (juce::File(), scene).getErrorMessage(), "no file ");
}

// The folder name decides a scene's id, and unreadable entries are left out without spoiling the
// list.
TEST (SceneStore, ListsReadableScenesByTheirFoldersInDisplayOrder)
{
    mireltest::ScopedTempFolder data ("scene-list");
    const auto put = [&] (const char* folder, const juce::String& text) { putFile (sceneFile (data.folder, folder), text); };
    put ("abc", R"({"name": "A10"})");
    // This imitates a folder copied by hand: its file still carries the id "abc", but the scene
    // must be listed and saved as "copy".
    put ("copy", R"({"id": "abc", "name": "b"})");
    put ("k3", R"({"id": "k3", "name": "zz", "hotkey": 3})");
    put ("k1", R"({"id": "k1", "name": "zz", "hotkey": 1})");
    put (".hidden", R"({"name": "a2"})");
    put ("empty", "");
    put ("broken", "{");
    put ("newer", R"({"version": 3, "name": "a"})");
    put ("text", "\"scene\"");
    ASSERT_TRUE (data.folder.getChildFile ("Scenes/missing").createDirectory().wasOk());
    putFile (data.folder.getChildFile ("Scenes/loose.json"), "{}");
    // A temporary file left by a write cut short.
    putFile (sceneFile (data.folder, "abc").getSiblingFile (".scene.json.tmp-1f2e"), R"({"name": "half")");

    const auto abcBytes = sceneFile (data.folder, "abc").loadFileAsString();
    auto scenes = mrlive::loadScenes (data.folder);
    // Scenes with a hotkey come first, in hotkey order, although their name "zz" would sort last.
    // The others follow by name, ignoring case and taking digits as numbers, so "a2" stands before
    // "A10" and "b" comes last.
    EXPECT_EQ (listed (scenes).joinIntoString (" "), "k1 k3 .hidden abc copy");
    ASSERT_EQ (scenes.size(), 5u);
    EXPECT_EQ (scenes[2].name, "a2");
    EXPECT_EQ (scenes[3].name, "A10");

    // The copied folder saves to itself, and its file takes its folder's name.
    auto& copy = scenes[4];
    copy.name = "b2";
    ASSERT_TRUE (mrlive::saveSceneFile (copy, data.folder).wasOk());
    // Had the id from the file been used, saving the copy would have overwritten the original
    // scene.
    EXPECT_EQ (sceneFile (data.folder, "abc").loadFileAsString(), abcBytes);
    SceneSettings saved;
    const auto readBack = mrlive::readSceneFile (sceneFile (data.folder, "copy"), saved);
    ASSERT_TRUE (readBack.wasOk()) << readBack.getErrorMessage();
    EXPECT_EQ (saved.id, "copy");
    EXPECT_EQ (saved.name, "b2");

    mireltest::ScopedTempFolder none ("scene-list-none");
    // A data folder without a Scenes folder gives an empty list.
    EXPECT_TRUE (mrlive::loadScenes (none.folder).empty());
}

TEST (SceneStore, FailedWritesKeepThePreviousFileAndLeaveNoTemporary)
{
    mireltest::ScopedTempFolder data ("scene-write");
    // "Scenes" is a file.
    putFile (data.folder.getChildFile ("Scenes"), "x");
    SceneSettings scene;
    scene.id = "s";
    // With a plain file named Scenes in the way, the scene's folder cannot be made, and the
    // message names that folder, not the file.
    EXPECT_EQ (mrlive::saveSceneFile (scene, data.folder).getErrorMessage(),
               "cannot create " + data.folder.getChildFile ("Scenes/s").getFullPathName());

    // A non-empty folder in the target's place.
    mireltest::ScopedTempFolder other ("scene-replace");
    const auto target = sceneFile (other.folder, "s");
    // Writing a file inside it makes scene.json itself a non-empty folder, which a file cannot
    // replace. The write gets as far as that last step, so its temporary file must be cleaned up.
    putFile (target.getChildFile ("inside"), "x");
    EXPECT_EQ (mrlive::writeSceneFile (target, scene).getErrorMessage(), "cannot replace " + target.getFullPathName());
    EXPECT_TRUE (target.getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (hiddenTemporaries (target.getParentDirectory()).isEmpty());
}

// Runs as the child of the test below: writes the scene under a file-size limit below its text.
TEST (SceneStore, ChildWritesUnderAFileSizeLimit)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("MIREL_SCENE_FSIZE_CHILD", {});
    // In a normal run the variable is not set and the test skips itself, so the limit below never
    // touches the other tests.
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the child of AWriteCutShortKeepsThePreviousFile";
    // By default this signal ends the process when a write goes over the limit. Once it is
    // ignored, the write fails with an error that the store can report.
    std::signal (SIGXFSZ, SIG_IGN);
    // The limit is 512 bytes for any file this process writes from here on, and lowering the hard
    // limit too means an ordinary process cannot raise it again.
    const rlimit limit { 512, 512 };
    ASSERT_EQ (setrlimit (RLIMIT_FSIZE, &limit), 0);
    SceneSettings scene;
    scene.id = "s";
    scene.name = "second";
    const auto target = sceneFile (juce::File (folder), "s");
    const auto r = mrlive::writeSceneFile (target, scene);
    ASSERT_TRUE (r.failed());
    // The temporary file lies in the target's own folder, so replacing the target stays within one
    // file system. Only the start of its name is checked because the ending varies.
    EXPECT_TRUE (r.getErrorMessage().startsWith ("cannot write " + target.getParentDirectory().getFullPathName() + "/.scene.json.tmp-"))
        << r.getErrorMessage();
}

TEST (SceneStore, AWriteCutShortKeepsThePreviousFile)
{
    mireltest::ScopedTempFolder data ("scene-fsize");
    SceneSettings scene;
    scene.id = "s";
    scene.name = "first";
    ASSERT_TRUE (mrlive::saveSceneFile (scene, data.folder).wasOk());
    const auto target = sceneFile (data.folder, "s");
    juce::MemoryBlock before;
    ASSERT_TRUE (target.loadFileAsData (before));
    // The test proves something only if the scene's text is over the child's 512-byte limit; a
    // shorter one would be written in full.
    ASSERT_GT (before.getSize(), 512u);

    const auto log = data.folder.getChildFile ("child.txt");
    ASSERT_EQ (mireltest::runTestCaseInChild ("SceneStore.ChildWritesUnderAFileSizeLimit",
                                              { "MIREL_SCENE_FSIZE_CHILD=" + data.folder.getFullPathName() }, log, 60000),
               0)
        << log.loadFileAsString();
    // A skipped test also ends with exit code 0, so the log must show that the child really ran
    // and passed.
    EXPECT_TRUE (log.loadFileAsString().contains ("[       OK ]")) << log.loadFileAsString();
    juce::MemoryBlock after;
    ASSERT_TRUE (target.loadFileAsData (after));
    // The bytes are compared, so even a rewrite with the same fields but different text would be
    // noticed.
    EXPECT_EQ (after, before);
    EXPECT_TRUE (hiddenTemporaries (target.getParentDirectory()).isEmpty());
}

TEST (SceneStore, DataFolderIsAnAbsoluteEnvironmentPathOrTheProgramsOwn)
{
    mireltest::ScopedTempFolder data ("scene-data");
    const auto own = mirel::platform::appDataFolder().getChildFile ("Camera");
    struct Case
    {
        juce::String value;
        juce::File expected;
    };
    // Only an absolute path is taken from the variable. A relative name, a Windows path, which is
    // not absolute on this platform, and an empty value all lead to the program's own folder.
    for (const auto& c : { Case { data.folder.getFullPathName(), data.folder }, Case { "cam", own }, Case { "C:\\x", own },
                           Case { "", own } })
    {
        mireltest::ScopedEnvironmentVariable env ("MIREL_CAMERA_DATA", c.value);
        EXPECT_EQ (mrlive::cameraDataFolder(), c.expected) << c.value;
    }
    // Nothing is made.
    const auto notMade = data.folder.getChildFile ("not-made");
    // Asking for the folder must not create it, even when the variable names one that does not
    // exist yet.
    mireltest::ScopedEnvironmentVariable env ("MIREL_CAMERA_DATA", notMade.getFullPathName());
    EXPECT_EQ (mrlive::cameraDataFolder(), notMade);
    EXPECT_FALSE (notMade.exists());
}

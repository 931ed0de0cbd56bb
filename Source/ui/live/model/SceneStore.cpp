/*
 * Keeps each scene as a scene.json in its own folder under Scenes, the folder's name being the
 * scene's id. Saving settles the id, turns the scene into text and passes it to writeStoreFile,
 * which fills a temporary file first and swaps it in only once complete, so a write that breaks
 * off never touches the earlier file. Loading walks the folders, skips scenes that cannot be read
 * and sorts the rest. Failures come back as a juce::Result with translated text.
 */
#include "ui/live/model/SceneStore.h"

#include "platform/CheckedFileOutputStream.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"
#include "ui/live/model/SceneFile.h"

#include <algorithm>
#include <array>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace mrlive
{
namespace
{
// A version-4 UUID from the system's random source, dashed and lower case.
juce::String randomUuidText()
{
    std::random_device device;
    std::array<juce::uint8, 16> bytes {};
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        const auto word = device();
        for (size_t b = 0; b < 4; ++b)
            bytes[i + b] = (juce::uint8) (word >> (8 * b));
    }
    // The upper half of byte 6 must hold the version, 4: 0xab becomes 0x4b.
    bytes[6] = (juce::uint8) ((bytes[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 must be 10, the UUID variant: 0xff becomes 0xbf.
    bytes[8] = (juce::uint8) ((bytes[8] & 0x3f) | 0x80);
    return juce::Uuid (bytes.data()).toDashedString().toLowerCase();
}

juce::String randomHex()
{
    std::random_device device;
    return juce::String::toHexString ((juce::int64) (((juce::uint64) device() << 32) | device()));
}

bool hasPathCharacters (const juce::String& id)
{
    // The leading dot rules out "..", which would lead out of the Scenes folder. An empty id
    // passes here, so callers deal with that case themselves.
    return id.containsAnyOf ("/\\:") || id.startsWith (".");
}
} // namespace

bool isSafeStoreId (const juce::String& id)
{
    return id.isNotEmpty() && ! hasPathCharacters (id);
}

juce::File cameraDataFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("MIREL_CAMERA_DATA", {});
    // A relative path is ignored, as an unset variable is, and the app data folder is used.
    if (juce::File::isAbsolutePath (configured))
        return juce::File (configured);
    return mirel::platform::appDataFolder().getChildFile ("Camera");
}

juce::Result readSceneFile (const juce::File& file, mrcam::SceneSettings& scene)
{
    if (file == juce::File() || ! file.existsAsFile())
        return juce::Result::fail (TRANS ("no file %path%").replace ("%path%", file.getFullPathName()));
    juce::var parsed;
    if (const auto parse = parseJsonFile (file, parsed); parse.failed())
        return juce::Result::fail (
            TRANS ("broken JSON in %file%: %reason%").replace ("%file%", file.getFileName()).replace ("%reason%", parse.getErrorMessage()));
    return readSceneJson (parsed, scene);
}

juce::Result writeSceneFile (const juce::File& file, const mrcam::SceneSettings& scene)
{
    return writeStoreFile (file, sceneJsonText (scene));
}

juce::Result writeStoreFile (const juce::File& file, const juce::String& text)
{
    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory() || ! folder.isDirectory())
        return juce::Result::fail (TRANS ("cannot create %path%").replace ("%path%", folder.getFullPathName()));

    const auto utf8 = text.toUTF8();
    // A sibling shares the target's folder, so the swap stays a rename within one file system. The
    // random ending keeps two writers of the same file apart.
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + randomHex());
    // O_EXCL makes the call fail if the name exists, so a valid fd proves this call created the
    // file; the clean-up below relies on that.
    const int fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = false;
    if (fd >= 0)
    {
        mirel::platform::CheckedFileOutputStream out (fd, 32768);
        // sizeInBytes counts the closing zero: "abc" gives 4 and 3 are written. The result of
        // close counts too, as an error may only show there.
        written = out.write (utf8.getAddress(), utf8.sizeInBytes() - 1) && out.close();
    }
    if (! written)
    {
        if (fd >= 0) // never a file of someone else's that had this name
            temporary.deleteFile();
        return juce::Result::fail (TRANS ("cannot write %path%").replace ("%path%", temporary.getFullPathName()));
    }
    if (! mirel::platform::replaceFileAtomically (temporary, file))
    {
        temporary.deleteFile();
        return juce::Result::fail (TRANS ("cannot replace %path%").replace ("%path%", file.getFullPathName()));
    }
    return juce::Result::ok();
}

juce::Result saveSceneFile (mrcam::SceneSettings& scene, const juce::File& dataFolder)
{
    // The new id stays in the caller's scene even if writing fails, so another try uses the same
    // folder.
    if (scene.id.isEmpty())
        scene.id = randomUuidText();
    if (hasPathCharacters (scene.id))
        return juce::Result::fail (TRANS ("scene id has path characters"));
    return writeSceneFile (dataFolder.getChildFile ("Scenes").getChildFile (scene.id).getChildFile ("scene.json"), scene);
}

juce::String newStoreId()
{
    return randomUuidText();
}

std::vector<mrcam::SceneSettings> loadScenes (const juce::File& dataFolder)
{
    std::vector<mrcam::SceneSettings> scenes;
    // Hidden folders too.
    const auto folders = dataFolder.getChildFile ("Scenes").findChildFiles (juce::File::findDirectories, false);
    for (const auto& folder : folders)
    {
        mrcam::SceneSettings scene;
        if (readSceneFile (folder.getChildFile ("scene.json"), scene).failed())
            continue;
        // The folder names the scene: a copied folder whose file still holds the original's id
        // must not save over, or be deleted as, the original.
        scene.id = folder.getFileName();
        scenes.push_back (std::move (scene));
    }
    // Scenes without a hotkey count as 10 and follow 1..9: hotkeys 0, 3, 1 come out as 1, 3, 0.
    const auto key = [] (const mrcam::SceneSettings& s) { return s.hotkey == 0 ? 10 : s.hotkey; };
    std::sort (scenes.begin(), scenes.end(), [&key] (const mrcam::SceneSettings& a, const mrcam::SceneSettings& b) {
        if (key (a) != key (b))
            return key (a) < key (b);
        // Natural order puts "Scene 2" before "Scene 10"; case is ignored.
        return a.name.compareNatural (b.name, false) < 0;
    });
    return scenes;
}
} // namespace mrlive

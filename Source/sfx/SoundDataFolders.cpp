/*
 * Names the folder for pad sounds and carries files, and the pad paths that point at them, from
 * the config folder to the data folder. movedPadSource changes a path only when the file is
 * already in its new place, so it has an effect only after moveFromConfigFolder has moved that
 * file.
 */
#include "sfx/SoundDataFolders.h"

#include "platform/Files.h"
#include "platform/FolderMove.h"
#include "platform/Folders.h"

namespace sfxfolders
{
namespace
{
const char* const movedFolders[] = { "Sounds", "PkLibrary" };

juce::File legacySoundsFolder() { return mirel::platform::appDataFolder().getChildFile ("Sounds"); }
} // namespace

juce::File padSoundsFolder()
{
    return mirel::platform::localAppDataProductFolder().getChildFile ("Sounds");
}

void moveFromConfigFolder()
{
    const auto config = mirel::platform::appDataFolder(), data = mirel::platform::localAppDataProductFolder();
    // Where both are one folder, source and target would be the same.
    if (config == data)
        return;
    for (const auto* name : movedFolders)
        if (const auto from = config.getChildFile (name); from.exists())
            if (! mirel::platform::moveFolderContents (from, data.getChildFile (name)))
                DBG ("Some files of " << from.getFullPathName() << " could not be moved; they stay there");
}

juce::String movedPadSource (const juce::String& source)
{
    if (! juce::File::isAbsolutePath (source))
        return source;
    const juce::File file (source), legacy = legacySoundsFolder();
    if (! file.isAChildOf (legacy))
        return source;
    // The path below the old folder is kept: "a/b.wav" there becomes "a/b.wav" here.
    const auto moved = padSoundsFolder().getChildFile (file.getRelativePathFrom (legacy));
    return mirel::platform::isRegularFile (moved) ? moved.getFullPathName() : source;
}
} // namespace sfxfolders

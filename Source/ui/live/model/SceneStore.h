#pragma once

#include "ui/live/model/SceneSettings.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mrlive
{
// The live studio's data folder: MIREL_CAMERA_DATA when it holds an absolute path, else "Camera" in
// the program's application-data folder. Creates nothing.
juce::File cameraDataFolder();

// Not empty, none of "/", "\" and ":", not beginning with ".": an id that may name a folder of
// the store.
bool isSafeStoreId (const juce::String& id);

// Reads one scene.json into the scene; on failure the scene is unchanged.
juce::Result readSceneFile (const juce::File& file, mrcam::SceneSettings& scene);

// Writes the scene's text through a hidden temporary file beside the target and an atomic rename:
// the old file stays whole when anything fails, and the temporary file never remains.
juce::Result writeSceneFile (const juce::File& file, const mrcam::SceneSettings& scene);

// Writes dataFolder/Scenes/<id>/scene.json, first giving an unsaved scene a new random id. Ids that
// could name another place are refused and nothing is written.
juce::Result saveSceneFile (mrcam::SceneSettings& scene, const juce::File& dataFolder);

// Writes the text through a hidden temporary file beside the target and an atomic rename, making
// the folder first: the old file stays whole when anything fails, and the temporary file never remains.
juce::Result writeStoreFile (const juce::File& file, const juce::String& text);

// A random version-4 UUID, dashed and lower case: the id of a new scene or camera setup.
juce::String newStoreId();

// Every scene that reads from dataFolder/Scenes/*/scene.json, each with its folder's name as id,
// sorted by number key (none last), then by name.
std::vector<mrcam::SceneSettings> loadScenes (const juce::File& dataFolder);
} // namespace mrlive

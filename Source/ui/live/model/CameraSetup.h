#pragma once

#include "ui/live/model/SceneSettings.h"

#include "platform/PictureReader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace mrlive
{
// A saved cut-out for one camera position, shared by the scenes linked to it: the device, the drawn
// mask with its person cut-out settings, the chroma key and a reference picture of the empty view.
// The fields from maskShapes to chromaSpill are the setup's cut-out, as in mrcam::SceneCamera.
struct CameraSetup
{
    juce::String id; // its folder's name inside "Setups"; given at the first write
    juce::String name;
    juce::String deviceUid; // empty: no camera was usable
    std::vector<mrcam::MaskShape> maskShapes;
    float maskFeather = 8.0f;
    float maskExpand = 0.0f;
    bool maskInvert = false;
    int personMode = 0;
    int personQuality = 0;
    bool chromaEnabled = false;
    juce::uint8 chromaR = 0;
    juce::uint8 chromaG = 177;
    juce::uint8 chromaB = 64;
    float chromaSimilarity = 0.12f;
    float chromaSmoothness = 0.08f;
    float chromaSpill = 0.6f;
    juce::String reference; // the reference picture's file name in the setup's folder; empty: none
    juce::var kept;         // the setup.json object last read, so that unknown keys survive

    CameraSetup() = default;
    CameraSetup (const CameraSetup&) = default;
    CameraSetup (CameraSetup&&) noexcept = default;
    CameraSetup& operator= (const CameraSetup&) = default;
    CameraSetup& operator= (CameraSetup&& other) noexcept { return mrcam::moveAssignLeavingEmpty (*this, std::move (other)); }
};

// The setup.json object, built on a deep copy of the kept object: unknown top-level keys survive,
// known ones keep their places, new ones are appended. "camera" is made afresh from the cut-out.
juce::var writeSetupJson (const CameraSetup& setup);

// The file's text: multi-line, CR LF, at most 15 decimal places.
juce::String setupJsonText (const CameraSetup& setup);

// Fills the setup from a parsed setup.json value, leniently; fails, leaving the setup as it was,
// for a value that is not an object or a version newer than this build reads.
juce::Result readSetupJson (const juce::var& value, CameraSetup& setup);

// "Setups"/<id> in the data folder.
juce::File setupsFolder (const CameraSetup& setup, const juce::File& dataFolder);

// Writes "Setups"/<id>/setup.json, first giving a new setup a random id. Ids that could name
// another place are refused and nothing is written.
juce::Result saveCameraSetupFile (CameraSetup& setup, const juce::File& dataFolder);

// Every setup that reads from "Setups"/*/setup.json, each with its folder's name as id, sorted by
// name (natural order, case ignored). Folders that do not read are skipped.
std::vector<CameraSetup> loadCameraSetups (const juce::File& dataFolder);

// A new setup with the name and the scene's device and cut-out.
CameraSetup cameraSetupFromScene (const mrcam::SceneSettings& scene, const juce::String& name);

// Gives the setup the scene's cut-out.
void takeCutOutFromScene (CameraSetup& setup, const mrcam::SceneSettings& scene);

// Gives the scene the setup's cut-out and links it to the setup.
void applySetupToScene (const CameraSetup& setup, mrcam::SceneSettings& scene);

// Whether the scene's cut-out, as it would be stored, equals the setup's.
bool setupMatchesScene (const CameraSetup& setup, const mrcam::SceneSettings& scene);
using PictureFileReader = std::function<mirel::platform::PictureReadResult (const juce::File&)>;

// The setup's reference picture, read from its folder and scaled to 128 pixels wide; a null image
// when it has none, when it does not read, and, without reading anything, when the id or the
// reference could name a file outside the folder.
juce::Image loadSetupThumbnail (const CameraSetup& setup, const juce::File& dataFolder,
                                const PictureFileReader& read = [] (const juce::File& f) { return mirel::platform::readPicture (f); });
} // namespace mrlive

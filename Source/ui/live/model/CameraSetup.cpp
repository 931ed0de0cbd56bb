/*
 * Stores a camera's cut-out settings as named setups, one folder each with a setup.json, and moves
 * them to and from scenes. Reading and writing pass the mask and chroma parts through the scene
 * file's own reader and writer, so both files share one form. One helper copies the cut-out fields
 * in both directions. Saving gives a new setup its id, and loading takes the id from the folder
 * name.
 */
#include "ui/live/model/CameraSetup.h"

#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "ui/live/model/SceneFile.h"
#include "ui/live/model/SceneStore.h"

#include <algorithm>
#include <cmath>

namespace mrlive
{
namespace
{
// The cut-out fields, named alike in a scene's camera part and in a setup.
template <typename From, typename To>
void copyCutOut (const From& from, To& to)
{
    // A cut-out field missing from this list would be neither saved, applied to a scene nor
    // noticed by setupMatchesScene.
    to.maskShapes = from.maskShapes;
    to.maskFeather = from.maskFeather;
    to.maskExpand = from.maskExpand;
    to.maskInvert = from.maskInvert;
    to.personMode = from.personMode;
    to.personQuality = from.personQuality;
    to.chromaEnabled = from.chromaEnabled;
    to.chromaR = from.chromaR;
    to.chromaG = from.chromaG;
    to.chromaB = from.chromaB;
    to.chromaSimilarity = from.chromaSimilarity;
    to.chromaSmoothness = from.chromaSmoothness;
    to.chromaSpill = from.chromaSpill;
}

juce::var memberOf (const juce::var& object, const char* key)
{
    if (auto* o = object.getDynamicObject())
        return o->getProperty (key);
    return {};
}

// A missing member and one of another type both read as an empty string, so a number stored as a
// name is not converted.
juce::String textOf (const juce::var& object, const char* key)
{
    const auto v = memberOf (object, key);
    return v.isString() ? v.toString() : juce::String();
}

bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }
} // namespace

// Starts from a copy of the JSON the setup was read from, so root members this code does not know
// survive a save. The copy keeps setup.kept itself unchanged. The camera member is replaced as a
// whole, with only mask and chroma in it.
juce::var writeSetupJson (const CameraSetup& setup)
{
    auto rootVar = isJsonObject (setup.kept) ? deepCopy (setup.kept) : juce::var();
    if (! isJsonObject (rootVar))
        rootVar = juce::var (new juce::DynamicObject());
    auto& root = *rootVar.getDynamicObject();
    root.setProperty ("version", 1);
    root.setProperty ("id", setup.id);
    root.setProperty ("name", setup.name);
    root.setProperty ("deviceUid", setup.deviceUid);
    root.setProperty ("reference", setup.reference);

    // The scene writer's own form of the two parts, from a scene that differs from the default
    // only by the cut-out.
    mrcam::SceneSettings carrier;
    copyCutOut (setup, carrier.camera);
    const auto sceneCamera = memberOf (writeSceneJson (carrier), "camera");
    auto* camera = new juce::DynamicObject();
    camera->setProperty ("mask", memberOf (sceneCamera, "mask"));
    camera->setProperty ("chroma", memberOf (sceneCamera, "chroma"));
    root.setProperty ("camera", juce::var (camera));
    return rootVar;
}

juce::String setupJsonText (const CameraSetup& setup)
{
    return writeJson (writeSetupJson (setup), JsonLayout::multiLine, 15, JsonLineEnd::crlf);
}

juce::Result readSetupJson (const juce::var& value, CameraSetup& setup)
{
    if (! isJsonObject (value))
        return juce::Result::fail (TRANS ("setup is not a JSON object"));
    const auto version = memberOf (value, "version");
    // A missing or non-numeric version counts as 1. Truncation accepts 1.9 and refuses 2.0.
    if (std::trunc (isNumber (version) ? static_cast<double> (version) : 1.0) >= 2.0)
        return juce::Result::fail (TRANS ("setup version is newer than this Mirel Studio"));

    // The scene reader expects a whole scene, so the setup's camera part is wrapped in an object
    // that holds nothing else.
    auto* wrapper = new juce::DynamicObject();
    wrapper->setProperty ("camera", memberOf (value, "camera"));
    mrcam::SceneSettings scene;
    if (const auto read = readSceneJson (juce::var (wrapper), scene); read.failed())
        return read;

    // The result is built separately and moved out last, so a failed read leaves the caller's
    // setup as it was.
    CameraSetup result;
    result.kept = deepCopy (value);
    result.id = textOf (value, "id");
    result.name = textOf (value, "name");
    result.deviceUid = textOf (value, "deviceUid");
    result.reference = textOf (value, "reference");
    copyCutOut (scene.camera, result);
    setup = std::move (result);
    return juce::Result::ok();
}

juce::File setupsFolder (const CameraSetup& setup, const juce::File& dataFolder)
{
    // An id such as ".." would lead out of the store.
    if (! isSafeStoreId (setup.id))
        return {};
    return dataFolder.getChildFile ("Setups").getChildFile (setup.id);
}

// A setup without an id gets one here, and it stays in the caller's record, so the next save goes
// to the same folder.
juce::Result saveCameraSetupFile (CameraSetup& setup, const juce::File& dataFolder)
{
    if (setup.id.isEmpty())
        setup.id = newStoreId();
    if (! isSafeStoreId (setup.id))
        return juce::Result::fail (TRANS ("setup id has path characters"));
    return writeStoreFile (setupsFolder (setup, dataFolder).getChildFile ("setup.json"), setupJsonText (setup));
}

std::vector<CameraSetup> loadCameraSetups (const juce::File& dataFolder)
{
    std::vector<CameraSetup> setups;
    const auto folders = dataFolder.getChildFile ("Setups").findChildFiles (juce::File::findDirectories, false);
    for (const auto& folder : folders)
    {
        const auto file = folder.getChildFile ("setup.json");
        juce::var parsed;
        CameraSetup setup;
        // A folder without a readable setup is skipped, so one bad file does not hide the others.
        if (! file.existsAsFile() || parseJsonFile (file, parsed).failed() || readSetupJson (parsed, setup).failed())
            continue;
        // The folder names the setup: a copied folder whose file still holds the original's id
        // must not save over, or be deleted as, the original.
        setup.id = folder.getFileName();
        setups.push_back (std::move (setup));
    }
    // Natural order ignores case and compares digits as numbers: "Desk 2" comes before "Desk 10".
    std::sort (setups.begin(), setups.end(), [] (const CameraSetup& a, const CameraSetup& b) {
        return a.name.compareNatural (b.name, false) < 0;
    });
    return setups;
}

// The id stays empty until saveCameraSetupFile assigns one.
CameraSetup cameraSetupFromScene (const mrcam::SceneSettings& scene, const juce::String& name)
{
    CameraSetup setup;
    setup.name = name;
    setup.deviceUid = scene.camera.deviceUid;
    copyCutOut (scene.camera, setup);
    return setup;
}

// Updates only the cut-out; the id, name, device and reference picture stay.
void takeCutOutFromScene (CameraSetup& setup, const mrcam::SceneSettings& scene)
{
    copyCutOut (scene.camera, setup);
}

// Also records the setup's id in the scene. The scene's camera device is left alone.
void applySetupToScene (const CameraSetup& setup, mrcam::SceneSettings& scene)
{
    copyCutOut (setup, scene.camera);
    scene.camera.setup = setup.id;
}

// Puts the scene's cut-out into a copy of the setup and compares the written texts. Everything
// else is the same on both sides, so only a cut-out difference that shows in the file counts.
bool setupMatchesScene (const CameraSetup& setup, const mrcam::SceneSettings& scene)
{
    auto withScenes = setup;
    copyCutOut (scene.camera, withScenes);
    return setupJsonText (withScenes) == setupJsonText (setup);
}

juce::Image loadSetupThumbnail (const CameraSetup& setup, const juce::File& dataFolder, const PictureFileReader& read)
{
    // Both names come from setup.json: "../../x" or an absolute path would open any file.
    if (! isSafeStoreId (setup.id) || ! isSafeStoreId (setup.reference))
        return {};
    auto image = read (setupsFolder (setup, dataFolder).getChildFile (setup.reference)).image;
    // This check has to come before the height calculation, which divides by the image width.
    if (! image.isValid())
        return {};
    const int width = 128;
    // Keeps the proportions: 1280 x 720 becomes 128 x 72. A very wide picture could round down to
    // 0, so the height is at least 1.
    const int height = juce::jmax (1, image.getHeight() * width / image.getWidth());
    if (image.getWidth() == width && image.getHeight() == height)
        return image;
    return image.rescaled (width, height, juce::Graphics::mediumResamplingQuality);
}
} // namespace mrlive

/*
 * Covers camera setups, which hold a named cut-out (mask, person and chroma values) stored as
 * Setups/<id>/setup.json under a data folder. The tests follow a setup through its JSON form,
 * through saving and listing on disk, and into and out of a scene. The folder name is the identity
 * on disk, so ids are checked before they become part of a path. Thumbnails are read from the same
 * folder by the setup's reference name. File tests work in temporary folders.
 */
#include "JsonKeys.h"
#include "ParsedJson.h"
#include "TempFolder.h"
#include "services/JsonWriter.h"
#include "ui/live/model/CameraSetup.h"
#include "ui/live/model/SceneFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace
{
using mrlive::CameraSetup;

juce::File setupFile (const juce::File& data, const juce::String& folder)
{
    return data.getChildFile ("Setups").getChildFile (folder).getChildFile ("setup.json");
}

// The ASSERT macros return from this helper only, so a test carries on after a failure here. The
// null line ending makes JUCE write the text as given, without converting line breaks.
void putFile (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A failed
// parse is reported with the path, and the caller goes on with whatever was parsed.
juce::var fileObject (const juce::File& file)
{
    juce::var parsed;
    EXPECT_TRUE (parseJsonFile (file, parsed).wasOk()) << file.getFullPathName();
    return parsed;
}

// The ids in list order, so one joined string checks both which setups were loaded and how they
// were sorted.
juce::StringArray ids (const std::vector<CameraSetup>& setups)
{
    juce::StringArray out;
    for (const auto& s : setups)
        out.add (s.id);
    return out;
}

// A setup with a value in the cut-out fields the tests compare. The spill of 0.9 differs from the
// 0.6 that reading fills in for a missing one, so a spill lost on the way would show.
CameraSetup cutOutSetup()
{
    CameraSetup setup;
    setup.id = "s1";
    setup.name = "Desk";
    setup.deviceUid = "v4l2:/dev/video0";
    setup.reference = "reference.jpg";
    mrcam::MaskShape shape;
    shape.subtract = true;
    shape.points = { { 0.1f, 0.2f }, { 0.9f, 0.2f }, { 0.5f, 0.8f } };
    setup.maskShapes = { shape };
    setup.maskFeather = 20.5f;
    setup.maskExpand = -4.0f;
    setup.maskInvert = true;
    setup.personMode = 2;
    setup.personQuality = 3;
    setup.chromaEnabled = true;
    setup.chromaR = 10;
    setup.chromaG = 200;
    setup.chromaB = 30;
    setup.chromaSimilarity = 0.3f;
    setup.chromaSmoothness = 0.2f;
    setup.chromaSpill = 0.9f;
    return setup;
}

// Takes a scene camera as the second side because both types carry the same cut-out fields. Floats
// are compared exactly: values that were only copied, or written to JSON and read back, must not
// drift.
void expectSameCutOut (const CameraSetup& a, const mrcam::SceneCamera& b)
{
    // Fatal, since the loop indexes both lists by the first one's size.
    ASSERT_EQ (a.maskShapes.size(), b.maskShapes.size());
    for (size_t i = 0; i < a.maskShapes.size(); ++i)
    {
        EXPECT_EQ (a.maskShapes[i].subtract, b.maskShapes[i].subtract);
        EXPECT_EQ (a.maskShapes[i].points, b.maskShapes[i].points);
    }
    EXPECT_EQ (a.maskFeather, b.maskFeather);
    EXPECT_EQ (a.maskExpand, b.maskExpand);
    EXPECT_EQ (a.maskInvert, b.maskInvert);
    EXPECT_EQ (a.personMode, b.personMode);
    EXPECT_EQ (a.personQuality, b.personQuality);
    EXPECT_EQ (a.chromaEnabled, b.chromaEnabled);
    EXPECT_EQ (a.chromaR, b.chromaR);
    EXPECT_EQ (a.chromaG, b.chromaG);
    EXPECT_EQ (a.chromaB, b.chromaB);
    EXPECT_EQ (a.chromaSimilarity, b.chromaSimilarity);
    EXPECT_EQ (a.chromaSmoothness, b.chromaSmoothness);
    EXPECT_EQ (a.chromaSpill, b.chromaSpill);
}
} // namespace

TEST (CameraSetup, WritesTheSixKeysWithTheScenesOwnMaskAndChromaAndReadsThemBack)
{
    const auto setup = cutOutSetup();
    const auto object = mrlive::writeSetupJson (setup);
    EXPECT_EQ (mireltest::jsonKeys (object).joinIntoString (" "), "version id name deviceUid reference camera");
    EXPECT_EQ (mireltest::jsonKeys (object["camera"]).joinIntoString (" "), "mask chroma");

    // The two parts are exactly what a scene file holds for the same cut-out.
    mrcam::SceneSettings scene;
    // The setup goes through a scene and the scene writer, and the two JSON parts are then
    // compared as one-line text. That makes key order and number formatting count as well as the
    // values.
    mrlive::applySetupToScene (setup, scene);
    const auto sceneCamera = mrlive::writeSceneJson (scene)["camera"];
    for (const auto* part : { "mask", "chroma" })
        EXPECT_EQ (writeJson (object["camera"][part], JsonLayout::oneLine), writeJson (sceneCamera[part], JsonLayout::oneLine)) << part;

    const auto text = mrlive::setupJsonText (setup);
    EXPECT_TRUE (text.contains ("\r\n"));
    CameraSetup back;
    ASSERT_TRUE (mrlive::readSetupJson (mireltest::parsedJson (text), back).wasOk());
    EXPECT_EQ (back.id, "s1");
    EXPECT_EQ (back.name, "Desk");
    EXPECT_EQ (back.deviceUid, "v4l2:/dev/video0");
    EXPECT_EQ (back.reference, "reference.jpg");
    // A default scene used only to bring the setup that was read into the form expectSameCutOut
    // compares.
    mrcam::SceneSettings carrier;
    mrlive::applySetupToScene (back, carrier);
    expectSameCutOut (setup, carrier.camera);
    // Writing what was read gives the same text again, so loading and saving an unchanged setup
    // does not alter its file.
    EXPECT_EQ (mrlive::setupJsonText (back), text);
}

// A version is refused once it reaches 2, so 1.9 still reads. A version given as text is not taken
// for a newer one, and a missing version is accepted. Fields of the wrong type fall back instead
// of failing the read: the name 4 becomes empty and a camera that is an array is passed over.
TEST (CameraSetup, ReadingRefusesOnlyNonObjectsAndNewerVersionsAndIsLenientElsewhere)
{
    struct Case
    {
        const char* text;
        const char* error; // nullptr: reads
    };
    for (const auto& c : { Case { "[]", "setup is not a JSON object" }, Case { "\"x\"", "setup is not a JSON object" },
                           Case { "{\"version\": 2}", "setup version is newer than this Mirel Studio" },
                           Case { "{\"version\": 7.5}", "setup version is newer than this Mirel Studio" },
                           Case { "{\"version\": 1.9}", nullptr }, Case { "{}", nullptr },
                           Case { "{\"version\": \"9\", \"name\": 4, \"camera\": [1]}", nullptr },
                           Case { "{\"camera\": {\"mask\": {\"feather\": 900}, \"chroma\": {\"key\": [300, -2, 7]}}}", nullptr } })
    {
        CameraSetup setup;
        // Tells the two outcomes apart. A refused read leaves the setup as it was, while a
        // successful one replaces the name even when the JSON has none, so values of an earlier
        // setup do not linger.
        setup.name = "before";
        const auto r = mrlive::readSetupJson (mireltest::parsedJson (c.text), setup);
        if (c.error != nullptr)
        {
            EXPECT_EQ (r.getErrorMessage(), c.error) << c.text;
            EXPECT_EQ (setup.name, "before") << c.text;
        }
        else
        {
            EXPECT_TRUE (r.wasOk()) << c.text;
            EXPECT_EQ (setup.name, "") << c.text;
        }
    }
    // Out-of-range numbers are pulled to the nearest limit: feather 900 becomes 200, and the key
    // colour 300, -2, 7 becomes 255, 0, 7. The spill is absent and gets its default.
    CameraSetup clamped;
    ASSERT_TRUE (mrlive::readSetupJson (mireltest::parsedJson (R"({"camera": {"mask": {"feather": 900}, "chroma": {"key": [300, -2, 7]}}})"),
                                        clamped)
                     .wasOk());
    EXPECT_EQ (clamped.maskFeather, 200.0f);
    EXPECT_EQ ((int) clamped.chromaR, 255);
    EXPECT_EQ ((int) clamped.chromaG, 0);
    EXPECT_EQ ((int) clamped.chromaB, 7);
    EXPECT_EQ (clamped.chromaSpill, 0.6f);
}

// Reading keeps the whole top-level object, and writing updates it. Keys already there hold their
// place, and missing ones are appended in the usual order, which is why version and id come after
// "tail" here. The camera object is built anew, so "future" is lost.
TEST (CameraSetup, KeepsUnknownTopLevelKeysInPlaceAndDropsUnknownOnesInsideCamera)
{
    CameraSetup setup;
    ASSERT_TRUE (mrlive::readSetupJson (mireltest::parsedJson (R"({"extra": {"a": [1, 2]}, "name": "N", "camera": {"mask": {}, "future": 1}, "tail": true})"),
                                        setup)
                     .wasOk());
    setup.name = "Renamed";
    const auto object = mrlive::writeSetupJson (setup);
    EXPECT_EQ (mireltest::jsonKeys (object).joinIntoString (" "), "extra name camera tail version id deviceUid reference");
    EXPECT_EQ (writeJson (object["extra"], JsonLayout::oneLine), R"({"a": [1, 2]})");
    EXPECT_EQ (mireltest::jsonKeys (object["camera"]).joinIntoString (" "), "mask chroma");
    // The kept object is not changed by the write.
    EXPECT_FALSE (setup.kept.hasProperty ("id"));
}

// Setups are sorted by name, ignoring case and comparing digits as numbers: "a desk", "Camera 2",
// "camera 10", "Zed". With plain text order "camera 10" would come before "Camera 2". Entries that
// cannot be read are passed over without spoiling the rest of the list.
TEST (CameraSetup, LoadsReadableFoldersUnderTheirOwnNamesSortedNaturally)
{
    mireltest::ScopedTempFolder data ("setup-list");
    const auto put = [&] (const char* folder, const juce::String& text) { putFile (setupFile (data.folder, folder), text); };
    put ("abc", R"({"name": "camera 10", "camera": {}})");
    // Claims the id of another folder on purpose, to see which of the two names wins.
    put ("b", R"({"id": "abc", "name": "Camera 2"})");
    put ("c", R"({"id": "c", "name": "a desk", "version": 1.9})");
    put ("nover", R"({"name": "Zed"})");
    put ("newer", R"({"version": 2, "name": "new"})");
    put ("array", "[]");
    put ("broken", "{\"name\": ");
    put ("empty", "");
    // Three more things to skip: a folder without a setup.json, one where setup.json is itself a
    // folder, and a loose file directly under Setups.
    ASSERT_TRUE (data.folder.getChildFile ("Setups/nofile").createDirectory().wasOk());
    ASSERT_TRUE (setupFile (data.folder, "dir").createDirectory().wasOk());
    putFile (data.folder.getChildFile ("Setups/loose.json"), "{}");

    auto setups = mrlive::loadCameraSetups (data.folder);
    EXPECT_EQ (ids (setups).joinIntoString (" "), "c b abc nover");

    // A folder's own name wins over the id in its file: saving "b" leaves "abc" alone.
    const auto abcBytes = setupFile (data.folder, "abc").loadFileAsString();
    // Index 1 is folder "b" by the order just checked. It is a reference into the list, so the
    // list must not change while it is in use.
    auto& b = setups[1];
    b.name = "Camera 3";
    ASSERT_TRUE (mrlive::saveCameraSetupFile (b, data.folder).wasOk());
    EXPECT_EQ (setupFile (data.folder, "abc").loadFileAsString(), abcBytes);
    EXPECT_EQ (fileObject (setupFile (data.folder, "b"))["id"].toString(), "b");

    // A file without "id" gets it at the end.
    auto& abc = setups[2];
    ASSERT_TRUE (mrlive::saveCameraSetupFile (abc, data.folder).wasOk());
    EXPECT_EQ (mireltest::jsonKeys (fileObject (setupFile (data.folder, "abc"))).joinIntoString (" "),
               "name camera version id deviceUid reference");
    EXPECT_EQ (fileObject (setupFile (data.folder, "abc"))["id"].toString(), "abc");

    // The data folder has no Setups folder at all, which gives an empty list and not an error.
    mireltest::ScopedTempFolder none ("setup-list-none");
    EXPECT_TRUE (mrlive::loadCameraSetups (none.folder).empty());
}

// Saving fills in an empty id on the setup passed in, so the caller can find the folder
// afterwards. Ids with separators, a colon or a leading dot are refused, because the id becomes a
// folder name and "../up" would lead out of Setups.
TEST (CameraSetup, SavingGivesAnIdRefusesPathIdsAndReportsAFolderThatCannotBeMade)
{
    mireltest::ScopedTempFolder data ("setup-save");
    CameraSetup setup;
    setup.name = "first";
    ASSERT_TRUE (mrlive::saveCameraSetupFile (setup, data.folder).wasOk());
    // A UUID as text is 32 hex digits and 4 hyphens. Character 14 is the version digit, after 8
    // digits, a hyphen, 4 digits and another hyphen, and 4 marks a random one.
    ASSERT_EQ (setup.id.length(), 36);
    EXPECT_EQ (setup.id.substring (14, 15), "4");
    EXPECT_EQ (mrlive::setupsFolder (setup, data.folder), data.folder.getChildFile ("Setups").getChildFile (setup.id));
    EXPECT_TRUE (setupFile (data.folder, setup.id).existsAsFile());
    // Only setup.json is in the folder, so the save leaves no temporary file behind.
    EXPECT_EQ (setupFile (data.folder, setup.id).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    mireltest::ScopedTempFolder refused ("setup-save-refused");
    for (const auto* id : { "a/b", "a\\b", "c:d", ".x", "..", "../up" })
    {
        CameraSetup bad;
        bad.id = id;
        EXPECT_EQ (mrlive::saveCameraSetupFile (bad, refused.folder).getErrorMessage(), "setup id has path characters") << id;
        EXPECT_EQ (mrlive::setupsFolder (bad, refused.folder), juce::File()) << id;
    }
    // The id is checked before a folder is created, so a refused save leaves nothing on disk.
    EXPECT_FALSE (refused.folder.getChildFile ("Setups").exists());

    mireltest::ScopedTempFolder blocked ("setup-save-blocked");
    // A plain file named Setups stands where the folder has to go, so creating the folder fails on
    // every platform without changing permissions.
    putFile (blocked.folder.getChildFile ("Setups"), "x");
    CameraSetup s;
    s.id = "s";
    EXPECT_EQ (mrlive::saveCameraSetupFile (s, blocked.folder).getErrorMessage(),
               "cannot create " + blocked.folder.getChildFile ("Setups/s").getFullPathName());
}

TEST (CameraSetup, ScenesTakeAndGiveOnlyTheCutOut)
{
    auto setup = cutOutSetup();
    mrcam::SceneSettings scene;
    // Values outside the cut-out, set so that the checks after applying can tell whether they were
    // overwritten.
    scene.camera.x = 0.25f;
    scene.camera.scale = 2.0f;
    scene.camera.mirror = true;
    scene.camera.exposure = 0.5f;
    scene.camera.deviceUid = "pipewire:cam";
    scene.camera.reference = "own.jpg";
    // The match fails before applying and holds after it, so the later edits start from a scene
    // known to match.
    EXPECT_FALSE (mrlive::setupMatchesScene (setup, scene));

    mrlive::applySetupToScene (setup, scene);
    expectSameCutOut (setup, scene.camera);
    EXPECT_EQ (scene.camera.setup, "s1");
    EXPECT_EQ (scene.camera.x, 0.25f);
    EXPECT_EQ (scene.camera.scale, 2.0f);
    EXPECT_TRUE (scene.camera.mirror);
    EXPECT_EQ (scene.camera.exposure, 0.5f);
    EXPECT_EQ (scene.camera.deviceUid, "pipewire:cam");
    EXPECT_EQ (scene.camera.reference, "own.jpg");
    EXPECT_TRUE (mrlive::setupMatchesScene (setup, scene));

    // Any one field of the cut-out tells them apart; placement and colour do not.
    const std::vector<std::function<void (mrcam::SceneCamera&)>> edits {
        [] (auto& c) { c.maskShapes[0].points[1].x = 0.91f; }, [] (auto& c) { c.maskShapes[0].subtract = false; },
        [] (auto& c) { c.maskShapes.clear(); }, [] (auto& c) { c.maskFeather = 20.0f; },
        [] (auto& c) { c.maskInvert = false; }, [] (auto& c) { c.personMode = 1; },
        [] (auto& c) { c.personQuality = 0; }, [] (auto& c) { c.chromaEnabled = false; },
        [] (auto& c) { c.chromaB = 31; }, [] (auto& c) { c.chromaSpill = 0.5f; },
    };
    for (size_t i = 0; i < edits.size(); ++i)
    {
        // A fresh copy for each edit, so one difference at a time is tested. The index in the
        // message is the only way to tell which edit went unnoticed, as the lambdas have no names.
        auto edited = scene;
        edits[i] (edited.camera);
        EXPECT_FALSE (mrlive::setupMatchesScene (setup, edited)) << i;
    }
    auto moved = scene;
    moved.camera.y = 0.7f;
    moved.camera.rotate = 30.0f;
    moved.camera.contrast = 0.2f;
    // Matching compares the values and not the remembered id: a scene with the same cut-out
    // matches even when its link to the setup is gone.
    moved.camera.setup.clear();
    EXPECT_TRUE (mrlive::setupMatchesScene (setup, moved));

    // Makes the scene differ from the setup applied earlier, so the new setup must take its values
    // from the scene itself.
    scene.camera.personMode = 1;
    const auto made = mrlive::cameraSetupFromScene (scene, "Made");
    EXPECT_EQ (made.name, "Made");
    EXPECT_EQ (made.deviceUid, "pipewire:cam");
    // The id stays empty until the setup is saved. The reference is empty too, although the scene
    // has "own.jpg": that name belongs to the scene and there is no such picture in the new
    // setup's folder.
    EXPECT_EQ (made.id, "");
    EXPECT_EQ (made.reference, "");
    EXPECT_TRUE (made.kept.isVoid());
    expectSameCutOut (made, scene.camera);
}

TEST (CameraSetup, ThumbnailsReadOnlyPlainNamesInTheSetupsFolderAndScaleTo128Wide)
{
    mireltest::ScopedTempFolder data ("setup-thumb");
    int reads = 0;
    juce::File lastRead;
    // Counts the reads and remembers the last file, then does the real read. The count shows
    // whether a name was refused before the disk was touched, which a null image alone would not
    // tell.
    const mrlive::PictureFileReader counting = [&] (const juce::File& f) {
        ++reads;
        lastRead = f;
        return mirel::platform::readPicture (f);
    };

    struct Case
    {
        const char* id;
        const char* reference;
    };
    // Either part can spoil the path: a reference that is empty, absolute, hidden or has
    // separators, or an id that is empty or leads upwards.
    for (const auto& c : { Case { "s", "" }, Case { "s", "../x.png" }, Case { "s", "/etc/passwd" }, Case { "s", "a\\b.png" },
                           Case { "s", "c:d.png" }, Case { "s", ".hidden.png" }, Case { "..", "reference.jpg" },
                           Case { "", "reference.jpg" }, Case { "../s", "reference.jpg" } })
    {
        CameraSetup setup;
        setup.id = c.id;
        setup.reference = c.reference;
        EXPECT_TRUE (mrlive::loadSetupThumbnail (setup, data.folder, counting).isNull()) << c.id << " " << c.reference;
    }
    EXPECT_EQ (reads, 0);

    // Writes PNG bytes whatever the file is called. The target below ends in .jpg, so the
    // thumbnail loads only if the format is taken from the content and not from the extension.
    const auto writePicture = [] (const juce::File& file, int w, int h) {
        juce::Image image (juce::Image::ARGB, w, h, true);
        image.clear (image.getBounds(), juce::Colours::orange);
        juce::MemoryOutputStream bytes;
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, bytes));
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getDataSize()));
    };
    CameraSetup setup;
    setup.id = "s";
    setup.reference = "reference.jpg";
    const auto file = data.folder.getChildFile ("Setups/s/reference.jpg");
    EXPECT_TRUE (mrlive::loadSetupThumbnail (setup, data.folder, counting).isNull()); // not there yet
    writePicture (file, 1024, 768);
    const auto thumb = mrlive::loadSetupThumbnail (setup, data.folder, counting);
    // One read for the attempt on the missing file and one for the picture. A well-formed name is
    // handed to the reader without checking first that the file exists.
    EXPECT_EQ (reads, 2);
    EXPECT_EQ (lastRead, file);
    EXPECT_EQ (thumb.getWidth(), 128);
    EXPECT_EQ (thumb.getHeight(), 96);
    EXPECT_EQ (thumb.getPixelAt (64, 48).getRed(), juce::Colours::orange.getRed());

    // The width is always 128 and the height follows the shape: 1024 x 768 gives 96 above, and 16
    // x 64 is enlarged to 512. A 4000 x 20 strip would be 0.64 pixels high and gets 1, so the
    // image does not collapse to nothing.
    for (const auto& [w, h, expectedHeight] : { std::tuple { 128, 96, 96 }, std::tuple { 4000, 20, 1 }, std::tuple { 16, 64, 512 } })
    {
        writePicture (file, w, h);
        // No reader is passed here, so the default one is exercised as well.
        const auto scaled = mrlive::loadSetupThumbnail (setup, data.folder);
        EXPECT_EQ (scaled.getWidth(), 128) << w;
        EXPECT_EQ (scaled.getHeight(), expectedHeight) << w;
    }
}

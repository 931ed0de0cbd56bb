// The live studio's context over a data folder of its own, the program's backend on llvmpipe and
// this process's X server: construction, live.json, the engine it drives and the timer.

#include "ui/live/LiveContext.h"

#include "PluginProcessor.h"
#include "camera/CameraLibrary.h"
#include "camera/CaptureWindow.h"
#include "camera/linux/CameraDevices.h"
#include "camera/ui/LinuxBackend.h"
#include "camera/ui/WindowLinux.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "support/EngineTestRig.h"
#include "support/ForwardingVideoBackend.h"
#include "support/JsonKeys.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SoftwareGl.h"
#include "support/TempFolder.h"
#include "support/TestCameras.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/live/LiveContextTestRig.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using mireltest::LiveContextRig;

namespace
{
// The modification time in nanoseconds, 0 for no file.
std::int64_t modifiedNs (const juce::File& file)
{
    // Every failure of stat counts as "no file", so when two results are compared a file that
    // appears or disappears shows up as a change.
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;
    // The seconds are widened to 64 bits before the multiplication. The nanoseconds are kept
    // because two writes within one second would otherwise look like one.
    return (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
}

using LiveContextTest = LiveContextRig;
using LiveContextTiming = LiveContextRig;
} // namespace

// Each language gets a data folder of its own: a scene left by the first round would be loaded in
// the second, and no first scene would be made. The language is set before make(), because
// construction is what names the scene.
TEST_F (LiveContextTest, TheFirstSceneIsMadeAndWrittenInTheLanguageInUse)
{
    struct Case
    {
        bool english;
        const char* name;
    };
    for (const Case c : { Case { true, "Scene 1" }, Case { false, "Cảnh 1" } })
    {
        SCOPED_TRACE (c.name);
        useDataFolder (temp.folder.getChildFile (c.english ? "en" : "vi"));
        i18n::applyTranslation (c.english);
        auto& live = make();
        ASSERT_EQ (live.scenes.size(), 1u);
        const auto& scene = live.scenes.front();
        // The expected names are UTF-8 in the source, and juce::String's plain char constructor is
        // meant for ASCII, so "Cảnh 1" has to pass through CharPointer_UTF8.
        EXPECT_EQ (scene.name, juce::String (juce::CharPointer_UTF8 (c.name)));
        EXPECT_EQ (scene.backgroundAsset, "bg.rice-field");
        EXPECT_EQ (scene.camera.personMode, 1);
        EXPECT_EQ (live.activeIndex, 0);
        EXPECT_EQ (scene.id.length(), 36) << scene.id;
        EXPECT_EQ (live.state.activeScene, scene.id);

        // Read back while the context is still alive, so the file has to come from construction
        // and not from a write on the way out.
        mrcam::SceneSettings onDisk;
        ASSERT_TRUE (mrlive::readSceneFile (sceneFile (scene.id), onDisk).wasOk());
        EXPECT_EQ (onDisk.name, scene.name);
        EXPECT_EQ (onDisk.backgroundAsset, "bg.rice-field");
        EXPECT_EQ (onDisk.camera.personMode, 1);
        destroy();
    }
}

// An id that matches no scene, or an empty one, falls back to index 0. The correction is made in
// memory at once, but live.json keeps its old text until saveLiveState(). With "gone-id",
// state.activeScene is Alpha's id straight after make(), while the file says "gone-id" until the
// save.
TEST_F (LiveContextTest, TheActiveSceneIsTheOneLiveJsonNamesOrTheFirst)
{
    // The cases rely on the order of the list: Alpha at index 0, Beta at index 1.
    writeScene ("Alpha", 1);
    const auto beta = writeScene ("Beta", 2);
    struct Case
    {
        const char* name;
        juce::String activeScene;
        int index;
    };
    const Case cases[] = { { "an existing id", beta.id, 1 }, { "no such scene", "gone-id", 0 }, { "none", "", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // JSON::toString puts the quotes round the id, so the empty case becomes the valid literal
        // "" and not a gap in the JSON.
        writeLiveJson ("{\"activeScene\": " + juce::JSON::toString (c.activeScene) + "}");
        auto& live = make();
        EXPECT_EQ (live.activeIndex, c.index);
        EXPECT_EQ (live.state.activeScene, live.scenes[(size_t) c.index].id);
        EXPECT_EQ (liveJson()["activeScene"].toString(), c.activeScene) << "not written until the next save";
        live.saveLiveState();
        EXPECT_EQ (liveJson()["activeScene"].toString(), live.scenes[(size_t) c.index].id);
        destroy();
    }
}

// Held to the wall clock: the timer's 250 ms steps and the 800 ms delay.
TEST_F (LiveContextTiming, EditsAreWrittenOnce800MsAfterTheLast)
{
    auto& live = make();
    const auto file = sceneFile (live.scenes.front().id);
    // Construction has already written the scene, so that file's time is the baseline and the
    // first write is not counted.
    auto lastSeen = modifiedNs (file);
    std::vector<double> writes;
    double lastEdit = 0.0;
    const double start = juce::Time::getMillisecondCounterHiRes();
    int edits = 0;
    // The edits fall due at 0, 100 and so on up to 1900 ms, so the write is expected between about
    // 2700 and 2950 ms. The rest of the 3400 ms is there to catch a second, unwanted write.
    while (juce::Time::getMillisecondCounterHiRes() - start < 3400.0)
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        // The due time comes from the start and not from the previous edit, so a slow pass delays
        // an edit but never drops one: all 20 are made.
        if (edits < 20 && now - start >= edits * 100.0)
        {
            live.activeSceneRef().backgroundDim = (float) edits / 40.0f;
            live.sceneEdited();
            lastEdit = juce::Time::getMillisecondCounterHiRes();
            ++edits;
        }
        // The context's timer only runs while messages are pumped. The short step also keeps small
        // the error in the time at which a write is noticed.
        mireltest::pumpFor (2);
        if (const auto seen = modifiedNs (file); seen != lastSeen)
        {
            lastSeen = seen;
            writes.push_back (juce::Time::getMillisecondCounterHiRes());
        }
    }
    // One write shows that each edit restarts the delay, since the gaps of 100 ms never let 800 ms
    // pass. It is an ASSERT because front() below needs an element.
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_GE (writes.front() - lastEdit, 800.0);
    // The delay is checked on a 250 ms timer, so the write can come up to one step late: 800 + 250
    // = 1050.
    EXPECT_LE (writes.front() - lastEdit, 1050.0);
    EXPECT_FALSE (live.unsaved);
    mrcam::SceneSettings onDisk;
    ASSERT_TRUE (mrlive::readSceneFile (file, onDisk).wasOk());
    // The last edit has number 19, so the file must hold 19 / 40 = 0.475, the final value and not
    // one from the middle of the run.
    EXPECT_FLOAT_EQ (onDisk.backgroundDim, 19.0f / 40.0f);
}

// A stored tier is used only when the entry under this GPU's key is an object with a tier that is
// not negative. Too high a tier is lowered to 2, so 5 becomes 2. A tier of -7, a bare number in
// place of the object, or an entry under another key all end at -1.
TEST_F (LiveContextTest, StoredTiersAreClampedAndAnyOtherEntryMeasuresAgain)
{
    const auto key = gpuKey();
    struct Case
    {
        const char* name;
        juce::String benchmarks;
        int tier;
    };
    const Case cases[] = {
        { "tier 1", "{\"" + key + "\": {\"tier\": 1}}", 1 },
        { "tier 5", "{\"" + key + "\": {\"tier\": 5}}", 2 },
        { "tier -7", "{\"" + key + "\": {\"tier\": -7}}", -1 },
        { "an entry that is a number", "{\"" + key + "\": 2}", -1 },
        { "another GPU's entry", "{\"Other|1.0\": {\"tier\": 0}}", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeLiveJson ("{\"benchmarks\": " + c.benchmarks + "}");
        auto& live = make();
        auto& impl = mrcam::CameraEngineTestAccess::of (*live.engine);
        EXPECT_EQ (impl.qualityTier, c.tier);
        // The tier and the pending flag go together: -1 means that a benchmark is still to run,
        // while a stored tier makes it unnecessary.
        EXPECT_EQ (impl.benchmarkPending, c.tier == -1);
        destroy();
    }
}

// The context learns of a finished benchmark from the engine's benchmarksDone counter, which
// timerCallback() compares with the count it has already dealt with. Only a new count leads to a
// write, and that write replaces this GPU's entry alone.
TEST_F (LiveContextTest, AFinishedBenchmarkIsRecordedUnderTheGpuKey)
{
    const auto key = gpuKey();
    writeLiveJson ("{\"benchmarks\": {\"Other|1.0\": {\"tier\": 0, \"gpuMs\": 3}, \"" + key + "\": {\"tier\": -7}, \"Last|2\": 1}}");
    auto& live = make();
    auto& impl = mrcam::CameraEngineTestAccess::of (*live.engine);
    // With the file gone, its mere existence after a timerCallback() tells whether that call wrote
    // it.
    ASSERT_TRUE (dataFile ("live.json").deleteFile());
    live.timerCallback();
    EXPECT_FALSE (dataFile ("live.json").exists()) << "nothing new: not written";
    {
        // The four fields are set as one group under frameLock. The inner scope ends before
        // timerCallback(), so the lock is not held while the context reads the status.
        std::lock_guard lock (impl.frameLock);
        impl.status.benchmarksDone = 1;
        impl.status.effectiveTier = 1;
        impl.status.benchmarkGpuMs = 4.5f;
        impl.status.benchmarkSlowestMs = 9.25f;
    }
    live.timerCallback();
    const auto benchmarks = liveJson()["benchmarks"];
    // The spoiled entry is replaced in its place between the others, and "Last|2" stays even
    // though its value is a number and not an object.
    EXPECT_EQ (mireltest::jsonKeys (benchmarks).joinIntoString (","), "Other|1.0," + key + ",Last|2");
    // The second argument asks for the text on one line. The other GPU's entry must come back
    // unchanged, without the slowestMs and at fields that the new entry gets.
    EXPECT_EQ (juce::JSON::toString (benchmarks["Other|1.0"], true), "{\"tier\": 0, \"gpuMs\": 3}");
    const auto entry = benchmarks[juce::Identifier (key)];
    EXPECT_EQ (mireltest::jsonKeys (entry).joinIntoString (","), "tier,gpuMs,slowestMs,at");
    EXPECT_EQ ((int) entry["tier"], 1);
    // 4.5 and 9.25 are exact in binary, so going through the engine's float fields loses nothing
    // and the doubles can be compared directly.
    EXPECT_DOUBLE_EQ ((double) entry["gpuMs"], 4.5);
    EXPECT_DOUBLE_EQ ((double) entry["slowestMs"], 9.25);
    const auto at = entry["at"].toString();
    EXPECT_TRUE (juce::Time::fromISO8601 (at).toMilliseconds() > 0) << at;
    // A time with milliseconds leaves at least four characters after the point, such as "123Z".
    // Without a point the result is empty and the check fails.
    EXPECT_EQ (at.fromFirstOccurrenceOf (".", false, false).length() >= 4, true) << at;

    // The same count again records nothing.
    ASSERT_TRUE (dataFile ("live.json").deleteFile());
    live.timerCallback();
    EXPECT_FALSE (dataFile ("live.json").exists());
}

// The three texts are broken in different ways: "[1]" and "null" are valid JSON but not objects,
// "garbage" is not JSON. In each case the context starts from its defaults, and after the first
// save the old text is found in a live.json.broken-* file.
TEST_F (LiveContextTest, BrokenLiveJsonIsKeptAsideAndUnwritableFoldersStaySilent)
{
    for (const char* broken : { "[1]", "null", "garbage" })
    {
        SCOPED_TRACE (broken);
        // The hash gives each text its own folder without putting brackets or other punctuation of
        // the text into the path.
        useDataFolder (temp.folder.getChildFile (juce::String ("broken-") + juce::String (juce::String (broken).hashCode())));
        writeLiveJson (broken);
        auto& live = make();
        EXPECT_TRUE (live.state.cameraLocked);
        EXPECT_TRUE (live.state.avAutomatic);
        live.saveLiveState();
        const auto aside = data.findChildFiles (juce::File::findFiles, false, "live.json.broken-*");
        ASSERT_EQ (aside.size(), 1);
        EXPECT_EQ (aside[0].loadFileAsString(), broken);
        // A save writes the whole set of keys, not only the changed ones. This count has to follow
        // when a key is added to or removed from live.json.
        EXPECT_EQ (mireltest::jsonKeys (liveJson()).size(), 14);
        live.saveLiveState();
        EXPECT_EQ (data.findChildFiles (juce::File::findFiles, false, "live.json.broken-*").size(), 1) << "only once";
        destroy();
    }

    // The data folder's place holds a plain file.
    useDataFolder (temp.folder.getChildFile ("plain"));
    // With a plain file in the folder's place nothing can be created below it. Unlike removed
    // write permission, this also holds when the tests run as root.
    ASSERT_TRUE (data.replaceWithText ("not a folder"));
    auto& live = make();
    mireltest::clearToast();
    live.state.camera = "pipewire:x";
    live.saveLiveState();
    // Both saves have to fail without replacing the plain file, and the state and the scene in
    // memory must stay usable afterwards.
    live.saveActiveScene();
    EXPECT_TRUE (data.existsAsFile());
    EXPECT_EQ (data.loadFileAsString(), "not a folder");
    EXPECT_EQ (live.state.camera, "pipewire:x");
    EXPECT_EQ (live.scenes.size(), 1u);
}

// applyCameraDevice() passes an id on only when the wanted id has changed since the last time,
// whatever device the engine has open by now. This keeps a repeated call from reopening a camera
// that the engine has closed.
TEST_F (LiveContextTest, ADeviceIdThatDidNotChangeIsNotHandedOnAgain)
{
    auto& live = make (true);
    live.state.camera = "pipewire:no-such-camera";
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine->isRunning());
    EXPECT_EQ (live.engine->cameraDevice(), "pipewire:no-such-camera");
    EXPECT_EQ (calls->opens.load(), 1);

    // The engine closed the camera on its own.
    live.engine->openCameraDevice ("none");
    // The chosen id is still the one handed over before, so the engine stays at "none" and the
    // count of opens stays at 1.
    live.applyCameraDevice();
    EXPECT_EQ (live.engine->cameraDevice(), "none");
    EXPECT_EQ (calls->opens.load(), 1);

    // Blocked by the system: "none" goes to the engine.
    mrcam::lx::cameraAccessDenied = true;
    live.engine->openCameraDevice ("pipewire:no-such-camera");
    live.applyCameraDevice();
    EXPECT_EQ (live.selectedCameraId, "none");
    EXPECT_EQ (live.engine->cameraDevice(), "none");
    // The flag belongs to the whole process, so it is put back for the tests that follow.
    mrcam::lx::cameraAccessDenied = false;
}

// The engine is started with access refused, so it gets "none" in place of the chosen id. After
// openCameraPrivacySettings() the test only pumps messages and does not clear the flag itself: the
// retry has to bring the camera back.
TEST_F (LiveContextTest, ABlockedCameraIsOpenedAgainAfterThePrivacyRetry)
{
    if (! mireltest::TestCameras::isInstalled())
        GTEST_SKIP() << "PipeWire or gst-launch-1.0 is not installed";
    mireltest::TestCameras cameras;
    juce::String error;
    ASSERT_TRUE (cameras.start (error)) << error;
    mireltest::TestCameras::Steered camera;
    camera.nodeName = "live-context-cam";
    camera.description = "Live-Context-Cam";
    camera.colour = "20c040";
    ASSERT_TRUE (cameras.add (camera, error)) << error;
    // PipeWire offers a new node some time after its producer starts. Without the wait the engine
    // could ask for a camera that is not there yet.
    ASSERT_TRUE (cameras.waitUntilOffered ({ "live-context-cam" })) << cameras.log();

    auto& live = make (true);
    live.state.camera = "pipewire:live-context-cam";
    mrcam::lx::cameraAccessDenied = true;
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine->isRunning());
    EXPECT_EQ (live.engine->cameraDevice(), "none");
    EXPECT_FALSE (live.engine->getCameraImage (32).isValid());

    // Allowed again: the chosen camera is opened.
    live.openCameraPrivacySettings();
    // A picture is awaited and not just the device id, because the engine reports an id even when
    // no such camera exists.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.engine->getCameraImage (32).isValid(); }, 20000))
        << cameras.log();
    EXPECT_EQ (live.engine->cameraDevice(), "pipewire:live-context-cam");

    // Refused while open: the same id is tried again after the retry.
    const int opens = calls->opens.load();
    mrcam::lx::cameraAccessDenied = true;
    live.openCameraPrivacySettings();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return calls->opens.load() > opens; }, 5000));
}

// Each reply is recorded in virtualCameraState, but only 3 and 12 lead to an install, and only
// while the virtual camera is wanted. State 11 installs nothing by itself; there the setup card
// offers "Repair".
TEST_F (LiveContextTest, ProbeRepliesInstallOnlyWhenTheVirtualCameraIsOn)
{
    auto& live = make();
    struct Case
    {
        int reported;
        bool virtualCamera;
        int installs;
    };
    const Case cases[] = { { 3, true, 1 }, { 12, true, 1 }, { 3, false, 0 }, { 12, false, 0 }, { 1, true, 0 }, { 11, true, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.reported) + (c.virtualCamera ? " on" : " off"));
        live.state.virtualCamera = c.virtualCamera;
        calls->installs = 0;
        live.virtualCameraProbed (c.reported);
        EXPECT_EQ (calls->installs.load(), c.installs);
        EXPECT_EQ (live.virtualCameraState, c.reported);
    }
    // The install's answer comes back through the engine.
    calls->installs = 0;
    live.state.virtualCamera = true;
    live.virtualCameraProbed (3);
    // The answer to an install arrives later through the message loop, so the state changes from 3
    // to 1 only while messages are pumped.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.virtualCameraState == 1; }, 10000))
        << "mirel-camera is not beside the tests: not installed";
}

// The engine runs while the page is visible or an output is on, and stops when neither holds. With
// startEngine false it stays off even when both want it.
TEST_F (LiveContextTest, TheEngineRunsWhileThePageOrAnOutputWantsIt)
{
    {
        auto& live = make (false);
        live.pageVisible = true;
        live.state.captureWindow = true;
        live.applyCameraSettings();
        EXPECT_FALSE (live.engine->isRunning()) << "startEngine false";
        destroy();
        // applyCameraSettings() has stored captureWindow as true. If the second context loaded
        // that, its engine would keep running with the page hidden. The file is deleted after
        // destroy(), so no write on the way out can bring it back.
        ASSERT_TRUE (dataFile ("live.json").deleteFile());
    }

    auto& live = make (true);
    live.pageVisible = true;
    live.updateEngineRunning();
    EXPECT_TRUE (live.engine->isRunning());
    EXPECT_TRUE (live.engineRunning);

    live.pageVisible = false;
    live.updateEngineRunning();
    EXPECT_FALSE (live.engine->isRunning());
    EXPECT_FALSE (live.engineRunning);

    // The output window turned on while the page is hidden.
    live.state.captureWindow = true;
    live.applyCameraSettings();
    EXPECT_TRUE (live.engine->isRunning());
    auto& impl = mrcam::CameraEngineTestAccess::of (*live.engine);
    EXPECT_TRUE (impl.outputWindowOn.load());
    // The cast reaches the concrete window. The pointer is used again after the window is turned
    // off, which works because turning it off hides the window and does not delete it.
    auto* window = dynamic_cast<mrcam::WindowLinux*> (impl.backend->captureWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (liveJson()["captureWindow"]);

    live.state.captureWindow = false;
    live.applyCameraSettings();
    EXPECT_FALSE (live.engine->isRunning());
    EXPECT_FALSE (window->isVisible());
}

// The edit is destroyed well before its 800 ms delay is over, so only the destructor can write it.
// Reading the file from within the camera's close shows the order: the scene must already be on
// disk when the engine stops.
TEST_F (LiveContextTest, DestroyedWithAnUnsavedEditTheSceneIsWrittenBeforeTheEngineStops)
{
    auto& live = make (true);
    live.pageVisible = true;
    live.updateEngineRunning();
    ASSERT_TRUE (live.engine->isRunning());
    const auto file = sceneFile (live.scenes.front().id);
    live.activeSceneRef().backgroundDim = 0.625f;
    live.sceneEdited();
    // The -1 marks "not read yet", so only the first close counts. A later close could find the
    // value even if the scene had been written after the stop.
    float dimAtStop = -1.0f;
    // The engine's stop closes the camera first (and again as it is destroyed).
    calls->onClose = [&] {
        mrcam::SceneSettings onDisk;
        if (dimAtStop < 0.0f && mrlive::readSceneFile (file, onDisk).wasOk())
            dimAtStop = onDisk.backgroundDim;
    };
    destroy();
    // The callback refers to locals of this test, so it is removed before they go out of scope.
    calls->onClose = nullptr;
    EXPECT_FLOAT_EQ (dimAtStop, 0.625f);
}

// Replies still under way when the context goes must find nothing to act on. The virtual camera is
// wanted, so a reply that was still handled could lead to an install. The short waits let the next
// context be made while older replies may be pending; the last wait of 1500 ms gives them time to
// arrive.
TEST_F (LiveContextTest, LateRepliesAfterDestructionDoNothing)
{
    for (int round = 0; round < 3; ++round)
    {
        auto& live = make();
        live.state.virtualCamera = true;
        live.openCameraPrivacySettings();
        destroy();
        mireltest::pumpFor (round == 2 ? 1500 : 50);
    }
    EXPECT_EQ (calls->installs.load(), 0);
}

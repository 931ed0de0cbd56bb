/*
 * Drives a CameraEngine through fakes for the camera, compositor, sink, output window and
 * installer, and checks when it draws, what reaches the outputs and what is left after a stop. The
 * pacing tests step a fake clock: startWithCamera() starts the engine and waits for its loop to
 * settle, runTo() moves time on, pushFrame() hands in a camera frame, and the test reads back what
 * the fakes recorded. Engine fields are reached through impl(); the frame queue there is shared
 * with the render loop, so it is read under frameLock. The hung-frame test runs on the real clock,
 * because it measures how long stop() waits.
 */
#include "CapturedLog.h"
#include "EngineTestRig.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>

using mireltest::EngineTestRig;
using mireltest::FakeCompositor;

namespace
{
// One drawing tick in milliseconds, about 33.33. The first tick falls at 0, so ticks land on 33.3,
// 66.7, 100 and 133.3, and a run to 500 ms gives about 500 / tick + 1 = 16 renders.
constexpr double tick = 1000.0 / 30.0;

double drawnAtMs (const FakeCompositor::Render& r) { return r.seconds * 1000.0; }

// Keeps the renders made at or after fromMs, in their order. Seconds times 1000 can land just
// under the value it is compared with, so without the small tolerance a frame drawn exactly when
// due could be missed.
std::vector<FakeCompositor::Render> rendersFrom (const std::vector<FakeCompositor::Render>& all, double fromMs)
{
    std::vector<FakeCompositor::Render> out;
    for (auto& r : all)
        if (drawnAtMs (r) >= fromMs - 1e-6)
            out.push_back (r);
    return out;
}
} // namespace

class EnginePacing : public EngineTestRig
{
protected:
    // A failed ASSERT here ends this helper and marks the test as failed, but the test body still
    // runs on.
    void startWithCamera (const char* id = "fake")
    {
        engine->setCameraDevice (id);
        engine->start();
        ASSERT_TRUE (clock->settle());
    }
    int queued()
    {
        std::lock_guard lock (impl().frameLock);
        return impl().queueCount;
    }
};

TEST_F (EnginePacing, CameraFramesAreDrawnWhenDueAndTheTickKeepsQuietMeanwhile)
{
    struct Case
    {
        const char* name;
        double holdMs;
        int frames;
        int droppedFirst; // the oldest frames a full queue dropped
        // Highest count seen right after a push. With a 120 ms hold, frames aged 0, 33.3, 66.7 and
        // 100 ms still wait and the one aged 133.3 ms is gone: 4. With 500 ms, 13 frames arrive
        // within 400 ms and none is due yet, so the count stops at 12 and the 13th push costs the
        // first frame its place.
        int mostWaiting;
    } cases[] = {
        { "30 fps, no hold: drawn at arrival", 0, 30, 0, 0 },
        { "30 fps, 120 ms hold: drawn 120 ms later", 120, 30, 0, 4 },
        { "500 ms hold: a full queue drops its oldest", 500, 13, 1, 12 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        remake();
        startWithCamera();
        impl().pictureHoldMs = c.holdMs;

        std::vector<std::pair<std::uint64_t, double>> pushed;
        int mostWaiting = 0;
        for (int i = 0; i < c.frames; ++i)
        {
            // Arrivals fall 5 ms after a tick and 28.3 ms before the next, so a render at the
            // arrival time comes from the frame and not from the tick.
            const double t = 105.0 + i * tick; // between two ticks
            runTo (t);
            pushed.push_back ({ pushFrame(), t });
            mostWaiting = std::max (mostWaiting, queued());
        }
        runTo (pushed.back().second + c.holdMs + 5);
        EXPECT_EQ (mostWaiting, c.mostWaiting);

        // Index of the first frame that survived. In the 500 ms case it is 1: that frame came at
        // 138.3 ms and is due at 638.3, so the ticks drawn before then are left out of the
        // comparison.
        const auto firstDrawn = (size_t) c.droppedFirst;
        const auto renders = rendersFrom (rig->compositor.renders(), pushed[firstDrawn].second + c.holdMs);
        // The loop below indexes renders by the number of surviving frames, so a shorter list has
        // to end the test here.
        ASSERT_GE (renders.size(), pushed.size() - firstDrawn);
        for (size_t i = 0; i < pushed.size() - firstDrawn; ++i)
        {
            const auto& [serial, arrival] = pushed[firstDrawn + i];
            SCOPED_TRACE (i);
            EXPECT_EQ (renders[i].camera, serial);
            EXPECT_GE (drawnAtMs (renders[i]), arrival + c.holdMs - 1e-6);
            EXPECT_LE (drawnAtMs (renders[i]), arrival + c.holdMs + 1.0);
        }
        // Nothing else was drawn between the first and the last due frame.
        const double lastDue = pushed.back().second + c.holdMs + 1.0;
        // The list already starts at the first due time, so counting up to the last one covers the
        // whole stretch. A tick drawn in between would make the count larger than the number of
        // frames.
        int between = 0;
        for (auto& r : renders)
            between += drawnAtMs (r) <= lastDue ? 1 : 0;
        EXPECT_EQ (between, (int) (pushed.size() - firstDrawn));
    }
}

TEST_F (EnginePacing, OfTwoFramesDueAtOneWakeOnlyTheNewerIsDrawn)
{
    startWithCamera();
    runTo (105);
    // Hanging is switched on before the push, so the loop is caught inside the draw of the first
    // frame. The wait on hanging confirms that before time moves; otherwise a could still be
    // queued when b arrives and be passed over itself.
    rig->compositor.hangFrames (true);
    const auto a = mireltest::makeTestFrame();
    rig->camera.push (a);
    ASSERT_TRUE (mireltest::within (5000, [&] { return rig->compositor.hanging.load(); }));
    clock->moveTo (113); // the loop is busy: it settles only once released
    const auto b = mireltest::makeTestFrame();
    rig->camera.push (b);
    clock->moveTo (121);
    const auto c = mireltest::makeTestFrame();
    rig->camera.push (c);
    // Once released, the loop finds b from 113 ms and c from 121 ms both due, draws c and passes
    // over b.
    rig->compositor.hangFrames (false);
    ASSERT_TRUE (clock->settle());

    std::vector<std::uint64_t> drawn;
    for (auto& r : rig->compositor.renders())
        if (r.camera != 0)
            drawn.push_back (r.camera);
    EXPECT_EQ (drawn, (std::vector<std::uint64_t> { a->serial(), c->serial() }));
}

TEST_F (EnginePacing, AStoppedCameraIsDrawnByTheTickThenTheCardUntilAFrameComes)
{
    mireltest::CapturedLog log;
    startWithCamera();
    std::uint64_t last = 0;
    for (int i = 0; i < 10; ++i)
    {
        runTo (105 + i * tick);
        last = pushFrame();
    }
    // Time of the last frame, 405 ms. From here nothing is drawn for 100 ms, then the tick repeats
    // the last frame, and past 1000 ms it draws the card with camera 0.
    const double stopped = clock->nowMs();
    runTo (stopped + 1200);

    const auto after = rendersFrom (rig->compositor.renders(), stopped + 1.0);
    // Ticks resume between 505 and 539 ms and the run ends at 1605, which leaves about 33 renders.
    // Thirty of them reach past 1405 ms, so the loop below sees both the repeated frame and the
    // card.
    ASSERT_GE (after.size(), 30u);
    EXPECT_GE (drawnAtMs (after[0]), stopped + 100.0);
    EXPECT_LE (drawnAtMs (after[0]), stopped + 100.0 + tick + 1.0);
    for (size_t i = 1; i < after.size(); ++i)
    {
        EXPECT_NEAR (drawnAtMs (after[i]) - drawnAtMs (after[i - 1]), tick, 1.5);
        const bool cardTime = drawnAtMs (after[i]) - stopped > 1000.0;
        EXPECT_EQ (after[i].camera, cardTime ? 0u : last) << drawnAtMs (after[i]);
    }
    // Logged once at the change, although the card is drawn on about six ticks.
    EXPECT_EQ (log.count ("[Mirel Camera] camera lost: waiting card on"), 1);
    EXPECT_EQ (rig->compositor.lastScene().layers.size(), 1u);
    EXPECT_TRUE (engine->getCameraImage (64).isValid());

    // Time is not moved on between the two counts: the one extra render is the fresh frame drawn
    // on arrival, and it takes the card off without waiting for a tick.
    const auto drawnBefore = rig->compositor.renders().size();
    const auto fresh = pushFrame();
    const auto renders = rig->compositor.renders();
    ASSERT_EQ (renders.size(), drawnBefore + 1);
    EXPECT_EQ (renders.back().camera, fresh);
    EXPECT_EQ (log.count ("[Mirel Camera] camera back: card off"), 1);
    EXPECT_TRUE (rig->compositor.lastScene().layers.empty());
}

// The card stands for a camera that was lost, so a frame must have come first. Here 2500 ms go
// well past the 1000 ms limit, and the 75 or so ticks still draw scenes without layers.
TEST_F (EnginePacing, ACameraThatNeverDeliveredShowsNoCard)
{
    mireltest::CapturedLog log;
    startWithCamera();
    runTo (2500, 2);
    EXPECT_EQ (log.count ("[Mirel Camera] camera lost"), 0);
    const auto renders = rig->compositor.renders();
    EXPECT_NEAR ((double) renders.size(), 2500 / tick, 2.0);
    for (auto& r : renders)
        EXPECT_EQ (r.camera, 0u);
    for (auto& scene : rig->compositor.scenes())
        EXPECT_TRUE (scene.layers.empty());
}

TEST_F (EnginePacing, AStallReanchorsTheTickInsteadOfDrawingABurst)
{
    startWithCamera ("none");
    EXPECT_EQ (rig->camera.opens, 0);
    runTo (500);
    const auto before = rig->compositor.renders().size();
    ASSERT_NEAR ((double) before, 500 / tick + 1, 1.0);

    // One jump over six ticks may cause only one render. The tick then counts from the end of the
    // jump, at 0, 33.3 and 66.7 ms after it, and no longer from the old grid.
    ASSERT_TRUE (clock->advance (200));
    const double stall = clock->nowMs();
    EXPECT_EQ (rig->compositor.renders().size(), before + 1);
    runTo (stall + 200);
    const auto after = rendersFrom (rig->compositor.renders(), stall);
    ASSERT_GE (after.size(), 6u);
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR (drawnAtMs (after[i]), stall + (double) i * tick, 1.5);
}

//==============================================================================
class EngineOutputs : public EnginePacing
{
};

TEST_F (EngineOutputs, TheSinkClosesWhenTheVirtualCameraGoesOffOrIsBeingInstalled)
{
    engine->setVirtualCameraEnabled (true);
    engine->setOutputWindowShown (true);
    startWithCamera ("none");
    runTo (200);
    EXPECT_TRUE (rig->sink.open);
    EXPECT_GE (rig->sink.published, 6);

    engine->setVirtualCameraEnabled (false);
    // One tick and a millisecond: the loop has to close the sink on its next pass at the latest.
    runTo (200 + tick + 1);
    EXPECT_FALSE (rig->sink.open);
    const int published = rig->sink.published;
    runTo (600);
    EXPECT_EQ (rig->sink.published, published);

    // An install: the window and the previews go on, the sink stays closed until the answer.
    engine->setVirtualCameraEnabled (true);
    runTo (700);
    ASSERT_TRUE (rig->sink.open);
    // Holds the installer's answer back until answerInstall(), so that the time in between can be
    // observed.
    rig->deferInstalls = true;
    int changes = 0;
    engine->onStateChanged = [&] { ++changes; };
    engine->installVirtualCamera();
    runTo (800);
    EXPECT_FALSE (rig->sink.open);
    const int duringInstall = rig->sink.published;
    const int presented = rig->window.presented;
    runTo (1100);
    EXPECT_EQ (rig->sink.published, duringInstall);
    // 300 ms hold nine ticks, and eight leaves one of slack. The window has to go on while the
    // sink is closed.
    EXPECT_GE (rig->window.presented, presented + 8);
    EXPECT_TRUE (engine->getPreviewImage (100).isValid());

    mireltest::CapturedLog log;
    rig->answerInstall();
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (engine->virtualCameraState(), (int) mrcam::VirtualCameraState::ready);
    EXPECT_EQ (log.count ("[Mirel Camera] extension: state 3 (installed)"), 1);
    runTo (1300);
    EXPECT_GT (rig->sink.published, duringInstall);
}

TEST_F (EngineOutputs, ALostGpuRepublishesEveryTickAndIsResetEveryQuarterSecond)
{
    mireltest::CapturedLog log;
    engine->setVirtualCameraEnabled (true);
    startWithCamera();
    runTo (100);
    pushFrame();
    runTo (200);
    // Two failures make the third attempt the one that succeeds, which gives two gaps to measure.
    rig->resetFailures = 2;
    rig->loseDevice ("device removed");
    const int republished = rig->sink.republishes;
    const int clears = rig->compositor.personMaskClears();
    // Steps of 1 ms keep the attempt times exact, and the 2000 ms bound ends the loop if the
    // resets do not come.
    while (rig->resetAttempts().size() < 3 && clock->nowMs() < 2000)
        ASSERT_TRUE (clock->advance (1));

    const auto attempts = rig->resetAttempts();
    ASSERT_EQ (attempts.size(), 3u);
    EXPECT_LE (attempts[0], 200 + tick + 1);
    for (size_t i = 1; i < attempts.size(); ++i)
    {
        // A retry made on a tick comes after eight of them, at 266.7 ms, since seven are only
        // 233.3. The upper bound allows one whole tick of waiting beyond the 250 ms.
        EXPECT_GE (attempts[i] - attempts[i - 1], 250.0);
        EXPECT_LT (attempts[i] - attempts[i - 1], 250.0 + tick + 1);
    }
    const auto lostTicks = rendersFrom (rig->compositor.renders(), attempts[0]).size();
    EXPECT_EQ ((size_t) (rig->sink.republishes - republished), lostTicks);
    EXPECT_EQ (log.count ("[Mirel Camera] GPU lost (device removed): making it again, Mirel Camera keeps the last frame"), 1);
    EXPECT_EQ (log.count ("[Mirel Camera] GPU back after " + juce::String ((float) (attempts[2] - attempts[0])) + " ms"), 1);
    // One mask clear for each render since the first attempt, and one further clear over the whole
    // recovery.
    EXPECT_EQ (rig->compositor.personMaskClears(), clears + (int) lostTicks + 1);
    {
        // No frame from before the loss may be held after the reset, whether latest, current or
        // queued.
        std::lock_guard lock (impl().frameLock);
        EXPECT_TRUE (impl().latestCamera.isEmpty());
        EXPECT_TRUE (impl().latestOutput.isEmpty());
        EXPECT_TRUE (impl().currentCamera.isEmpty());
        EXPECT_EQ (impl().queueCount, 0);
    }
    EXPECT_FALSE (impl().gpuResetting);
    // Counts recoveries and not attempts: three attempts, one reset.
    EXPECT_EQ (impl().gpuResets, 1);
    runTo (clock->nowMs() + 100);
    EXPECT_TRUE (engine->getPreviewImage (50).isValid());
}

TEST_F (EngineOutputs, AFrameThatFailsOnAHealthyDeviceReachesNoOutput)
{
    mireltest::CapturedLog log;
    engine->setVirtualCameraEnabled (true);
    engine->setOutputWindowShown (true);
    startWithCamera ("none");
    runTo (100);
    const int published = rig->sink.published, presented = rig->window.presented;
    // Draws now fail while the device stays healthy. About nine such ticks must neither publish,
    // present or republish a frame nor start a reset, unlike the lost device above.
    rig->compositor.failFrames = true;
    runTo (400);
    EXPECT_EQ (rig->sink.published, published);
    EXPECT_EQ (rig->window.presented, presented);
    EXPECT_EQ (rig->sink.republishes, 0);
    EXPECT_TRUE (rig->resetAttempts().empty());
    EXPECT_EQ (log.count ("[Mirel Camera] GPU lost"), 0);
    EXPECT_TRUE (engine->getPreviewImage (50).isValid()); // the last good frame

    rig->compositor.failFrames = false;
    runTo (500);
    EXPECT_GT (rig->sink.published, published);
}

//==============================================================================
class EngineLifecycle : public EnginePacing
{
};

TEST_F (EngineLifecycle, StartTwiceOpensOnceAndRunsOneLoop)
{
    startWithCamera();
    engine->start();
    EXPECT_EQ (rig->camera.opens, 1);
    runTo (1000, 2);
    // About 31 renders in a second. A second loop from the second start() would roughly double
    // that.
    EXPECT_NEAR ((double) rig->compositor.renders().size(), 1000 / tick + 1, 1.0);
}

TEST_F (EngineLifecycle, FramesAndPreviewsAreEmptyBeforeAnyFrameAndAfterStop)
{
    EXPECT_FALSE (engine->getPreviewImage (100).isValid());
    EXPECT_FALSE (engine->getCameraImage (100).isValid());
    engine->stop(); // never started
    EXPECT_FALSE (engine->getPreviewImage (100).isValid());

    startWithCamera();
    runTo (100);
    pushFrame (720);
    runTo (200);
    const auto preview = engine->getPreviewImage (10);
    const auto camera = engine->getCameraImage (20);
    ASSERT_TRUE (preview.isValid());
    ASSERT_TRUE (camera.isValid());
    EXPECT_LE (preview.getWidth(), 20);
    EXPECT_LE (preview.getHeight(), 10);
    EXPECT_LE (camera.getWidth(), 20);
    EXPECT_LE (camera.getHeight(), 20);

    // A hold other than 0, so that the check after stop() shows it was put back.
    impl().pictureHoldMs = 90;
    engine->stop();
    EXPECT_FALSE (engine->getPreviewImage (100).isValid());
    EXPECT_FALSE (engine->getCameraImage (100).isValid());
    EXPECT_EQ (impl().pictureHoldMs, 0.0);
    EXPECT_FALSE (rig->window.visible);
    EXPECT_EQ (audio.lastVideoDelay, 0.0);
    std::lock_guard lock (impl().frameLock);
    EXPECT_EQ (impl().queueCount, 0);
    EXPECT_EQ (impl().queueHead, 0);
}

TEST_F (EngineLifecycle, AnInstallWaitsAtMostAFifthOfASecondForTheSinkToClose)
{
    rig->sink.open = true;
    // The sink never reports itself closed, so the install has to give up waiting: it asks 20
    // times and then installs anyway. The 2 s bound below leaves room for a slow machine.
    rig->sink.stayOpen = true;
    const auto started = std::chrono::steady_clock::now();
    engine->installVirtualCamera();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ (rig->installs, 1);
    EXPECT_EQ (rig->sink.isOpenCalls, 20);
    EXPECT_LT (waited, std::chrono::seconds (2));
}

TEST_F (EngineLifecycle, DestroyingARunningEngineStopsItFirst)
{
    mireltest::ScopedTempFolder folder ("engine-markers");
    const auto marker = folder.folder.getChildFile ("gpu-running.marker");
    engine->setGpuCrashGuardMarker (marker);
    engine->setOutputWindowShown (true);
    startWithCamera();
    EXPECT_EQ (marker.loadFileAsString(), "Mirel Camera GPU drawing\n");
    runTo (100);
    pushFrame();

    // Without a stop() beforehand, the destructor has to end the loop, close the camera, hide the
    // window and remove the marker.
    engine.reset();
    EXPECT_FALSE (marker.exists());
    EXPECT_GE (rig->camera.closes, 1);
    EXPECT_FALSE (rig->window.visible);
    EXPECT_EQ (rig->backendsAlive, 0);
    EXPECT_EQ (rig->players.size(), 2u);
    // The rig's own list holds the only reference left, so the engine has let go of this player.
    EXPECT_EQ (rig->players[0].use_count(), 1);
}

// On the real clock: a frame that never finishes on the GPU.
class EngineStop : public mireltest::InstalledLookAndFeel
{
};

TEST_F (EngineStop, AHungFrameIsLeftToEndAndTheNextStartWorks)
{
    mireltest::CapturedLog log;
    mireltest::ScopedTempFolder folder ("engine-hang");
    const auto marker = folder.folder.getChildFile ("gpu-running.marker");
    // Made outside the engine's block, so that backendsAlive can be read after the engine is
    // destroyed.
    auto rig = std::make_shared<mireltest::FakeVideoRig>();
    {
        mrcam::CameraEngine engine (nullptr, rig->factory());
        engine.setCameraDevice ("none");
        engine.setGpuCrashGuardMarker (marker);
        engine.start();
        ASSERT_TRUE (mireltest::within (5000, [&] { return rig->compositor.renders().size() >= 3; }));
        rig->compositor.hangFrames (true);
        ASSERT_TRUE (mireltest::within (5000, [&] { return rig->compositor.hanging.load(); }));

        const auto started = std::chrono::steady_clock::now();
        engine.stop();
        const auto waited = std::chrono::steady_clock::now() - started;
        // stop() gives the loop about three seconds and then returns without it. The marker stays
        // on disk, because a draw is still under way.
        EXPECT_GE (waited, std::chrono::milliseconds (2900));
        EXPECT_LT (waited, std::chrono::seconds (10));
        EXPECT_TRUE (rig->compositor.stopRequested);
        EXPECT_TRUE (marker.existsAsFile());
        EXPECT_EQ (log.count ("[Mirel Camera] the render loop did not end"), 1);

        rig->compositor.hangFrames (false);
        // The frame that hung may still add one render to this count, so three more are asked for:
        // the others have to come from the new loop.
        const auto drawn = rig->compositor.renders().size();
        engine.start();
        EXPECT_FALSE (rig->compositor.stopRequested);
        EXPECT_TRUE (mireltest::within (5000, [&] { return rig->compositor.renders().size() >= drawn + 3; }));
        engine.stop();
        EXPECT_FALSE (marker.exists());
    }
    EXPECT_EQ (rig->backendsAlive, 0);
}

TEST_F (EngineLifecycle, ABlockedCameraAsksForAccessAndARefusalIsKept)
{
    rig->blockedByPrivacy = 1;
    engine->setCameraDevice ("fake");
    engine->start();
    // The refusal comes before an open is tried, so opens stays 0 and the reason is kept as the
    // camera error.
    EXPECT_EQ (rig->camera.opens, 0);
    EXPECT_EQ (impl().cameraError, "camera permission refused");

    // "none" needs no access: the camera is closed and the error cleared.
    engine->setCameraDevice ("none");
    EXPECT_EQ (rig->camera.opens, 0);
    EXPECT_TRUE (impl().cameraError.isEmpty());
    EXPECT_FALSE (impl().cameraOpen);

    rig->blockedByPrivacy = 0;
    rig->camera.openError = "camera in use";
    engine->setCameraDevice ("other");
    EXPECT_EQ (rig->camera.opens, 1);
    EXPECT_EQ (rig->camera.lastId, "other");
    EXPECT_EQ (impl().cameraError, "camera in use");
}

TEST_F (EngineLifecycle, TheAiMarkerKeepsTheCutOutOffUntilARetry)
{
    mireltest::CapturedLog log;
    mireltest::ScopedTempFolder folder ("engine-ai");
    const auto marker = folder.folder.getChildFile ("ai-running.marker");
    // The marker has to exist before setAiCrashGuardMarker(), which takes it as the sign that the
    // last run ended with the cut-out running.
    ASSERT_TRUE (marker.replaceWithText ("Mirel Camera AI running\n"));
    engine->setAiCrashGuardMarker (marker);
    EXPECT_EQ (log.count ("[Mirel Camera] AI cut-out kept off: the last run ended while it was running"), 1);

    mrcam::SceneSettings scene;
    scene.camera.personMode = 1;
    engine->applyScene (scene);
    startWithCamera ("none");
    EXPECT_EQ (engine->currentSegmentation(), nullptr);

    // A retry lifts the block and writes the marker again, now for this run.
    engine->retryPersonSegmentation();
    EXPECT_NE (engine->currentSegmentation(), nullptr);
    EXPECT_EQ (marker.loadFileAsString(), "Mirel Camera AI running\n");

    // Chroma key takes the place of the cut-out.
    scene.camera.chromaEnabled = true;
    engine->applyScene (scene);
    EXPECT_EQ (engine->currentSegmentation(), nullptr);
    EXPECT_FALSE (marker.exists());

    scene.camera.chromaEnabled = false;
    engine->applyScene (scene);
    ASSERT_NE (engine->currentSegmentation(), nullptr);
    const auto clears = rig->compositor.personMaskClears();
    engine->stop();
    EXPECT_EQ (engine->currentSegmentation(), nullptr);
    EXPECT_FALSE (marker.exists());
    EXPECT_GT (rig->compositor.personMaskClears(), clears);
}

TEST_F (EngineLifecycle, TheLatencyProbeRunsWhenAskedForAndNumbersThePublishedFrames)
{
    mireltest::CapturedLog log;
    ::setenv ("MIREL_CAMERA_PROBE", "1", 1);
    // The variable is read while the engine is made, so it is set just before remake() and removed
    // right after, which keeps it from later tests.
    remake();
    ::unsetenv ("MIREL_CAMERA_PROBE");
    engine->setVirtualCameraEnabled (true);
    startWithCamera ("none");
    runTo (200);
    ASSERT_EQ (rig->probes.size(), 1u);
    EXPECT_EQ (rig->probes[0]->starts, 1);
    EXPECT_EQ (log.count ("[Mirel Camera probe] reading Mirel Camera like a live app"), 1);
    EXPECT_EQ (rig->probes[0]->marks, rig->sink.published);
    // Numbers start at 0: after 7 published frames there are 7 marks and the last number is 6.
    EXPECT_EQ (rig->probes[0]->lastNumber, rig->sink.published - 1);
    engine->stop();
    EXPECT_EQ (rig->probes[0]->stops, 1);
    engine->start(); // made once
    EXPECT_EQ (rig->probes.size(), 1u);
}

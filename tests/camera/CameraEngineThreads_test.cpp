/*
 * Runs the engine with real threads for about 1.5 s per test, so that a thread checker can watch
 * its locks and shared values under load. The test body plays the message thread and calls the
 * engine in a tight loop while the rig's camera streams at 60 frames a second. The second test
 * adds a sound thread that feeds the clap detector. Few results are checked, and loosely, because
 * timing differs from run to run.
 */
#include "EngineTestRig.h"
#include "FakeVideoBackend.h"
#include "InstalledLookAndFeel.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// On the real clock, for the thread checker: the camera's thread, the render thread and the
// message thread at once.
class EngineThreads : public mireltest::InstalledLookAndFeel
{
};

TEST_F (EngineThreads, FramesAt60WhileScenesStartsStopsAndStageMovesComeFromTheMessageThread)
{
    auto rig = std::make_shared<mireltest::FakeVideoRig>();
    mireltest::FakeAudioSource audio;
    // Declared after rig and audio, so it is destroyed before them; it holds a pointer to audio.
    mrcam::CameraEngine engine (&audio, rig->factory());
    engine.setCameraDevice ("fake");
    engine.setVirtualCameraEnabled (true);

    mrcam::SceneSettings stage;
    stage.mode = 1;
    stage.landscape = 1;
    stage.layers.resize (3);
    mrcam::SceneSettings standard;
    standard.spectrum.enabled = true;

    engine.start();
    rig->camera.startStreaming (1000.0 / 60.0);
    const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        engine.applyScene (round % 2 == 0 ? stage : standard);
        engine.startStageMove (round % 5);
        engine.tapTempo();
        // The shot runs through -1, 0 and 1, so the -1 jump is mixed with numbered shots.
        engine.goToStageShot (round % 3 - 1);
        audio.pads = round;
        (void) engine.stageDirectorStatus();
        (void) engine.getPreviewImage (64);
        (void) engine.getCameraImage (64);
        // Restarts at rounds 3, 10, 17 and so on while the camera keeps streaming, so frames can
        // arrive at an engine that is stopping or starting.
        if (round % 7 == 3)
        {
            engine.stop();
            engine.start();
        }
        juce::Thread::sleep (5);
    }
    // Waits for a number of frames with a 5 s limit, since a thread checker can slow everything
    // down well beyond the loop's 1.5 s.
    EXPECT_TRUE (mireltest::within (5000, [&] { return rig->camera.delivered >= 30; }));
    EXPECT_TRUE (mireltest::within (5000, [&] { return rig->compositor.renders().size() >= 10; }));
    rig->camera.stopStreaming();
    engine.stop();
    EXPECT_EQ (rig->sink.open, false);
}

TEST_F (EngineThreads, HealthTicksAndClapChecksWhileFramesAndSoundComeFromTheirThreads)
{
    auto rig = std::make_shared<mireltest::FakeVideoRig>();
    mireltest::FakeAudioSource audio;
    audio.acceptsHold = true;
    mrcam::CameraEngine engine (&audio, rig->factory());
    auto& impl = mrcam::CameraEngineTestAccess::of (engine);
    engine.setCameraDevice ("fake");
    engine.setVirtualCameraEnabled (true);
    engine.setQualityTier (-1);

    mrcam::SceneSettings scene;
    scene.mode = 1;
    scene.spectrum.enabled = true;
    engine.applyScene (scene);
    // These fields are plain assignments, so they are written before start(), while no render
    // thread is there to read them.
    rig->compositor.timings.frames = 30;
    rig->compositor.timings.averageGpuMs = 12.0;
    rig->compositor.timings.slowestRenderMs = 30.0;

    engine.start();
    rig->camera.startStreaming (1000.0 / 60.0);
    std::atomic<bool> listening { true };
    std::thread sound ([&] {
        float block[480] {};
        for (int k = 0; listening; ++k)
        {
            // Every fiftieth block carries a click, and with 2 ms of sleep per block that is one
            // roughly every 100 ms.
            block[240] = k % 50 == 0 ? 0.8f : 0.0f;
            audio.claps.scanBlock (block, nullptr, 480, 48000.0, juce::Time::getMillisecondCounterHiRes());
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    const auto end = juce::Time::getMillisecondCounterHiRes() + 1500.0;
    for (int round = 0; juce::Time::getMillisecondCounterHiRes() < end; ++round)
    {
        impl.timerCallback();
        (void) engine.getStatus();
        // A start comes about every 40 ms but the window lasts 50, so a new check can meet one
        // that is still open.
        if (round % 4 == 1)
            engine.startClapSync (0.05);
        (void) engine.clapSyncState();
        if (round % 6 == 2)
        {
            engine.resetStageQuality();
            engine.resumeAmbientEffects();
        }
        juce::Thread::sleep (10);
    }
    // The flag goes down before join(), or the wait would never end. The join is needed because
    // destroying a thread that is still joinable terminates the program, and the thread uses
    // locals of this test.
    listening = false;
    sound.join();
    rig->camera.stopStreaming();
    const auto status = engine.getStatus();
    EXPECT_TRUE (status.running);
    EXPECT_GE (status.stageLowerings, 1) << "slow seconds lowered the stage";
    engine.stop();
    EXPECT_NE (engine.clapSyncState().clapState, 1) << "stop ends an open check";
}

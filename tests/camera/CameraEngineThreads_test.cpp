#include "FakeVideoBackend.h"
#include "InstalledLookAndFeel.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

// On the real clock, for the thread checker: the camera's thread, the render thread and the
// message thread at once.
class EngineThreads : public mireltest::InstalledLookAndFeel
{
};

TEST_F (EngineThreads, FramesAt60WhileScenesStartsStopsAndStageMovesComeFromTheMessageThread)
{
    auto rig = std::make_shared<mireltest::FakeVideoRig>();
    mireltest::FakeAudioSource audio;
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
        engine.goToStageShot (round % 3 - 1);
        audio.pads = round;
        (void) engine.stageDirectorStatus();
        (void) engine.getPreviewImage (64);
        (void) engine.getCameraImage (64);
        if (round % 7 == 3)
        {
            engine.stop();
            engine.start();
        }
        juce::Thread::sleep (5);
    }
    EXPECT_TRUE (mireltest::within (5000, [&] { return rig->camera.delivered >= 30; }));
    EXPECT_TRUE (mireltest::within (5000, [&] { return rig->compositor.renders().size() >= 10; }));
    rig->camera.stopStreaming();
    engine.stop();
    EXPECT_EQ (rig->sink.open, false);
}

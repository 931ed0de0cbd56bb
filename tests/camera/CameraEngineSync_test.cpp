// Picture and sound sync and the clap check, on the fake backend and the virtual clock, with a
// scripted sound side and with the real processor's camera link.
#include "CapturedLog.h"
#include "EngineTestRig.h"
#include "PluginProcessor.h"
#include "ScopedEnvironmentVariable.h"
#include "StandInMixOutSink.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using mireltest::EngineTestRig;

// Fixture that scripts the inputs of the sync model: delay figures for one health tick, camera
// frames with white flashes, and clicks for the clap detector.
class EngineSync : public EngineTestRig
{
protected:
    // A failed ASSERT in here leaves only this helper; the calling test carries on.
    void startWithCamera (const char* id = "fake")
    {
        engine->setCameraDevice (id);
        engine->start();
        ASSERT_TRUE (clock->settle());
    }

    // One tick after a second whose camera frames had this capture delay and whose frames took
    // this GPU time.
    mrcam::AvSyncStatus second (double captureMs, double gpuMs)
    {
        mrcam::CaptureStats stats;
        stats.frames = 30;
        stats.averageLatencyMs = captureMs;
        // Both sets of figures are in place before healthTick(), which works out the delays and
        // holds from them.
        rig->setCameraStats (stats);
        rig->compositor.timings.frames = 30;
        rig->compositor.timings.averageGpuMs = gpuMs;
        return healthTick().avSync;
    }

    // Camera frames every 33 ms until endMs; a white one (held for two frames) at each flash time.
    void framesWithFlashes (double endMs, const std::vector<double>& flashes)
    {
        // The loop stops at the last whole step of 33 ms, so the clock may end up to 33 ms short
        // of endMs.
        while (clock->nowMs() + 33.0 <= endMs)
        {
            ASSERT_TRUE (clock->advance (33.0));
            const double t = clock->nowMs();
            // The window is half open and 66 ms long, which fits exactly two steps of 33 ms. A
            // flash time between two frames first shows on the next one.
            bool white = false;
            for (auto f : flashes)
                white = white || (t >= f && t < f + 66.0);
            rig->camera.push (mireltest::makeTestFrame (64, 36, white ? 250 : 20));
            ASSERT_TRUE (clock->settle());
        }
    }

    // A click heard at each time (engine ms), as the sound side's detector scans its blocks.
    void clicksAt (const std::vector<double>& times)
    {
        constexpr double rate = 48000.0;
        std::vector<float> block (480, 0.0f);
        // One silent block goes in 400 ms ahead of the first click, so the detector meets quiet
        // before it meets a peak. The list must not be empty, because front() is read here.
        audio.claps.scanBlock (block.data(), nullptr, 480, rate, times.front() - 400.0);
        for (auto t : times)
        {
            std::fill (block.begin(), block.end(), 0.0f);
            // Sample 240 of 480 at 48 kHz lies 5 ms into a 10 ms block. Passing t + 5 as the
            // block's time, its end, puts the click at t.
            block[240] = 0.8f;
            audio.claps.scanBlock (block.data(), nullptr, 480, rate, t + 5.0);
        }
    }

    mireltest::CapturedLog log;
};

// Picture delay is capture 40 + 33.3 + GPU 5 + the sink's 8 = 86.3 ms. Against sound at 100 the
// picture is held 13.7 ms; against sound at 50 the sound has to wait 36.3 ms, and if the sound
// side refuses, that much stays as residual.
TEST_F (EngineSync, TheHoldsFollowTheDelaysOfTheLastSecond)
{
    // The sink's delay moves 0.3 of the way to a new reading. Publishing gives 8 + 0.3 * (6 - 8) =
    // 7.4, and the probe gives 8 + 0.3 * (20 - 8) = 11.6. The probe case also has the virtual
    // camera on, so its figure shows that the probe's reading wins.
    struct Case
    {
        const char* name;
        bool source, accepts, probe, virtualCamera;
        double soundMs;
        float picture, sinkDelay, pictureHold, soundHold, offset;
        bool applied, automatic;
    } cases[] = {
        { "first second, virtual camera off: the sink's delay stays 8", true, false, false, false, 100, 86.3f, 8.0f,
          13.7f, 0.0f, 13.7f, false, true },
        { "the virtual camera publishing in 2 ms: its delay follows 6 ms", true, false, false, true, 100, 85.7f, 7.4f,
          14.3f, 0.0f, 14.3f, false, true },
        { "the probe reporting 20 ms", true, false, true, true, 100, 89.9f, 11.6f, 10.1f, 0.0f, 10.1f, false, true },
        { "a late picture: the sound side holds the sound", true, true, false, false, 50, 86.3f, 8.0f, 0.0f, 36.3f,
          -36.3f, true, true },
        { "a sound side that refuses: no hold can help", true, false, false, false, 50, 86.3f, 8.0f, 0.0f, 0.0f,
          -36.3f, false, true },
        { "no sound side", false, false, false, false, 0, 86.3f, 8.0f, 0.0f, 0.0f, 0.0f, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared inside the loop so that the variable lasts for one case, and set before
        // remake() so that the new engine runs with it from the start.
        std::optional<mireltest::ScopedEnvironmentVariable> probe;
        if (c.probe)
            probe.emplace ("MIREL_CAMERA_PROBE", "1");
        audio.soundMs = c.soundMs;
        audio.acceptsHold = c.accepts;
        // No hold is ever negative, so -1 still standing after the tick would mean that the sound
        // side was never offered one, not even a zero.
        audio.lastVideoDelay = -1.0;
        remake (c.source);
        startWithCamera();
        if (c.probe)
        {
            ASSERT_EQ (rig->probes.size(), 1u);
            mrcam::LatencyProbeReport report;
            report.frames = 30;
            report.averageMs = 20.0;
            report.p95Ms = 25.0;
            report.maxMs = 31.0;
            report.skippedFrames = 2;
            rig->probes[0]->setReport (report);
        }
        if (c.virtualCamera)
        {
            mrcam::SinkStats stats;
            stats.framesPublished = 30;
            stats.averagePublishMs = 2.0;
            rig->sink.setStats (stats);
        }

        // A single tick, so each running average has moved one step at most and the table's
        // figures stay simple.
        const auto s = second (40.0, 5.0);
        EXPECT_NEAR (s.pictureLatencyMs, c.picture, 1e-4);
        EXPECT_NEAR (s.virtualCameraDelayMs, c.sinkDelay, 1e-4);
        EXPECT_NEAR (s.soundLatencyMs, c.soundMs, 1e-4);
        EXPECT_NEAR (s.pictureHoldMs, c.pictureHold, 1e-4);
        EXPECT_NEAR (impl().pictureHoldMs.load(), c.pictureHold, 1e-4) << "the render loop's hold";
        EXPECT_NEAR (s.soundHoldMs, c.soundHold, 1e-4);
        EXPECT_NEAR (s.offsetMs, c.offset, 1e-4);
        // What the holds leave: all of the offset when the sound could not be held.
        EXPECT_NEAR (s.residualMs, c.accepts || c.offset > 0.0f ? 0.0f : c.offset, 1e-4);
        EXPECT_EQ (s.soundHoldApplied, c.applied);
        EXPECT_EQ (s.avAutomatic, c.automatic);
        // The offer is checked even where it is refused: in that case 36.3 ms reaches the sound
        // side although soundHoldMs stays 0. Without a source there is nobody to offer it to.
        if (c.source)
            EXPECT_NEAR (audio.lastVideoDelay.load(), c.soundMs < c.picture ? c.picture - c.soundMs : 0.0, 1e-4)
                << "the sound hold is offered first";
        if (c.probe)
        {
            EXPECT_TRUE (log.lines().contains (
                "[Mirel Camera probe] 30 frames | sink -> app avg 20.0 ms p95 25.0 ms max 31.0 ms | repeats 2 undecoded 0"));
            EXPECT_TRUE (log.lines().contains ("[Mirel Camera probe] A/V model: sound 100.0 ms, picture 89.9 ms (Mirel Camera "
                                               "11.6 ms), picture held 10.1 ms, sound held 0.0 ms, residual 0.0 ms"));
        }
    }
}

TEST_F (EngineSync, TheDelayEstimatesAreRunningAveragesAndTheManualOffsetSetsTheTarget)
{
    audio.acceptsHold = true;
    audio.soundMs = 150.0;
    audio.streamMs = 30.0;
    startWithCamera();
    (void) second (40.0, 5.0);
    auto s = second (50.0, 5.0);
    // The first second sets the capture average to 40; the next gives 40 + 0.3 * (50 - 40) = 43. A
    // reading of 0 counts as "not measured" and must not pull the average down.
    EXPECT_NEAR (s.pictureLatencyMs, 43.0 + 33.3 + 5.0 + 8.0, 1e-4) << "40 then 0.3 of the way to 50";
    s = second (0.0, 5.0);
    EXPECT_NEAR (s.pictureLatencyMs, 43.0 + 33.3 + 5.0 + 8.0, 1e-4) << "a second without a measured delay keeps it";
    // The result is 8 ms less than the streamMs of 30 set at the top.
    EXPECT_NEAR (impl().ambientAudioDelayMs.load(), 22.0, 1e-9);

    // Manual: the holds aim at the offset the user set, whatever the delays.
    engine->setAvSync (false, 50.0);
    s = second (43.0, 5.0);
    EXPECT_FALSE (s.avAutomatic);
    EXPECT_NEAR (s.soundHoldMs, 50.0, 1e-4);
    EXPECT_NEAR (audio.lastVideoDelay.load(), 50.0, 1e-9);
    // The sign picks the side that waits: +50 held the sound for 50 ms, and -60 holds the picture
    // for 60 ms and releases the sound.
    engine->setAvSync (false, -60.0);
    s = second (43.0, 5.0);
    EXPECT_NEAR (s.pictureHoldMs, 60.0, 1e-4);
    EXPECT_NEAR (s.soundHoldMs, 0.0, 1e-4);
}

// A check that cannot run must fail at once with a message, and must leave neither the detector
// nor the active flag switched on.
TEST_F (EngineSync, AClapCheckThatCannotStartSaysWhy)
{
    struct Case
    {
        const char* name;
        bool source, start, frames;
        double lostForMs;
        const char* message;
    } cases[] = {
        { "not running", true, false, false, 0, "the engine is not running" },
        { "no sound side", false, true, true, 0, "no audio input to listen to" },
        { "the camera lost for two seconds", true, true, true, 2000, "no camera picture" },
        { "a camera that never delivered", true, true, false, 0, "no camera picture" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        remake (c.source);
        if (c.start)
            startWithCamera();
        if (c.frames)
            framesWithFlashes (500.0, {});
        // Time passes here with no new frames, which is how a camera that did deliver becomes lost
        // after 2000 ms. With 0 the clock is asked to go no further than now.
        if (c.start)
            runTo (clock->nowMs() + c.lostForMs, 20.0);
        engine->startClapSync (8.0);
        const auto state = engine->clapSyncState();
        // The state values as these tests see them: 0 after a stop, 1 while listening, 2 for a
        // result, 3 for a failure with its message.
        EXPECT_EQ (state.clapState, 3);
        EXPECT_EQ (state.clapMessage, c.message);
        EXPECT_FALSE (impl().clapActive);
        EXPECT_FALSE (audio.claps.isEnabled());
    }
}

// Runs a whole check: flashes first, then claps placed a known 120 ms after them, then health
// ticks on either side of the window's end. The frames pushed at the start are needed because a
// check refuses to begin without a camera picture.
TEST_F (EngineSync, AClapCheckPairsClapsWithFlashesAndCorrectsTheModelAtTheEndOfItsWindow)
{
    startWithCamera();
    framesWithFlashes (500.0, {});
    (void) second (40.0, 5.0);
    const double begin = clock->nowMs();
    engine->startClapSync (8.0);
    ASSERT_EQ (engine->clapSyncState().clapState, 1);
    EXPECT_TRUE (audio.claps.isEnabled());

    std::vector<double> flashes, claps;
    for (int i = 0; i < 5; ++i)
        flashes.push_back (begin + 1000.0 + 1000.0 * i);
    framesWithFlashes (begin + 7900.0, flashes);
    {
        std::lock_guard lock (impl().flashLock);
        // The planned times are replaced by those the detector recorded. Frames come 33 ms apart,
        // so a flash is seen some way after its planned time, and claps set from the plan would
        // blur the 120 ms.
        flashes = impl().flashDetector.flashTimes;
    }
    ASSERT_EQ (flashes.size(), 5u);
    for (auto f : flashes)
        claps.push_back (f + 120.0);
    clicksAt (claps);

    // One millisecond before the window closes. The tick that follows must not evaluate yet,
    // although all five pairs are already there.
    runTo (begin + 7999.0, 20.0);
    (void) second (40.0, 5.0);
    EXPECT_EQ (engine->clapSyncState().clapState, 1) << "the window is still open";
    runTo (begin + 8000.0);
    const auto s = second (40.0, 5.0);
    const auto state = engine->clapSyncState();
    EXPECT_EQ (state.clapState, 2) << state.clapMessage;
    EXPECT_EQ (state.clapPairs, 5);
    EXPECT_NEAR (state.clapSpreadMs, 0.0, 0.1);
    // Measured 120 ms, less what the model already knew: input 10 ms against a picture of 40 + 33.3.
    EXPECT_NEAR (state.clapCorrectionResultMs, 120.0 - (10.0 - 73.3), 0.1);
    // The result is 120 + 63.3 = 183.3 ms, and the status returned by the tick that closed the
    // window already carries it.
    EXPECT_NEAR (s.clapCorrectionMs, state.clapCorrectionResultMs, 1e-4);
    EXPECT_FALSE (audio.claps.isEnabled());
    EXPECT_FALSE (impl().clapActive);

    // A second check with too few claps fails with the pairing's words and keeps the correction.
    engine->startClapSync (2.0);
    // With 2100 ms asked for and at most 33 lost to the step size, the clock is past the 2 s
    // window. No flash and no click is sent, hence the zeros in the message.
    framesWithFlashes (clock->nowMs() + 2100.0, {});
    const auto failed = second (40.0, 5.0);
    EXPECT_EQ (engine->clapSyncState().clapState, 3);
    EXPECT_EQ (engine->clapSyncState().clapMessage, "only 0 claps heard and seen together (0 heard, 0 seen)");
    EXPECT_NEAR (failed.clapCorrectionMs, state.clapCorrectionResultMs, 1e-4);
}

// The sound at 300 ms against a picture of 86.3 gives a hold of 213.7 ms, so there is something to
// clear. Stopping abandons the check with state 0, not 3, and takes back the hold on both sides.
TEST_F (EngineSync, StopEndsACheckAndBothHolds)
{
    audio.soundMs = 300.0;
    startWithCamera();
    framesWithFlashes (300.0, {});
    const auto s = second (40.0, 5.0);
    ASSERT_GT (s.pictureHoldMs, 100.0f);
    engine->startClapSync (8.0);
    ASSERT_EQ (engine->clapSyncState().clapState, 1);

    engine->stop();
    EXPECT_EQ (engine->clapSyncState().clapState, 0);
    EXPECT_FALSE (audio.claps.isEnabled());
    EXPECT_FALSE (impl().clapActive);
    EXPECT_EQ (impl().pictureHoldMs.load(), 0.0);
    EXPECT_EQ (audio.lastVideoDelay.load(), 0.0);
}

TEST_F (EngineSync, TheProcessorHoldsTheSoundOnlyWhileMixOutRunsAndThePictureWaitsOtherwise)
{
    // JUCE's AudioProcessor constructor reads this type, so it has to be set before the processor
    // is made.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto processor = std::make_unique<LarimonAudioProcessor>();
    processor->prepareToPlay (48000.0, 480);
    processor->mixOut.mixOutSinkFactory = [] (const juce::String& name, MixOutRing&, juce::String&) {
        return std::unique_ptr<MixOutSink> (new StandInMixOutSink (name.trim(), 48000.0, 20.0));
    };
    auto rigWithProcessor = std::make_shared<mireltest::FakeVideoRig>();
    auto engineClock = std::make_shared<mireltest::VirtualEngineClock> (0.0);
    rigWithProcessor->clock = engineClock;
    rigWithProcessor->camera.clock = engineClock.get();
    {
        // The engine gets a bare pointer to the processor's camera link. The inner block destroys
        // the engine before the processor is released.
        mrcam::CameraEngine withProcessor (processor->cameraLink.get(), rigWithProcessor->factory(), engineClock);
        auto& in = mrcam::CameraEngineTestAccess::of (withProcessor);
        withProcessor.setCameraDevice ("none");
        withProcessor.start();
        ASSERT_TRUE (engineClock->settle());

        // A positive offset asks the sound to wait, which works only with Mix Out on; a negative
        // one holds the picture either way. applied follows Mix Out alone, so it is true in the
        // last case although the sound hold is 0.
        struct Case
        {
            const char* name;
            bool mixOut;
            double manualMs;
            bool applied;
            double soundHold, pictureHold;
        } cases[] = {
            { "Mix Out on: the sound waits", true, 40.0, true, 40.0, 0.0 },
            { "Mix Out off: the sound cannot wait", false, 40.0, false, 0.0, 0.0 },
            { "Mix Out off: the picture waits", false, -40.0, false, 0.0, 40.0 },
            { "Mix Out on: the picture still waits for a later sound", true, -40.0, true, 0.0, 40.0 },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            juce::String error;
            ASSERT_TRUE (processor->setMixOutDevice (c.mixOut ? "CABLE Input" : "", error)) << error;
            withProcessor.setAvSync (false, c.manualMs);
            // Called by hand as the health tick, after the device and the offset are set, so that
            // the status read next reflects both.
            in.timerCallback();
            const auto s = withProcessor.getStatus().avSync;
            EXPECT_EQ (s.soundHoldApplied, c.applied);
            EXPECT_NEAR (s.soundHoldMs, c.soundHold, 1e-4);
            EXPECT_NEAR (s.pictureHoldMs, c.pictureHold, 1e-4);
            EXPECT_NEAR (in.pictureHoldMs.load(), c.pictureHold, 1e-4);
            EXPECT_NEAR (processor->latency.videoDelayMs.load(), c.soundHold, 1e-4);
            EXPECT_NEAR (s.soundLatencyMs, processor->cameraLink->audioLatencyMs(), 1e-3);
        }
        juce::String error;
        // The last case leaves Mix Out on. An empty name switches it off before the engine stops
        // and the processor is released.
        ASSERT_TRUE (processor->setMixOutDevice ("", error)) << error;
        withProcessor.stop();
    }
    processor->releaseResources();
}

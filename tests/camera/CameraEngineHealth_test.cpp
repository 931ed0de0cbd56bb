// The engine's once-a-second health work on the fake backend and the virtual clock: the status
// record, the camera rate, the adaptive quality, the benchmark, the crash guards and the watchdog.
#include "CapturedLog.h"
#include "EngineTestRig.h"
#include "TempFolder.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <vector>

using mireltest::EngineTestRig;

namespace
{
// The largest GPU time is set 1.0 ms above the average, so an average of 4.5 must come back as a
// maximum of 5.5. The slowest frame is a separate number, which lets a test load either measure
// without the other.
mrcam::CompositorTimings timingsOf (double averageMs, double slowestMs)
{
    mrcam::CompositorTimings t;
    t.frames = 30;
    t.averageGpuMs = averageMs;
    t.maxGpuMs = averageMs + 1.0;
    t.slowestRenderMs = slowestMs;
    return t;
}

// With this scene the engine reports the stage as drawn, so slow ticks lower the stage level and
// leave the ambient level alone.
mrcam::SceneSettings stageScene()
{
    mrcam::SceneSettings scene;
    scene.mode = 1;
    scene.landscape = 1;
    return scene;
}

// One snow effect and no stage: slow ticks lower the ambient level here while the stage level
// stays at 0. The type is given both as the enum value and as its text id.
mrcam::SceneSettings effectScene()
{
    mrcam::SceneSettings scene;
    mrcam::AmbientSettings snow;
    snow.enabled = true;
    snow.type = mrcam::AmbientType::snow;
    snow.typeId = "snow";
    scene.ambient.push_back (snow);
    return scene;
}
} // namespace

// The tests share one pattern: prepare the fakes, call healthTick(), then compare the returned
// status, the engine's own state and the captured log. The engine, rig and clock come from the
// base class, and remake() replaces the engine where a table needs a fresh start for each case.
class EngineHealth : public EngineTestRig
{
protected:
    // The device is chosen before start(), so the engine begins with it. A failed ASSERT leaves
    // only this helper, not the calling test, which would go on with an engine that has not
    // settled. The id "none" serves tests that need no camera frames.
    void startWithCamera (const char* id = "fake")
    {
        engine->setCameraDevice (id);
        engine->start();
        ASSERT_TRUE (clock->settle());
    }

    // One second of camera frames every 100 ms up to the next whole second, so the camera is
    // neither lost nor silent when the tick comes.
    void secondOfFrames()
    {
        // The end is the next whole second after now: from 900 ms it is 1000 and one frame is
        // pushed, from 1000 ms it is 2000 and ten are. The small addend makes a clock at
        // 1999.9999999 count as 2000, so rounding in the steps does not shorten the next second to
        // nothing.
        const double end = std::floor (clock->nowMs() / 1000.0 + 1e-9) * 1000.0 + 1000.0;
        while (clock->nowMs() + 100.0 <= end + 1e-9)
        {
            ASSERT_TRUE (clock->advance (100.0));
            pushFrame();
        }
    }

    // Collects the log lines, so the tests can check both the wording and how often a message
    // appears.
    mireltest::CapturedLog log;
};

TEST_F (EngineHealth, TheStatusKeepsItsDefaultsUntilTheFirstTickThenShowsTheFakesNumbers)
{
    // Taken before start() and before any tick, so the values checked here are those the engine is
    // built with.
    const auto before = engine->getStatus();
    const mrcam::EngineStatus defaults;
    EXPECT_FALSE (before.running);
    EXPECT_EQ (before.renderFps, 0.0f);
    EXPECT_EQ (before.effectiveTier, -1);
    EXPECT_EQ (before.gpu.qualityTier, -1);
    EXPECT_EQ (before.gpu.gpuName, "Fake GPU") << "the engine's capability copy";
    EXPECT_TRUE (before.stageShaders);
    EXPECT_TRUE (before.avSync.avAutomatic);
    EXPECT_FALSE (before.avSync.soundHoldApplied);
    EXPECT_EQ (before.segmentation.state, 0);
    EXPECT_TRUE (before.cameraProblem.isEmpty());
    engine->setVirtualCameraEnabled (true);
    startWithCamera();
    // Stopping at 900 ms keeps the clock short of the first whole second. The engine already runs
    // by then, but the record still says it does not, because only a tick refreshes it.
    runTo (900);
    EXPECT_EQ (engine->getStatus().running, defaults.running) << "nothing changes between ticks";

    struct Case
    {
        const char* name;
        const char* openError;
        const char* problemText;
        const char* expected;
    } cases[] = {
        { "the engine's error comes first", "camera in use", "unplugged", "camera in use" },
        { "else the backend's problem", "", "unplugged", "unplugged" },
        { "none", "", "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The error is set before the device is switched away and back, so that the reopening on
        // the second switch meets this case's error and not the one of the case before.
        rig->camera.openError = c.openError;
        engine->setCameraDevice ("none");
        engine->setCameraDevice ("fake");
        // The backend's stated rate of 25 differs on purpose from the 24 frames counted in the
        // statistics, so a mix-up of cameraFrameRate and cameraFps would show.
        rig->setCameraText ("Test camera 1280x720 MJPG", 25.0, c.problemText);
        mrcam::CaptureStats stats;
        stats.frames = 24;
        stats.failedFrames = 2;
        stats.averageLatencyMs = 41.5;
        rig->setCameraStats (stats);
        rig->compositor.timings = timingsOf (4.5, 11.0);
        mrcam::SinkStats sinkStats;
        sinkStats.framesPublished = 29;
        sinkStats.framesFailed = 1;
        rig->sink.setStats (sinkStats);
        (void) healthTick();
        // The tick just before this has set the frame counter to zero, so this second of drawing
        // in 10 ms steps is all that the next tick may report.
        runTo (clock->nowMs() + 1000.0, 10.0);
        // Read before the tick, because the tick takes the count and leaves zero behind.
        const auto drawn = impl().framesDrawn.load();
        // The camera numbers are given again because a tick uses them up. The compositor timings
        // and the sink numbers stay until they are replaced, so they are set once per case.
        rig->setCameraStats (stats);
        const auto s = healthTick();

        EXPECT_TRUE (s.running);
        EXPECT_EQ (s.renderFps, (float) drawn);
        // The comparison with the counter would also hold if both were zero; this bound proves
        // that frames were really drawn.
        EXPECT_GE (s.renderFps, 29.0f);
        EXPECT_EQ (s.cameraFps, 24.0f);
        EXPECT_EQ (s.cameraFailedFrames, 2);
        EXPECT_FLOAT_EQ (s.cameraLatencyMs, 41.5f);
        EXPECT_FLOAT_EQ (s.gpuMs, 4.5f);
        EXPECT_FLOAT_EQ (s.gpuMaxMs, 5.5f);
        EXPECT_EQ (s.sinkFramesPublished, 29);
        EXPECT_EQ (s.sinkFramesFailed, 1);
        EXPECT_TRUE (s.virtualCameraOpen);
        EXPECT_FALSE (s.outputWindowVisible);
        EXPECT_EQ (s.cameraText, "Test camera 1280x720 MJPG");
        EXPECT_FLOAT_EQ (s.cameraFrameRate, 25.0f);
        EXPECT_EQ (s.cameraProblem, c.expected);
        EXPECT_EQ (impl().framesDrawn.load(), 0) << "each tick counts from the one before";
    }
}

// The camera rate comes from the frame count in the statistics. The frames pushed by
// secondOfFrames() only keep the camera alive and do not enter the rate.
TEST_F (EngineHealth, ASlowCameraIsReportedFromItsFourthSlowSecondAndClearedAfterThreeGoodOnes)
{
    startWithCamera();
    // The first second primes the watch; the expected verdicts of the seconds that follow.
    struct Second
    {
        int frames;
        bool slow;
        // While slow, this is the mean of the last four seconds: (20 + 20 + 20 + 19) / 4 = 19.75,
        // then (20 + 20 + 19 + 28) / 4 = 21.75, then (20 + 19 + 28 + 28) / 4 = 23.75. The next
        // mean is 25.75, which is no longer slow, and the field goes back to 0. The priming 30 is
        // left out, or the fourth entry would already average 22.5 and be reported.
        float slowFps;
    } seconds[] = { { 30, false, 0 }, { 20, false, 0 }, { 20, false, 0 }, { 20, false, 0 }, { 20, true, 20 },
                    { 19, true, 19.75f }, { 28, true, 21.75f }, { 28, true, 23.75f }, { 28, false, 0 } };
    for (size_t i = 0; i < std::size (seconds); ++i)
    {
        secondOfFrames();
        mrcam::CaptureStats stats;
        stats.frames = seconds[i].frames;
        rig->setCameraStats (stats);
        const auto s = healthTick();
        EXPECT_EQ (s.cameraSlow, seconds[i].slow) << "second " << i;
        EXPECT_FLOAT_EQ (s.cameraSlowFps, seconds[i].slowFps) << "second " << i;
    }
    // The camera stays slow for four ticks but the line appears once: the log follows the change
    // of state, not the state.
    EXPECT_EQ (log.count ("[Mirel Camera] camera slow: "), 1);
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] camera slow: 20.0 of 30 fps"));
    EXPECT_EQ (log.count ("[Mirel Camera] camera back to its frame rate"), 1);

    // A second without a single frame from the camera starts the watch over.
    for (int i = 0; i < 4; ++i)
    {
        secondOfFrames();
        mrcam::CaptureStats stats;
        stats.frames = 20;
        rig->setCameraStats (stats);
        (void) healthTick();
    }
    EXPECT_TRUE (engine->getStatus().cameraSlow);
    // Frames are pushed but no statistics are set, so the tick sees a count of zero. Averaged in,
    // that zero would give (20 + 20 + 20 + 0) / 4 = 15 and keep the camera slow; the verdict is
    // cleared at once instead.
    secondOfFrames();
    const auto silent = healthTick();
    EXPECT_FALSE (silent.cameraSlow);
    EXPECT_EQ (log.count ("[Mirel Camera] camera back to its frame rate"), 2);
}

TEST_F (EngineHealth, TheStageQualityFallsAtTheFifthAndEighthSlowTicksAndAResetKeepsTheCount)
{
    engine->applyScene (stageScene());
    startWithCamera ("none");
    rig->compositor.timings = timingsOf (10.0, 12.0);
    // The first two ticks are ignored and then three slow ones in a row lower the level: ticks 3
    // to 5 give level 1, ticks 6 to 8 level 2. Tick 11 completes another three, yet the level
    // stays at 2.
    const int levels[] = { 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2 };
    for (size_t i = 0; i < std::size (levels); ++i)
    {
        const auto s = healthTick();
        EXPECT_EQ (s.stageLevel, levels[i]) << "tick " << i + 1;
        EXPECT_TRUE (s.stageDrawn);
        // The guard lives for one pass of the loop, so the mutex is free again when the next
        // healthTick() runs.
        std::lock_guard lock (impl().ambient.mutex);
        EXPECT_EQ (impl().ambient.stageLevel, levels[i]) << "the ambient effects follow the stage";
    }
    EXPECT_EQ (engine->getStatus().stageLowerings, 2);
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] stage quality lowered to 1 (GPU 10.0 ms, slowest frame 12.0 ms)"));
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] stage quality lowered to 2 (GPU 10.0 ms, slowest frame 12.0 ms)"));
    EXPECT_EQ (log.count ("[Mirel Camera] stage quality lowered"), 2);

    // The level returns to 0 at once, without waiting for a tick. The number of lowerings is kept,
    // which is why it reads 3 and not 1 at the end.
    engine->resetStageQuality();
    {
        std::lock_guard lock (engine->stageLock());
        EXPECT_EQ (engine->stage().qualityLevel, 0);
    }
    // Its first two ticks are ignored again, so the next lowering is at the fifth.
    const int again[] = { 0, 0, 0, 0, 1 };
    for (size_t i = 0; i < std::size (again); ++i)
        EXPECT_EQ (healthTick().stageLevel, again[i]) << "tick " << i + 1 << " after the reset";
    EXPECT_EQ (engine->getStatus().stageLowerings, 3);
}

TEST_F (EngineHealth, TheLoadCheckCountsSlowSecondsInARowOfScenesThatDrawTheirExtras)
{
    mrcam::SceneSettings spectrum;
    spectrum.spectrum.enabled = true;
    struct Case
    {
        const char* name;
        mrcam::SceneSettings scene;
        // The leading pairs of zeros fill the two ignored ticks; the load that matters starts with
        // the third pair. A second is slow when the average is above 9 ms or the slowest frame is
        // above 22 ms, and exactly 9 and 22 are still good.
        std::vector<std::pair<double, double>> seconds; // average GPU ms, slowest frame ms
        int stageLevel, ambientLevel;
    } cases[] = {
        { "the average alone", stageScene(), { { 0, 0 }, { 0, 0 }, { 9.5, 5 }, { 9.5, 5 }, { 9.5, 5 } }, 1, 0 },
        { "one slow frame alone", effectScene(), { { 0, 0 }, { 0, 0 }, { 1, 23 }, { 1, 23 }, { 1, 23 } }, 0, 1 },
        { "at the limits is not slow", spectrum, { { 0, 0 }, { 0, 0 }, { 9, 22 }, { 9, 22 }, { 9, 22 } }, 0, 0 },
        { "a good second starts the count over", effectScene(),
          { { 0, 0 }, { 0, 0 }, { 10, 5 }, { 10, 5 }, { 1, 5 }, { 10, 5 }, { 10, 5 } }, 0, 0 },
        { "a scene without effects or spectrum counts nothing", mrcam::SceneSettings(),
          { { 20, 40 }, { 20, 40 }, { 20, 40 }, { 20, 40 }, { 20, 40 }, { 20, 40 } }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh engine for each case, so that neither a level nor a count of slow seconds
        // carries over. The scene, the camera and the timings must be set after it.
        remake();
        engine->applyScene (c.scene);
        startWithCamera ("none");
        mrcam::EngineStatus s;
        for (const auto& [average, slowest] : c.seconds)
        {
            rig->compositor.timings = timingsOf (average, slowest);
            s = healthTick();
        }
        // In the case with the good second the count runs 1, 2, 0, 1, 2 and never reaches three,
        // so four slow seconds out of five lower nothing.
        EXPECT_EQ (s.stageLevel, c.stageLevel);
        std::lock_guard lock (impl().ambient.mutex);
        EXPECT_EQ (impl().ambient.adaptiveLevel, c.ambientLevel);
    }
}

TEST_F (EngineHealth, TheAmbientQualityFallsLikeTheStagesAndTurningItOnAgainStartsOver)
{
    engine->applyScene (effectScene());
    startWithCamera ("none");
    // Drawing has to go on for a while before the tick, because an effect that is still fading in
    // might not yet count as visible.
    runTo (1000.0, 20.0);
    rig->compositor.timings = timingsOf (10.0, 12.0);
    EXPECT_EQ (healthTick().visibleEffects, 1) << "the snow has faded in";
    // The tick that checked the snow was the first of the series, so index 0 is tick 2. The steps
    // at index 3 and 6 are therefore ticks 5 and 8, the same as for the stage.
    const int levels[] = { 0, 0, 0, 1, 1, 1, 2, 2, 2 };
    for (size_t i = 0; i < std::size (levels); ++i)
    {
        const auto s = healthTick();
        EXPECT_EQ (s.ambientLevel, levels[i]) << "tick " << i + 2;
        EXPECT_EQ (s.stageLevel, 0);
    }
    const auto s = engine->getStatus();
    EXPECT_EQ (s.ambientLowerings, 2);
    EXPECT_TRUE (s.ambientShaders);
    EXPECT_FALSE (s.spectrumOn);
    EXPECT_EQ (s.ambientTierLevel, 0);
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] ambient effects quality lowered to 1"));
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] ambient effects quality lowered to 2"));

    // Like the stage reset, this puts the level back immediately and keeps the number of
    // lowerings.
    engine->resumeAmbientEffects();
    {
        std::lock_guard lock (impl().ambient.mutex);
        EXPECT_EQ (impl().ambient.adaptiveLevel, 0);
    }
    // With a light load the level must stay at 0 for all five ticks, so a count left over from the
    // slow series would show as a drop.
    rig->compositor.timings = timingsOf (2.0, 5.0);
    const int again[] = { 0, 0, 0, 0, 0 };
    for (size_t i = 0; i < std::size (again); ++i)
        EXPECT_EQ (healthTick().ambientLevel, again[i]) << "tick " << i + 1 << " after turning on again";
    EXPECT_EQ (engine->getStatus().ambientLowerings, 2);
}

TEST_F (EngineHealth, TheBenchmarkPicksATierFromThreeCountedSecondsOrWaits)
{
    struct Case
    {
        const char* name;
        double average, slowest;
        const char* trouble; // "", "no frames", "lost", "resetting"
        // The tier follows from both measures. A slowest frame of 26 ms costs the fast card its
        // tier 0 where 24 did not, but even 50 ms does not push a card averaging 16 ms below tier
        // 1. An average of 17 ms does lead to tier 2.
        int tier;            // -1: still waiting after eight seconds
        float scale;
        int ambientTierLevel;
    } cases[] = {
        { "fast", 7, 24, "", 0, 1.0f, 0 },
        { "one slow frame", 7, 26, "", 1, 0.75f, 1 },
        { "a middling card", 16, 50, "", 1, 0.75f, 1 },
        { "a slow card", 17, 30, "", 2, 0.5f, 2 },
        { "no camera frames", 7, 24, "no frames", -1, 1.0f, 0 },
        { "a lost camera", 7, 24, "lost", -1, 1.0f, 0 },
        { "a pending GPU reset", 7, 24, "resetting", -1, 1.0f, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        remake();
        const juce::String trouble (c.trouble);
        // A tier of -1 means undecided and makes the engine measure; the full render scale applies
        // in the meantime.
        engine->setQualityTier (-1);
        startWithCamera (trouble == "no frames" ? "none" : "fake");
        if (trouble == "resetting")
        {
            // Set before the device is lost, so the first attempt to recover already fails, and
            // large enough that the reset stays pending through all eight seconds.
            rig->resetFailures = 1000;
            rig->loseDevice ("driver reset");
        }
        rig->compositor.timings = timingsOf (c.average, c.slowest);

        mrcam::EngineStatus s;
        for (int second = 0; second < 8; ++second)
        {
            // Without a camera there is no frame to push, so only the clock moves on.
            if (trouble == "no frames")
                runTo (clock->nowMs() + 1000.0, 50.0);
            else
                secondOfFrames();
            if (trouble == "lost")
                impl().cameraLost = true; // the loop sleeps until the next frame
            s = healthTick();
            // One warm-up second and three counted ones: the benchmark still runs after the ticks
            // with index 0 to 2 and is decided at index 3.
            if (c.tier >= 0 && second < 3)
                EXPECT_TRUE (s.benchmarkRunning) << "second " << second;
        }
        EXPECT_EQ (s.effectiveTier, c.tier);
        EXPECT_EQ (s.gpu.qualityTier, c.tier);
        EXPECT_EQ (s.benchmarkRunning, c.tier < 0);
        // Four more seconds follow the decision, so a count of 1 also shows that the benchmark
        // does not start again by itself.
        EXPECT_EQ (s.benchmarksDone, c.tier < 0 ? 0 : 1);
        EXPECT_FLOAT_EQ (rig->compositor.renderScale, c.scale);
        EXPECT_EQ (s.ambientTierLevel, c.ambientTierLevel);
        if (c.tier >= 0)
        {
            EXPECT_FLOAT_EQ (s.benchmarkGpuMs, (float) c.average);
            EXPECT_FLOAT_EQ (s.benchmarkSlowestMs, (float) c.slowest);
            // The average is written with two decimals and the slowest frame with one, as in "GPU
            // 7.00 ms avg, slowest frame 24.0 ms -> tier 0".
            EXPECT_TRUE (log.lines().contains ("[Mirel Camera] benchmark on Fake GPU: GPU " + juce::String (c.average, 2)
                                               + " ms avg, slowest frame " + juce::String (c.slowest, 1) + " ms -> tier "
                                               + juce::String (c.tier)));
        }
        if (trouble == "resetting")
            EXPECT_TRUE (s.gpuResetting);
    }
}

TEST_F (EngineHealth, TheBenchmarkCountsAfterAWarmUpSecondAndAStoredTierNeedsNone)
{
    engine->setQualityTier (-1);
    startWithCamera();
    rig->compositor.timings = timingsOf (7.0, 24.0);
    const int tiers[] = { -1, -1, -1, 0, 0 };
    for (size_t i = 0; i < std::size (tiers); ++i)
    {
        secondOfFrames();
        EXPECT_EQ (healthTick().effectiveTier, tiers[i]) << "second " << i + 1;
    }
    EXPECT_EQ (log.count ("[Mirel Camera] benchmark on "), 1);

    struct Stored
    {
        // Values outside the range are pulled in: 7 becomes 2 and -5 becomes -1, which starts the
        // benchmark again. The 0 after it shows that a stored tier also ends a benchmark that is
        // under way.
        int given, tier;
        float scale;
        int ambientTierLevel;
    } stored[] = { { 1, 1, 0.75f, 1 }, { 2, 2, 0.5f, 2 }, { 7, 2, 0.5f, 2 }, { -5, -1, 1.0f, 0 }, { 0, 0, 1.0f, 0 } };
    for (const auto& st : stored)
    {
        SCOPED_TRACE (st.given);
        engine->setQualityTier (st.given);
        // Checked before the tick, because the render scale changes with the call itself.
        EXPECT_FLOAT_EQ (rig->compositor.renderScale, st.scale);
        const auto s = healthTick();
        EXPECT_EQ (s.effectiveTier, st.tier);
        EXPECT_EQ (s.ambientTierLevel, st.ambientTierLevel);
        EXPECT_EQ (s.benchmarkRunning, st.tier < 0);
    }
}

TEST_F (EngineHealth, ALeftoverGpuMarkerDrawsTheLowestQualityWithoutTheStageUntilTryAgain)
{
    mireltest::ScopedTempFolder folder ("engine-gpu-guard");
    const auto marker = folder.folder.getChildFile ("gpu-running.marker");
    ASSERT_TRUE (marker.replaceWithText ("Mirel Camera GPU drawing\n"));
    // Tier 1 would draw at 0.75, so the 0.5 seen below can only come from the guard.
    engine->setQualityTier (1);
    engine->applyScene (stageScene());
    engine->setGpuCrashGuardMarker (marker);
    EXPECT_EQ (log.count ("[Mirel Camera] GPU crash guard: the last run ended while the GPU was drawing; lowest quality, no stage until Try again"), 1);
    EXPECT_FLOAT_EQ (rig->compositor.renderScale, 0.5f);
    // The compositor is handed a scene without the stage while the engine keeps the one that was
    // applied; clearing the guard brings mode 1 back without another applyScene().
    EXPECT_EQ (rig->compositor.lastScene().mode, 0);

    // The leftover file is removed first, so the one found after the start must have been written
    // by the engine.
    ASSERT_TRUE (marker.deleteFile());
    startWithCamera ("none");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (marker.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String ("Mirel Camera GPU drawing\n"));
    // The exact size shows that the text is stored as plain bytes: 24 characters and one line
    // feed, with no carriage return and no byte order mark.
    EXPECT_EQ (bytes.getSize(), 25u);

    auto s = healthTick();
    EXPECT_TRUE (s.gpuCrashGuard);
    EXPECT_EQ (s.effectiveTier, 2);
    // The guard overrides the tier only in effect; the stored choice of 1 is kept and applies
    // again once the guard is cleared.
    EXPECT_EQ (s.gpu.qualityTier, 1);
    EXPECT_EQ (s.ambientTierLevel, 2);
    EXPECT_FALSE (s.stageDrawn);

    engine->clearGpuCrashGuard();
    EXPECT_EQ (log.count ("[Mirel Camera] GPU crash guard: full quality again (user)"), 1);
    EXPECT_FLOAT_EQ (rig->compositor.renderScale, 0.75f);
    EXPECT_EQ (rig->compositor.lastScene().mode, 1);
    s = healthTick();
    EXPECT_FALSE (s.gpuCrashGuard);
    EXPECT_EQ (s.effectiveTier, 1);
    EXPECT_EQ (s.ambientTierLevel, 1);
    EXPECT_TRUE (s.stageDrawn);
    EXPECT_TRUE (marker.existsAsFile()) << "Try again leaves the marker to stop";

    engine->clearGpuCrashGuard();
    EXPECT_EQ (log.count ("[Mirel Camera] GPU crash guard: full quality again (user)"), 1) << "only when it was on";
    engine->stop();
    // A regular stop removes the marker, so a file still present at the next launch means that the
    // run did not end this way.
    EXPECT_FALSE (marker.exists());

    // Without a leftover marker the guard stays off.
    remake();
    engine->setGpuCrashGuardMarker (marker);
    EXPECT_FALSE (impl().gpuCrashGuard);
    EXPECT_FLOAT_EQ (rig->compositor.renderScale, 1.0f);
}

TEST_F (EngineHealth, TheAiCrashFlagShowsInTheSegmentationStatusWhileTheCutOutWouldRun)
{
    mireltest::ScopedTempFolder folder ("engine-ai-status");
    const auto marker = folder.folder.getChildFile ("ai-running.marker");
    ASSERT_TRUE (marker.replaceWithText ("Mirel Camera AI running\n"));
    engine->setAiCrashGuardMarker (marker);
    mrcam::SceneSettings scene;
    // Asks for the person cut-out, without which the crash flag would have nothing to report.
    scene.camera.personMode = 1;
    engine->applyScene (scene);
    EXPECT_EQ (healthTick().segmentation.state, 0) << "not running";

    startWithCamera ("none");
    auto s = healthTick();
    EXPECT_EQ (s.segmentation.state, 5);
    EXPECT_EQ (s.segmentation.changes, 1);
    EXPECT_EQ (s.segmentation.reason, 3);
    EXPECT_EQ (s.segmentation.message, "Mirel Studio closed unexpectedly while the AI was running last time");

    // The flag is hidden, not cleared: the state reads 0 as long as the chroma key is on. It is
    // therefore switched off again before the retry, or the state after it would be hidden as
    // well.
    scene.camera.chromaEnabled = true;
    engine->applyScene (scene);
    EXPECT_EQ (healthTick().segmentation.state, 0) << "the chroma key needs no cut-out";

    // After a retry the controller's own state shows: no segmenter on this machine.
    scene.camera.chromaEnabled = false;
    engine->applyScene (scene);
    engine->retryPersonSegmentation();
    s = healthTick();
    EXPECT_EQ (s.segmentation.state, 6);
    EXPECT_EQ (s.segmentation.runsPerSecond, 0.0f);
    EXPECT_EQ (s.segmentation.averageMs, 0.0f);
}

TEST_F (EngineHealth, AFrameDrawingForMoreThanTwoSecondsIsReportedUntilNoneIsDrawing)
{
    startWithCamera ("none");
    runTo (500, 10.0);
    EXPECT_FALSE (healthTick().watchdogStuck);

    rig->compositor.hangFrames (true);
    // The clock is moved and poked without settling, since a loop held inside a frame cannot come
    // to rest. The step of 40 ms is longer than one frame at 30 fps, so a new frame falls due and
    // hangs.
    clock->moveTo (540.0);
    clock->poke();
    ASSERT_TRUE (mireltest::within (5000, [&] { return rig->compositor.hanging.load(); }));
    // Read only once the compositor reports the hang, so it is the start of the stuck frame. The
    // check that follows rules out a frame from before 500 ms.
    const double started = impl().frameStartMs;
    ASSERT_GT (started, 500.0);

    clock->moveTo (started + 2000.0);
    EXPECT_FALSE (healthTick().watchdogStuck) << "exactly 2000 ms is not yet stuck";
    // healthTick() judges the clock as it stands, so the reported time is exactly the distance
    // from the frame's start.
    clock->moveTo (started + 2500.0);
    auto s = healthTick();
    EXPECT_TRUE (s.watchdogStuck);
    EXPECT_FLOAT_EQ (s.watchdogMs, 2500.0f);
    EXPECT_TRUE (log.lines().contains ("[Mirel Camera] watchdog: a frame has been drawing for 2500 ms (GPU driver not answering)"));
    clock->moveTo (started + 3250.5);
    s = healthTick();
    EXPECT_FLOAT_EQ (s.watchdogMs, 3250.5f);
    EXPECT_EQ (log.count ("[Mirel Camera] watchdog: a frame"), 1) << "logged when it changes";

    rig->compositor.hangFrames (false);
    // The released frame has to finish before the next tick, or that tick could still find it
    // drawing.
    ASSERT_TRUE (clock->settle());
    s = healthTick();
    EXPECT_FALSE (s.watchdogStuck);
    EXPECT_EQ (s.watchdogMs, 0.0f);
    EXPECT_EQ (log.count ("[Mirel Camera] watchdog: frames are drawn again"), 1);
}

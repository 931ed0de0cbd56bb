#pragma once

#include "FakeVideoBackend.h"
#include "InstalledLookAndFeel.h"
#include "camera/CameraEngine.h"
#include "camera/CameraEngineImpl.h"
#include "support/CameraEngineAccess.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mireltest
{
// An engine on the fake backend and the virtual clock, with the program's look-and-feel.
class EngineTestRig : public InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        remake();
    }

    // A new engine on a new rig and clock; withAudio false: an engine without a sound side.
    void remake (bool withAudio = true)
    {
        if (rig != nullptr)
            rig->compositor.hangFrames (false);
        engine.reset();
        rig = std::make_shared<FakeVideoRig>();
        clock = std::make_shared<VirtualEngineClock> (0.0);
        rig->clock = clock;
        rig->camera.clock = clock.get();
        engine = std::make_unique<mrcam::CameraEngine> (withAudio ? &audio : nullptr, rig->factory(), clock);
    }

    void TearDown() override
    {
        rig->compositor.hangFrames (false);
        engine.reset();
        InstalledLookAndFeel::TearDown();
    }

    mrcam::CameraEngine::Impl& impl() { return mrcam::CameraEngineTestAccess::of (*engine); }

    // The once-a-second health work, as the engine's timer runs it; the status it wrote.
    mrcam::EngineStatus healthTick()
    {
        impl().timerCallback();
        return engine->getStatus();
    }

    // Steps virtual time to endMs, letting the loop settle at every step.
    void runTo (double endMs, double stepMs = 1.0)
    {
        for (;;)
        {
            const double next = std::floor (clock->nowMs() + 1e-9) + stepMs;
            if (next > endMs)
                break;
            ASSERT_TRUE (clock->advanceTo (next));
        }
        ASSERT_TRUE (clock->advanceTo (endMs));
    }

    // Pushes a frame at the present time and waits for the loop to settle; its serial.
    std::uint64_t pushFrame (int height = 36)
    {
        auto frame = makeTestFrame (64, height, 100);
        rig->camera.push (frame);
        EXPECT_TRUE (clock->settle());
        return frame->serial();
    }

    std::shared_ptr<FakeVideoRig> rig;
    std::shared_ptr<VirtualEngineClock> clock;
    FakeAudioSource audio;
    std::unique_ptr<mrcam::CameraEngine> engine;
};
} // namespace mireltest

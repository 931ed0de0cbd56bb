#pragma once

#include "camera/PersonSegmenter.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <atomic>
#include <thread>

namespace mireltest
{
// A person segmenter that does what the test says: which tiers it supports, a load result and
// delay per tier, a segment delay and result per call, and a hang that the test releases.
class ScriptedSegmenter : public mrcam::PersonSegmenter
{
public:
    struct Script
    {
        bool supported[4] { false, true, true, true };
        bool loads[4] { true, true, true, true };
        juce::String loadError = "no weights";
        // Milliseconds a segment call takes at a tier (index 1..3).
        std::atomic<double> segmentMs[4] { 0, 5, 5, 5 };
        // The result of a call (by its number, from 0): true gives a good mask of 8 x 6.
        std::function<bool (int call, mrcam::PersonMask&, juce::String&)> result;
        bool hang = false; // segment calls wait until release()
    };

    explicit ScriptedSegmenter (const std::function<void (Script&)>& setUp = {})
    {
        if (setUp)
            setUp (script);
    }

    const char* name() const override { return "Scripted model"; }
    bool supportsTier (int tier) override { return tier >= 1 && tier <= 3 && script.supported[tier]; }

    bool load (int tier, juce::String& error) override
    {
        loadedTier = tier;
        if (! script.loads[tier])
            error = script.loadError;
        return script.loads[tier];
    }

    bool segment (const mrcam::FrameRef&, mrcam::PersonMask& mask, juce::String& error) override
    {
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (script.hang)
            {
                hanging = true;
                released.wait (lock, [this] { return ! script.hang; });
            }
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds ((long long) (script.segmentMs[loadedTier] * 1000));
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        const int call = calls++;
        if (script.result)
            return script.result (call, mask, error);
        mask.width = 8;
        mask.height = 6;
        mask.alpha.assign (48, (std::uint8_t) 200);
        return true;
    }

    void release()
    {
        std::lock_guard<std::mutex> lock (mutex);
        script.hang = false;
        released.notify_all();
    }

    bool isHanging()
    {
        std::lock_guard<std::mutex> lock (mutex);
        return hanging;
    }

    Script script;
    std::atomic<int> loadedTier { 0 }, calls { 0 };

private:
    std::mutex mutex;
    std::condition_variable released;
    bool hanging = false;
};
} // namespace mireltest

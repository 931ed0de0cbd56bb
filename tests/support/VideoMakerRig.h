#pragma once

// The video maker over the processor of TakePreviewRig, with takes made in its recordings folder.
// The file that includes this includes its X server first.

#include "video/ui/VideoMakerWindow.h"

#include "support/MessagePump.h"
#include "support/TakePreviewRig.h"
#include "support/WavFiles.h"

#include <gtest/gtest.h>

namespace mireltest
{
class VideoMakerRig : public TakePreviewRig
{
protected:
    void closeViews() override
    {
        delete openVideoMakerWindow();
        own.reset();
        pumpFor (20);
    }

    // A window of its own, not on the desktop and not the open one.
    VideoMakerWindow& makeWindow (const juce::File& take, bool autoTidy = false)
    {
        own = std::make_unique<VideoMakerWindow> (*processor, lf, take, loadTakeEdit (take), autoTidy);
        return *own;
    }

    static bool analysed (VideoMakerWindow& w, int timeoutMs = 30000)
    {
        return pumpUntil ([&] { return ! w.analysing; }, timeoutMs);
    }

    // A take whose "Mix.wav" (8 kHz mono) is silent but for noise from `from` to `to` seconds.
    juce::File makeSungTake (const juce::String& name, double seconds, double from, double to)
    {
        const auto folder = root.getChildFile (name);
        EXPECT_TRUE (folder.createDirectory());
        auto b = stereoNoise ((int) (seconds * 8000.0), 0.3f, 5);
        b.setSize (1, b.getNumSamples(), true);
        b.clear (0, 0, (int) (from * 8000.0));
        b.clear (0, (int) (to * 8000.0), b.getNumSamples() - (int) (to * 8000.0));
        saveWav (folder.getChildFile ("Mix.wav"), b, 8000.0, 16);
        juce::Thread::sleep (3);
        return folder;
    }

    static std::vector<VideoMakerWindow::HitRegion> regionsOf (const VideoMakerWindow& w, int kind)
    {
        std::vector<VideoMakerWindow::HitRegion> found;
        for (const auto& r : w.hitRegions)
            if (r.kind == kind)
                found.push_back (r);
        return found;
    }

    static juce::Rectangle<int> regionOf (const VideoMakerWindow& w, int kind, int index = 0)
    {
        for (const auto& r : w.hitRegions)
            if (r.kind == kind && r.index == index)
                return r.area;
        return {};
    }

    std::unique_ptr<VideoMakerWindow> own;
};
} // namespace mireltest

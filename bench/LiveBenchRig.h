#pragma once

// A live studio context for the camera benchmarks: a private home and data folder, a private X
// server, Mesa's software renderer and a processor; the engine starts only when asked.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "PrivateHome.h"
#include "SoftwareGl.h"
#include "ui/live/LiveContext.h"

#include "../tests/support/PrivateXServer.h"

#include <cstdlib>
#include <memory>

namespace mirelbench
{
inline mireltest::PrivateXServer& liveBenchScreen()
{
    static mireltest::PrivateXServer server (false, false, 1280, 800);
    return server;
}

struct LiveBenchRig
{
    // homePattern: a mkdtemp pattern such as "/tmp/mirel-live-bench-XXXXXX".
    LiveBenchRig (const char* homePattern, bool startEngine)
    {
        home = mireltest::makePrivateHome (homePattern);
        // Mesa would still be writing its shader cache into the home when it goes.
        ::setenv ("MESA_SHADER_CACHE_DISABLE", "true", 1);
        ::setenv ("MIREL_API_BASE_URL", "http://127.0.0.1:9", 1);
        ::setenv ("MIREL_CAMERA_DATA", home.getChildFile ("Camera").getFullPathName().toRawUTF8(), 1);
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        mrlive::LiveContext::Options options;
        options.startEngine = startEngine;
        context = std::make_unique<mrlive::LiveContext> (*processor, lookAndFeel, options);
    }

    ~LiveBenchRig()
    {
        context.reset();
        processor.reset();
        home.deleteRecursively();
    }

    bool screen = liveBenchScreen().available();
    juce::ScopedJuceInitialiser_GUI gui;
    mireltest::SoftwareGl gl;
    juce::File home;
    ModernLookAndFeel lookAndFeel;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LiveContext> context;
};
} // namespace mirelbench

#pragma once

#include "I18n.h"
#include "PluginProcessor.h"
#include "camera/ui/LinuxBackend.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "support/ForwardingVideoBackend.h"
#include "support/InstalledLookAndFeel.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/SoftwareGl.h"
#include "support/TempFolder.h"
#include "ui/live/LiveContext.h"
#include "ui/live/model/SceneStore.h"

#include <gtest/gtest.h>

namespace mireltest
{
// A live studio context on a data folder of the test's own (MIREL_CAMERA_DATA), a processor and the
// program's backend on llvmpipe, whose calls the test counts.
class LiveContextRig : public InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        useDataFolder (temp.folder.getChildFile ("Camera"));
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // The processor installs the language the settings hold (Vietnamese by default).
        i18n::applyTranslation (true);
    }

    void TearDown() override
    {
        destroy();
        processor.reset();
        InstalledLookAndFeel::TearDown();
    }

    // Later contexts use this folder (the context made before is destroyed).
    void useDataFolder (const juce::File& folder)
    {
        destroy();
        data = folder;
        dataVariable.reset();
        dataVariable = std::make_unique<ScopedEnvironmentVariable> ("MIREL_CAMERA_DATA", folder.getFullPathName());
    }

    mrlive::LiveContext& make (bool startEngine = false)
    {
        destroy();
        mrlive::LiveContext::Options options;
        options.startEngine = startEngine;
        options.makeBackend = [shared = calls] {
            return std::make_unique<ForwardingVideoBackend> (mrcam::makeLinuxBackend(), shared);
        };
        context = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        return *context;
    }

    void destroy() { context.reset(); }

    juce::File dataFile (const juce::String& name) const { return data.getChildFile (name); }
    juce::File sceneFile (const juce::String& id) const
    {
        return data.getChildFile ("Scenes").getChildFile (id).getChildFile ("scene.json");
    }

    void writeLiveJson (const juce::String& text)
    {
        ASSERT_TRUE (data.createDirectory().wasOk());
        ASSERT_TRUE (mirel::platform::writeFileAtomically (dataFile ("live.json"), text));
    }

    // live.json as read back; void when there is none.
    juce::var liveJson() const
    {
        juce::var parsed;
        (void) parseJsonFile (dataFile ("live.json"), parsed);
        return parsed;
    }

    mrcam::SceneSettings writeScene (const juce::String& name, int hotkey = 0)
    {
        mrcam::SceneSettings scene;
        scene.name = name;
        scene.hotkey = hotkey;
        EXPECT_TRUE (mrlive::saveSceneFile (scene, data).wasOk());
        return scene;
    }

    mrcam::SceneSettings sceneOnDisk (const juce::String& id) const
    {
        mrcam::SceneSettings scene;
        EXPECT_TRUE (mrlive::readSceneFile (sceneFile (id), scene).wasOk()) << id;
        return scene;
    }

    // The benchmark key of this machine's graphics (a context is made and destroyed for it).
    juce::String gpuKey()
    {
        const auto gpu = make().engine->getStatus().gpu;
        destroy();
        // Made again by the next context.
        dataFile ("live.json").deleteFile();
        return mrlive::gpuBenchmarkKey (gpu.gpuName, gpu.driverVersion);
    }

    SoftwareGl gl;
    ScopedTempFolder temp { "mirel-live-context" };
    juce::File data;
    std::unique_ptr<ScopedEnvironmentVariable> dataVariable;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::shared_ptr<ForwardingVideoBackend::Calls> calls = std::make_shared<ForwardingVideoBackend::Calls>();
    std::unique_ptr<mrlive::LiveContext> context;
};
} // namespace mireltest

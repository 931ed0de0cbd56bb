#include "ProgramOutput.h"
#include "BuildPaths.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// The plug-in holds no camera: its module needs none of the camera's libraries and carries none of
// the camera engine's code, which only the program links.
namespace
{
juce::File pluginModule()
{
    return juce::File (MIREL_VST3_PATH).getChildFile ("Contents/x86_64-linux/Mirel Studio.so");
}

const char* const cameraLibraries[] = { "libgst", "libEGL", "libepoxy", "libpipewire", "libyuv" };
const char* const cameraSymbols[] = { "mrcam::lx::", "mrcam::FramePool", "mrcam::CameraEngine", "mrcam::CameraLibrary" };
} // namespace

TEST (PluginModule, NeedsNoCameraLibrary)
{
    const auto module = pluginModule();
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    const auto dynamic = mireltest::programOutput ({ "readelf", "-d", module.getFullPathName() });
    ASSERT_TRUE (dynamic.contains ("(NEEDED)")) << "readelf read the module";
    juce::StringArray lines;
    lines.addLines (dynamic);
    for (const auto& line : lines)
    {
        if (! line.contains ("(NEEDED)"))
            continue;
        for (auto* library : cameraLibraries)
            EXPECT_FALSE (line.contains (library)) << line;
    }
}

TEST (PluginModule, HoldsNoCameraEngineCodeWhileTheProgramDoes)
{
    const auto module = pluginModule();
    ASSERT_TRUE (module.existsAsFile()) << module.getFullPathName();
    const auto symbols = mireltest::programOutput ({ "nm", "-C", module.getFullPathName() });
    ASSERT_TRUE (symbols.contains ("LarimonAudioProcessor::")) << "nm read the module's symbols";
    for (auto* name : cameraSymbols)
        EXPECT_FALSE (symbols.contains (name)) << name;

    // The same look at the program finds the camera's code there.
    const auto program = mireltest::programOutput ({ "nm", "-C", MIREL_STANDALONE_PATH });
    EXPECT_TRUE (program.contains ("mrcam::killRuleMatches"));
}

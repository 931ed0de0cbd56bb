/*
 * Runs a test body on a screen of a given size: if this process was asked for another size, the
 * current test is run again in a child process with the wanted size in its environment.
 */
#include "ChildProcesses.h"
#include "PrivateXServer.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mireltest
{
bool onScreenOfSize (int width, int height)
{
    const auto size = askedScreenSize();
    if (size.first == width && size.second == height)
        return true;
    // A child started for another size runs only the rows of its own.
    if (std::getenv (screenSizeVariable) != nullptr)
        return false;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no name to hand to the child.
    if (test == nullptr)
        return false;
    const juce::String name = juce::String (test->test_suite_name()) + "." + test->name();
    const juce::String screen = juce::String (width) + "x" + juce::String (height);
    const ScopedTempFolder logFolder ("mirel-x-screen");
    const auto log = logFolder.folder.getChildFile ("child.log");
    const int exitCode = runTestCaseInChild (name, { juce::String (screenSizeVariable) + "=" + screen }, log, 300000);
    // The child's failures stay in its own process, so a nonzero exit is raised here as a failure
    // of this test, with the log read while its temporary folder still exists.
    if (exitCode != 0)
        ADD_FAILURE() << "on a " << screen << " screen (exit code " << exitCode << "):\n" << log.loadFileAsString();
    // False even when the child passed, so that the caller skips the body here.
    return false;
}
} // namespace mireltest

/*
 * Runs the livestream availability probe on the software renderer, once where that counts as a GPU
 * and once where it does not, and compares the answer with the single line it logs. The second
 * test works out the expected reason and error by calling the capability report and the device
 * creation itself, so those calls must stay within the scope of the same environment variables.
 */
#include "ui/live/LivestreamProbe.h"
#include "camera/GpuDevice.h"
#include "camera/LivestreamSupport.h"
#include "CapturedLog.h"
#include "ScopedEnvironmentVariable.h"
#include "SoftwareGl.h"

#include <gtest/gtest.h>

#include <regex>

namespace
{
// An empty log fails the count without crashing, because a StringArray gives an empty string for
// an index out of range.
juce::String onlyLine (const mireltest::CapturedLog& log)
{
    const auto lines = log.lines();
    EXPECT_EQ (lines.size(), 1) << lines.joinIntoString ("\n");
    return lines[0];
}
} // namespace

TEST (LivestreamProbe, AvailableWhenTheSoftwareRendererCountsAsAGpu)
{
    const mireltest::SoftwareGl gl;
    mireltest::CapturedLog log;
    const auto answer = probeLivestreamAvailability();
    EXPECT_TRUE (answer.available);
    EXPECT_EQ (answer.reason, "");
    EXPECT_TRUE (answer.gpuText.startsWith ("llvmpipe")) << answer.gpuText;
    const auto line = onlyLine (log);
    EXPECT_TRUE (std::regex_match (line.toStdString(), std::regex ("Livestream tab: available, GPU llvmpipe.*, checked in [0-9]+ ms")))
        << line;
    // The exact name is compared as plain text, since a GPU name can hold characters, such as
    // brackets, that mean something else in a regular expression.
    EXPECT_TRUE (line.contains (", GPU " + answer.gpuText + ", checked in ")) << line;
}

TEST (LivestreamProbe, HiddenWithTheCapabilityReportsReasonOnTheSoftwareRendererAlone)
{
    const mireltest::ScopedEnvironmentVariable software ("LIBGL_ALWAYS_SOFTWARE", "1");
    const mireltest::ScopedEnvironmentVariable threads ("LP_NUM_THREADS", "2");
    const mireltest::ScopedEnvironmentVariable noGpu ("MIREL_CAMERA_SOFTWARE_GPU", "");
    mireltest::CapturedLog log;
    const auto answer = probeLivestreamAvailability();
    EXPECT_FALSE (answer.available);
    EXPECT_TRUE (answer.gpuText.startsWith ("llvmpipe")) << answer.gpuText;
    EXPECT_EQ (answer.gpuText, mrcam::lx::describePrimaryAdapter());

    // The reason is the capability report's for a computer without a device on that adapter.
    mrcam::GpuCaps caps;
    // The name is the one capability filled in; the rest keep their defaults, as for a computer
    // where no device could be made.
    caps.gpuName = answer.gpuText;
    EXPECT_EQ (answer.reason, mrcam::describeLivestreamSupport (caps, false).livestreamReason);
    EXPECT_TRUE (answer.reason.contains ("OpenGL 4.3") && answer.reason.contains (answer.gpuText)) << answer.reason;

    // The log has the device's own error.
    juce::String error;
    EXPECT_EQ (mrcam::lx::createGpuDevice (false, &error), nullptr);
    const auto line = onlyLine (log);
    EXPECT_TRUE (line.startsWith ("Livestream tab: hidden (" + error + "), GPU " + answer.gpuText + ", checked in ")) << line;
    EXPECT_TRUE (std::regex_search (line.toStdString(), std::regex (", checked in [0-9]+ ms$"))) << line;
}

/*
 * Decides whether the Livestream tab can be offered by creating one graphics device, turning the
 * outcome into capability flags and letting describeLivestreamSupport judge them.
 */
#include "ui/live/LivestreamProbe.h"

#include "camera/GpuDevice.h"
#include "camera/LivestreamSupport.h"

LivestreamAvailability probeLivestreamAvailability()
{
    const double started = juce::Time::getMillisecondCounterHiRes();
    juce::String error;
    auto device = mrcam::lx::createGpuDevice (false, &error);

    mrcam::GpuCaps caps;
    caps.isWindows = false;
    caps.gpuReady = device != nullptr;
    // Without a device the name comes from the primary adapter's description, so a failed try can
    // still report a GPU.
    caps.gpuName = device != nullptr ? device->impl->adapterName : mrcam::lx::describePrimaryAdapter();
    // The name is taken from the device before this reset, which leaves the pointer null.
    device.reset();

    const auto support = mrcam::describeLivestreamSupport (caps, false);
    const auto elapsed = juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started);
    juce::Logger::writeToLog ("Livestream tab: " + (support.livestream ? juce::String ("available") : "hidden (" + error + ")")
                              + ", GPU " + caps.gpuName + ", checked in " + juce::String (elapsed) + " ms");

    LivestreamAvailability answer;
    answer.available = support.livestream;
    answer.reason = support.livestreamReason;
    answer.gpuText = caps.gpuName;
    return answer;
}

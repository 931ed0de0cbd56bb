/*
 * Hands the registration check to the Linux camera code, leaves the privacy page a no-op and
 * supplies the refusal text.
 */
#include "ui/live/LivePlatformLinux.h"

#include "camera/linux/VirtualCameraRegistration.h"

namespace mrlive
{
void probeVirtualCameraThread (mrcam::VirtualCameraDone callback)
{
    mrcam::lx::startRegistrationCheck (std::move (callback));
}

void openCameraPrivacyPage()
{
}

juce::String cameraBlockedText()
{
    return TRANS ("The camera refused Mirel Studio. Add your user to the video group, then log out and in again.");
}
} // namespace mrlive

/*
 * Carries a check's answer to the message thread: post moves the reply into shared storage and
 * queues deliver there.
 */
#include "camera/VirtualCameraProbeReply.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace mrcam
{
VirtualCameraProbeReply::VirtualCameraProbeReply (VirtualCameraDone done, std::int32_t state, std::string text)
    : callback (std::move (done)), result (state), detail (std::move (text))
{
}

VirtualCameraProbeReply::VirtualCameraProbeReply (VirtualCameraProbeReply&& other) noexcept
    : callback (std::move (other.callback)), result (other.result), detail (std::move (other.detail))
{
}

VirtualCameraProbeReply::~VirtualCameraProbeReply() = default;

void VirtualCameraProbeReply::post (VirtualCameraProbeReply reply)
{
    // The reply can only be moved, while the queued function must be copyable, so the lambda holds
    // a shared pointer that keeps it alive until it has run.
    auto message = std::make_shared<VirtualCameraProbeReply> (std::move (reply));
    juce::MessageManager::callAsync ([message] { message->deliver(); });
}

void VirtualCameraProbeReply::deliver() const
{
    if (callback)
        callback (VirtualCameraState (result), detail);
}
} // namespace mrcam

#pragma once

#include "camera/EngineRecords.h"

#include <cstdint>
#include <functional>
#include <string>

namespace mrcam
{
using VirtualCameraDone = std::function<void (VirtualCameraState, const std::string&)>;

// A virtual-camera check's answer on its way to the message thread. The callback runs there only,
// when the caller may be gone: it guards its own lifetime.
struct VirtualCameraProbeReply
{
    VirtualCameraProbeReply (VirtualCameraDone done, std::int32_t state, std::string text);
    VirtualCameraProbeReply (VirtualCameraProbeReply&& other) noexcept;
    ~VirtualCameraProbeReply();

    // Queues the reply on the message thread (nothing happens without a message manager).
    static void post (VirtualCameraProbeReply reply);
    // Calls the callback with the state and the detail; on the message thread.
    void deliver() const;

    VirtualCameraDone callback;
    std::int32_t result = 0; // a VirtualCameraState value
    std::string detail;
};
} // namespace mrcam

#pragma once

#include <atomic>
#include <cstdint>

namespace mirel::platform
{
// Input frames that a device filled with silence because the sound server had not delivered them
// in time, summed over the process's devices since it started. Lock-free: the audio thread reads it.
inline std::atomic<int64_t>& missingInputFrames() noexcept
{
    static std::atomic<int64_t> frames { 0 };
    return frames;
}
} // namespace mirel::platform

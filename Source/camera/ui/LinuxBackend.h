#pragma once

#include "camera/VideoBackend.h"

#include <memory>

namespace mrcam
{
// The engine's backend in the program: BackendLinux with the output window. On the message thread.
std::unique_ptr<VideoBackend> makeLinuxBackend();
} // namespace mrcam

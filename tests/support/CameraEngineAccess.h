#pragma once

#include "camera/CameraEngine.h"
#include "camera/CameraEngineImpl.h"

namespace mrcam
{
// The engine's inner state, which tests read and sometimes set directly.
struct CameraEngineTestAccess
{
    static CameraEngine::Impl& of (CameraEngine& engine) { return *engine.impl; }
};
} // namespace mrcam

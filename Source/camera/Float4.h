#pragma once

namespace mrcam
{
// Four 32-bit floats, the unit of the GPU records' byte layouts.
struct Float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};
static_assert (sizeof (Float4) == 16);
} // namespace mrcam

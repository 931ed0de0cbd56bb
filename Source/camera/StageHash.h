#pragma once

#include <cmath>

namespace mrcam
{
// The stage's repeatable pseudo-random value 0..1: the argument in single precision, the sine in double.
inline float stageHash (float v)
{
    const float argument = v * 12.9898f + 78.233f;
    const double s = std::sin (static_cast<double> (argument)) * 43758.5453;
    const float f = static_cast<float> (s - std::floor (s));
    return f < 1.0f ? f : 0.99999994f; // a fraction that rounded up to 1
}
} // namespace mrcam

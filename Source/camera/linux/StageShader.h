#pragma once

#include <string>

namespace mrcam::lx
{
// The GLSL 4.30 source of the stage pass: venue, beams, floor, LED wall, lasers, smoke, audience,
// light spill, bursts, strobe flash and the picture layers in front.
std::string stageShaderSource();

// The GLSL function `vec4 cameraAt (vec2 k)`: the camera at k with its coverage, person mask, key
// and corrections (rgb, alpha). The composite and the stage pass share it; it reads their names
// (cam, drawnMask, person, pPerson, pFlags, pKey, pKey2, pGains, pAdjust).
extern const char* const cameraAtSource;
} // namespace mrcam::lx

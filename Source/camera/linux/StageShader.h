#pragma once

namespace mrcam::lx
{
// The GLSL 4.30 source of the stage pass: venue, beams, floor, LED wall, lasers, smoke, audience,
// light spill, bursts, strobe flash and the picture layers in front.
const char* stageShaderSource();
} // namespace mrcam::lx

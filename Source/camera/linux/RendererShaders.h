#pragma once

#include <map>
#include <string>

namespace mrcam::lx
{
// The renderer's GLSL 4.30 sources by shader name ("vertex", "composite", "nv12ToRgb", ...).
// Construction compiles them in its own order; a name missing here fails its step.
const std::map<std::string, std::string>& rendererShaderSources();
} // namespace mrcam::lx

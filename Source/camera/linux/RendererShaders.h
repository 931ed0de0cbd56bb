#pragma once

#include <map>
#include <string>

namespace mrcam::lx
{
// The renderer's GLSL 4.30 sources by shader name ("vertex", "composite", "nv12ToRgb", ...).
// Construction compiles them in its own order; a name missing here fails its step.
const std::map<std::string, std::string>& rendererShaderSources();

// A pixel shader's source with AMBIENT defined and the ambient rules (ambientBehind,
// ambientInFront, ambientOnStage) put in after its version line.
std::string withAmbientRules (const std::string& source);
// The particle shaders, and the ambient variants of "composite" and of "stage" when it is there.
void addAmbientShaderSources (std::map<std::string, std::string>& sources);
} // namespace mrcam::lx

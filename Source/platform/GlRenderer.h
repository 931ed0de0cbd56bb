#pragma once

#include <string>

namespace mirel::platform
{
// Whether a GL_RENDERER string names a rasterizer that draws on the processor (Mesa's llvmpipe,
// softpipe and swrast, the SWR and other "software" renderers, Microsoft's GDI one); an empty
// name counts as one too.
bool isSoftwareGlRenderer (const std::string& renderer);
} // namespace mirel::platform

/*
 * Tells software OpenGL renderers from hardware ones by searching the lowercased name for known
 * words.
 */
#include "platform/GlRenderer.h"

#include <algorithm>
#include <cctype>

namespace mirel::platform
{
bool isSoftwareGlRenderer (const std::string& renderer)
{
    std::string name (renderer);
    std::transform (name.begin(), name.end(), name.begin(), [] (unsigned char c) { return (char) std::tolower (c); });
    // A name of only blanks or tabs counts as software, like an empty one.
    if (name.find_first_not_of (" \t") == std::string::npos)
        return true;
    for (const char* word : { "llvmpipe", "softpipe", "swrast", "software", "swr ", "gdi generic", "lavapipe" })
        if (name.find (word) != std::string::npos)
            return true;
    return false;
}
} // namespace mirel::platform

#include "camera/linux/RendererShaders.h"

namespace mrcam::lx
{
namespace
{
// One triangle over the whole target from the vertex index alone.
const char* const vertexSource = R"(#version 430 core
void main()
{
    int i = gl_VertexID;
    gl_Position = vec4 (float (4 * (i & 1) - 1), float (1 - 2 * (i & 2)), 0.0, 1.0);
}
)";

// Bilinear at each target pixel's centre, level 0 only.
const char* const upscaleSource = R"(#version 430 core
layout (std140, binding = 2) uniform UpscaleParams { vec4 upDst; };
layout (binding = 20) uniform sampler2D upSrc;
out vec4 colour;
void main()
{
    colour = textureLod (upSrc, gl_FragCoord.xy / upDst.xy, 0.0);
}
)";

// NV12 planes to RGB: luma read unfiltered at the pixel, chroma filtered at its centre.
const char* const nv12ToRgbSource = R"(#version 430 core
layout (std140, binding = 3) uniform YuvParams { vec4 yuvRange; vec4 yuvCoef; vec4 yuvSize; };
layout (binding = 21) uniform sampler2D yuvLuma;
layout (binding = 22) uniform sampler2D yuvChroma;
out vec4 colour;
void main()
{
    ivec2 p = ivec2 (gl_FragCoord.xy);
    float y = texelFetch (yuvLuma, p, 0).r;
    vec2 c = textureLod (yuvChroma, (vec2 (p) + 0.5) / yuvSize.xy, 0.0).rg;
    float l = (y - yuvRange.x) * yuvRange.y;
    float cb = (c.x - yuvRange.z) * yuvRange.w;
    float cr = (c.y - yuvRange.z) * yuvRange.w;
    vec3 rgb = vec3 (l + yuvCoef.x * cr, l - yuvCoef.y * cb - yuvCoef.z * cr, l + yuvCoef.w * cb);
    colour = vec4 (clamp (rgb, 0.0, 1.0), 1.0);
}
)";

// BGRA picture to NV12 planes (BT.709 limited range, integer rules), one invocation per chroma
// sample.
const char* const nv12Source = R"(#version 430 core
layout (local_size_x = 8, local_size_y = 8) in;
layout (binding = 3) uniform sampler2D nvSrc;
layout (binding = 2, r8) writeonly uniform image2D nvY;
layout (binding = 3, rg8) writeonly uniform image2D nvUV;

ivec3 bytesAt (ivec2 p)
{
    vec3 c = clamp (texelFetch (nvSrc, p, 0).rgb, 0.0, 1.0);
    return ivec3 (roundEven (c * 255.0));
}

int towardsZero256 (int n)
{
    return n >= 0 ? n / 256 : -((-n) / 256);
}

void main()
{
    ivec2 q = ivec2 (gl_GlobalInvocationID.xy);
    ivec2 halfSize = textureSize (nvSrc, 0) / 2;
    if (q.x >= halfSize.x || q.y >= halfSize.y)
        return;
    ivec3 sum = ivec3 (0);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
        {
            ivec2 p = 2 * q + ivec2 (i, j);
            ivec3 c = bytesAt (p);
            int y = ((47 * c.r + 157 * c.g + 16 * c.b + 128) >> 8) + 16;
            imageStore (nvY, p, vec4 (float (y) / 255.0));
            sum += c;
        }
    ivec3 m = sum >> 2;
    int u = clamp (towardsZero256 (-26 * m.r - 87 * m.g + 112 * m.b + 128) + 128, 16, 240);
    int v = clamp (towardsZero256 (112 * m.r - 102 * m.g - 10 * m.b + 128) + 128, 16, 240);
    imageStore (nvUV, q, vec4 (float (u) / 255.0, float (v) / 255.0, 0.0, 0.0));
}
)";
} // namespace

const std::map<std::string, std::string>& rendererShaderSources()
{
    static const std::map<std::string, std::string> sources {
        { "vertex", vertexSource },
        { "upscale", upscaleSource },
        { "nv12ToRgb", nv12ToRgbSource },
        { "nv12", nv12Source },
    };
    return sources;
}
} // namespace mrcam::lx

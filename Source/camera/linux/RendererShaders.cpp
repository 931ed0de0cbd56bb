/*
 * Holds GLSL sources as text and gathers them into one table by name. The drawing shaders share a
 * vertex shader that needs no vertex buffer: indices 0, 1 and 2 give (-1, 1), (3, 1) and (-1, -3),
 * a triangle that covers the whole target. The compute shaders convert to NV12, refine the mask
 * and sum colours per tile; each discards positions past the picture's edge, since work groups are
 * dispatched whole. Binding numbers and block layouts in the text are a contract with the C++ code
 * that binds textures and fills buffers, so both sides must change together.
 */
#include "camera/linux/RendererShaders.h"

#include "camera/linux/StageShader.h"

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

// The standard scene in one pass: background, pictures behind, the camera with its mask, key and
// colour corrections, pictures in front. Positions are in rows from the top (texture order).
const char* const compositeHead = R"(#version 430 core
layout (std140, binding = 0) uniform Params
{
    vec4 pOut, pCam, pCamRot, pCover, pBg, pBg2, pFlags, pKey, pKey2, pGains, pAdjust, pPerson;
};
struct Sticker { vec4 a; vec4 b; };
layout (std140, binding = 1) uniform Stickers { Sticker st[16]; };
layout (binding = 0) uniform sampler2D cam;
layout (binding = 1) uniform sampler2D bg;
layout (binding = 2) uniform sampler2D drawnMask;
layout (binding = 3) uniform sampler2D person;
layout (binding = 4) uniform sampler2D pictures[16];
out vec4 colour;

// Entry i's picture at p (premultiplied), or nothing outside it.
vec4 pictureAt (vec2 p, int i, sampler2D picture)
{
    vec2 d = p - st[i].a.xy;
    vec2 local = vec2 (d.x * st[i].b.x - d.y * st[i].b.y, d.x * st[i].b.y + d.y * st[i].b.x) / (2.0 * st[i].a.zw) + 0.5;
    if (any (lessThan (local, vec2 (0.0))) || any (greaterThan (local, vec2 (1.0))))
        return vec4 (0.0);
    return textureLod (picture, local, 0.0);
}

// SLOTS entries at most (16 unless defined): a software rasteriser runs every entry the shader
// holds, whatever the count, so each picture is sampled once and smaller variants hold fewer.
#ifndef SLOTS
#define SLOTS 16
#endif
#define SAMPLE(i) if (i < SLOTS) s[i] = i < count ? pictureAt (p, i, pictures[i]) : vec4 (0.0);
#define OVER(i, behind) if (i < SLOTS && i < count && (st[i].b.w > 0.5) == behind) \
    c = c * (1.0 - s[i].a * st[i].b.z) + s[i].rgb * st[i].b.z;
#define ALL(M) M (0) M (1) M (2) M (3) M (4) M (5) M (6) M (7) M (8) M (9) M (10) M (11) M (12) M (13) M (14) M (15)
#define BEHIND(i) OVER (i, true)
#define FRONT(i) OVER (i, false)

)";

// The order of the steps is the stacking order. The background is dimmed before the pictures
// behind are blended, so the dimming does not touch them. SAMPLE fills s before either blend, so
// each picture is read once. Picture colours are premultiplied, which is why OVER does not
// multiply rgb by alpha again. The camera position k is found by undoing shift, rotation and zoom:
// with no shift, rotation or cover change, uv.x = 1.0 at zoom 2 reads k.x = 0.75, or 0.25 when
// mirrored. Outside 0 to 1 the camera adds nothing and cameraAlpha stays 0.
const char* const compositeMain = R"(
void main()
{
    vec2 p = gl_FragCoord.xy;
    vec2 uv = p / pOut.xy;
    int count = int (pOut.z + 0.5);
    vec3 c = vec3 (0.04, 0.055, 0.086);
    if (pFlags.x > 0.5)
    {
        vec2 q = (uv - 0.5 - pBg2.xy) / pBg2.z + 0.5;
        c = textureLod (bg, q * pBg.xy + pBg.zw, pBg2.w).rgb;
    }
    c *= 1.0 - pFlags.w;

    vec4 s[16];
    ALL (SAMPLE)
    ALL (BEHIND)
#ifdef AMBIENT
    c = ambientBehind (c, p, pOut.xy);
#endif

    float cameraAlpha = 0.0;
    if (pKey2.z > 0.5)
    {
        vec2 d = (uv - 0.5 - pCam.xy) * pOut.xy;
        d = vec2 (d.x * pCamRot.x - d.y * pCamRot.y, d.x * pCamRot.y + d.y * pCamRot.x);
        vec2 k = d / pOut.xy / pCam.z + 0.5;
        k = k * pCover.xy + pCover.zw;
        if (pCam.w > 0.5)
            k.x = 1.0 - k.x;
        if (all (greaterThanEqual (k, vec2 (0.0))) && all (lessThanEqual (k, vec2 (1.0))))
        {
            vec4 camera = cameraAt (k);
            c += camera.a * (camera.rgb - c);
            cameraAlpha = camera.a;
        }
    }
#ifdef AMBIENT
    c = ambientInFront (c, p, pOut.xy, cameraAlpha);
#endif

    ALL (FRONT)
    colour = vec4 (c, 1.0);
}
)";

// The person mask refined against the camera: a 5 x 5 cross-bilateral filter in low-resolution
// texels.
const char* const refinePersonSource = R"(#version 430 core
layout (local_size_x = 16, local_size_y = 16) in;
layout (binding = 0) uniform sampler2D low;
layout (binding = 1) uniform sampler2D cam;
layout (binding = 0, r8) writeonly uniform image2D refined;
void main()
{
    ivec2 size = imageSize (refined);
    ivec2 p = ivec2 (gl_GlobalInvocationID.xy);
    if (p.x >= size.x || p.y >= size.y)
        return;
    vec2 u = (vec2 (p) + 0.5) / vec2 (size);
    vec2 texel = 1.0 / vec2 (textureSize (low, 0));
    vec3 c0 = textureLod (cam, u, 0.0).rgb;
    float sum = 0.0, weights = 0.0;
    for (int j = -2; j <= 2; ++j)
        for (int i = -2; i <= 2; ++i)
        {
            vec2 q = u + vec2 (i, j) * texel;
            float w = 1.0;
            if (i != 0 || j != 0)
            {
                vec3 d = textureLod (cam, q, 0.0).rgb - c0;
                w = exp (-float (i * i + j * j) / 4.5) * exp (-50.0 * dot (d, d));
            }
            sum += w * textureLod (low, q, 0.0).r;
            weights += w;
        }
    imageStore (refined, p, vec4 (sum / weights));
}
)";

// Per 64 x 64 tile: the linear colour sums and the pixel count.
const char* const averageSource = R"(#version 430 core
layout (local_size_x = 16, local_size_y = 16) in;
layout (std140, binding = 0) uniform AverageParams { vec4 avgInfo; };
layout (binding = 2) uniform sampler2D avgSrc;
layout (std430, binding = 1) buffer Tiles { vec4 tiles[]; };
shared vec4 partial[256];
void main()
{
    ivec2 size = textureSize (avgSrc, 0);
    ivec2 g = ivec2 (gl_WorkGroupID.xy), t = ivec2 (gl_LocalInvocationID.xy);
    vec4 s = vec4 (0.0);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
        {
            ivec2 p = 64 * g + 4 * t + ivec2 (i, j);
            if (p.x < size.x && p.y < size.y)
            {
                vec3 c = texelFetch (avgSrc, p, 0).rgb;
                if (avgInfo.x > 0.5)
                    c = mix (pow ((c + 0.055) / 1.055, vec3 (2.4)), c / 12.92, vec3 (lessThanEqual (c, vec3 (0.04045))));
                s += vec4 (c, 1.0);
            }
        }
    uint index = gl_LocalInvocationIndex;
    partial[index] = s;
    barrier();
    for (uint span = 128u; span > 0u; span >>= 1u)
    {
        if (index < span)
            partial[index] += partial[index + span];
        barrier();
    }
    if (index == 0u)
        tiles[g.y * int (avgInfo.y + 0.5) + g.x] = partial[0];
}
)";
} // namespace

// The average shader shows how a source and its reader depend on each other. Each of a group's 256
// invocations sums 4 x 4 pixels, and the halving loop then folds the sums from 128 down to 1 until
// partial[0] has the whole tile. The fourth component counts the pixels really read, so a tile cut
// by the picture's edge still gives a correct mean when the sum is divided by it. Tiles are stored
// row by row, with avgInfo.y as the row length.
const std::map<std::string, std::string>& rendererShaderSources()
{
    // The table is built on the first call and kept for the rest of the program. C++ makes this
    // initialisation happen once even when several threads call together, and the const reference
    // returned stays valid, so callers can hold on to it without a copy.
    static const auto sources = [] {
        // The composite source is joined from three parts whose order matters: the head has the
        // version line, uniforms and macros, the middle supplies cameraAt, and main calls it. The
        // nv12 entry works in whole numbers: white gives (220 * 255 + 128) >> 8 = 219, plus 16 is
        // 235, and black gives 16. Its chroma comes from the mean of four pixels; for white, u is
        // (-255 + 128) / 256 towards zero, so 0, plus 128. Dividing towards zero, not shifting, is
        // what keeps it at 128.
        std::map<std::string, std::string> table {
        { "vertex", vertexSource },
        { "upscale", upscaleSource },
        { "nv12ToRgb", nv12ToRgbSource },
        { "nv12", nv12Source },
        { "composite", std::string (compositeHead) + cameraAtSource + compositeMain },
        { "refinePerson", refinePersonSource },
        { "average", averageSource },
        { "stage", stageShaderSource() },
        };
        // This must come after the entries above, because the ambient variants are made from the
        // "composite" and "stage" sources already in the table.
        addAmbientShaderSources (table);
        return table;
    }();
    return sources;
}
} // namespace mrcam::lx

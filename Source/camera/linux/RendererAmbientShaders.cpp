/*
 * Holds the GLSL of the ambient effects and adds it to the map of shader sources. The particle
 * pair draws records into layers; the rules text is spliced into existing pixel shaders, which
 * then sample those layers and work out the light leaks and the spectrum for each pixel.
 * addAmbientShaderSources has to run once the composite and stage entries are in the map, as it
 * derives two further sources from them. The std140 blocks and binding numbers in the text are a
 * contract with the C++ side: a changed field or unit must change in both places.
 */
#include "camera/linux/RendererShaders.h"

namespace mrcam::lx
{
namespace
{
// One quad per instance: the particle record (four texels) from the buffer texture, its corners
// scaled, rotated and placed in height units. Memory row 0 is the top, so clip y grows downwards.
const char* const particleVertexSource = R"(#version 430 core
layout (std140, binding = 0) uniform ParticleParams { vec4 pSize; };
layout (binding = 0) uniform samplerBuffer particles;
out vec2 local;
flat out vec4 size;
flat out vec4 tint;
flat out vec2 kind;
void main()
{
    int index = 4 * (int (pSize.z + 0.5) + gl_InstanceID);
    vec4 a = texelFetch (particles, index);
    vec4 b = texelFetch (particles, index + 1);
    vec4 c = texelFetch (particles, index + 2);
    vec4 d = texelFetch (particles, index + 3);
    int v = gl_VertexID;
    vec2 corner = vec2 ((v & 1) != 0 ? 1.0 : -1.0, (v & 2) != 0 ? 1.0 : -1.0) * b.xy;
    float cs = cos (a.z), sn = sin (a.z);
    vec2 rotated = vec2 (corner.x * cs - corner.y * sn, corner.y * cs + corner.x * sn);
    vec2 position = (a.xy + rotated) * pSize.y / pSize.xy;
    gl_Position = vec4 (2.0 * position.x - 1.0, 2.0 * position.y - 1.0, 0.0, 1.0);
    local = corner;
    size = b;
    tint = c;
    kind = vec2 (a.w, d.y);
}
)";

// The shape's coverage at the local offset; premultiplied output, additive ones with alpha 0.
const char* const particlePixelSource = R"(#version 430 core
layout (std140, binding = 0) uniform ParticleParams { vec4 pSize; };
in vec2 local;
flat in vec4 size;
flat in vec4 tint;
flat in vec2 kind;
out vec4 colour;

float smoothOf (float s) { return s * s * (3.0 - 2.0 * s); }
float edgeOf (float d, float w) { return 1.0 - smoothOf (clamp (d / w, 0.0, 1.0)); }

void main()
{
    vec2 l = local;
    vec4 b = size;
    float r = length (l);
    float e = 1.5 / pSize.y;
    int k = int (floor (kind.x + 0.5));
    vec3 rgb = tint.rgb;
    float coverage = 0.0;
    if (k == 0)
        coverage = edgeOf (length (vec2 (l.x, max (abs (l.y) - b.z, 0.0))) - b.w, e)
                   * (0.35 + 0.65 * clamp ((l.y + b.z) / max (2.0 * b.z, 0.000001), 0.0, 1.0));
    else if (k == 1)
    {
        float i = max (b.z - b.w, 0.0);
        coverage = edgeOf (r - i, b.z + e - i);
    }
    else if (k == 2)
        coverage = edgeOf (r - b.z, e) + 0.6 * exp (-r / (3.0 * b.z));
    else if (k == 3 || k == 4)
    {
        vec2 m = vec2 (l.x, l.y / b.w);
        float d;
        if (k == 3)
            d = (length (vec2 (m.x / b.z, m.y / (0.62 * b.z))) - 1.0) * 0.62 * b.z;
        else
            d = max (max (length (m - vec2 (0.0, 0.8 * b.z)), length (m + vec2 (0.0, 0.8 * b.z))) - 1.25 * b.z,
                     abs (m.x) - b.z);
        coverage = edgeOf (d + e / 2.0, e + 0.3 * e / b.w);
        rgb = tint.rgb * (0.75 + 0.25 * b.w);
        if (k == 3)
            rgb = mix (rgb, vec3 (1.0), 0.25 * edgeOf (length (m), 0.5 * b.z));
        else if (abs (l.x) <= 0.85 * b.z)
            rgb *= 1.0 - 0.3 * edgeOf (abs (l.y), 0.035 * b.z);
    }
    else if (k == 5)
    {
        float o = edgeOf (r - 0.85 * b.z, 0.15 * b.z);
        coverage = 0.35 * o + 0.3 * o * smoothOf (clamp ((r - 0.7 * b.z) / (0.25 * b.z), 0.0, 1.0));
    }
    else if (k == 6)
        coverage = 0.5 * (exp (-abs (l.x) / (0.12 * b.z)) * exp (-abs (l.y) / b.z)
                          + exp (-abs (l.y) / (0.12 * b.z)) * exp (-abs (l.x) / b.z))
                   + exp (-r / (0.15 * b.z));
    else if (k == 8)
    {
        vec2 p = l / b.z;
        vec2 q = vec2 (abs (p.x), 0.55 - p.y);
        float d;
        if (q.x + q.y > 1.0)
            d = length (q - vec2 (0.25, 0.75)) - 0.3535534;
        else
        {
            vec2 u = q - vec2 (0.0, 1.0);
            vec2 w = q - 0.5 * max (q.x + q.y, 0.0);
            d = sqrt (min (dot (u, u), dot (w, w))) * sign (q.x - q.y);
        }
        coverage = edgeOf (d * b.z, e);
    }
    float alpha = clamp (coverage, 0.0, 1.0) * tint.w;
    colour = vec4 (rgb * alpha, kind.y > 0.5 ? 0.0 : alpha);
}
)";

// The ambient rules a pixel shader gains with AMBIENT defined: the layers, the light leaks and the
// spectrum. Positions are render pixels from the top left; size is the render size.
const char* const ambientRulesSource = R"(
// Variants may leave out what a frame does not draw (a software rasteriser runs every branch):
// AMBIENT_LEAKS 0 or 1, AMBIENT_SPECTRUM -1 (none), a style 0..2, or 3 (every style).
#ifndef AMBIENT_LEAKS
#define AMBIENT_LEAKS 1
#endif
#ifndef AMBIENT_SPECTRUM
#define AMBIENT_SPECTRUM 3
#endif
struct AmbientFx { vec4 a; vec4 b; vec4 c0; vec4 c1; vec4 c2; vec4 ph; vec4 g; };
layout (std140, binding = 4) uniform Ambient
{
    vec4 amInfo, amLayers, amClear;
    AmbientFx amFx[4];
    vec4 amSpec[4];
    vec4 amBands[12];
};
layout (binding = 23) uniform sampler2D amUnder;
layout (binding = 24) uniform sampler2D amOver0;
layout (binding = 25) uniform sampler2D amOver1;

const float ambientPi = 3.14159265;

float ambientSmooth (float z) { return z * z * (3.0 - 2.0 * z); }
float ambientEdge (float d) { return 1.0 - ambientSmooth (clamp (d + 0.5, 0.0, 1.0)); }

float ambientLevel (int j)
{
    j = clamp (j, 0, 47);
    return amBands[j / 4][j % 4];
}

// Light leak of record i, screen-blended; its light multiplied by lightFactor.
vec3 ambientLeak (vec3 colour, vec2 p, vec2 size, int i, float lightFactor)
{
    AmbientFx fx = amFx[i];
    vec2 q = p / size.y;
    float aspect = amInfo.z;
    float s = fx.ph.w;
    float radius = 0.42 * (fx.b.x + 0.6);
    vec2 c0 = vec2 (0.12 * sin (2.0 * ambientPi * s), 0.18 + 0.12 * cos (4.0 * ambientPi * s));
    vec2 c1 = vec2 (1.02 * aspect + 0.12 * sin (4.0 * ambientPi * s + 2.1), 0.55 + 0.12 * cos (6.0 * ambientPi * s + 1.0));
    vec2 c2 = vec2 (0.35 * aspect + 0.12 * sin (6.0 * ambientPi * s + 4.2), 1.02 + 0.12 * cos (8.0 * ambientPi * s + 2.0));
    float r2 = radius * radius;
    vec2 d0 = q - c0, d1 = q - c1, d2 = q - c2;
    vec3 light = (fx.c0.rgb * exp (-dot (d0, d0) / r2) + fx.c1.rgb * exp (-dot (d1, d1) / r2)
                  + fx.c2.rgb * exp (-dot (d2, d2) / r2))
                 * fx.a.w * fx.c0.w * 0.5 * (1.0 + 0.25 * fx.b.w);
    light = clamp (light, 0.0, 1.0) * lightFactor;
    return 1.0 - (1.0 - colour) * (1.0 - light);
}

// The light leaks behind the camera (behind true: records whose a.y is 2) or the others, in record
// order; those in front take the camera alpha through their camera clear.
vec3 ambientLeaks (vec3 colour, vec2 p, vec2 size, bool behind, float cameraAlpha)
{
#if AMBIENT_LEAKS == 0
    return colour;
#endif
    int count = min (int (floor (amInfo.x + 0.5)), 4);
    for (int i = 0; i < count; ++i)
    {
        if (int (floor (amFx[i].a.x + 0.5)) != 7)
            continue;
        bool isBehind = abs (amFx[i].a.y - 2.0) < 0.5;
        if (isBehind != behind)
            continue;
        colour = ambientLeak (colour, p, size, i, behind ? 1.0 : 1.0 - cameraAlpha * amFx[i].b.z);
    }
    return colour;
}

vec3 ambientSpectrum (vec3 colour, vec2 p, vec2 size)
{
#if AMBIENT_SPECTRUM < 0
    return colour;
#endif
    if (amInfo.y <= 0.5)
        return colour;
    float rx = amSpec[0].x * size.x, ry = amSpec[0].y * size.y, rw = amSpec[0].z * size.x, rh = amSpec[0].w * size.y;
    float bottom = ry + rh;
    float m = 0.15 * rh + 6.0;
    if (rw <= 0.0 || rh <= 0.0 || p.x < rx - m || p.x > rx + rw + m || p.y < ry - m || p.y > bottom + m)
        return colour;
    int n = int (floor (amSpec[3].w + 0.5));
    float fx = (p.x - rx) / rw;
    int style = int (floor (amSpec[1].x + 0.5));
    bool mirrored = amSpec[1].y > 0.5;
    float coverage = 0.0, glow = 0.0, t = fx;
#if AMBIENT_SPECTRUM == 0 || AMBIENT_SPECTRUM == 3
    if (style == 0)
    {
        float pitch = rw / float (n);
        int i = int (floor (fx * float (n)));
        for (int j = i - 1; j <= i + 1; ++j)
        {
            if (j < 0 || j > n - 1)
                continue;
            float hb = max (2.0, rh * ambientLevel (j));
            vec2 centre = vec2 (rx + (float (j) + 0.5) * pitch, mirrored ? ry + rh / 2.0 : bottom - hb / 2.0);
            vec2 halfSize = vec2 (0.36 * pitch, hb / 2.0);
            float r = min (0.36 * pitch, 3.0);
            vec2 q = abs (p - centre) - halfSize + r;
            float d = length (max (q, 0.0)) + min (max (q.x, q.y), 0.0) - r;
            coverage = max (coverage, ambientEdge (d));
            glow = max (glow, d > 0.0 ? exp (-d / m) : 0.0);
        }
    }
#endif
#if AMBIENT_SPECTRUM == 1 || AMBIENT_SPECTRUM == 3
    if (style == 1)
    {
        if (fx >= 0.0 && fx <= 1.0)
        {
            float pos = clamp (fx, 0.0, 1.0) * float (n) - 0.5;
            float jf = floor (pos);
            int j = int (jf);
            float f = ambientSmooth (pos - jf);
            float level = ambientLevel (j) + f * (ambientLevel (j + 1) - ambientLevel (j));
            float a = rh * level;
            float dist, fill = 0.0;
            if (! mirrored)
            {
                float yl = bottom - max (a, 1.0);
                dist = abs (p.y - yl);
                if (p.y > yl && p.y < bottom)
                    fill = 0.1 + 0.3 * (1.0 - (p.y - yl) / max (a, 1.0));
            }
            else
            {
                float middle = ry + rh / 2.0, spread = max (a / 2.0, 1.0);
                dist = min (abs (p.y - (middle - spread)), abs (p.y - (middle + spread)));
                if (abs (p.y - middle) < spread)
                    fill = 0.3;
            }
            coverage = max (fill, 1.0 - ambientSmooth (clamp (dist - 1.0 - 0.02 * rh, 0.0, 1.0)));
            glow = exp (-max (dist - 1.5 - 0.02 * rh, 0.0) / m);
        }
    }
#endif
#if AMBIENT_SPECTRUM == 2 || AMBIENT_SPECTRUM == 3
    if (style == 2)
    {
        vec2 centre = vec2 (rx + rw / 2.0, ry + rh / 2.0);
        float r0 = min (rw, rh);
        vec2 d = p - centre;
        float r = length (d);
        float u = abs (atan (d.x, -d.y)) / ambientPi;
        int j = int (floor (float (n) * u));
        float bl = max (0.18 * r0 * ambientLevel (j), 1.5);
        float delta = abs (fract (float (n) * u) - 0.5) * ambientPi / float (n);
        float hw = 0.35 * 0.32 * ambientPi * r0 / float (n);
        float sd = max (max (delta * r - hw, r - (0.32 * r0 + bl)), 0.32 * r0 - r);
        coverage = max (ambientEdge (sd), 0.7 * (1.0 - ambientSmooth (clamp (abs (r - 0.32 * r0 + 2.0) - 0.5, 0.0, 1.0))));
        glow = exp (-max (sd, 0.0) / m);
        t = u;
    }
#endif
    vec3 c = amSpec[2].rgb + (amSpec[3].rgb - amSpec[2].rgb) * clamp (t, 0.0, 1.0);
    float k = clamp (coverage, 0.0, 1.0);
    colour = colour + k * amSpec[1].w * (c - colour);
    return colour + c * glow * amSpec[2].w * amSpec[1].w * 0.45 * (1.0 - k);
}

// Before the camera: the under layer, the leaks behind and a spectrum behind.
vec3 ambientBehind (vec3 colour, vec2 p, vec2 size)
{
    if (amLayers.x > 0.5)
    {
        vec4 under = textureLod (amUnder, p / size, 0.0);
        colour = colour * (1.0 - under.a) + under.rgb;
    }
    colour = ambientLeaks (colour, p, size, true, 0.0);
    if (amSpec[1].z <= 0.5)
        colour = ambientSpectrum (colour, p, size);
    return clamp (colour, 0.0, 1.0);
}

// After the camera (its alpha here): the over layers cleared where it is, the leaks in front and a
// spectrum in front.
vec3 ambientInFront (vec3 colour, vec2 p, vec2 size, float cameraAlpha)
{
    if (amLayers.y > 0.5)
    {
        vec4 over = textureLod (amOver0, p / size, 0.0);
        float w = 1.0 - cameraAlpha * amClear.x;
        colour = colour * (1.0 - over.a * w) + over.rgb * w;
    }
    if (amLayers.z > 0.5)
    {
        vec4 over = textureLod (amOver1, p / size, 0.0);
        float w = 1.0 - cameraAlpha * amClear.y;
        colour = colour * (1.0 - over.a * w) + over.rgb * w;
    }
    colour = ambientLeaks (colour, p, size, false, cameraAlpha);
    if (amSpec[1].z > 0.5)
        colour = ambientSpectrum (colour, p, size);
    return clamp (colour, 0.0, 1.0);
}

// In stage frames, after the bursts: the over layers, the leaks in front and a spectrum in front.
vec3 ambientOnStage (vec3 colour, vec2 p, vec2 size)
{
    return ambientInFront (clamp (colour, 0.0, 1.0), p, size, 0.0);
}
)";
} // namespace

// Returns a copy of the source with the ambient rules added, leaving the caller's text as it was.
// The rules only define functions and declare the block and samplers, so the shader itself has to
// call ambientBehind before it lays the camera on top and ambientInFront after it, or
// ambientOnStage in stage frames. Both clamp their result to 0..1, which the leaks rely on: their
// screen blend 1 - (1 - colour) * (1 - light) turns 0.5 and 0.5 into 0.75 and can't pass 1 as long
// as both inputs are within the range.
std::string withAmbientRules (const std::string& source)
{
    auto text = source;
    // GLSL wants #version ahead of everything but comments and white space, so the rules go in
    // after the first line and not at the front. Without the npos test, npos + 1 would wrap to 0
    // and put them before it.
    const auto lineEnd = text.find ('\n');
    // AMBIENT is defined ahead of the rest so that the shader's later lines can test it. The rules
    // fill in AMBIENT_LEAKS and AMBIENT_SPECTRUM only where these are not yet defined, so a
    // variant has to place its own values between the #version line and this text. With the
    // defaults, leaks and every spectrum style are compiled in and the uniform values choose at
    // run time.
    text.insert (lineEnd == std::string::npos ? text.size() : lineEnd + 1,
                 std::string ("#define AMBIENT 1\n") + ambientRulesSource);
    // In the spectrum, levels are packed four to a vec4, so band 13 is read from amBands[3][1],
    // and indices are held to 0..47. The band count in amSpec[3].w is a divisor and must be at
    // least 1. Style 0 also looks at the bars on either side, since their glow reaches past their
    // own slot. Style 2 measures its angle from the top down both sides, so the left and right
    // halves show the same bands. The glow is scaled by 1 - coverage to keep it off the shape
    // itself.
    return text;
}

// Adds two particle sources outright and derives the ambient versions only from entries that
// exist; a missing composite or stage is passed over without an error. The plain entries stay in
// the map unchanged, for frames without ambient effects.
void addAmbientShaderSources (std::map<std::string, std::string>& sources)
{
    // The four strip corners come from the two low bits of gl_VertexID, so no vertex data is
    // needed: vertex 1 is (1, -1), vertex 2 is (-1, 1), each times the half size in b.xy.
    // Positions count in render heights on both axes, which keeps shapes undistorted at any
    // aspect: on 1080 by 1920, x 0.28125 becomes 0.28125 * 1920 / 1080 = 0.5, the middle. The
    // offset is passed on before rotation, so the pixel shader works in the shape's own upright
    // frame.
    sources["particleVertex"] = particleVertexSource;
    // edgeOf is 1 up to distance 0 and falls smoothly to 0 at its width; e, 1.5 / height, makes
    // that an edge of about one and a half pixels at any render size. A kind with no branch, such
    // as 7, keeps coverage 0 and leaves the layer as it is. Kinds 3 and 4 squash the shape by b.w
    // and divide by it, so it must not be 0; the edge widens as b.w shrinks. Colour is multiplied
    // by alpha here, as the blend function of the particle pass expects.
    sources["particlePixel"] = particlePixelSource;
    // In composite frames the over layers give way to the camera by w = 1 - cameraAlpha * amClear:
    // alpha 1 with a clear of 1 hides the particle, a clear of 0.5 leaves half of it. Colour and
    // alpha are both scaled by w because the layers are premultiplied; scaling just one would
    // darken or brighten the picture beneath.
    if (auto composite = sources.find ("composite"); composite != sources.end())
        sources["ambientComposite"] = withAmbientRules (composite->second);
    // Stage frames go through ambientOnStage, which passes a camera alpha of 0, so nothing is
    // cleared around the camera. It reads only the over layers, the leaks in front and a spectrum
    // in front, which matches the particle pass leaving out layer 0 for them.
    if (auto stage = sources.find ("stage"); stage != sources.end())
        sources["stageAmbient"] = withAmbientRules (stage->second);
}
} // namespace mrcam::lx

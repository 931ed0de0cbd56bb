/*
 * Holds the GLSL text of the fragment shader that paints a whole stage frame in one pass, and
 * joins it into one source. The head declares the uniform blocks, samplers and helpers, cameraAt
 * corrects and masks the camera, and main paints from back to front into one colour. The uniform
 * values come from the blocks that StageConstants.cpp fills, so a change to a block's layout has
 * to be made on both sides. main sets the globals A, T, Hpx and pulse first, and the rim values
 * before the seats, because the helpers read them without taking them as parameters.
 */
#include "camera/linux/StageShader.h"

namespace mrcam::lx
{
namespace
{
// Positions are in rows from the top (texture order); X is the horizontal position in heights.
// A software rasteriser runs every branch a shader holds, so variants leave out what a frame does
// not draw: NO_DETAIL (quality levels above 0), NO_SEATS, NO_BURSTS, NO_PICTURES.
const char* const sourceHead = R"(#version 430 core
layout (std140, binding = 0) uniform Params
{
    vec4 pOut, pCam, pCamRot, pCover, pBg, pBg2, pFlags, pKey, pKey2, pGains, pAdjust, pPerson;
};
struct Sticker { vec4 a; vec4 b; };
layout (std140, binding = 1) uniform Stickers { Sticker st[16]; };
layout (std140, binding = 5) uniform StageParams
{
    vec4 qOut;
    vec4 qMat[15];
    vec4 qHinv[3];
    vec4 qLed, qCrop, qCamf, qLook, qLook2, qBeat, qFx, qFloor, qCrowd, qCrowdOn, qLedAvg;
    vec4 qPal[11];
    vec4 qBurst[4];
};
struct Seat { vec4 a, b, c, d, e, f, g; };
layout (std140, binding = 6) uniform Seats { Seat seat[24]; };
layout (binding = 0) uniform sampler2D cam;
layout (binding = 1) uniform sampler2D bg;
layout (binding = 2) uniform sampler2D drawnMask;
layout (binding = 3) uniform sampler2D person;
layout (binding = 4) uniform sampler2D pictures[16];
layout (binding = 26) uniform sampler2D camMip;
layout (binding = 27) uniform sampler2D crowd;
out vec4 colour;

float A, T, Hpx, pulse;
vec3 rimColour;
float rimStrength;

float smooth01 (float z)
{
    z = clamp (z, 0.0, 1.0);
    return z * z * (3.0 - 2.0 * z);
}

float hash (float a, float b)
{
    return fract (sin (127.1 * a + 311.7 * b) * 43758.55);
}

float noise (vec2 p)
{
    vec2 i = floor (p);
    vec2 f = fract (p);
    f = f * f * (3.0 - 2.0 * f);
    float a = hash (i.x, i.y), b = hash (i.x + 1.0, i.y), c = hash (i.x, i.y + 1.0), d = hash (i.x + 1.0, i.y + 1.0);
    return mix (mix (a, b, f.x), mix (c, d, f.x), f.y);
}

vec2 stagePos (int k, vec2 uv)
{
    vec3 p = vec3 (uv, 1.0);
    return vec2 (dot (qMat[3 * k].xyz, p), dot (qMat[3 * k + 1].xyz, p));
}

float boxDistance (vec2 p, vec2 size)
{
    vec2 q = abs (p) - size;
    return length (max (q, 0.0)) + min (max (q.x, q.y), 0.0);
}

float segmentDistance (vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float t = clamp (dot (p - a, ab) / max (dot (ab, ab), 1e-8), 0.0, 1.0);
    return length (p - a - t * ab);
}

)";

const char* const sourceRest = R"(

// The camera's texture position for a wall position.
vec2 wallCamera (vec2 w)
{
    vec2 k = clamp (w, 0.0, 1.0) * qCrop.zw + qCrop.xy;
    if (qCamf.y > 0.5)
        k.x = 1.0 - k.x;
    return k;
}

// The wall position of a layer-1 position; z > 0 when in front.
vec3 wallOf (vec2 p)
{
    vec3 h = vec3 (p, 1.0);
    float z = dot (qHinv[2].xyz, h);
    return vec3 (vec2 (dot (qHinv[0].xyz, h), dot (qHinv[1].xyz, h)) / z, z);
}

bool onWall (vec3 w)
{
    return w.z > 0.0 && all (greaterThanEqual (w.xy, vec2 (0.0))) && all (lessThanEqual (w.xy, vec2 (1.0)));
}

// The wall's backdrop with the camera, before its look.
vec3 wallContent (vec2 w)
{
    float m = 0.5 + 0.15 * sin (0.4 * T);
    float d = (w.x + w.y) / 2.0;
    vec3 c = d < m ? mix (qPal[8].rgb, qPal[9].rgb, d / m) : mix (qPal[9].rgb, qPal[10].rgb, (d - m) / (1.0 - m));
    if (fract (9.0 * w.x - 0.45 * T) <= 0.05)
        c += 0.25;
    if (qCamf.x > 0.5)
    {
        vec4 k = cameraAt (wallCamera (w));
        c = qCamf.z > 0.5 ? mix (c, k.rgb, k.a) : k.rgb;
    }
    return c;
}

float cov (float sd, float e)
{
    return clamp (0.5 - sd / e, 0.0, 1.0);
}

vec3 drawSeat (vec3 c, vec2 P, int i)
{
    Seat s = seat[i];
    float z = max (s.a.z, 0.00001);
    vec2 l = vec2 (P.x - s.a.x * A, P.y - s.a.y) / z;
    float e = (1.3 / Hpx) / z;
    float vis = s.a.w;
    if (vis > 0.01 && abs (l.x) < 110.0 && l.y > -170.0 && l.y < 70.0)
    {
        vec3 shirt = 0.32 * s.b.rgb;
        if (s.b.w > 0.5)
            c += max (1.0 - length (l - vec2 (0.0, -10.0)) / 90.0, 0.0) * vec3 (0.343, 0.28, 0.028) * vis;
        if (s.c.w > 0.5)
            for (int side = 0; side < 2; ++side)
            {
                vec2 shoulder = vec2 (side == 0 ? -30.0 : 30.0, 0.0);
                vec2 hand = side == 0 ? s.e.xy : s.e.zw;
                c = mix (c, shirt, cov (segmentDistance (l, shoulder, hand) - 5.5, e) * vis);
                float dh = length (l - hand);
                c = mix (c, vec3 (0.24096, 0.17312, 0.13312), cov (dh - 6.5, e) * vis);
                if (l.y <= hand.y)
                    c = mix (c, rimColour, (1.0 - cov (dh - 5.3, e)) * cov (dh - 6.5, e) * rimStrength * vis);
            }
        vec2 p = vec2 (l.x, l.y - 14.0);
        float k0 = length (p / vec2 (46.0, 34.0));
        float k1 = length (p / vec2 (2116.0, 1156.0));
        float sd = max (p.y, k0 * (k0 - 1.0) / max (k1, 1e-8));
        c = mix (c, shirt, cov (sd, e) * vis);
        if (l.y <= 2.0)
            c = mix (c, rimColour, (1.0 - cov (sd + 2.0, e)) * cov (sd, e) * rimStrength * vis);
        c = mix (c, vec3 (0.07264, 0.0528, 0.04256), cov (boxDistance (l - vec2 (0.0, -18.0), vec2 (8.0)), e) * vis);
        float r = length (l - vec2 (0.0, -36.0));
        c = mix (c, s.c.rgb, cov (r - 22.0, e) * vis);
        if (l.y <= -44.0)
            c = mix (c, rimColour, (1.0 - cov (r - 20.0, e)) * cov (r - 22.0, e) * rimStrength * vis);
        if (s.d.w > 0.0)
        {
            c = mix (c, vec3 (0.13), cov (segmentDistance (l, s.f.xy, s.f.zw) - 2.0, e) * vis);
            float t = segmentDistance (l, mix (s.f.xy, s.f.zw, 0.55), s.f.zw) - 3.0;
            c = mix (c, s.d.rgb, cov (t, e) * s.d.w * vis);
            c += exp (-max (t, 0.0) / (5.0 + 14.0 * s.g.z)) * s.d.rgb * 0.45 * s.g.z * vis;
        }
    }
    vec2 m = vec2 (P.x - s.g.x * A, P.y - s.g.y) / z - vec2 (0.0, 38.0);
    if (abs (m.x) < 45.0 && abs (m.y) < 36.0)
    {
        c = mix (c, qPal[3].rgb, cov (boxDistance (m, vec2 (24.0, 16.0)) - 14.0, e));
        if (abs (m.x) <= 34.0 && m.y >= -29.0 && m.y <= -26.0)
            c = mix (c, qLedAvg.rgb, qLook2.w > 0.5 ? 0.28 : 0.08);
    }
    return c;
}

// The records of a group whose figure or chair covers the pixel, drawn in order: a software
// rasteriser runs the whole figure for every record a loop visits, so the loop visits only those.
vec3 drawSeats (vec3 c, vec2 P, int first, int end)
{
    if (end <= first || P.y < seat[first].g.y - 190.0 * seat[first].a.z)
        return c;
    int near[8];
    int n = 0;
    for (int i = first; i < end; ++i)
    {
        float z = max (seat[i].a.z, 0.00001);
        vec2 l = vec2 (P.x - seat[i].a.x * A, P.y - seat[i].a.y) / z;
        vec2 m = vec2 (P.x - seat[i].g.x * A, P.y - seat[i].g.y) / z - vec2 (0.0, 38.0);
        bool figure = seat[i].a.w > 0.01 && abs (l.x) < 110.0 && l.y > -170.0 && l.y < 70.0;
        bool chair = abs (m.x) < 45.0 && abs (m.y) < 36.0;
        if ((figure || chair) && n < 8)
        {
            near[n] = i;
            ++n;
        }
    }
    for (int j = 0; j < n; ++j)
        c = drawSeat (c, P, near[j]);
    return c;
}

void main()
{
    vec2 uv = gl_FragCoord.xy / qOut.xy;
    A = qOut.z;
    T = qOut.w;
    Hpx = qOut.y;
    bool full = qFx.y < 0.5;
    pulse = qBeat.w > 0.5 ? qBeat.x : 0.0;
    vec3 c;

    // The venue.
    vec2 P0 = stagePos (0, uv);
    vec2 V = vec2 (P0.x * A, P0.y);
    if (qFloor.w > 0.5)
        c = textureLod (bg, P0 * pBg.xy + pBg.zw, 0.0).rgb * 0.85;
    else
    {
        float y = P0.y;
        c = y < 0.45 ? mix (qPal[0].rgb, qPal[1].rgb, smooth01 (y / 0.45))
                     : mix (qPal[1].rgb, qPal[0].rgb, smooth01 ((y - 0.45) / 0.55));
        int style = int (qFloor.z + 0.5);
        if (style == 2 && y < 0.16)
        {
            vec2 ij = floor (40.0 * V);
            float h0 = hash (ij.x, ij.y);
            if (h0 > 0.82)
            {
                vec2 star = vec2 (ij.x + 0.25 + 0.5 * hash (ij.x + 3.1, ij.y + 3.1),
                                  ij.y + 0.25 + 0.5 * hash (ij.x + 7.7, ij.y + 7.7)) / 40.0;
                float b = 0.25 + 0.5 * (0.5 + 0.5 * sin (40.0 * h0 + 2.0 * T));
                c += 0.7 * b * smooth01 ((0.0022 - distance (V, star)) / 0.0022);
            }
        }
        if (style == 1)
        {
            float k = roundEven ((P0.x - 0.06) / 0.11);
            vec2 bulb = vec2 ((0.06 + 0.11 * k) * A, 0.04 + 0.012 * sin (k));
            float f = max (1.0 - distance (V, bulb) / 0.027, 0.0);
            c += vec3 (0.9405, 0.855, 0.513) * f * f;
        }
        if (y > 0.055 && y < 0.0654)
            c = vec3 (0.043, 0.051, 0.078);
    }

    // Beams.
    {
        int bar = int (floor (qBeat.z + 0.5));
        float strength = clamp (0.28 + 0.35 * pulse + 0.25 * qBeat.y, 0.0, 0.85);
        const float fixtureX[6] = float[6] (0.15, 0.27, 0.5, 0.62, 0.85, 0.97);
        const float speed[6] = float[6] (0.5, 0.5, 0.67, 0.67, 0.84, 0.84);
        const float phase[6] = float[6] (0.0, 2.0, 1.0, 3.0, 2.0, 4.0);
        const int shift[6] = int[6] (0, 1, 1, 2, 2, 0);
        float r = (5.0 + 2.0 * pulse) / 960.0;
#ifdef NO_DETAIL
        for (int i = 0; i < 6; i += 2)
#else
        for (int i = 0; i < 6; ++i)
#endif
        {
            if (! full && (i % 2) == 1)
                continue;
            vec3 pal = qPal[4 + ((bar + shift[i]) % 3 + 3) % 3].rgb;
            float a = 0.45 * sin (speed[i] * T + phase[i]) + ((i % 2) == 0 ? -0.2 : 0.2);
            vec2 d = V - vec2 (fixtureX[i] * A, 0.06);
            float along = d.y * cos (a) - d.x * sin (a);
            float across = d.x * cos (a) + d.y * sin (a);
            if (along > 0.0 && along < 0.78)
            {
                float w = (4.0 + 87.18 * along) / 960.0;
                float e = smooth01 ((w - abs (across)) / (0.6 * w));
                c += 0.5 * e * (1.0 - along / 0.78) * strength * pal;
            }
            c += smooth01 (1.0 - length (d) / r) * (0.7 + 0.3 * pulse) * pal;
        }
    }

    // The floor.
    vec2 P1 = stagePos (1, uv);
    if (P1.y >= qFloor.x && P1.y <= qFloor.y)
    {
        float f = (P1.y - qFloor.x) / max (qFloor.y - qFloor.x, 1e-6);
        c = mix (qPal[2].rgb, vec3 (0.02, 0.024, 0.04), f);
#ifndef NO_DETAIL
        if (full && qLook2.x > 0.0)
        {
            vec3 w = wallOf (vec2 (P1.x, 2.0 * qFloor.x + 0.035 - P1.y));
            if (onWall (w))
            {
                vec3 seen = qCamf.w > 0.5 ? textureLod (camMip, wallCamera (w.xy), 2.5).rgb : wallContent (w.xy);
                c = mix (c, seen * qLook.w, (1.0 - f) * qLook2.x * 0.9);
            }
        }
#endif
        if (P1.y >= qFloor.y - 0.003125)
        {
            float i = floor (P1.x * 18.0);
            if (abs (P1.x - (i + 0.5) / 18.0) <= 1.0 / 90.0)
            {
                float k = (0.25 + 0.4 * (0.5 + 0.5 * sin (0.7 * i + 4.0 * T))) * (qBeat.w > 0.5 ? qBeat.x + 0.5 : 0.9);
                c = mix (c, 0.392 + 0.6 * qLedAvg.rgb, clamp (k, 0.0, 1.0));
            }
        }
    }

    // The LED wall and around it.
    vec3 w = wallOf (P1);
    if (onWall (w))
    {
        vec3 v = wallContent (w.xy) * qLook.w;
        float L = dot (v, vec3 (0.2126, 0.7152, 0.0722));
        v = L + 1.12 * (v - L);
        v = (v - 0.5) * 1.05 + 0.5;
        float cell = min (qOut.x, qOut.y) / 135.0;
        float dark = 0.0;
        if (fract (w.y * qLed.w / cell) >= 0.75)
            dark += 0.405 * qLook.y;
        if (fract (w.x * qLed.z / cell) >= 0.75)
            dark += 0.35 * qLook.z;
        v *= 1.0 - dark;
        float band = (w.y - (1.4 * fract (0.15 * T) - 0.2)) * 16.667;
        v += 0.09 * qLook.y * exp (-band * band);
        c = clamp (v, 0.0, 1.0);
    }
    else if (w.z > 0.0)
    {
        vec2 o = vec2 (max (-w.x, 0.0) + max (w.x - 1.0, 0.0), max (-w.y, 0.0) + max (w.y - 1.0, 0.0));
        if (o.x <= qLed.x && o.y <= qLed.y)
            c = max (o.x / qLed.x, o.y / qLed.y) >= 0.85 ? vec3 (0.16064, 0.16666, 0.18386) : vec3 (0.024, 0.031, 0.051);
        else if (qLook.x > 0.0)
        {
            float e = length (vec2 (o.x * qLed.z, o.y * qLed.w)) / Hpx;
            vec3 g = qLedAvg.rgb;
#ifndef NO_DETAIL
            if (full && qCamf.w > 0.5)
            {
                g = textureLod (camMip, wallCamera (w.xy), 5.0).rgb;
                if (qCamf.z > 0.5)
                    g = 0.5 * g + 0.5 * qPal[9].rgb;
            }
#endif
            c += g * qLook.w * 0.8 * qLook.x * (0.85 * exp (-33.33 * e) + 0.4 * exp (-100.0 * e));
        }
    }

#ifndef NO_DETAIL
    // Lasers.
    if (full && qLook2.y > 0.0)
    {
        vec2 Q = vec2 (P1.x * A, P1.y);
        for (int side = 0; side < 2; ++side)
        {
            vec2 S = side == 0 ? vec2 (-0.02 * A, 0.06) : vec2 (1.02 * A, 0.06);
            float centre = side == 0 ? 1.193804 + 0.35 * sin (0.55 * T) : 1.947786 - 0.35 * sin (0.55 * T + 2.1);
            vec2 d = Q - S;
            float len = length (d);
            if (abs (atan (d.y, d.x) - centre) > 0.3 + 6.0 / (960.0 * max (len, 0.01)))
                continue;
            for (int k = 0; k < 6; ++k)
            {
                float a = centre + (float (k) - 2.5) * 0.07;
                float sa = sin (a), ca = cos (a);
                if (d.x * ca + d.y * sa <= 0.0)
                    continue;
                float q = 960.0 * abs (d.x * sa - d.y * ca);
                c += (0.18 + 0.12 * sin (3.0 * T + float (k))) * qPal[7].rgb * min (2.5 * qLook2.y, 1.0)
                     * (exp (-q * q / 1.4) + 0.3 * exp (-q / 5.0));
            }
        }
    }

    // Smoke.
    if (full && qLook2.z > 0.0)
    {
        vec2 P2 = stagePos (2, uv);
        float X = P2.x * A, y = P2.y;
        float w1 = noise (vec2 (4.0 * X + 0.04 * T, 5.0 * y));
        float w2 = noise (vec2 (9.0 * X - 0.07 * T, 9.0 * y + 0.02 * T));
        float w3 = noise (vec2 (3.0 * X + 0.09 * T, 8.0 * y));
        float m = smooth01 ((y - 0.58) / 0.08) * smooth01 ((0.8 - y) / 0.1);
        float s = qLook2.z * (0.4 * (0.6 * w1 + 0.4 * w2) * (0.35 + 0.15 * qBeat.y) + 0.35 * m * w3);
        c = 1.0 - (1.0 - c) * (1.0 - s * vec3 (0.9, 0.92, 1.0));
    }
#endif

    // The audience.
    rimColour = min (1.3 * qLedAvg.rgb + 40.0 / 255.0, vec3 (1.0));
    rimStrength = qLook2.w > 0.5 ? 0.85 : 0.25;
    int seatCount = int (qFx.z + 0.5), backRows = int (qFx.w + 0.5);
    vec2 P3 = stagePos (3, uv);
    vec2 B = vec2 (P3.x * A, P3.y);
    if (qCrowdOn.x > 0.5)
    {
        vec2 q = (P3 - qCrowd.xy) / (qCrowd.zw - qCrowd.xy);
        if (all (greaterThanEqual (q, vec2 (0.0))) && all (lessThanEqual (q, vec2 (1.0))))
        {
            vec3 picture = textureLod (crowd, vec2 (q.x, q.y / 2.0), 0.0).rgb;
            float matte = textureLod (crowd, vec2 (q.x, 0.5 + q.y / 2.0), 0.0).g;
            c = mix (c, picture, matte);
        }
    }
#ifndef NO_SEATS
    else
        c = drawSeats (c, B, 0, backRows);
    vec2 P4 = stagePos (4, uv);
    c = drawSeats (c, vec2 (P4.x * A, P4.y), backRows, seatCount);
#endif

    // The light spill.
    if (qLook2.w > 0.5 && uv.y > 0.72)
    {
        float t = uv.y - 0.72;
        c = mix (c, qLedAvg.rgb * (1.0 - t / 0.28), 0.08 + t * 0.27 / 0.28);
    }

    // Bursts.
#ifndef NO_BURSTS
    for (int b = 0; b < 4; ++b)
    {
        int kind = int (qBurst[b].x);
        float age = qBurst[b].y, r = qBurst[b].z;
        if (kind == 1 && age < 5.0)
        {
            float i = floor (B.x / 0.03);
            for (int j = 0; j < 3; ++j)
            {
                float h1 = hash (i, r + float (j)), h2 = hash (i + 17.0, r + 3.0 * float (j));
                vec2 centre = vec2 (0.03 * (i + 0.5) + 0.008 * sin (6.0 * h1 + 2.0 * age),
                                    -0.05 - 0.3 * h1 + age * (0.22 + 0.18 * h2));
                float phi = 6.0 * h1 + 3.0 * age;
                vec2 d = B - centre;
                vec2 rd = vec2 (d.x * cos (phi) - d.y * sin (phi), d.y * cos (phi) + d.x * sin (phi));
                vec3 piece = 0.6 * qPal[4 + int (floor (3.0 * h2)) % 3].rgb;
                if (h1 >= 0.5)
                    piece += vec3 (0.34, 0.1, 0.14);
                float sd = boxDistance (rd, vec2 (0.006, 0.0035));
                c = mix (c, piece, clamp (0.5 - sd * Hpx / 1.3, 0.0, 1.0) * clamp (4.5 - age, 0.0, 1.0));
            }
        }
        else if (kind == 2 && age < 2.6)
        {
            float i = floor (B.x / 0.04);
            for (int j = 0; j < 2; ++j)
            {
                float h = j == 0 ? hash (i, r) : hash (i, r + 1.0);
                if ((j == 0 ? h : hash (i, r + 13.0)) > 0.65)
                    continue;
                float g = j == 0 ? hash (i + 5.0, r) : hash (i + 5.0, r + 7.0);
                vec2 spark = vec2 (0.04 * (i + 0.5) + 0.02 * (h - 0.5), 0.86 + 0.05 * g - age * (0.06 + 0.08 * h));
                float d = distance (B, spark);
                c += (smooth01 ((0.004 - d) / 0.004) + 0.5 * exp (-125.0 * d)) * qPal[4 + int (floor (3.0 * h)) % 3].rgb
                     * clamp (1.6 - 0.7 * age, 0.0, 1.0);
            }
        }
    }

#endif

#ifdef AMBIENT
    c = ambientOnStage (c, gl_FragCoord.xy, pOut.xy);
#endif

    // The strobe flash.
    c = clamp (c + 0.6 * qFx.x * (1.0 - c), 0.0, 1.0);

    // Picture layers and name tags, all in front.
    vec2 p = gl_FragCoord.xy;
    int count = int (pOut.z + 0.5);
#ifndef NO_PICTURES
    for (int i = 0; i < count; ++i)
    {
        vec2 d = p - st[i].a.xy;
        vec2 local = vec2 (d.x * st[i].b.x - d.y * st[i].b.y, d.x * st[i].b.y + d.y * st[i].b.x) / (2.0 * st[i].a.zw) + 0.5;
        if (any (lessThan (local, vec2 (0.0))) || any (greaterThan (local, vec2 (1.0))))
            continue;
        vec4 s = textureLod (pictures[i], local, 0.0);
        c = c * (1.0 - s.a * st[i].b.z) + s.rgb * st[i].b.z;
    }
#endif
    colour = vec4 (c, 1.0);
}
)";
} // namespace

// The key is measured on the raw colour, before gains and adjustments, so grading does not shift
// what is cut out. A person value of 1 replaces the drawn mask, while 2 keeps the larger of both.
// Alpha is 0 up to the key distance pKey.z and rises smoothly over pKey.w: with both at 0.1, a
// distance of 0.15 gives 0.5. Spill removal pulls the key channel down to the larger of the
// others, so at full strength 0.8 beside 0.5 becomes 0.5. The returned colour is not multiplied by
// alpha; wallContent applies alpha only for content 1.
const char* const cameraAtSource = R"(
// The camera at k with its coverage, person mask, key and corrections (rgb, alpha).
vec4 cameraAt (vec2 k)
{
    vec3 rgb = textureLod (cam, k, 0.0).rgb;
    float alpha = textureLod (drawnMask, k, 0.0).r;
    if (pPerson.x > 0.5)
    {
        float m = textureLod (person, k, 0.0).r;
        alpha = pPerson.x > 1.5 ? max (m, alpha) : m;
    }
    if (pFlags.z > 0.5)
    {
        float y = dot (rgb, vec3 (0.2126, 0.7152, 0.0722));
        vec2 e = vec2 ((rgb.b - y) * 0.5389093, (rgb.r - y) * 0.6350012) - pKey.xy;
        float f = clamp ((length (e) - pKey.z) / max (pKey.w, 0.001), 0.0, 1.0);
        f = f * f * (3.0 - 2.0 * f);
        alpha *= f;
        int ch = int (pKey2.y + 0.5);
        float v = rgb[ch];
        float others = max (rgb[(ch + 1) % 3], rgb[(ch + 2) % 3]);
        rgb[ch] = v + pKey2.x * (min (v, others) - v);
    }
    rgb *= pGains.rgb;
    rgb *= 1.0 + 0.45 * pAdjust.x;
    rgb.r *= 1.0 + 0.12 * pAdjust.y;
    rgb.b *= 1.0 - 0.12 * pAdjust.y;
    float l = dot (rgb, vec3 (0.2126, 0.7152, 0.0722));
    rgb = l + (1.0 + pAdjust.z) * (rgb - l);
    rgb = clamp ((rgb - 0.5) * (1.0 + 0.5 * pAdjust.w) + 0.5, 0.0, 1.0);
    return vec4 (rgb, alpha);
}
)";

// Returns a fresh string on each call, with none of the variant switches defined, so as it stands
// it is the full shader. GLSL requires the version directive to come before any other code, so a
// define for a variant has to go after that first line, not in front of the text.
std::string stageShaderSource()
{
    // The order matters because GLSL needs names declared before use: cameraAt reads the samplers
    // and Params block of the head, and wallContent in the last piece calls cameraAt.
    return std::string (sourceHead) + cameraAtSource + sourceRest;
}
} // namespace mrcam::lx

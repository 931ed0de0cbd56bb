/*
 * Maps points through 3x3 projective matrices, inverts them and builds the one that fits the unit
 * square to a quad. Inverting the result of squareToQuad gives the way back from the quad to the
 * square.
 */
#include "camera/Homography.h"

#include <cmath>

namespace mrcam
{
juce::Point<float> Homography::map (juce::Point<float> p) const
{
    const float w = m[6] * p.x + m[7] * p.y + m[8];
    if (std::abs (w) <= 1e-9f)
        return {};
    return { (m[0] * p.x + m[1] * p.y + m[2]) / w, (m[3] * p.x + m[4] * p.y + m[5]) / w };
}

// The cofactors of the first row serve both the determinant and the first column of the result.
// Scaling by 2 in x and y has det 4 and c00 2, so the first entry becomes 2 * 0.25 = 0.5.
Homography Homography::inverted() const
{
    const float a = m[0], b = m[1], c = m[2];
    const float d = m[3], e = m[4], f = m[5];
    const float g = m[6], h = m[7], i = m[8];
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float det = a * c00 + b * c01 + c * c02;
    if (std::abs (det) < 1e-12f)
        return {};
    const float s = 1.0f / det;
    Homography r;
    r.m = { c00 * s, (c * h - b * i) * s, (b * f - c * e) * s,
            c01 * s, (a * i - c * g) * s, (c * d - a * f) * s,
            c02 * s, (b * g - a * h) * s, (a * e - b * d) * s };
    return r;
}

Homography Homography::squareToQuad (const std::array<juce::Point<float>, 4>& p)
{
    // dx3 and dy3 are 0 for a parallelogram, which makes g and h 0 and the transform affine. The
    // quad (0,0), (2,0), (2,2), (0,2) has den -4 and gives a plain scale by 2.
    const float dx1 = p[1].x - p[2].x, dx2 = p[3].x - p[2].x, dx3 = p[0].x - p[1].x + p[2].x - p[3].x;
    const float dy1 = p[1].y - p[2].y, dy2 = p[3].y - p[2].y, dy3 = p[0].y - p[1].y + p[2].y - p[3].y;
    float den = dx1 * dy2 - dx2 * dy1;
    // Keeps the division finite when the edges meeting at p2 are parallel or one has no length.
    if (std::abs (den) < 1e-9f)
        den = 1e-9f;
    const float g = (dx3 * dy2 - dx2 * dy3) / den;
    const float h = (dx1 * dy3 - dx3 * dy1) / den;
    Homography r;
    r.m = { p[1].x - p[0].x + g * p[1].x, p[3].x - p[0].x + h * p[3].x, p[0].x,
            p[1].y - p[0].y + g * p[1].y, p[3].y - p[0].y + h * p[3].y, p[0].y,
            g, h, 1.0f };
    return r;
}
} // namespace mrcam

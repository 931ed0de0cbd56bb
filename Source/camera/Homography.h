#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace mrcam
{
// A 3x3 projective transform, row-major (m00 m01 m02 / m10 m11 m12 / m20 m21 m22).
struct Homography
{
    std::array<float, 9> m { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };

    // The point through the transform with its perspective divide; (0, 0) where w is about 0.
    juce::Point<float> map (juce::Point<float> p) const;

    // The inverse from the adjugate; the identity when the matrix is singular.
    Homography inverted() const;

    // The transform that takes the unit square (0,0), (1,0), (1,1), (0,1) onto the quad p0..p3.
    static Homography squareToQuad (const std::array<juce::Point<float>, 4>& p);
};
} // namespace mrcam

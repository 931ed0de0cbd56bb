// The particle field of one ambient effect: particles made anew each frame from hashes of their
// cell, the layer phases and the seed.

#include "camera/AmbientState.h"

#include <algorithm>
#include <cmath>

namespace mrcam
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// AmbientState::simulate() uses the same three depths and the same cell size formula to turn fall
// speed into phase. Change both places together, or the layers fall at the wrong speed.
constexpr std::array<double, 3> layerDepths { 0.25, 0.55, 0.9 };

double fract (double v)
{
    return v - std::floor (v);
}

// Gives a fixed value from 0 up to 1 for a pair of numbers. Because a cell gets the same values
// each frame, its particle keeps its place and look without being stored.
double cellHash (double a, double b)
{
    const double x = fract (0.1031 * a), y = fract (0.103 * b);
    const double e = (x + 33.33) * y + (y + 33.33) * x;
    return fract ((y + e + (e + x)) * (e + x));
}

struct Shape
{
    double across = 0, along = 0, core = 0, shape = 0, angle = 0, alpha = 0;
};
} // namespace

// Walks a grid of cells in three depth layers and appends at most one particle per cell to out.
// All moving values come from the block that simulate() has just filled, so this keeps no state of
// its own.
void AmbientState::emitParticles (AmbientType type, const AmbientEffectBlock& block, const AmbientPreset& preset,
                                  float aspect, int slot, int quality, std::vector<AmbientParticle>& out)
{
    if (type == AmbientType::lightLeak || type == AmbientType::none)
        return;
    const double density = block.a.z, opacity = block.a.w, size = block.b.x, wind = block.b.y, reaction = block.b.w;
    const double fade = block.c0.w, seedPhase = block.c1.w, slow = block.ph.w;
    if (fade * opacity <= 0.0 || density <= 0.0)
        return;

    const auto placement = (AmbientDepth) (int) block.a.y;
    const float additive = preset.glowMode == 1 ? 1.0f : 0.0f;
    const float typeValue = (float) (int) type;
    const double A = aspect;
    const double S = size + 0.5;
    const float layerPhases[3] = { block.ph.x, block.ph.y, block.ph.z };
    const Float4* colours[3] = { &block.c0, &block.c1, &block.c2 };

    for (int i = 0; i < 3; ++i)
    {
        const bool front = i == 2;
        // Reduced quality drops the nearest layer, except for effects that sit wholly behind the
        // person.
        if (front && quality > 0 && placement != AmbientDepth::background)
            continue;
        const double m = layerDepths[(size_t) i];
        // Nearer layers get larger cells: with a cellSize of 0.07 the back layer has 0.052 and the
        // front 0.086. The margin g of 1.5 cells lets particles drift in from outside the frame.
        const double c = (0.75 * m + 0.55) * preset.cellSize;
        const double g = 1.5 * c;
        // Phases only count upwards, so rising effects negate them here.
        const double u = preset.fallSpeed < 0.0f ? -(double) layerPhases[i] : (double) layerPhases[i];
        const double v = 0.3 * c;

        // Row j starts at (j + u) * c. With c = 0.1 and u = 10.25, rows -12 to 1 cover the frame
        // and its margin.
        const auto firstRow = (long) std::floor (-g / c - u), lastRow = (long) std::floor ((g + 1.0) / c - u);
        for (long j = firstRow; j <= lastRow; ++j)
        {
            // The row number is taken modulo 256 because phases wrap at 256. When u falls from 256
            // to 0, the row that was -250 becomes 6, and both hash as 6, so the field doesn't
            // jump. The 31.7 * i term sets the layers apart.
            const double K = 31.7 * i + (double) (j - 256 * (long) std::floor ((double) j / 256.0)) + 0.007 * seedPhase;
            const double B = (u + (double) j) * c;
            // Wind shifts x by y * wind, so the column range moves the other way. The larger shift
            // is at the bottom of the row for positive wind and at its top for negative wind,
            // hence the two cases.
            const auto firstColumn = (long) std::floor ((-g - (wind > 0.0 ? B + c : B) * wind) / c);
            const auto lastColumn = (long) std::floor ((A + g - (wind > 0.0 ? B : B + c) * wind) / c);
            for (long k = firstColumn; k <= lastColumn; ++k)
            {
                const double H = 0.013 * seedPhase + (double) k;
                // Density is the share of cells that hold a particle. Raising it adds particles
                // and leaves those already there in place.
                if (cellHash (H, K) >= density)
                    continue;

                const double hx = cellHash (H + 1.37, K + 1.37);
                const double hy = cellHash (H + 2.71, K + 2.71);
                const double hz = cellHash (H + 4.13, K + 4.13);

                // With depth3d the back layer goes behind the person, the front layer into the
                // effect's own slot, and the middle layer is split about evenly by a hash.
                int depthSlot = slot;
                if (placement == AmbientDepth::background)
                    depthSlot = 0;
                else if (placement == AmbientDepth::depth3d)
                    depthSlot = i == 0 ? 0 : i == 2 ? slot : (cellHash (H + 5.91, K + 5.91) >= 0.5 ? slot : 0);

                // The jitter keeps a particle between 0.15 and 0.85 of its cell, so neighbours
                // don't start out on top of each other.
                double y = (0.7 * hy + (double) j + 0.15 + u) * c;
                double x = (0.7 * hx + (double) k + 0.15) * c + y * wind;
                // Y is the height in cells. Sway and spin follow it instead of time, so they slow
                // down and stop with the fall.
                const double P = twoPi * hz, Y = y / c;

                Shape sh;
                switch (type)
                {
                    case AmbientType::rain:
                        sh.core = (0.4 * size + 0.3) * c * (0.6 * hz + 0.7) * 0.5;
                        sh.shape = (0.0007 * m + 0.0004) * (size + 0.6);
                        sh.across = sh.shape + 0.0015;
                        sh.along = sh.core + 0.0015;
                        // Tilts the streak along the path that the wind shift gives it.
                        sh.angle = std::atan2 (-wind, 1.0);
                        sh.alpha = 0.45 * m + 0.25;
                        break;
                    case AmbientType::snow:
                        sh.core = (1.2 * size + 0.4) * (0.0042 * m + 0.0016);
                        sh.across = sh.along = sh.core + 0.0015;
                        sh.shape = (0.8 * m + 0.25) * sh.core;
                        sh.alpha = 0.5 * m + 0.5;
                        x += 0.25 * c * std::sin (1.3 * Y + P);
                        break;
                    case AmbientType::fireflies:
                    {
                        sh.core = (0.0025 * m + 0.0012) * S;
                        sh.across = sh.along = 12.0 * sh.core;
                        // The slow phase is multiplied by whole numbers, here 5 to 10, so each
                        // blink ends where it began when the phase wraps from 1 to 0. The drift
                        // below and the glitter twinkle keep the same rule.
                        const double z = 0.5 * std::sin (twoPi * ((std::floor (6.0 * hz) + 5.0) * slow + hz)) + 0.5;
                        sh.alpha = (0.8 * reaction + 0.6) * z * z;
                        x += v * std::sin (twoPi * ((std::floor (4.0 * hx) + 3.0) * slow + hx));
                        y += v * std::cos (twoPi * ((std::floor (3.0 * hy) + 4.0) * slow + hy));
                        break;
                    }
                    case AmbientType::petals:
                    case AmbientType::leaves:
                        sh.core = (0.012 * m + 0.006) * S;
                        sh.across = sh.along = 1.3 * sh.core + 0.0015;
                        // Swings between 0.2 and 1 as the particle falls.
                        sh.shape = 0.8 * std::abs (std::cos (0.8 * Y + P)) + 0.2;
                        sh.angle = (hy - 0.5) * Y * 3.0 + twoPi * hx;
                        sh.alpha = 0.4 * m + 0.6;
                        x += v * std::sin (1.1 * Y + P);
                        break;
                    case AmbientType::bokeh:
                        sh.core = (0.035 * m + 0.02) * S * (0.25 * reaction + 1.0);
                        sh.across = sh.along = sh.core + 0.0015;
                        sh.alpha = (0.5 * m + 0.3) * (0.5 * reaction + 1.0);
                        break;
                    case AmbientType::glitter:
                    {
                        sh.core = (0.008 * m + 0.004) * S;
                        sh.across = sh.along = 3.0 * sh.core;
                        const double twinkle = std::max (std::sin (twoPi * ((std::floor (8.0 * hx) + 4.0) * slow + hy)), 0.0);
                        const double t2 = twinkle * twinkle;
                        // The sixth power leaves short flashes: a twinkle of 0.5 gives only 0.016.
                        sh.alpha = t2 * t2 * t2 * (0.6 * reaction + 1.0);
                        break;
                    }
                    case AmbientType::hearts:
                    {
                        sh.core = (0.016 * m + 0.008) * S;
                        sh.across = sh.along = 1.3 * sh.core + 0.0015;
                        sh.angle = (hx - 0.5) * 0.5;
                        // Hearts fade out on the way up: full strength from y = 0.55 down, half at
                        // 0.415, gone at 0.28.
                        const double z = std::clamp ((y - 0.28) / 0.27, 0.0, 1.0);
                        sh.alpha = (3.0 - 2.0 * z) * z * z * (0.3 * m + 0.7);
                        x += 0.25 * c * std::sin (1.4 * Y + P);
                        break;
                    }
                    case AmbientType::lightLeak:
                    case AmbientType::none:
                        return;
                }

                const double alpha = sh.alpha * fade * opacity;
                // Particles too faint to see, or wholly outside the frame by their larger extent,
                // are left out of the buffer.
                if (alpha <= 0.002)
                    continue;
                const double X = std::max (sh.across, sh.along);
                if (x + X < 0.0 || x - X > A || y + X < 0.0 || y - X > 1.0)
                    continue;

                const Float4& colour = *colours[hz < 0.34 ? 0 : hz < 0.67 ? 1 : 2];
                out.push_back ({ { (float) x, (float) y, (float) sh.angle, typeValue },
                                 { (float) sh.across, (float) sh.along, (float) sh.core, (float) sh.shape },
                                 { colour.x, colour.y, colour.z, (float) alpha },
                                 { (float) depthSlot, additive, 0.0f, 0.0f } });
            }
        }
    }
}
} // namespace mrcam

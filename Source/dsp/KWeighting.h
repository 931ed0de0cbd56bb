#pragma once

// K-weighting of loudness measurement (a high shelf followed by a high-pass), as two biquads
// in transposed direct form II, double precision.
struct KWeighting
{
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    struct State
    {
        double z1 = 0.0, z2 = 0.0;
    };

    // One channel's filter states.
    struct Channel
    {
        State shelf, highPass;
        void clear() noexcept { shelf = {}; highPass = {}; }
    };

    Biquad shelf, highPass; // identity until designed

    void design (double sampleRate) noexcept;

    static double run (const Biquad& c, State& s, double x) noexcept
    {
        const double y = c.b0 * x + s.z1;
        s.z1 = c.b1 * x - c.a1 * y + s.z2;
        s.z2 = c.b2 * x - c.a2 * y;
        return y;
    }

    double process (Channel& ch, double x) const noexcept { return run (highPass, ch.highPass, run (shelf, ch.shelf, x)); }

    // Loudness in LUFS of a mean square summed over the channels.
    static double loudness (double meanSquare) noexcept;
};

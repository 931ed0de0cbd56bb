#pragma once

#include <array>

// One equaliser band's settings.
// type: 0 Low Cut (high-pass), 1 Low Shelf, 2 Bell, 3 High Shelf, 4 High Cut (low-pass);
// any other value acts as a bell.
struct EqBand
{
    int type = 2;
    float frequency = 1000.0f; // Hz
    float gain = 0.0f;         // dB
    float q = 0.707f;
    bool on = true;
};

// Parametric equaliser of up to eight trapezoidal state-variable bands. The owner writes
// `bands` between blocks; process() glides toward them in the log domain, fades bands that
// are switched on or off, and fades a band out and back in when its type changes.
class MultiBandEq
{
public:
    static constexpr int maxBands = 8;
    static constexpr int stepSamples = 32;
    static constexpr int numDefaultVoiceBands = 6;

    explicit MultiBandEq (int bandCount);

    // Allocates nothing; sets the rate, the default voice bands and jumps to them.
    void prepare (double sampleRate);

    // Jumps the smoothed values to the targets, designs the bands and clears their states.
    void reset() noexcept;

    // In place; right may be null.
    void process (float* left, float* right, int numSamples) noexcept;

    int getBandCount() const noexcept { return bandCount; }
    double getSampleRate() const noexcept { return sampleRate; }

    // The band's gain in dB at a frequency, as the digital band filters it at this rate.
    static float bandResponseDb (const EqBand& band, double sampleRate, double frequency);

    // A band designed once for drawing its response at many frequencies.
    class BandResponse
    {
    public:
        BandResponse() = default;
        BandResponse (const EqBand& band, double sampleRate);
        // Same value as bandResponseDb; 0 for a band that is off.
        float atDb (double frequency) const noexcept;

    private:
        bool on = false;
        double rate = 48000.0, g = 1.0, k = 1.0, m0 = 1.0, m1 = 0.0, m2 = 0.0;
    };

    // Default voice bands 1..6 (index 0..5; higher indexes give band 6).
    static EqBand defaultVoiceBand (int index);

    std::array<EqBand, maxBands> bands;

private:
    struct Smoothed
    {
        float logFrequency = 0.0f, gainDb = 0.0f, logQ = 0.0f;
        float fade = 1.0f;
        int activeType = 2;
        // What the band's coefficients were designed from (none yet: designedType -1), and
        // the logarithms of the last targets.
        float designedLogFrequency = 0.0f, designedGainDb = 0.0f, designedLogQ = 0.0f;
        int designedType = -1;
        float targetFrequency = -1.0f, targetQ = -1.0f, logTargetFrequency = 0.0f, logTargetQ = 0.0f;
    };

    struct Coeffs
    {
        float a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        float m0 = 1.0f, m1 = 0.0f, m2 = 0.0f;
    };

    struct Filter
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    struct Design
    {
        double g, k, m0, m1, m2;
    };

    static Design designBand (int type, double frequency, double gainDb, double q, double rate) noexcept;
    static Coeffs toCoeffs (const Design& d) noexcept;
    // The listed bands in series over one step; right may be null.
    void filterBands (const int* running, int count, float* left, float* right, int n) noexcept;

    int bandCount = 1;
    double sampleRate = 48000.0;
    float smoothCoef = 0.1f;

    struct State
    {
        std::array<Smoothed, maxBands> smoothed;
        std::array<Coeffs, maxBands> coeffs;
        std::array<Filter, maxBands> left, right;
    } state;
};

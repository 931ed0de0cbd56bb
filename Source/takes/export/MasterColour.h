#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The song colour: a finishing chain on the whole mix of a take (equaliser, light saturation, a
// three-band compressor and the stereo width), one of five presets scaled by an amount.

// The choice stored as take.json "master".
struct MasterColour
{
    int preset = 0;        // 0 none, 1 warm, 2 bright, 3 vintage, 4 live, 5 ballad
    float amount = 60.0f;  // percent, 0..100
};

// Reads take.json "master": exact lower-case preset words, amount limited to 0..100 (default 60).
MasterColour parseMasterColour (const juce::var& value);
// The value to store as "master"; void for no preset, so the document keeps none.
juce::var masterColourToVar (const MasterColour& colour);

struct MasterColourParams
{
    float highPassHz, lowShelfHz, lowShelfDb, peak1Hz, peak1Db, peak1Q, peak2Hz, peak2Db, peak2Q, highShelfHz,
        highShelfDb, drive, bias;
    struct Band
    {
        float thresholdDb, ratio, attackMs, releaseMs;
    };
    Band low, mid, high;
    float width;
};

// The preset's 26 numbers: the base column with the preset's own; any other number gives the base.
MasterColourParams makeMasterColourParams (int preset);

// Runs the colour on one stereo mix, on one thread. The owner sets the inputs, then calls
// updateSettings (keeps the states: no click) and, for a new preset or position, reset.
class MasterColourProcessor
{
public:
    double sampleRate = 48000.0;
    int preset = 0;
    float amount = 60.0f;          // percent
    float referenceLufs = -14.0f;  // loudness the mix reaches the colour at
    // Replaces the preset's numbers when set (tests measure single stages with it).
    std::optional<MasterColourParams> paramsOverride;

    void updateSettings();
    void reset();
    // In place; untouched for preset 0 or an amount not above 0. Allocates nothing, locks nothing.
    void process (float* left, float* right, int numSamples);

    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1[2] {}, s2[2] {};

        double run (double x, int ch) noexcept
        {
            const double y = b0 * x + s1[ch];
            s1[ch] = b1 * x - a1 * y + s2[ch];
            s2[ch] = b2 * x - a2 * y;
            return y;
        }
        void clear() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0; }
    };

    // Audio EQ Cookbook sections, w0 = 2 pi f / sampleRate.
    static void setHighPass (Section&, double sampleRate, double frequency, double q);
    static void setLowPass (Section&, double sampleRate, double frequency, double q);
    static void setPeak (Section&, double sampleRate, double frequency, double gainDb, double q);
    static void setShelf (Section&, double sampleRate, double frequency, double gainDb, bool high);
    static void setAllPass (Section&, double sampleRate, double frequency, double q);

    enum SectionIndex
    {
        highPass,
        lowShelf,
        peak1,
        peak2,
        highShelf,
        lowPass200a,
        lowPass200b,
        highPass200a,
        highPass200b,
        lowPass3000a,
        lowPass3000b,
        highPass3000a,
        highPass3000b,
        allPass3000,
        numSections
    };
    const Section& section (int index) const { return sections[index]; }

private:
    struct Compressor
    {
        double threshold = 0, slope = 0, attack = 1, release = 1, envelope = 0;
        double kneePower = 0; // envelope where the knee starts
        double gain (double l, double r) noexcept;
    };

    Section sections[numSections];
    bool highPassOn = false;
    double drive = 0, bias = 0, inputScale = 1, normaliser = 1, tanhBias = 0;
    bool saturate = false;
    Compressor bands[3];
    double width = 1;
};

/*
 * Colours a stereo mix with one of five presets, scaled by an amount from 0 to 100, and converts
 * that choice to and from a var. makeMasterColourParams reads a preset's table column, and
 * updateSettings turns it into filter, saturation and compressor settings. process then runs each
 * sample through the equaliser, the saturation, three compressed bands and the width change. It
 * relies on what updateSettings last stored, so updateSettings has to run after a change of
 * preset, amount, sample rate or reference loudness.
 */
#include "takes/export/MasterColour.h"

#include "dsp/NonFinite.h"

#include <cmath>
#include <cstring>

namespace
{
// The order matters: the word at position i is preset i + 1, which is also its column in the
// table.
const char* const presetWords[] = { "warm", "bright", "vintage", "live", "ballad" };

// Rows of the preset table, columns base, warm, bright, vintage, live, ballad.
const float presetTable[26][6] = {
    { 0, 0, 0, 35, 0, 0 },                        // high-pass Hz (0 = none)
    { 120, 220, 150, 90, 100, 120 },              // low shelf Hz
    { 0, 3.5f, -1.5f, 0, 1.5f, 1 },               // low shelf dB
    { 300, 400, 300, 90, 300, 250 },              // peak 1 Hz
    { 0, 0.8f, -1.5f, 3.5f, -1, 1 },              // peak 1 dB
    { 1, 0.8f, 1, 0.9f, 1, 0.9f },                // peak 1 Q
    { 3000, 3200, 3500, 2000, 2800, 3000 },       // peak 2 Hz
    { 0, -1, 1.5f, 0, 2.5f, -2 },                 // peak 2 dB
    { 1, 1, 0.9f, 0.7f, 0.8f, 0.8f },             // peak 2 Q
    { 8000, 7000, 9000, 9000, 10000, 8000 },      // high shelf Hz
    { 0, -3.5f, 4, -5, 1.5f, -1.5f },             // high shelf dB
    { 0, 0.35f, 0.1f, 0.6f, 0.3f, 0.15f },        // saturation drive
    { 0, 0.25f, 0, 0.3f, 0.1f, 0.15f },           // saturation bias
    { -6, -4, -4, -1, -8, -3 },                   // low band threshold dB
    { 1, 2, 1.8f, 1.6f, 3, 1.5f },                // low band ratio
    { 30, 30, 30, 40, 15, 40 },                   // low band attack ms
    { 200, 220, 200, 300, 120, 300 },             // low band release ms
    { -6, -4, -4, -4, -8, -3 },                   // mid band threshold dB
    { 1, 1.6f, 1.5f, 2, 3, 1.4f },                // mid band ratio
    { 20, 20, 20, 30, 10, 30 },                   // mid band attack ms
    { 150, 160, 150, 250, 100, 300 },             // mid band release ms
    { -12, -10, -12, -10, -14, -9 },              // high band threshold dB
    { 1, 1.8f, 2, 2, 2.5f, 1.5f },                // high band ratio
    { 10, 8, 5, 15, 5, 15 },                      // high band attack ms
    { 100, 120, 90, 200, 80, 250 },               // high band release ms
    { 1, 1, 1.12f, 0.9f, 1, 1.18f },              // stereo width
};

// makeMasterColourParams copies the column over the struct byte by byte, so fields and rows must
// change together. This checks only the size; two swapped fields would pass.
static_assert (sizeof (MasterColourParams) == sizeof (float) * 26, "the params are the table's 26 floats in order");

// 1 / sqrt (2). Two such sections in series make a fourth-order Linkwitz-Riley filter, the kind
// used for the band split.
constexpr double butterworthQ = 0.70710678118654752440;
} // namespace

// Starts from the default MasterColour and replaces only what is valid, so an unknown word or a
// missing field keeps its default. Words must match in case: "Warm" is not "warm".
MasterColour parseMasterColour (const juce::var& value)
{
    MasterColour c;
    auto* object = value.getDynamicObject();
    if (object == nullptr || value.isArray())
        return c;

    const auto word = object->getProperty ("preset");
    if (word.isString())
        for (int i = 0; i < 5; ++i)
            if (word.toString() == presetWords[i])
                c.preset = i + 1;

    const auto amount = object->getProperty ("amount");
    // A bool or a text such as "50" is not taken as a number and leaves the default.
    if (amount.isInt() || amount.isInt64() || amount.isDouble())
    {
        const double a = (double) amount;
        // 140 becomes 100 and -5 becomes 0. NaN and infinity are caught before the clamp and
        // become 60.
        c.amount = std::isfinite (a) ? (float) juce::jlimit (0.0, 100.0, a) : 60.0f;
    }
    return c;
}

// No preset gives a void var, which parseMasterColour reads back as the default.
juce::var masterColourToVar (const MasterColour& colour)
{
    if (colour.preset < 1 || colour.preset > 5)
        return {};
    // The var built from it below shares ownership and deletes it with the last reference.
    auto* object = new juce::DynamicObject();
    object->setProperty ("preset", presetWords[colour.preset - 1]);
    object->setProperty ("amount", (double) colour.amount);
    return juce::var (object);
}

// A preset outside 1..5 gets column 0, the base. Preset 3 takes the fourth value of each row, such
// as 35 Hz for the high-pass.
MasterColourParams makeMasterColourParams (int preset)
{
    const int column = preset >= 1 && preset <= 5 ? preset : 0;
    float values[26];
    for (int row = 0; row < 26; ++row)
        values[row] = presetTable[row][column];
    MasterColourParams p;
    std::memcpy (&p, values, sizeof p);
    return p;
}

//==============================================================================
void MasterColourProcessor::setHighPass (Section& s, double sr, double f, double q)
{
    const double w0 = juce::MathConstants<double>::twoPi * f / sr, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    // Every coefficient is divided by a0, which makes the leading feedback term 1, so it needs no
    // field of its own.
    const double a0 = 1.0 + alpha;
    s.b0 = (1.0 + cw) / 2.0 / a0;
    s.b1 = -(1.0 + cw) / a0;
    s.b2 = (1.0 + cw) / 2.0 / a0;
    s.a1 = -2.0 * cw / a0;
    s.a2 = (1.0 - alpha) / a0;
}

void MasterColourProcessor::setLowPass (Section& s, double sr, double f, double q)
{
    const double w0 = juce::MathConstants<double>::twoPi * f / sr, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    s.b0 = (1.0 - cw) / 2.0 / a0;
    s.b1 = (1.0 - cw) / a0;
    s.b2 = (1.0 - cw) / 2.0 / a0;
    s.a1 = -2.0 * cw / a0;
    s.a2 = (1.0 - alpha) / a0;
}

// A is the square root of the linear gain, because it acts once in the numerator and once in the
// denominator: +6 dB gives A of about 1.41 and a gain of about 2 at the centre. At 0 dB both sides
// are equal and the signal passes unchanged.
void MasterColourProcessor::setPeak (Section& s, double sr, double f, double gainDb, double q)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * f / sr, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha / A;
    s.b0 = (1.0 + alpha * A) / a0;
    s.b1 = -2.0 * cw / a0;
    s.b2 = (1.0 - alpha * A) / a0;
    s.a1 = -2.0 * cw / a0;
    s.a2 = (1.0 - alpha / A) / a0;
}

// One formula serves both shelves, with sign choosing the end of the spectrum that is raised or
// cut. At 0 dB A is 1, numerator and denominator agree, and the section has no effect.
void MasterColourProcessor::setShelf (Section& s, double sr, double f, double gainDb, bool high)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = juce::MathConstants<double>::twoPi * f / sr, cw = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0); // shelf slope 1
    const double k = 2.0 * std::sqrt (A) * alpha;
    const double sign = high ? -1.0 : 1.0; // the high shelf mirrors the cosine terms
    const double a0 = (A + 1.0) + sign * (A - 1.0) * cw + k;
    s.b0 = A * ((A + 1.0) - sign * (A - 1.0) * cw + k) / a0;
    s.b1 = sign * 2.0 * A * ((A - 1.0) - sign * (A + 1.0) * cw) / a0;
    s.b2 = A * ((A + 1.0) - sign * (A - 1.0) * cw - k) / a0;
    s.a1 = -sign * 2.0 * ((A - 1.0) + sign * (A + 1.0) * cw) / a0;
    s.a2 = ((A + 1.0) + sign * (A - 1.0) * cw - k) / a0;
}

// The numerator holds the denominator's coefficients in reverse order, so every frequency keeps
// its level and only the phase turns.
void MasterColourProcessor::setAllPass (Section& s, double sr, double f, double q)
{
    const double w0 = juce::MathConstants<double>::twoPi * f / sr, cw = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);
    s.b0 = s.a2 = (1.0 - alpha) / (1.0 + alpha);
    s.b1 = s.a1 = -2.0 * cw / (1.0 + alpha);
    s.b2 = 1.0;
}

void MasterColourProcessor::updateSettings()
{
    const auto p = paramsOverride ? *paramsOverride : makeMasterColourParams (preset);
    // Scales gains, drive, ratios and width towards neutral, while frequencies, Q, bias,
    // thresholds, times and the high-pass stay as in the preset. Warm at 50 lifts the low shelf by
    // 1.75 dB instead of 3.5, still at 220 Hz.
    const double a = juce::jlimit (0.0, 1.0, (double) amount / 100.0);
    // A sample rate that is still unset would otherwise be a divisor of zero in the filters.
    const double sr = sampleRate > 8000.0 ? sampleRate : 48000.0;

    highPassOn = p.highPassHz > 0.0f;
    if (highPassOn)
        setHighPass (sections[highPass], sr, p.highPassHz, butterworthQ);
    setShelf (sections[lowShelf], sr, p.lowShelfHz, p.lowShelfDb * a, false);
    setPeak (sections[peak1], sr, p.peak1Hz, p.peak1Db * a, p.peak1Q);
    setPeak (sections[peak2], sr, p.peak2Hz, p.peak2Db * a, p.peak2Q);
    setShelf (sections[highShelf], sr, p.highShelfHz, p.highShelfDb * a, true);

    for (int i : { lowPass200a, lowPass200b })
        setLowPass (sections[i], sr, 200.0, butterworthQ);
    for (int i : { highPass200a, highPass200b })
        setHighPass (sections[i], sr, 200.0, butterworthQ);
    for (int i : { lowPass3000a, lowPass3000b })
        setLowPass (sections[i], sr, 3000.0, butterworthQ);
    for (int i : { highPass3000a, highPass3000b })
        setHighPass (sections[i], sr, 3000.0, butterworthQ);
    setAllPass (sections[allPass3000], sr, 3000.0, butterworthQ);

    drive = (double) p.drive * 1.2 * a;
    saturate = drive > 0.000001;
    if (saturate)
    {
        bias = p.bias;
        // Ties the drive to the reference loudness: -12 LUFS gives 1, and -18 gives about 0.5, so
        // a quieter mix is scaled up before the tanh and bends as much.
        inputScale = std::pow (10.0, ((double) referenceLufs + 12.0) / 20.0);
        tanhBias = std::tanh (drive * bias);
        // The inverse of the curve's slope at the bias point, so small signals keep their level.
        // The drive test above rules out a division by zero.
        normaliser = 1.0 / (drive * (1.0 - tanhBias * tanhBias));
    }

    const MasterColourParams::Band* settings[] = { &p.low, &p.mid, &p.high };
    for (int b = 0; b < 3; ++b)
    {
        auto& band = bands[b];
        const auto& s = *settings[b];
        band.threshold = (double) referenceLufs + s.thresholdDb;
        // Ratio 3 at amount 50 gives r = 2 and slope 0.5, which takes off half a dB for each dB
        // over the threshold. Ratio 1 gives slope 0.
        const double r = ((double) s.ratio - 1.0) * a + 1.0;
        band.slope = 1.0 - 1.0 / r;
        // The share of the remaining distance covered per sample; after the attack time about 63 %
        // of a step is reached.
        band.attack = 1.0 - std::exp (-1.0 / ((double) s.attackMs * 0.001 * sr));
        band.release = 1.0 - std::exp (-1.0 / ((double) s.releaseMs * 0.001 * sr));
        // The envelope is a power, hence the division by 10. The knee starts 3 dB under the
        // threshold, but gain also lowers the measured level by 3 dB. The two cancel, so the knee
        // starts where the raw level equals the threshold.
        band.kneePower = std::pow (10.0, band.threshold / 10.0) * 0.999;
    }
    width = ((double) p.width - 1.0) * a + 1.0;
}

void MasterColourProcessor::reset()
{
    for (auto& s : sections)
        s.clear();
    for (auto& b : bands)
        b.envelope = 0.0;
}

// Follows the louder channel and returns one gain for both, so compression does not shift the
// stereo image. The envelope is updated before the early return and so keeps falling through quiet
// passages.
double MasterColourProcessor::Compressor::gain (double l, double r) noexcept
{
    const double p = std::max (l * l, r * r);
    envelope += (p - envelope) * (p > envelope ? attack : release);
    // Below the knee (and a little under, for rounding) nothing is reduced: no logarithm needed.
    if (! (slope > 0.0 && envelope > 1.0e-12 && envelope > kneePower))
        return 1.0;
    // With threshold -20, slope 0.5 and envelope 0.1 the level is -10 dB, over is 7, the reduction
    // 3.5 dB and the gain about 0.67.
    const double over = 10.0 * std::log10 (envelope) - 3.0 - threshold;
    double reduction = 0.0;
    // The knee curve joins both neighbours without a step: at over = -3 it gives 0, and at 3 it
    // gives slope * 36 / 12, the same as the straight line.
    if (over > 3.0)
        reduction = slope * over;
    else if (over > -3.0)
        reduction = slope * (over + 3.0) * (over + 3.0) / 12.0;
    return reduction > 0.0 ? std::pow (10.0, -reduction / 20.0) : 1.0;
}

void MasterColourProcessor::process (float* left, float* right, int numSamples)
{
    // Written as a negated comparison so that a NaN amount also leaves the block untouched.
    if (preset == 0 || ! (amount > 0.0f) || numSamples <= 0)
        return;
    const mirel::dsp::FiniteBlockGuard guard (*this, left, right, numSamples);
    if (guard.skip)
        return;

    float* channels[2] = { left, right };
    for (int i = 0; i < numSamples; ++i)
    {
        double low[2], mid[2], high[2];
        // Both channels are split first, because each band's gain needs the left and the right
        // sample together.
        for (int ch = 0; ch < 2; ++ch)
        {
            double x = channels[ch][i];
            if (highPassOn)
                x = sections[highPass].run (x, ch);
            x = sections[lowShelf].run (x, ch);
            x = sections[peak1].run (x, ch);
            x = sections[peak2].run (x, ch);
            x = sections[highShelf].run (x, ch);
            if (saturate)
                x = inputScale * normaliser * (std::tanh (drive * (x / inputScale + bias)) - tanhBias);

            // The other two bands pass the 3000 Hz crossover and have their phase turned by it.
            // The all-pass gives the low band the same turn; without it the bands would partly
            // cancel when added.
            low[ch] = sections[allPass3000].run (sections[lowPass200b].run (sections[lowPass200a].run (x, ch), ch), ch);
            const double rest = sections[highPass200b].run (sections[highPass200a].run (x, ch), ch);
            mid[ch] = sections[lowPass3000b].run (sections[lowPass3000a].run (rest, ch), ch);
            high[ch] = sections[highPass3000b].run (sections[highPass3000a].run (rest, ch), ch);
        }

        const double gLow = bands[0].gain (low[0], low[1]);
        const double gMid = bands[1].gain (mid[0], mid[1]);
        const double gHigh = bands[2].gain (high[0], high[1]);
        const double l = low[0] * gLow + mid[0] * gMid + high[0] * gHigh;
        const double r = low[1] * gLow + mid[1] * gMid + high[1] * gHigh;

        // Only the difference is scaled, so the sum of the channels is kept. With l = 0.6, r = 0.2
        // and width 1.18, m is 0.4 and side 0.236, giving 0.636 and 0.164.
        const double m = (l + r) / 2.0, side = (l - r) / 2.0 * width;
        left[i] = (float) (m + side);
        right[i] = (float) (m - side);
    }
}

/*
 * Writes a parameter value as the user reads it. The kind in the description decides first; for
 * continuous values the unit comes from the ID, by suffix or whole name, and percent is the
 * fallback.
 */
#include "assistant/ParameterValueText.h"

#include "I18n.h"

#include <cmath>

namespace assistant
{
namespace
{
// A value already rounded to `decimals` places, written without trailing zeros.
juce::String trimmedNumber (double rounded, int decimals)
{
    if (rounded == 0.0)
        return "0"; // also -0
    if (rounded == std::round (rounded))
        return juce::String ((juce::int64) rounded);
    auto text = juce::String (rounded, decimals);
    // Whole numbers have already returned, so this stops at a non-zero decimal: "2.50" becomes
    // "2.5".
    while (text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);
    return text.trimCharactersAtEnd (".");
}

double roundTo (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}
} // namespace

juce::String formatParameterValue (const ParamDescription& description, double value)
{
    // NaN and infinities become the minimum, since rounding them to an index or integer below has
    // no defined result.
    if (! std::isfinite (value))
        value = description.min;

    if (description.kind == 1)
    {
        if (description.choices.isEmpty())
            return {};
        // Out-of-range values are held to the list: with four choices, 7 picks index 3.
        const auto index = juce::jlimit (0, description.choices.size() - 1, (int) std::lround (value));
        return TRANS (description.choices[index]);
    }
    if (description.kind == 2)
        return value >= 0.5 ? TRANS ("On") : TRANS ("Off");

    const auto& id = description.id;
    if (id.endsWith ("_FREQ"))
    {
        // Rounded in whole tens of hertz first, so 12345 Hz reads 12.35 kHz despite binary fractions.
        if (value >= 1000.0)
            return trimmedNumber (std::round (value / 10.0) / 100.0, 2) + " kHz";
        return trimmedNumber (std::round (value), 0) + " Hz";
    }
    if (id.endsWith ("_GAIN") || id.endsWith ("_DB"))
    {
        // The sign is judged after rounding, so 0.04 reads "0 dB", not "+0 dB".
        const auto rounded = roundTo (value, 1);
        return (rounded > 0.0 ? "+" : "") + trimmedNumber (rounded, 1) + " dB";
    }
    if (id == "RETUNE_SPEED")
        return trimmedNumber (std::round (value), 0) + " ms";
    if (id == "COMP_RATIO")
        return trimmedNumber (roundTo (value, 1), 1) + ":1";
    if (id.endsWith ("_Q"))
        return trimmedNumber (roundTo (value, 2), 2);
    return trimmedNumber (std::round (value), 0) + " %";
}
} // namespace assistant

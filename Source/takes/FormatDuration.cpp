/*
 * Turns seconds and byte counts into short display text; each function deals with bad input first,
 * then picks its unit from the size of the value.
 */
#include "takes/FormatDuration.h"

#include <cmath>
#include <iterator>
#include <utility>

juce::String formatDuration (double seconds, bool forceHours)
{
    // The cap at 3.6e12 s keeps the cast within 64 bits, and the cast drops fractions: 59.9 s
    // reads 00:59.
    const auto whole = std::isfinite (seconds) && seconds > 0.0 ? (juce::int64) juce::jmin (seconds, 3.6e12) : (juce::int64) 0;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;
    if (hours > 0 || forceHours)
        return juce::String::formatted ("%02lld:%02lld:%02lld", (long long) hours, (long long) minutes, (long long) secs);
    return juce::String::formatted ("%02lld:%02lld", (long long) minutes, (long long) secs);
}

juce::String formatSize (juce::int64 bytes)
{
    const double b = (double) juce::jmax ((juce::int64) 0, bytes);
    const double gb = b / 1073741824.0;
    if (gb >= 100.0)
        return juce::String ((juce::int64) std::nearbyint (gb)) + " GB";
    if (gb >= 1.0)
        return juce::String (std::floor (gb * 10.0 + 0.5) / 10.0, 1) + " GB";
    return juce::String ((juce::int64) std::nearbyint (b / 1048576.0)) + " MB";
}

juce::String formatDecimalSize (juce::int64 bytes)
{
    const auto b = juce::jmax ((juce::int64) 0, bytes);
    if (b < 1000)
        return juce::String (b) + (b == 1 ? " byte" : " bytes");
    static constexpr std::pair<double, const char*> units[] { { 1.0e3, " KB" }, { 1.0e6, " MB" }, { 1.0e9, " GB" } };
    for (size_t i = 0; i < std::size (units); ++i)
    {
        // Rounding comes before the choice of unit, so no figure reads 1000.0 KB: 999 950 bytes
        // give 9999.5 tenths, rounded to 10000, and move on to MB. GB takes whatever is left.
        const double tenths = std::round ((double) b / units[i].first * 10.0);
        if (tenths < 10000.0 || i + 1 == std::size (units))
            return juce::String (tenths / 10.0, 1) + units[i].second;
    }
    return {};
}

juce::String formatTimeLeft (double seconds)
{
    // Negated so that NaN, for which the comparison is false, lands here too.
    if (! (seconds < 356400.0))
        return "99+ h";
    if (seconds >= 3600.0)
        return juce::String ((juce::int64) std::nearbyint (seconds / 3600.0)) + " h";
    return juce::String (juce::jmax ((juce::int64) 1, (juce::int64) std::nearbyint (seconds / 60.0))) + " min";
}

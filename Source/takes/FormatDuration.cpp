#include "takes/FormatDuration.h"

#include <cmath>

juce::String formatDuration (double seconds, bool forceHours)
{
    const auto whole = std::isfinite (seconds) && seconds > 0.0 ? (juce::int64) juce::jmin (seconds, 3.6e12) : (juce::int64) 0;
    const auto hours = whole / 3600, minutes = (whole / 60) % 60, secs = whole % 60;
    if (hours > 0 || forceHours)
        return juce::String::formatted ("%02lld:%02lld:%02lld", (long long) hours, (long long) minutes, (long long) secs);
    return juce::String::formatted ("%02lld:%02lld", (long long) minutes, (long long) secs);
}

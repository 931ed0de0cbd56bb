/*
 * Reads the leading number of a text with std::from_chars, whatever the locale. numberInText marks
 * an overflow with NaN; doubleFromText handles "nan" and "inf" itself, then turns that NaN into a
 * signed infinity, and numberAttribute builds on it.
 */
#include "platform/NumberText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace mirel::platform
{
double numberInText (const juce::String& text)
{
    const std::string utf8 = text.trimStart().toStdString();
    const char* begin = utf8.c_str();
    const char* end = begin + utf8.size();
    // The sign is taken off by hand because from_chars refuses a leading plus.
    const bool negative = begin != end && *begin == '-';
    if (begin != end && (*begin == '-' || *begin == '+'))
        ++begin;
    // Digits or a point must come first: "inf" and "nan" read as 0 (JSON has neither).
    if (begin == end || ! (std::isdigit ((unsigned char) *begin) || *begin == '.'))
        return 0.0;
    double d = 0.0;
    const auto [next, error] = std::from_chars (begin, end, d, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
    {
        // Too small reads as 0, too large as no finite number.
        const std::string_view digits (begin, (size_t) (next - begin));
        // from_chars reports both directions with the same error, so the exponent's sign decides:
        // "1e-400" gives 0, "1e400" NaN.
        const auto e = digits.find_first_of ("eE");
        if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-')
            return negative ? -0.0 : 0.0;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (error != std::errc() || next == begin)
        return 0.0;
    return negative ? -d : d;
}

double doubleFromText (const juce::String& text)
{
    const auto trimmed = text.trimStart();
    const bool negative = trimmed.startsWithChar ('-');
    const auto magnitude = negative || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    if (magnitude.startsWithIgnoreCase ("nan"))
        return std::numeric_limits<double>::quiet_NaN();
    if (magnitude.startsWithIgnoreCase ("inf"))
        return negative ? -infinity : infinity;
    const double d = numberInText (text);
    // A text of "nan" has returned above, so NaN here can only mean overflow: "-1e400" becomes
    // minus infinity.
    return std::isnan (d) ? (negative ? -infinity : infinity) : d;
}

double numberAttribute (const juce::XmlElement& element, juce::StringRef name, double fallback)
{
    return element.hasAttribute (name) ? doubleFromText (element.getStringAttribute (name)) : fallback;
}
} // namespace mirel::platform

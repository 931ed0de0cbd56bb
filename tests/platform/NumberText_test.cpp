#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Reading
{
    const char* text;
    double expected; // NaN: not a finite number
};

// Where JUCE's reader gives a number, the same number; where its exponent would overflow an int,
// no wrapped value.
TEST (NumberText, ReadsAsJuceDoesAndSurvivesLongExponents)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Reading cases[] = {
        { "-12", -12.0 },
        { "  0.5", 0.5 },
        { "1e-05", 1.0e-5 },
        { "+3.25dB", 3.25 },
        { ".5", 0.5 },
        { "", 0.0 },
        { "abc", 0.0 },
        { "inf", 0.0 }, // JUCE reads these two; stored numbers never hold them
        { "nan", 0.0 },
        { "-", 0.0 },
        { "0.e070000171661377", 0.0 },
        { "1.e070000171661377", nan },
        { "1e99999999999999999999", nan },
        { "-1e400", nan },
        { "1e-0700001716", 0.0 },
        { "1e-400", 0.0 },
        { "1e0000000000000000000003", 1000.0 },
    };
    for (const auto& c : cases)
    {
        const double got = mirel::platform::numberInText (c.text);
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (got)) << c.text << " read as " << got;
        else
            EXPECT_DOUBLE_EQ (got, c.expected) << c.text;
        // JUCE agrees wherever its reader stays within an int.
        if (! std::isnan (c.expected) && juce::String (c.text).length() < 12 && juce::String (c.text).containsAnyOf ("0123456789"))
            EXPECT_DOUBLE_EQ (got, juce::String (c.text).getDoubleValue()) << c.text;
    }
}

// The reading of stored numbers: JUCE's wherever its reader stays within an int, and what its
// reader means (infinity, 0) where it would not.
TEST (NumberText, StoredNumbersReadAsJuceReadsThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const char* text : { "-12", " 0.5", "1e-05", "+3.25dB", ".5", "", "abc", "inf", "-INF", "nan", "-nan", "NaNx",
                              "infinity", "-", "1e400", "-1e400", "1e-400", "0x10", "  -0" })
    {
        const double juce = juce::String (text).getDoubleValue(), ours = mirel::platform::doubleFromText (text);
        if (std::isnan (juce))
            EXPECT_TRUE (std::isnan (ours)) << text;
        else
            EXPECT_EQ (ours, juce) << text;
    }
    const Reading longExponents[] = {
        { "1.e070000171661377", inf },
        { "-9e99999999999999999999", -inf },
        { "1e-0700001716", 0.0 },
        { "0.e070000171661377", 0.0 },
    };
    for (const auto& c : longExponents)
        EXPECT_EQ (mirel::platform::doubleFromText (c.text), c.expected) << c.text;
}

TEST (NumberText, AnAttributeReadsItsNumberOrTheFallback)
{
    juce::XmlElement e ("E");
    e.setAttribute ("gain", "0.25");
    e.setAttribute ("huge", "9e0700001716");
    EXPECT_DOUBLE_EQ (mirel::platform::numberAttribute (e, "gain", 1.0), 0.25);
    EXPECT_DOUBLE_EQ (mirel::platform::numberAttribute (e, "absent", 1.0), 1.0);
    EXPECT_EQ (mirel::platform::numberAttribute (e, "huge", 1.0), std::numeric_limits<double>::infinity());
}
} // namespace

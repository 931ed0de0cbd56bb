/*
 * Compares the JavaScript texts that the page-call builders return with literal expected strings,
 * so no page or browser is needed. The cases cover three things in turn: which song ids may enter
 * a script, how free text is quoted as an argument, and how a number is written whatever the
 * locale. A refused id yields an empty string, so the caller gets no script at all.
 */
#include "karaoke/PageCalls.h"

#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <locale>

namespace pc = karaoke::pageCalls;

TEST (PageCalls, PlayAndHoldTakeOnlyValidIds)
{
    EXPECT_EQ (pc::play ("dQw4w9WgXcQ"),
               "window.__mirel ? window.__mirel.play(\"dQw4w9WgXcQ\") : (location.href = '/watch?v=dQw4w9WgXcQ')");
    EXPECT_EQ (pc::play ("a-b_C9"), "window.__mirel ? window.__mirel.play(\"a-b_C9\") : (location.href = '/watch?v=a-b_C9')");
    EXPECT_EQ (pc::holdSong ("a-b_C9"), "window.__mirel && window.__mirel.holdSong && window.__mirel.holdSong(\"a-b_C9\")");
    EXPECT_EQ (pc::holdSong (""), "window.__mirel && window.__mirel.holdSong && window.__mirel.holdSong(\"\")");
    // The entries break the id rule in different ways: quotes that would end the literal, a space,
    // URL characters, a letter outside ASCII, and a length of 33 characters.
    for (const auto* bad : { "", "x'); alert(1); ('", "a\")+alert(1)+(\"", "id with space", "abc&list=1", "a/b",
                             "\xc3\xa9t\xc3\xa9", "0123456789abcdef0123456789abcdefX" })
    {
        const auto id = juce::String::fromUTF8 (bad);
        EXPECT_EQ (pc::play (id), juce::String()) << bad;
        // play refuses the empty id but holdSong accepts it, as checked above, so it is left out
        // here.
        if (id.isNotEmpty())
        {
            EXPECT_EQ (pc::holdSong (id), juce::String()) << bad;
        }
    }
}

TEST (PageCalls, ArgumentsAreJsonLiterals)
{
    EXPECT_EQ (pc::search (juce::String::fromUTF8 ("s\xc3\xb3ng \"x\" \\ </script>\n"), 42),
               juce::String::fromUTF8 ("window.__mirel && window.__mirel.search(\"s\xc3\xb3ng \\\"x\\\" \\\\ </script>\\n\", 42)"));
    EXPECT_EQ (pc::style ("a { b: \"c\" }\n", true),
               "window.__mirel && (window.__mirel.setCss(\"a { b: \\\"c\\\" }\\n\"), window.__mirel.setOptions({ playerOnly: true }))");
    EXPECT_EQ (pc::style ("", false),
               "window.__mirel && (window.__mirel.setCss(\"\"), window.__mirel.setOptions({ playerOnly: false }))");
    EXPECT_EQ (pc::shout ("perfect", "Perfect", "It's \"on\""),
               "window.__mirelScore && window.__mirelScore.shout(\"perfect\", \"Perfect\", \"It's \\\"on\\\"\")");
    EXPECT_EQ (pc::shout ("challenge", "Goal", "90", 7000),
               "window.__mirelScore && window.__mirelScore.shout(\"challenge\", \"Goal\", \"90\", 7000)");
    EXPECT_EQ (pc::flash ("x\ty"), "window.__mirelScore && window.__mirelScore.flash(\"x\\ty\")");
}

namespace
{
struct CommaDecimals : std::numpunct<char>
{
    // With this facet a stream would print 12345.678 to two decimals as 12.345,68, which is not
    // one JavaScript number.
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};
} // namespace

TEST (PageCalls, SeekHasTwoDecimalsUnderACommaDecimalLocale)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    // The locale owns the facet and deletes it with its last user, so the bare new needs no
    // delete.
    const auto previous = std::locale::global (std::locale (std::locale::classic(), new CommaDecimals));
    std::setlocale (LC_NUMERIC, "C.UTF-8");
    // 75.456 rounds to 75.46, and a NaN becomes 0.00 instead of putting the word nan into the
    // script.
    for (const auto& c : { Case { 75.456, "75.46" }, Case { 0.0, "0.00" }, Case { 3600.0, "3600.00" },
                           Case { std::nan (""), "0.00" }, Case { 12345.678, "12345.68" } })
        EXPECT_EQ (pc::seek (c.seconds), juce::String ("window.__mirel && window.__mirel.seek(") + c.text + ")") << c.seconds;
    std::locale::global (previous);
}

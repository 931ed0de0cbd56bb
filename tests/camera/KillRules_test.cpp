/*
 * Tables of rule texts check when a rule matches a program version and a GPU name. Semicolons and
 * line breaks separate rules, of which one match is enough; commas separate the terms of a rule,
 * which must all match. A term is a star, a system, a part of the GPU name or a version
 * comparison. Text that can't be read makes its own rule fail and leaves the others alone. The
 * system compared is the build's own, so the expected results hold for a Linux build.
 */
#include "camera/KillRules.h"
#include <gtest/gtest.h>

namespace
{
// `why` names the row in a failure message; it plays no part in the matching.
struct Case
{
    const char* why;
    juce::String rules;
    bool matches;
};
} // namespace

TEST (KillRules, TermsRulesAndSeparators)
{
    const juce::String version = "1.13.0";
    const juce::String gpu = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";

    // The system must match as a whole word, the GPU by any part, both without regard to case.
    // Versions compare number by number: 1.13.0 is above 1.2 because 13 > 2, though as text it
    // would sort below. An empty piece counts as 0, so "1..13" is 1.0.13 and "ver>=1..13" holds.
    // Empty terms are skipped, but a rule made only of them doesn't match, so stray separators
    // can't act like a star.
    const Case cases[] = {
        { "star", "*", true },
        { "empty text", "", false },
        { "only separators", " ; , ;\n;", false },
        { "this build's system", "os:linux", true },
        { "this build's system, other case and padding", "  OS: LINUX ", true },
        { "part of the system name", "os:lin", false },
        { "end of the system name", "os:ux", false },
        { "a longer system name", "os:GNU/Linux", false },
        { "the Windows build's word", "os:win", false },
        { "other system", "os:Amiga", false },
        { "empty system", "os:", false },
        { "part of the GPU text", "gpu:uhd graphics 6", true },
        { "other GPU", "gpu:Radeon", false },
        { "empty GPU part", "gpu: ", false },
        { "ver <= same", "ver<=1.13.0", true },
        { "ver <= lower", "ver<=1.12.9", false },
        { "ver >= same", "ver>=1.13", true },
        { "ver >= higher", "ver >= 1.13.1", false },
        { "ver < higher", "ver<1.14", true },
        { "ver < same", "ver<1.13.0", false },
        { "ver > lower", "ver>1.9.5", true },
        { "ver > same", "ver>1.13.0.0", false },
        { "ver = same, short form", "ver=1.13", true },
        { "ver = other", "ver=1.13.1", false },
        { "numbers, not text order", "ver>1.2", true },
        { "ver without operator", "ver1.13.0", false },
        { "ver with junk version", "ver<=1.x", false },
        { "ver with empty version", "ver>=", false },
        { "ver with an empty piece", "ver>=1..13", true },
        { "ver with a leading dot", "ver>.2", true },
        { "all terms of a rule", "os:linux, ver<=1.13.0, gpu:Intel", true },
        { "one term fails the rule", "os:linux,ver<1.13.0", false },
        { "empty terms skipped", ", *, ,", true },
        { "empty terms do not rescue a failing one", "gpu:nvidia,,", false },
        { "any of several rules", "os:Amiga; gpu:Radeon; ver=1.13.0", true },
        { "none of several rules", "os:Amiga;gpu:Radeon;ver=2", false },
        { "line feed as rule separator", "gpu:Radeon\nver>=1.0", true },
        { "CR LF from the rules file", "gpu:Radeon\r\nver>=1.0\r\n", true },
        { "carriage return alone as rule separator", "gpu:Radeon\rver>=1.0", true },
        { "line feed splits a rule", "gpu:Radeon,\nos:Amiga", false },
        { "junk term", "hello", false },
        { "junk term fails its rule", "*, cpu:arm", false },
        { "junk rule beside a match", "whatever; *", true },
        { "unknown prefix", "osx:linux", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mrcam::killRuleMatches (c.rules, version, gpu), c.matches) << c.why << ": \"" << c.rules << "\"";
}

TEST (KillRules, TheServersRulesOnThisBuild)
{
    const juce::String version = "1.13.0";
    const juce::String gpu = "llvmpipe (LLVM 15.0.6, 256 bits)";

    // Missing pieces count as 0, so 1.13 equals 1.13.0: "ver<1.13" fails while "ver<=1.13" and
    // "ver<1.13.1" hold. An unknown operator or a letter in the rule's version makes the term
    // false.
    const Case cases[] = {
        { "macOS", "os:mac", false },
        { "Windows", "os:windows", false },
        { "Linux", "os:linux", true },
        { "Linux, other case", "OS:Linux", true },
        { "a part of the word", "os:lin", false },
        { "Linux with a GPU part", "os:linux, gpu:LLVM", true },
        { "Linux with another GPU", "os:linux, gpu:nvidia", false },
        { "below an equal version", "ver<1.13", false },
        { "at most an equal version", "ver<=1.13", true },
        { "below a higher version", "ver<1.13.1", true },
        { "equal, blanks around the operator", "ver = 1.13.0", true },
        { "a letter in the version", "ver<1.13a", false },
        { "unknown operator", "ver~1", false },
        { "commas and blanks", ",, ", false },
        { "star", "*", true },
        { "nothing", "", false },
        { "two lines, the second matching", "os:windows\nver<=1.13", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mrcam::killRuleMatches (c.rules, version, gpu), c.matches) << c.why << ": \"" << c.rules << "\"";

    // A term alone, as the rules evaluate it.
    EXPECT_TRUE (mrcam::killRuleTermMatches ("gpu:llvm", version, gpu));
    // An unknown GPU, given as empty text, matches no GPU part.
    EXPECT_FALSE (mrcam::killRuleTermMatches ("gpu:llvm", version, ""));
    // On its own an empty term is false. It is the rule around it that skips empty terms, as ", *,
    // ,," style rows above rely on.
    EXPECT_FALSE (mrcam::killRuleTermMatches ("", version, gpu));
}

TEST (KillRules, VersionsCompareByTheirNumbers)
{
    struct Comparison
    {
        const char* a;
        const char* b;
        // The sign of the comparison: -1 when `a` is lower, 0 when equal, 1 when higher.
        int result;
    };
    // Pieces are compared as numbers, so 1.9 is below 1.10. 99999999999 doesn't fit in 32 bits and
    // must not wrap round. The 23-digit number is held at 18446744073709551615, so it equals that
    // value and is above the one ending in 614. This comparison is more lenient than the rules:
    // "1.x" counts as 1.0 here, while a rule with "1.x" never matches.
    const Comparison comparisons[] = {
        { "1..2", "1.0.2", 0 },
        { "99999999999", "1", 1 },
        { "1.13", "1.13.0", 0 },
        { "1.13.0", "1.13.1", -1 },
        { "1.9", "1.10", -1 },
        { ".1", "0.1", 0 },
        { "1.", "1", 0 },
        { " 2.0 ", "2", 0 },
        { "1.13.0-beta", "1.13", 0 },     // a piece counts by its leading digits
        { "1.x", "1.0", 0 },              // none: 0
        { "", "0", 0 },
        { "99999999999999999999999", "18446744073709551615", 0 }, // saturated at 64 bits
        { "99999999999999999999999", "18446744073709551614", 1 },
    };
    for (const auto& c : comparisons)
    {
        EXPECT_EQ (mrcam::compareVersions (c.a, c.b), c.result) << c.a << " vs " << c.b;
        // Swapping the sides must flip the sign, so each row also tests the opposite order.
        EXPECT_EQ (mrcam::compareVersions (c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
}

TEST (KillRules, UnusableProgramVersionOrGpuText)
{
    // Compared as a version, empty text would count as 0 and satisfy "ver<=9". The rules must
    // refuse it first, so that an unknown version matches no version term.
    EXPECT_FALSE (mrcam::killRuleMatches ("ver<=9", "", "GPU"));
    EXPECT_FALSE (mrcam::killRuleMatches ("ver<=9", "  ", "GPU"));
    // A suffix is read past, as the version's pieces count by their leading digits.
    EXPECT_TRUE (mrcam::killRuleMatches ("ver<=9", "1.13.0-beta", "GPU"));
    EXPECT_FALSE (mrcam::killRuleMatches ("gpu:Intel", "1.13.0", ""));
    // A star needs neither a version nor a GPU name.
    EXPECT_TRUE (mrcam::killRuleMatches ("*", "", ""));
}

#include "camera/KillRules.h"
#include <gtest/gtest.h>

namespace
{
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
    const auto os = juce::SystemStats::getOperatingSystemName();
    ASSERT_TRUE (os.isNotEmpty());

    const Case cases[] = {
        { "star", "*", true },
        { "empty text", "", false },
        { "only separators", " ; , ;\n;", false },
        { "running system", "os:" + os, true },
        { "running system, other case and padding", "  OS: " + os.toUpperCase() + " ", true },
        { "part of the system name", "os:" + os.substring (0, 3), true },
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
        { "all terms of a rule", "os:" + os + ", ver<=1.13.0, gpu:Intel", true },
        { "one term fails the rule", "os:" + os + ",ver<1.13.0", false },
        { "empty terms skipped", ", *, ,", true },
        { "empty terms do not rescue a failing one", "gpu:nvidia,,", false },
        { "any of several rules", "os:Amiga; gpu:Radeon; ver=1.13.0", true },
        { "none of several rules", "os:Amiga;gpu:Radeon;ver=2", false },
        { "line feed as rule separator", "gpu:Radeon\nver>=1.0", true },
        { "CR LF from the rules file", "gpu:Radeon\r\nver>=1.0\r\n", true },
        { "line feed splits a rule", "gpu:Radeon,\nos:Amiga", false },
        { "junk term", "hello", false },
        { "junk term fails its rule", "*, cpu:arm", false },
        { "junk rule beside a match", "whatever; *", true },
        { "unknown prefix", "osx:" + os, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mrcam::killRuleMatches (c.rules, version, gpu), c.matches) << c.why << ": \"" << c.rules << "\"";
}

TEST (KillRules, UnusableProgramVersionOrGpuText)
{
    EXPECT_FALSE (mrcam::killRuleMatches ("ver<=9", "", "GPU"));
    EXPECT_FALSE (mrcam::killRuleMatches ("ver<=9", "1.13.0-beta", "GPU"));
    EXPECT_FALSE (mrcam::killRuleMatches ("gpu:Intel", "1.13.0", ""));
    EXPECT_TRUE (mrcam::killRuleMatches ("*", "", ""));
}

#include "services/UpdateRules.h"
#include "services/ServiceAddress.h"

#include <gtest/gtest.h>

TEST (UpdateRules, VersionsCompareAsIntegerTriples)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "v1.14.0", "1.14.0", 0 },     { "V1.14.0", " 1.14.0 ", 0 },  { " v 1.14.0", "1.14.0", 0 },
        { "1.14", "1.14.0", 0 },        { "1.14.0-beta", "1.14.0", 0 }, { "", "1.0.0", 0 },
        { "1.13.100", "1.13.99", 1 },   { "1.100.0", "1.99.0", 1 },    { "1000.0.0", "999.0.0", 1 },
        { "1.13.0", "1.14.0", -1 },     { "1.13_1", "1.13.1", 0 },     { "2.0.0", "1.99.99", 1 },
        { "x.y.z", "0.0.0", 0 },        { "99999999999999.0.0", "999999999.0.0", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (compareReleaseVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (UpdateRules, StrictVersionsHaveThreeShortDecimalPieces)
{
    for (auto* yes : { "1.14.0", "v1.14.0", " V0.0.1 ", "9999.9999.9999" })
        EXPECT_TRUE (isStrictVersion (yes)) << yes;
    for (auto* no : { "1.14", "1.14.0.1", "1.14.0-beta", "10000.0.0", "1..0", "", "a.b.c", "1.14.0." })
        EXPECT_FALSE (isStrictVersion (no)) << no;
}

TEST (UpdateRules, NotesAreUnescapedAndLinesCleaned)
{
    EXPECT_EQ (unescapeNotes ("a\\r\\nb\\nc\\rd\\te\r\nf\rg"), "a\nb\nc\nd e\nf\ng");
    EXPECT_EQ (cleanNoteLine (juce::CharPointer_UTF8 ("\xe2\x86\x92 next")), "> next");
    EXPECT_EQ (cleanNoteLine (juce::CharPointer_UTF8 ("  \xe2\x80\xa2 **Bold** `code` __u__ ")), "Bold code u");
    EXPECT_EQ (cleanNoteLine ("## - * Heading"), "Heading");
}

TEST (UpdateRules, TrustedDownloadAddresses)
{
    const auto e = UpdateEndpoints::builtIn();
    const auto repo = e.repositoryWebUrl;
    const auto mirror = e.mirrorBaseUrl + "/download/";
    const auto asset = e.githubApiBaseUrl + "/repos/" + e.repositoryOwner + "/" + e.repositoryName + "/releases/assets/";
    struct Case { juce::String url; bool trusted; };
    const Case cases[] = {
        { repo + "/releases/download/v1.14.0/Mirel-Studio-Setup-v1.14.0.deb", true },
        { repo.toUpperCase() + "/RELEASES/latest/download/x.DEB?x=1", true },
        { repo + "/tags/v1.14.0.deb", false },
        { repo + "/releases/../../evil.deb", false },
        { repo + "/releases/a%2e.deb", false },
        { repo + "/releases/a b.deb", false },
        { "https://user@" + repo.fromFirstOccurrenceOf ("https://", false, false) + "/releases/a.deb", false },
        { asset + "123456789012345", true },
        { asset + "1234567890123456", false },
        { asset + "12a", false },
        { mirror + "v1.14.0/Mirel-Studio-Setup-v1.14.0.deb", true },
        { mirror + "v1.14.0/Mirel-Studio-Setup-v1.14.0.deb?x", false },
        { mirror + "v1.14.0/Mirel-Studio-Setup-v1.14.0.deb#x", false },
        { mirror + "v1.14/Mirel-Studio-Setup-v1.14.deb", false },
        { mirror + "V1.14.0/Mirel-Studio-Setup-v1.14.0.deb", false },
        { mirror + "v1.14.0/mirel-studio-setup.deb", false },
        { mirror + "v1.14.0/Mirel-Studio-" + juce::String::repeatedString ("a", 108) + ".deb", false },
        { mirror + "v1.14.0/Mirel-Studio-" + juce::String::repeatedString ("a", 103) + ".deb", true },
        { mirror + "v1.14.0/Mirel-Studio-_x.deb", false },
        { mirror + "v1.14.0/sub/Mirel-Studio-x.deb", false },
        { "https://example.com/releases/Mirel-Studio-Setup.deb", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isTrustedDownloadUrl (c.url, e), c.trusted) << c.url;
    EXPECT_TRUE (isGitHubAssetApiUrl (" " + asset.toUpperCase() + "42 ", e));
}

TEST (UpdateRules, Sha256HexAndInstallerExtension)
{
    const auto hex = juce::String::repeatedString ("aB3", 21) + "f";
    EXPECT_TRUE (isSha256Hex (hex));
    EXPECT_TRUE (isSha256Hex ("  " + hex + "\n"));
    EXPECT_FALSE (isSha256Hex (hex.dropLastCharacters (1)));
    EXPECT_FALSE (isSha256Hex (hex + "0"));
    EXPECT_FALSE (isSha256Hex (hex.replaceCharacter ('f', 'g')));

    EXPECT_TRUE (hasInstallerExtension ("https://h/x/Setup.DEB?token=1.exe"));
    EXPECT_FALSE (hasInstallerExtension ("https://h/x/Setup.exe?name=a.deb"));
}

TEST (UpdateRules, InstallerSourcesKeepTrustedOnesOnce)
{
    const auto e = UpdateEndpoints::builtIn();
    const auto good = [&] (int i) { return e.repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-" + juce::String (i) + ".deb"; };
    juce::Array<juce::var> member { " " + good (1) + " ", "https://evil.example/x.deb", good (1), good (2), good (3),
                                    good (4), good (5), good (6), good (7) };
    const auto list = installerSourceList (member, good (9), e);
    const juce::String expected[] = { good (1), good (2), good (3), good (4), good (5), good (6), good (9) };
    EXPECT_EQ (list, juce::StringArray (expected, 7));
    EXPECT_TRUE (installerSourceList (member, {}, e).isEmpty());
    EXPECT_EQ (installerSourceList ("not a list", good (1), e), juce::StringArray (good (1)));
}

TEST (UpdateRules, BuiltInAddressesIgnoreTheServiceOverride)
{
    // the test process sets MIREL_API_BASE_URL; the update check never follows it
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("MIREL_API_BASE_URL", {}).isNotEmpty());
    const auto e = UpdateEndpoints::builtIn();
    EXPECT_EQ (e.serviceBaseUrl, juce::String (defaultApiBaseUrl));
    EXPECT_EQ (e.latestReleaseApiUrl(), "https://api.github.com/repos/mirel-studio/mirel-studio/releases/latest");
}

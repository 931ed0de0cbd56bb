#pragma once

#include <juce_core/juce_core.h>
#include <array>

// Fixed addresses of the update service, the release repository and the download mirror.
// Production uses builtIn(); tests point every one of them at a local server.
struct UpdateEndpoints
{
    juce::String serviceBaseUrl;   // the product's web service, no trailing "/"
    juce::String repositoryWebUrl; // web address of the release repository
    juce::String repositoryOwner, repositoryName;
    juce::String githubApiBaseUrl; // REST interface of the repository's host
    juce::String mirrorBaseUrl;    // the product's download mirror
    // An installer download slower than this many bytes a second for this many seconds fails.
    int stallBytesPerSecond = 1024;
    int stallSeconds = 60;

    static UpdateEndpoints builtIn();

    juce::String releasesPageUrl() const { return repositoryWebUrl + "/releases"; }
    juce::String latestReleaseApiUrl() const;
    juce::String assetApiPrefix() const; // ".../releases/assets/", lower case
};

namespace updateversion
{
inline constexpr const char* running = JUCE_APPLICATION_VERSION_STRING;
inline constexpr const char* buildDate = "2026-10-19";
inline constexpr const char* oldestSupported = "1.0.0";
} // namespace updateversion

// Version texts: "v" prefixes and blanks dropped; pieces split at ".", "-" and "_", each read by
// its leading digits; missing pieces are 0 and an empty text is 1.0.0.
juce::String normalizeVersion (const juce::String& text);
std::array<juce::int64, 3> versionTriple (const juce::String& text);
int compareReleaseVersions (const juce::String& a, const juce::String& b);
bool isStrictVersion (const juce::String& text); // exactly N.N.N, 1 to 4 digits each

// Release notes as the service and the repository send them.
juce::String unescapeNotes (const juce::String& text);
juce::String cleanNoteLine (const juce::String& line);

// Addresses an installer may come from, and the repository's asset addresses.
bool isGitHubAssetApiUrl (const juce::String& url, const UpdateEndpoints& endpoints);
bool isTrustedDownloadUrl (const juce::String& url, const UpdateEndpoints& endpoints);
bool isSha256Hex (const juce::String& text);

// The manifest's "installer_sources" (trusted, trimmed, no repeats, at most 6) and then the
// primary address; empty when the primary address is.
juce::StringArray installerSourceList (const juce::var& member, const juce::String& primary,
                                       const UpdateEndpoints& endpoints);

// The address path ends in the package's extension (".deb", any case), the query left out.
bool hasInstallerExtension (const juce::String& urlOrName);

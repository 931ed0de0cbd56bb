/*
 * Checks how the service base address is chosen from an environment variable and how guide
 * addresses are built from slugs. An override is trimmed, loses its trailing slashes and is used
 * if it passes the address rules; otherwise the built-in default applies. Each table row goes both
 * through the real environment and through the function that takes the text directly. The tests
 * share one process-wide variable, so each test that sets it also unsets it at the end.
 */
#include "services/ServiceAddress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace
{
struct Case
{
    std::optional<const char*> env; // nullopt = unset
    juce::String expected;
};
} // namespace

TEST (ServiceAddress, OverrideTable)
{
    const juce::String fallback = defaultApiBaseUrl;
    // The default has to meet the rules set for overrides: https and no slash at the end.
    EXPECT_TRUE (fallback.startsWith ("https://"));
    EXPECT_FALSE (fallback.endsWithChar ('/'));

    // The rows cover four groups: unset or blank values, accepted addresses with spaces and
    // slashes removed, plain http to loopback names, and rejects. Rejected are user info, a
    // missing host, an unlisted scheme, illegal host characters, and a port that is empty, not a
    // number or above 65535. The host must match as a whole, so a loopback address used as the
    // prefix of a longer name does not count.
    const std::vector<Case> cases {
        { std::nullopt, fallback },
        { "", fallback },
        { "   ", fallback },
        { " \t\n", fallback },
        { "https://host/", "https://host" },
        { "  https://host///  ", "https://host" },
        { "https://api.example.org/v2/", "https://api.example.org/v2" },
        { "https://api.example.org:8443", "https://api.example.org:8443" },
        { "http://127.0.0.1:8080", "http://127.0.0.1:8080" },
        { "http://127.0.0.1:8080/", "http://127.0.0.1:8080" },
        { "http://localhost:3000/api", "http://localhost:3000/api" },
        { "http://[::1]:8080", "http://[::1]:8080" },
        { "http://example.org", fallback },               // plain http only to a loopback host
        { "http://127.0.0.1.example.org", fallback },
        { "http://localhost@example.org", fallback },     // user info hides the real host
        { "https://user@example.org", fallback },
        { "http://127.0.0.2", fallback },
        { "httpx://example.org", fallback },
        { "https:example.org", fallback },
        { "HTTPS://example.org", fallback },              // scheme case counts
        { "ftp://example.org", fallback },
        { "example.org", fallback },
        { "https://", fallback },
        { "https:///path", fallback },
        { "https://exa mple.org", fallback },
        { "https://example.org:", fallback },
        { "https://example.org:99999", fallback },
        { "https://example.org:80a", fallback },
        { "https://ex<ample>.org", fallback },
    };

    for (const auto& c : cases)
    {
        // An unset variable and an empty one are different states of the environment, so both are
        // set up for real. The overwrite flag of 1 is needed because the previous row's value is
        // still there.
        if (c.env)
            ::setenv ("MIREL_API_BASE_URL", *c.env, 1);
        else
            ::unsetenv ("MIREL_API_BASE_URL");
        EXPECT_EQ (apiBaseUrl(), c.expected) << "MIREL_API_BASE_URL=" << (c.env ? *c.env : "(unset)");
        // The text function has no unset state; an empty string stands for it.
        EXPECT_EQ (apiBaseUrlFrom (c.env ? juce::String (*c.env) : juce::String()), c.expected);
    }
    ::unsetenv ("MIREL_API_BASE_URL");
}

TEST (ServiceAddress, ReadAgainOnEveryCall)
{
    ::setenv ("MIREL_API_BASE_URL", "https://one.example", 1);
    EXPECT_EQ (apiBaseUrl(), "https://one.example");
    ::setenv ("MIREL_API_BASE_URL", "https://two.example/", 1);
    // Fails if the first value were cached.
    EXPECT_EQ (apiBaseUrl(), "https://two.example");
    ::unsetenv ("MIREL_API_BASE_URL");
    EXPECT_EQ (apiBaseUrl(), defaultApiBaseUrl);
}

TEST (ServiceAddress, GuideUrlOfSlug)
{
    const juce::String base = guideBaseUrl;
    EXPECT_TRUE (base.startsWith ("https://"));
    // The slug is appended directly, so the base has to bring the separating slash.
    EXPECT_TRUE (base.endsWithChar ('/'));

    struct GuideCase { const char* slug; juce::String expected; };
    // Accepted slugs here use lower-case letters, digits, hyphens and inner slashes, and get a
    // closing slash. Anything that could leave the guide folder or add a query, a fragment or
    // another host gives an empty URL. The long row spells out the full address, so a changed base
    // fails there too.
    const GuideCase cases[] = {
        { "auto-mic-setup", base + "auto-mic-setup/" },
        { "live/obs-2", base + "live/obs-2/" },
        { "livestream-mirel-camera-macos-thay-phong-nen-camera-ao",
          "https://mirel.studio/guides/livestream-mirel-camera-macos-thay-phong-nen-camera-ao/" },
        { "", {} },
        { "Upper", {} },
        { "a b", {} },
        { "../etc", {} },
        { "a?b=1", {} },
        { "a#b", {} },
        { "https://evil.example", {} },
        { "\xc4\x91i", {} },   // non-ASCII letter
        { nullptr, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (guideUrl (c.slug).toString (false), c.expected) << (c.slug != nullptr ? c.slug : "(null)");
}

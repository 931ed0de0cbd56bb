/*
 * Tidies a provider's base URL and sorts it into a status by looking at the text alone, with no
 * name lookup or connection. cleanBaseUrl trims spaces and endpoint paths, whereas checkBaseUrl
 * trims nothing, so a leading space there counts as a missing scheme. isLocalHost separates plain
 * http to a local machine from plain http to a remote one.
 */
#include "assistant/BaseUrl.h"

#include <cstring>

namespace assistant
{
namespace
{
// A dotted part as a number the way a resolver reads it; -1 when it is not plain decimal (empty,
// too long, or with a leading zero, which resolvers read as octal).
int decimalPart (const juce::String& part)
{
    if (part.isEmpty() || part.length() > 3 || (part.length() > 1 && part.startsWithChar ('0')))
        return -1;
    return part.getIntValue();
}
} // namespace

juce::String cleanBaseUrl (const juce::String& url, ProviderApi api)
{
    auto cleaned = url.trim();
    const auto dropEnding = [&cleaned] (const char* ending) {
        if (cleaned.endsWithIgnoreCase (ending))
            cleaned = cleaned.dropLastCharacters ((int) std::strlen (ending));
    };
    // Removing one ending can expose another: "/v1//chat/completions" becomes "/v1/" in the first
    // pass and "/v1" in the second. The loop ends once a pass changes nothing, or after four.
    for (int pass = 0; pass < 4; ++pass)
    {
        const auto before = cleaned;
        while (cleaned.endsWithChar ('/'))
            cleaned = cleaned.dropLastCharacters (1);
        // The longer ending goes first; otherwise "/completions" would match and leave "/chat"
        // behind.
        dropEnding ("/chat/completions");
        dropEnding ("/completions");
        if (api == ProviderApi::anthropic)
            dropEnding ("/messages");
        if (cleaned == before)
            break;
    }
    return cleaned;
}

BaseUrlStatus checkBaseUrl (const juce::String& url)
{
    if (url.isEmpty())
        return BaseUrlStatus::empty;
    const bool secure = url.startsWithIgnoreCase ("https://");
    if (! secure && ! url.startsWithIgnoreCase ("http://"))
        return BaseUrlStatus::missingScheme;

    const auto afterScheme = url.fromFirstOccurrenceOf ("://", false, false);
    const int end = afterScheme.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? afterScheme : afterScheme.substring (0, end);
    // Text before an @ is user info, not the host. Without this test, "localhost:80@other" would
    // be cut at the colon below and taken for localhost.
    if (authority.isEmpty() || authority.containsAnyOf ("@ \t\r\n"))
        return BaseUrlStatus::malformed;

    // An IPv6 address has colons of its own, so a bracketed host runs to its bracket: "[::1]:8080"
    // gives "[::1]", while "localhost:8080" gives "localhost".
    const auto host = authority.startsWithChar ('[') ? authority.upToFirstOccurrenceOf ("]", true, false)
                                                     : authority.upToFirstOccurrenceOf (":", false, false);
    if (host.isEmpty())
        return BaseUrlStatus::malformed;
    if (secure)
        return BaseUrlStatus::ok;
    return isLocalHost (host) ? BaseUrlStatus::localHttp : BaseUrlStatus::insecureRemote;
}

bool isLocalHost (const juce::String& host)
{
    auto name = host.toLowerCase();
    if (name.startsWithChar ('[') && name.endsWithChar (']'))
        name = name.substring (1, name.length() - 1);
    if (name == "localhost" || name == "::1")
        return true;
    if (name.endsWith (".local") || name.endsWith (".localhost"))
        return true;

    juce::StringArray parts;
    parts.addTokens (name, ".", {});
    // Only digits and dots in four parts count as an address, so a name that merely begins with
    // "10." is not local.
    if (parts.size() != 4 || ! name.containsOnly ("0123456789."))
        return false;
    const int first = decimalPart (parts[0]);
    const int second = decimalPart (parts[1]);
    return first == 10 || first == 127 || (first == 192 && second == 168) || (first == 172 && second >= 16 && second <= 31);
}
} // namespace assistant

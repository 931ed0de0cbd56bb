/*
 * Decides which web addresses the program may call and builds the service and guide addresses from
 * them. An override from the environment is trimmed, checked by isAllowedServiceUrl and replaced
 * by the built-in address when it fails. The check cuts the authority out of the URL and has
 * hostOf split it into host and port, where an empty host means refusal. Nothing is cached, so a
 * changed variable takes effect on the next call.
 */
#include "services/ServiceAddress.h"

#include <cstdlib>

namespace
{
bool isHostNameChar (juce::juce_wchar c)
{
    // The ASCII test keeps out accented and other non-Latin letters, which isLetterOrDigit may
    // accept.
    return c < 128 && (juce::CharacterFunctions::isLetterOrDigit (c) || c == '-' || c == '.');
}

// Host of the authority "host[:port]" or "[v6][:port]"; empty when the authority is not well formed.
juce::String hostOf (const juce::String& authority)
{
    juce::String host, port;
    if (authority.startsWithChar ('['))
    {
        const int close = authority.indexOfChar (']');
        if (close < 0)
            return {};
        // "[::1]:8080" gives host "::1" and port "8080"; the brackets are needed because the
        // address itself contains colons.
        host = authority.substring (1, close);
        const auto rest = authority.substring (close + 1);
        if (rest.isNotEmpty() && ! rest.startsWithChar (':'))
            return {};
        port = rest.substring (1);
        if (! host.containsOnly ("0123456789abcdefABCDEF:."))
            return {};
    }
    else
    {
        // The split is at the first colon, so "a:80:90" leaves port "80:90", which the digit check
        // below refuses.
        host = authority.upToFirstOccurrenceOf (":", false, false);
        port = authority.fromFirstOccurrenceOf (":", false, false);
        if (authority.containsChar (':') && port.isEmpty())
            return {};
        for (auto p = host.getCharPointer(); ! p.isEmpty(); ++p)
            if (! isHostNameChar (*p))
                return {};
    }

    // The length is tested before the conversion, so a long run of digits cannot overflow the int:
    // 65535 passes, 65536 does not.
    if (port.isNotEmpty() && (! port.containsOnly ("0123456789") || port.length() > 5 || port.getIntValue() > 65535))
        return {};
    return host;
}

bool isLoopbackHost (const juce::String& host)
{
    return host == "127.0.0.1" || host == "::1" || host.equalsIgnoreCase ("localhost");
}
} // namespace

bool isAllowedServiceUrl (const juce::String& url)
{
    const bool secure = url.startsWith ("https://");
    const bool plain = url.startsWith ("http://");
    if (! secure && ! plain)
        return false;

    // no white space or control characters inside the address
    for (auto p = url.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p <= ' ' || *p == 127)
            return false;

    const auto afterScheme = url.fromFirstOccurrenceOf ("://", false, false);
    // The authority ends at the first "/", "?" or "#", so an "@" later in the path or query is no
    // reason to refuse.
    int end = afterScheme.indexOfAnyOf ("/?#");
    if (end < 0)
        end = afterScheme.length();
    const auto authority = afterScheme.substring (0, end);
    if (authority.containsChar ('@')) // user info would hide the real host
        return false;

    const auto host = hostOf (authority);
    if (host.isEmpty())
        return false;
    return ! plain || isLoopbackHost (host);
}

juce::String apiBaseUrlFrom (const juce::String& overrideText)
{
    auto url = overrideText.trim();
    while (url.endsWithChar ('/'))
        url = url.dropLastCharacters (1);
    return isAllowedServiceUrl (url) ? url : juce::String (defaultApiBaseUrl);
}

juce::String apiBaseUrl()
{
    const char* value = std::getenv ("MIREL_API_BASE_URL");
    return apiBaseUrlFrom (value != nullptr ? juce::String::fromUTF8 (value) : juce::String());
}

juce::URL guideUrl (const char* slug)
{
    if (slug == nullptr || *slug == 0)
        return {};
    // Dots, "%" and "?" are refused, so a slug cannot climb out of the guide folder or add a
    // query.
    for (const char* p = slug; *p != 0; ++p)
        if (! ((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') || *p == '/' || *p == '-'))
            return {};
    return juce::URL (juce::String (guideBaseUrl) + slug + "/");
}

#pragma once

#include "assistant/ProviderInfo.h"

namespace assistant
{
// What checkBaseUrl found; ok and localHttp are accepted, the others are not.
enum class BaseUrlStatus : int
{
    ok = 0,             // https
    localHttp = 1,      // plain http to this computer or the local network
    empty = 2,
    missingScheme = 3,
    insecureRemote = 4, // plain http to any other host
    malformed = 5
};

// The trimmed address without trailing "/" and without a pasted endpoint path ("/chat/completions",
// "/completions", and "/messages" for the Anthropic-style api).
juce::String cleanBaseUrl (const juce::String& url, ProviderApi api);

// The authority ends at the first "/", "?" or "#", as the HTTP stack reads it, so the host judged
// here is the host a request reaches.
BaseUrlStatus checkBaseUrl (const juce::String& url);

// "localhost", "::1", names ending in ".local" or ".localhost", and the dotted addresses of
// 10/8, 127/8, 172.16/12 and 192.168/16.
bool isLocalHost (const juce::String& host);
} // namespace assistant

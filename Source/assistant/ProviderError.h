#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
// How a call to a chat provider failed.
enum class ProviderErrorKind : int
{
    none = 0,
    unreachable = 1,      // no HTTP answer and no time-out
    timeout = 2,          // no answer in the time-out, or HTTP 408 or 504
    keyRefused = 3,       // HTTP 401, or an error with code 401 in a success reply
    forbidden = 4,        // HTTP 403
    notFound = 5,         // HTTP 404 that does not speak of tools
    rateLimited = 6,      // HTTP 429, or an error with code 429 in a success reply
    serverError = 7,      // HTTP 500 or above, but 504
    badRequest = 8,       // HTTP 400 or 422 that does not speak of tools, and every other failed status
    toolsUnsupported = 9, // HTTP 400, 404 or 422 that speaks of tools
    unreadable = 10,      // a reply that could not be read
    cancelled = 11,
    missingSetting = 12, // the message names it: "baseUrl", "apiKey" or "model"
    brokenOff = 13,      // an answer began but its body broke off
    noCredit = 14        // HTTP 402, or a 429 whose body speaks of quota, credit, balance or billing
};

struct ProviderError
{
    ProviderErrorKind kind = ProviderErrorKind::none;
    int httpStatus = 0;   // the response status, 0 when none
    juce::String message; // the provider's error message, or the name of the missing setting
    int retryAfterMs = -1; // the reply's "retry-after" in milliseconds; -1 without one
};
} // namespace assistant

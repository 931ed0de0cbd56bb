#pragma once

#include <juce_core/juce_core.h>

// Built-in address of the product's web service.
inline constexpr const char* defaultApiBaseUrl = "https://api.mirel.studio";

// Base address of the web service without a trailing "/", read again on every call.
// MIREL_API_BASE_URL overrides it when it is an https:// address with a host, or an
// http:// address of a loopback host (local testing); anything else gives the default.
juce::String apiBaseUrl();

// The same rule applied to a given override text (empty = not set).
juce::String apiBaseUrlFrom (const juce::String& overrideText);

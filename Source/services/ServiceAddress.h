#pragma once

#include <juce_core/juce_core.h>

// Built-in address of the product's web service.
inline constexpr const char* defaultApiBaseUrl = "https://api.mirel.studio";

// Base address of the web guide, with its trailing "/".
inline constexpr const char* guideBaseUrl = "https://mirel.studio/guides/";

// The product's own web domain (lower case): notification links may only lead there.
inline constexpr const char* productWebDomain = "mirel.studio";

// The maker's pages and contact, with the short forms shown next to them.
inline constexpr const char* makerWebsiteUrl = "https://mirel.studio/";
inline constexpr const char* makerContactEmail = "support@mirel.studio";
inline constexpr const char* makerSocialPageUrl = "https://mirel.studio/fanpage/";
inline constexpr const char* makerSocialPageShort = "mirel.studio/fanpage";
inline constexpr const char* makerUserGroupUrl = "https://mirel.studio/community/";
inline constexpr const char* makerUserGroupShort = "mirel.studio/community";
inline constexpr const char* makerChatGroupUrl = "https://mirel.studio/zalo/";
inline constexpr const char* makerChatGroupShort = "mirel.studio/zalo";
inline constexpr const char* guidePagesShort = "mirel.studio/guides";
inline constexpr const char* makerTermsUrl = "https://mirel.studio/terms/";
inline constexpr const char* makerPrivacyUrl = "https://mirel.studio/privacy/";

// Base address of the web service without a trailing "/", read again on every call.
// MIREL_API_BASE_URL overrides it when it is an https:// address with a host, or an
// http:// address of a loopback host (local testing); anything else gives the default.
juce::String apiBaseUrl();

// The same rule applied to a given override text (empty = not set).
juce::String apiBaseUrlFrom (const juce::String& overrideText);

// Guide page of a slug: the guide base, the slug and "/". A slug with anything but
// a-z, 0-9, "/" and "-" (or an empty or null one) gives an empty URL.
juce::URL guideUrl (const char* slug);

// True for an https:// address with a well-formed host, or an http:// address of a loopback
// host (127.0.0.1, ::1, localhost); the rule every web-service call is held to.
bool isAllowedServiceUrl (const juce::String& url);

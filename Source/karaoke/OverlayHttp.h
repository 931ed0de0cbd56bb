#pragma once

#include <juce_core/juce_core.h>

#include <string>

// The HTTP answers of the score overlay server.
namespace karaoke
{
// The policy sent with HTML pages: only this server, plus the one web-font service the theme
// pages take their fonts from.
extern const char* const overlayContentSecurityPolicy;

// Status line, Content-Type, Content-Length, the fixed headers (and the policy when csp is set),
// "Connection: close", a blank line and the body.
std::string writeHttpResponse (int status, const juce::String& reason, const juce::String& contentType,
                               const void* body, size_t bodySize, bool csp);
std::string writeHttpResponse (int status, const juce::String& reason, const juce::String& contentType,
                               const std::string& body, bool csp);
// A plain UTF-8 text answer without the policy.
std::string writeTextResponse (int status, const juce::String& reason, const juce::String& text);

// & < > and the double quote as entities.
juce::String escapeHtml (const juce::String& text);
} // namespace karaoke

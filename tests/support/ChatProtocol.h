#pragma once

// What an OpenAI-compatible or an Anthropic-style chat server holds a request to. Each checker takes
// the method, the path, the headers and the body of one request and returns the violations found
// (empty when the request is well formed), each a short English sentence.

#include "assistant/HttpExchange.h"

#include <juce_core/juce_core.h>

namespace mireltest
{
// What the connection that sent the request was set up with.
struct ChatConnection
{
    juce::String basePath;                 // the path of the base address, "/v1"
    juce::String apiKey;                   // empty: no key
    juce::StringPairArray providerHeaders; // the provider's own headers
    juce::var extraBody;                   // the provider's extra body while it is on; void: none
    bool textTools = false;                // text-only tool mode
};

juce::StringArray checkOpenAiChatRequest (const juce::String& method, const juce::String& path,
                                          const juce::StringPairArray& headers, const juce::String& body,
                                          const ChatConnection& connection);
juce::StringArray checkAnthropicRequest (const juce::String& method, const juce::String& path,
                                         const juce::StringPairArray& headers, const juce::String& body,
                                         const ChatConnection& connection);

// The same for a request the program built, its path taken from its address.
juce::StringArray checkOpenAiChatRequest (const assistant::HttpRequest& request, const ChatConnection& connection);
juce::StringArray checkAnthropicRequest (const assistant::HttpRequest& request, const ChatConnection& connection);
} // namespace mireltest

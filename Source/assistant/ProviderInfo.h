#pragma once

#include <juce_core/juce_core.h>

namespace assistant
{
enum class ProviderApi : int
{
    openai = 0,   // OpenAI-compatible chat completions
    anthropic = 1 // Anthropic-style messages
};

// A chat-model provider: built in, or added by the user.
struct ProviderInfo
{
    juce::String id; // built-in ids are fixed words; custom ids start with "custom-"
    juce::String name;
    ProviderApi api = ProviderApi::openai;
    juce::String baseUrl; // cleaned; the endpoint paths are appended to it
    juce::String defaultModel;
    juce::String keyUrl; // a page on how to get a key (built-in providers only)
    bool needsKey = true;
    bool custom = false;
    juce::StringPairArray headers; // sent with every call; names compare without case
    juce::StringArray modelPrefer; // words for the automatic model replacement
    juce::var extraBody;           // an object merged into every chat request body
};
} // namespace assistant

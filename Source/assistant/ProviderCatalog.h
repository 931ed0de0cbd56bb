#pragma once

#include "assistant/ProviderInfo.h"

#include <vector>

namespace assistant
{
// The built-in providers of the embedded catalogue, parsed once on first use (from any thread).
const std::vector<ProviderInfo>& builtInProviders();

// The providers of a catalogue text {"version": 1, "providers": [...]}: those with an id and a base
// address, the first of each id. A text that is no valid JSON gives none.
std::vector<ProviderInfo> parseProviderCatalog (const juce::String& catalogueJson);

// One catalogue entry; missing keys take the record's defaults.
ProviderInfo providerFromJson (const juce::var& entry);

// The user's providers as the assistant settings keep them: OpenAI-compatible, keyless, with an id
// starting "custom-" and a base address, the first of each id.
std::vector<ProviderInfo> customProvidersFromJson (const juce::var& array);
juce::var customProvidersToJson (const std::vector<ProviderInfo>& providers);

// A new custom provider with a fresh id; an empty name becomes the host of the address.
ProviderInfo makeCustomProvider (const juce::String& name, const juce::String& baseUrl, const juce::String& model);

// The built-in providers, then the custom ones whose id is not taken yet.
std::vector<ProviderInfo> allProviders (const std::vector<ProviderInfo>& custom);
} // namespace assistant

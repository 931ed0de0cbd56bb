#pragma once

#include "assistant/ProviderError.h"

namespace assistant
{
// The translated text for the user of a failed call, %provider% filled with the provider's name
// ("The AI provider" when it is empty); empty for none and cancelled. The base address tells a
// server on this computer or the local network from one on the internet.
juce::String providerErrorText (const ProviderError& error, const juce::String& providerName,
                                const juce::String& baseUrl = {});
} // namespace assistant

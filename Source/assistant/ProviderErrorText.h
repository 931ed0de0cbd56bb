#pragma once

#include "assistant/ProviderError.h"

namespace assistant
{
// The translated text for the user of a failed call, %provider% filled with the provider's name
// ("The AI provider" when it is empty); empty for none and cancelled.
juce::String providerErrorText (const ProviderError& error, const juce::String& providerName);
} // namespace assistant

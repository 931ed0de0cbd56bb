#pragma once

#include "assistant/HttpExchange.h"
#include "assistant/ProviderError.h"
#include "assistant/ProviderInfo.h"

namespace assistant
{
// GET base + "/models" with the provider's headers and the api's key headers (none without a key).
HttpRequest buildModelsRequest (const ProviderInfo& provider, const juce::String& apiKey);

// The model names of a model-list response ("data", else "models"), without "models/", each once,
// in natural order; the error says why there are none.
juce::StringArray parseModelList (const HttpResponse& response, ProviderError& error);

// The name trimmed and without a leading "models/".
juce::String stripModelsPrefix (const juce::String& name);

// The highest listed model, in natural order, that matches a preference word, none of the
// excluded words and is not the current model; empty when there is none.
juce::String pickDefaultModel (const juce::StringArray& models, const juce::StringArray& preferWords,
                               const juce::String& currentModel);
} // namespace assistant

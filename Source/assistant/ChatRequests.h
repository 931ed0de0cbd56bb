#pragma once

#include "assistant/ChatRecords.h"
#include "assistant/HttpExchange.h"
#include "assistant/ProviderInfo.h"

namespace assistant
{
// The HTTP call of one chat request in the provider's format.
HttpRequest buildChatRequest (const ProviderInfo& provider, const juce::String& model, const juce::String& apiKey,
                              const ChatRequest& request);

// The non-empty system messages and, in text-only tool mode with tools, their description, joined
// by blank lines.
juce::String systemText (const ChatRequest& request);
} // namespace assistant

#pragma once

#include "assistant/ChatRecords.h"
#include "assistant/HttpExchange.h"
#include "assistant/ProviderInfo.h"

namespace assistant
{
// Reads a chat reply in the provider's format; in text-only tool mode the calls may come from the
// reply text. The client fills modelBefore, modelAfter, toolsFallbackNote and retries.
ChatReply parseChatResponse (const ProviderInfo& provider, const HttpResponse& response, bool textTools);

// The failure a response stands for (kind none for a usable success), with its status and message.
ProviderError parseProviderError (const HttpResponse& response);

// True when an error message speaks of tools or function calls.
bool isToolsRefusal (const juce::String& message);

// "call_", 8 random hexadecimal digits, "_", the index: call_3f2a9c1e_0.
juce::String makeCallId (int index);
} // namespace assistant

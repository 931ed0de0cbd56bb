#pragma once

#include "assistant/ChatRecords.h"

namespace assistant
{
// Text-only tool mode, for servers without tool calling: the tools are described in the system
// text and the model answers with one JSON object {"reply": ..., "calls": [...]}.

// The fixed preamble, then per tool its name, description and argument schema.
juce::String toolsAsText (const std::vector<ToolDefinition>& tools);

// What an assistant message with tool calls says in this mode: {"reply": ..., "calls": [...]}.
juce::String textModeAssistantContent (const ChatMessage& message);

// What a tool result says in this mode: "[Tool result: NAME #ID]", a line feed, the result.
juce::String toolResultText (const ChatMessage& message);

// Reads the JSON object between the first "{" and the last "}" of a reply text. True when it is an
// object with "reply" or "calls": replyText is then its reply and calls its named calls. Otherwise
// replyText is the trimmed text and calls is empty.
bool parseTextToolReply (const juce::String& text, juce::String& replyText, std::vector<ToolCall>& calls);
} // namespace assistant

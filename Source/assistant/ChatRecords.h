#pragma once

#include "assistant/ProviderError.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace assistant
{
// A tool call the model asked for.
struct ToolCall
{
    juce::String id;
    juce::String name;
    juce::var arguments; // an object, or void when the model's arguments were no object
    juce::var extra;     // the provider's own fields of the call, sent back unchanged
};

// One message of a conversation.
struct ChatMessage
{
    enum class Role : int
    {
        system = 0,
        user = 1,
        assistant = 2,
        tool = 3
    };

    Role role = Role::user;
    juce::String content;             // for a tool: its result text
    std::vector<ToolCall> toolCalls;  // assistant only
    juce::String toolCallId;          // tool only: the call this result answers
    juce::String toolName;            // tool only
    juce::var extra;                  // assistant only: the provider's own fields of the reply message
};

// A tool offered to the model.
struct ToolDefinition
{
    juce::String name;
    juce::String description;
    juce::var parameters; // JSON Schema of the arguments; anything but an object is sent as {}
};

struct ChatRequest
{
    std::vector<ChatMessage> messages;
    std::vector<ToolDefinition> tools;
    bool textTools = false; // tools described in the system text, calls read from the reply text
    juce::uint32 maxTokens = 1024;
    bool useExtraBody = true; // merge the provider's extra body fields
};

struct ChatReply
{
    ProviderError error;
    juce::String text; // trimmed
    std::vector<ToolCall> toolCalls;
    juce::String stopReason;
    bool usedTextTools = false;
    juce::var messageExtra; // stored as the extra of the assistant message
    juce::String modelBefore, modelAfter;
    juce::String toolsFallbackNote;
    int retries = 0;
};
} // namespace assistant

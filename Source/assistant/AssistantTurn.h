#pragma once

#include "assistant/AssistantSettings.h"
#include "assistant/AssistantTools.h"
#include "assistant/ChatRecords.h"
#include "assistant/ToolReport.h"
#include "assistant/ToolResult.h"

#include <atomic>
#include <vector>

namespace assistant
{
class ProviderClient;

// What one turn starts from; made on the message thread and moved into the worker.
struct TurnRequest
{
    juce::String systemText;
    std::vector<ChatMessage> history;
    juce::String userText;
    juce::NamedValueSet currentValues; // parameter ID to its value in the parameter's unit
    bool live = false;
    ApplyMode applyMode = ApplyMode::confirm;
};

// What one turn gave.
struct TurnOutcome
{
    ProviderError error;
    juce::String text; // the non-empty texts of all rounds, joined by a blank line
    std::vector<ChatMessage> newMessages;
    bool hasPreset = false;
    ToolResult preset;
    bool hasProfile = false;
    ToolResult profile;
    bool hasPatch = false;
    ToolResult patch; // every proposal of the turn merged into one
    int patchDecision = 1; // 0 apply at once, 1 a card to confirm, 2 explain only
    // A call was told its changes were applied, but the merged patch ended on a card (or explained).
    bool decisionRaised = false;
    std::vector<ToolResult> uiChanges;
    std::vector<ToolResult> pages;
    std::vector<ToolResult> failed;
    bool roundsExhausted = false;
    bool usedTextTools = false;
    juce::String modelBefore, modelAfter;
    juce::String toolsFallbackNote;
    int retries = 0;
};

// The tail of messages that holds at most the last ten user messages.
std::vector<ChatMessage> trimHistory (const std::vector<ChatMessage>& messages);

// Up to three request rounds with the tool calls carried out in between; worker thread. A set
// cancel flag stops the turn before its next round and ends a request in flight.
TurnOutcome runTurn (ProviderClient& client, const ToolContext& tools, const TurnRequest& request,
                     const std::atomic<bool>& cancel);
} // namespace assistant

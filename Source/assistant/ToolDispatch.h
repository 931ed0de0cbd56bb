#pragma once

#include "assistant/AssistantTools.h"
#include "assistant/ToolResult.h"

namespace assistant
{
// The accepted changes one patch, and so one card, holds at most.
inline constexpr int maxPatchChanges = 20;

// Checks one tool call against the catalogue and the current parameter values (ID to number).
ToolResult dispatchToolCall (const ToolContext& catalogue, const ToolCall& call, const juce::NamedValueSet& currentValues,
                             bool live);

// Fills a propose_patch result from the call's arguments. earlierMerge, when given, holds the changes
// already merged this turn: the twenty places and the level then count them too, while the result
// lists only this call's changes.
void validatePatch (const ToolContext& catalogue, const juce::var& arguments, const juce::NamedValueSet& currentValues,
                    bool live, ToolResult& result, const std::vector<ToolResult::Change>* earlierMerge = nullptr);

// One proposed value (text, number or boolean) for a parameter of the description's kind; false
// when it cannot be read.
bool parseParamValue (const ParamDescription& description, const juce::var& value, double& out);

// One set_ui argument: an empty one does nothing; a match of allowed, ignoring case, sets target
// to the allowed spelling; anything else is rejected as "bad_field".
void readUiField (const juce::var& arguments, const char* key, const juce::StringArray& allowed, juce::String& target,
                  ToolResult& result);
} // namespace assistant

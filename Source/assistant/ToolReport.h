#pragma once

#include "assistant/AssistantSettings.h"
#include "assistant/ToolResult.h"

namespace assistant
{
// The tool's answer to the model, without "status"; the keys in a fixed order per kind.
juce::var toolResultReport (const ToolResult& result);

// The report with "status" for the turn's apply mode and live flag, as one line of JSON.
juce::String toolReportText (const ToolResult& result, ApplyMode applyMode, bool live);
} // namespace assistant

#pragma once

#include "assistant/AssistantSettings.h"
#include "assistant/ToolResult.h"

namespace assistant
{
// The tool's answer to the model, without "status"; the keys in a fixed order per kind.
juce::var toolResultReport (const ToolResult& result);

// The report with "status" for the turn's apply mode and live flag, as one line of JSON. A patch
// report gets "placesLeft" (the changes the turn's card can still take) when it is not negative.
juce::String toolReportText (const ToolResult& result, ApplyMode applyMode, bool live, int placesLeft = -1);
} // namespace assistant

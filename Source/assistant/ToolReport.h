#pragma once

#include "assistant/AssistantSettings.h"
#include "assistant/ToolResult.h"

namespace assistant
{
// What a result of this level comes to: 0 applied at once, 1 a card to confirm, 2 explained only.
int patchDecision (int level, ApplyMode mode, bool live);

// The tool's answer to the model, without "status"; the keys in a fixed order per kind.
juce::var toolResultReport (const ToolResult& result);

// The report with "status" for the turn's apply mode and live flag, as one line of JSON. A patch
// report gets "placesLeft" (the changes the turn's card can still take) when it is not negative.
juce::String toolReportText (const ToolResult& result, ApplyMode applyMode, bool live, int placesLeft = -1);
} // namespace assistant

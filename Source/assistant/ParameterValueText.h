#pragma once

#include "assistant/ParamDescription.h"

namespace assistant
{
// A short display text of a plain value: the choice name, "On" / "Off", or the number with its unit.
juce::String formatParameterValue (const ParamDescription& description, double value);
} // namespace assistant

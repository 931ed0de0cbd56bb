#pragma once

#include <juce_core/juce_core.h>

// Constant texts shared by several parts of the program.
namespace builtinTexts
{
// " · " between items of the live preview and of log lines.
const juce::String& separator();

// "−", the minus sign of negative numbers shown to the user (not a hyphen).
const juce::String& minusSign();

// Target of the about page's support entry: opens the support report inside the program.
inline constexpr const char* supportLink = "mirel-internal:support";

// The maker's name, as the program describes itself.
inline constexpr const char* publisherName = "Mirel Studio";
} // namespace builtinTexts

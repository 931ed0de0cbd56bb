#pragma once

#include <juce_core/juce_core.h>

namespace mrcam
{
// True when a remote switch-off rules text names this computer and program version.
// Line feeds count as ";"; the text splits at ";" into rules and each rule at "," into terms.
// A rule matches when it has at least one term and every term matches:
//   "*"             any computer
//   "os:NAME"       NAME is part of the operating system's name (any case)
//   "gpu:TEXT"      TEXT is part of the graphics device description (any case)
//   "ver<=1.2.3"    the program version compared with the given one; also >=, <, >, =
// Terms that are empty after trimming are skipped; any other term matches nothing.
bool killRuleMatches (const juce::String& rulesText, const juce::String& programVersion,
                      const juce::String& gpuDescription);
} // namespace mrcam

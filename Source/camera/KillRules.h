#pragma once

#include <juce_core/juce_core.h>

namespace mrcam
{
// True when a remote switch-off rules text names this computer and program version.
// Line breaks count as ";"; the text splits at ";" into rules and each rule at "," into terms.
// A rule matches when it has at least one non-empty term and every such term matches.
bool killRuleMatches (const juce::String& rulesText, const juce::String& programVersion,
                      const juce::String& gpuDescription);

// One term:
//   "*"             any computer
//   "os:linux"      this build's system (any case); every other name matches nothing
//   "gpu:TEXT"      TEXT is part of the graphics device description (any case)
//   "ver<=1.2.3"    the program version compared with the given one; also >=, <, >, =
// Any other term matches nothing.
bool killRuleTermMatches (const juce::String& term, const juce::String& programVersion,
                          const juce::String& gpuDescription);

// -1, 0 or 1 as a is lower than, equal to or higher than b. Both split at "."; each piece counts
// as the number its leading digits make (0 without any, the largest 64-bit number past it) and a
// missing piece as 0, so "1..2" equals "1.0.2" and "1.13" equals "1.13.0".
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace mrcam

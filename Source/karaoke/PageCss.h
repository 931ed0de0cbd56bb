#pragma once

#include <juce_core/juce_core.h>

namespace karaoke
{
// The page options that shape the video page's style (the library's flags).
struct PageStyleOptions
{
    bool playerOnly = true; // the page decides about the player-only class; not read here
    bool hideMasthead = true, hideRelated = true, hideComments = true;
};

// The style sheet sent into the video page: scroll bars and ad slots always hidden, the header,
// comments and suggestions by the options, and the player-only rules (in force under the page's
// "mirel-player-only" class). The colours go in as given; the radius with one decimal.
juce::String pageCss (const PageStyleOptions& options, const juce::String& background, const juce::String& border,
                      float cornerRadius);
} // namespace karaoke

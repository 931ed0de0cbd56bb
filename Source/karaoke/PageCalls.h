#pragma once

#include <juce_core/juce_core.h>

// The calls the program evaluates in the karaoke page (the bridge's window.__mirel and
// window.__mirelScore). Arguments are JSON literals; a video id that is not valid gives an empty
// call, which the caller does not send.
namespace karaoke::pageCalls
{
// Plays the id in the page's player, or opens its video page when the page has no bridge.
juce::String play (const juce::String& videoId);
// Two decimals, whatever the locale.
juce::String seek (double seconds);
juce::String search (const juce::String& query, int requestNumber);
juce::String style (const juce::String& css, bool playerOnly);
// An empty id lets the held song go.
juce::String holdSong (const juce::String& videoId);
juce::String restart();
// ms of 0 or less: the page's own length.
juce::String shout (const juce::String& kind, const juce::String& label, const juce::String& text, int ms = 0);
juce::String flash (const juce::String& text);
juce::String clearScore();
// Stops and unloads every media element of the page.
juce::String stopMedia();
} // namespace karaoke::pageCalls

/*
 * Builds the JavaScript expressions that drive the page's player and score display, each one
 * guarded so that it does nothing, or falls back, where the page has no bridge object.
 */
#include "karaoke/PageCalls.h"
#include "karaoke/VideoId.h"
#include "services/DecimalText.h"
#include "services/JsonWriter.h"

namespace karaoke::pageCalls
{
namespace
{
// JSON quoting escapes quotes, backslashes and line breaks, so any text stays a single string
// argument.
juce::String literal (const juce::String& text) { return writeJson (juce::var (text), JsonLayout::compact); }
} // namespace

juce::String play (const juce::String& videoId)
{
    if (! isValidVideoId (videoId))
        return {};
    // The fallback address sits in a single-quoted string and not in a JSON literal, so the id is
    // percent-escaped there.
    return "window.__mirel ? window.__mirel.play(" + literal (videoId) + ") : (location.href = '/watch?v="
           + juce::URL::addEscapeChars (videoId, true) + "')";
}

juce::String seek (double seconds)
{
    return "window.__mirel && window.__mirel.seek(" + fixedDecimalText (seconds, 2) + ")";
}

juce::String search (const juce::String& query, int requestNumber)
{
    return "window.__mirel && window.__mirel.search(" + literal (query) + ", " + juce::String (requestNumber) + ")";
}

juce::String style (const juce::String& css, bool playerOnly)
{
    // The comma operator runs both calls under one guard, the style first.
    return "window.__mirel && (window.__mirel.setCss(" + literal (css) + "), window.__mirel.setOptions({ playerOnly: "
           + (playerOnly ? "true" : "false") + " }))";
}

juce::String holdSong (const juce::String& videoId)
{
    if (videoId.isNotEmpty() && ! isValidVideoId (videoId))
        return {};
    // Tests for the method as well, so a bridge without holdSong is left alone and raises no
    // error.
    return "window.__mirel && window.__mirel.holdSong && window.__mirel.holdSong(" + literal (videoId) + ")";
}

juce::String restart() { return "window.__mirel && window.__mirel.restart && window.__mirel.restart()"; }

juce::String shout (const juce::String& kind, const juce::String& label, const juce::String& text, int ms)
{
    return "window.__mirelScore && window.__mirelScore.shout(" + literal (kind) + ", " + literal (label) + ", "
           + literal (text) + (ms > 0 ? ", " + juce::String (ms) : juce::String()) + ")";
}

juce::String flash (const juce::String& text) { return "window.__mirelScore && window.__mirelScore.flash(" + literal (text) + ")"; }

juce::String clearScore() { return "window.__mirelScore && window.__mirelScore.clear()"; }

juce::String stopMedia()
{
    // The try is inside the loop, so one failing element does not keep the others playing. load()
    // after the source is removed makes the element drop its media.
    return "document.querySelectorAll('video, audio').forEach(m => { try { m.pause(); m.removeAttribute('src'); "
           "m.load(); } catch (e) {} })";
}
} // namespace karaoke::pageCalls

/*
 * Decides when an edited backing is rendered again and words the texts about it. nextStep and
 * needsRender work only from their arguments, and nothing here starts or cancels a render or
 * changes Keys: the caller acts on the returned Step. backingStatusText reads the take folder for
 * the figures in its notes, and its result has the form that statusLine takes as shown.
 */
#include "takes/editor/BackingRenderState.h"

#include "I18n.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "takes/MusicEdit.h"
#include "takes/TakeFiles.h"

#include <cmath>

namespace
{
// CharPointer_UTF8 is needed because juce::String takes a plain char literal as ASCII.
const juce::String minusSign (juce::CharPointer_UTF8 ("\xe2\x88\x92"));

// A JSON number that is finite, else 0: text, null or a missing member never counts as one.
double finiteNumber (const juce::var& object, const char* name)
{
    const auto v = object.getProperty (name, {});
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return 0.0;
    const auto d = (double) v;
    return std::isfinite (d) ? d : 0.0;
}

juce::var readMusicJson (const juce::File& takeFolder)
{
    juce::var parsed;
    const auto bytes = mirel::platform::readSmallRegularFile (takeFolder.getChildFile ("analysis").getChildFile ("music.json"),
                                                              64 * 1024);
    if (! bytes || parseJsonSafely (*bytes, parsed).failed() || ! isJsonObject (parsed))
        return {};
    return parsed;
}
} // namespace

namespace backingrender
{
Step nextStep (const juce::String& key, const Keys& keys, bool hasLines, bool paused, bool loaded)
{
    if (! hasLines)
        return Step::nothing;
    // A render is stale as soon as its key differs from the wanted one, also when the wanted one
    // is empty.
    const bool staleRender = keys.rendering.isNotEmpty() && keys.rendering != key;
    if (key.isEmpty())
        return keys.current.isNotEmpty() ? Step::backToBacking : (staleRender ? Step::dropRunning : Step::nothing);
    // Going back to the current key while another one renders drops that render. A failed key is
    // not started again, or each paused tick would retry it.
    if (key == keys.current || key == keys.failed)
        return staleRender ? Step::dropRunning : Step::nothing;
    if (key == keys.rendering)
        return Step::nothing;
    // With A current and B rendering, a change to C gives dropRunning until the user pauses, or
    // start if already paused and loaded.
    if (paused && loaded)
        return Step::start;
    return staleRender ? Step::dropRunning : Step::nothing;
}

bool needsRender (const juce::String& key, const Keys& keys, bool hasLines)
{
    return hasLines && key.isNotEmpty() && key != keys.current && key != keys.failed;
}

StatusLine statusLine (const juce::String& key, const Keys& keys, bool hasLines, const juce::String& renderError,
                       const juce::String& shown)
{
    // The order of the tests matters: a running render hides an older failure, and past this line
    // an empty key can't equal the current one.
    if (! hasLines || (key.isEmpty() && keys.current.isEmpty()))
        return {};
    if (keys.rendering.isNotEmpty())
        return { TRANS ("Rendering the backing with these settings..."), false };
    if (key.isNotEmpty() && key == keys.failed && renderError.isNotEmpty())
        return { TRANS ("Can't render the backing: %error%").replace ("%error%", renderError), true };
    if (key == keys.current)
        return { shown, false };
    return { TRANS ("Changed: the backing is rendered when you pause"), false };
}
} // namespace backingrender

juce::String formatDb (float db)
{
    // Rounding comes before the choice of sign: -0.04 becomes minus zero, neither above nor below
    // 0, and shows as "0.0 dB".
    const double tenths = std::isfinite (db) ? std::round ((double) db * 10.0) : 0.0;
    const auto sign = tenths > 0.0 ? juce::String ("+") : (tenths < 0.0 ? minusSign : juce::String());
    return sign + juce::String (std::abs (tenths) / 10.0, 1) + " dB";
}

juce::String backingStatusText (const juce::File& takeFolder, const juce::var& music)
{
    if (! isBackingEditCurrent (takeFolder, music))
        return {};
    // Without a readable music.json the figures below come out as 0.0 and the mono note is left
    // out.
    const auto stored = readMusicJson (takeFolder);
    const auto edit = MusicEdit::fromVar (music);
    juce::StringArray notes;
    if (edit.levelLufs < 0.0f)
    {
        const auto lufs = juce::String (finiteNumber (stored, "inLufs"), 1).replace ("-", minusSign);
        notes.add (TRANS ("song %1 LUFS, moved %2").replace ("%1", lufs).replace ("%2", formatDb ((float) finiteNumber (stored, "gainDb"))));
    }
    const auto mono = stored.getProperty ("mono", {});
    if (edit.vocalReduce > 0.0f && mono.isBool() && (bool) mono)
        notes.add (TRANS ("the song is mono: its vocals can't be told from the music, nothing reduced"));
    auto text = TRANS ("Playing the re-rendered backing");
    if (! notes.isEmpty())
        text << " (" << notes.joinIntoString ("; ") << ")";
    return text;
}

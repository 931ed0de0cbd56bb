// A take folder's "take.json" as loadTakeEdit reads it: the bytes through the program's JSON
// reader, then TakeEdit::fromVar, toVar and makeRenderKey. Checks: nothing crashes; what was read
// writes as an object that reads back as the same document; the written file and the render key
// are JSON the reader takes; the key is empty exactly when nothing shapes the edited vocal. The
// GCC build replays the seeds through the same entry point as an ordinary test
// (test_TakeEditCorpus).
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeEdit.h"
#include "takes/TakeFiles.h"

#include <cstdio>
#include <cstdlib>

namespace takeeditfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "take edit fuzz: %s\n", what);
        std::abort();
    }
}

inline juce::String exactly (const TakeEdit& d) { return writeJson (d.toVar(), JsonLayout::compact, jsonExactDecimals); }

inline void run (const uint8_t* data, size_t size)
{
    juce::var parsed;
    if (parseJsonSafely (data, size, parsed).failed())
        return;
    const auto edit = TakeEdit::fromVar (parsed);
    const auto document = edit.toVar();
    check (isJsonObject (document), "the document is no object");
    check (exactly (TakeEdit::fromVar (document)) == exactly (edit), "the document does not read back as itself");
    check (edit.silences.size() <= TakeEdit::maxSilences && edit.regions.size() <= TakeEdit::maxRegions, "a cap was passed");

    const auto file = writeJson (document, JsonLayout::multiLine, 15, JsonLineEnd::crlf);
    juce::var again;
    check (parseJsonSafely (file, again).wasOk() && isJsonObject (again), "the written file does not parse");
    TakeEdit::fromVar (again);

    const auto key = makeRenderKey (edit);
    check (key.isEmpty() != edit.hasRenderEdits(), "the key does not follow the render edits");
    if (key.isNotEmpty())
    {
        juce::var keyObject;
        check (parseJsonSafely (key, keyObject).wasOk() && isJsonObject (keyObject) && ! key.containsAnyOf ("\r\n"),
               "the key is no one-line object");
    }
}
} // namespace takeeditfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    takeeditfuzz::run (data, size);
    return 0;
}

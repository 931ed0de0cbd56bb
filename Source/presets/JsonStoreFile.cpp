/*
 * Reads a small JSON store whole and replaces it whole. The two functions are linked: write runs
 * read on an existing file first, so broken content is set aside before new text takes its place.
 */
#include "presets/JsonStoreFile.h"
#include "platform/Files.h"
#include "services/JsonFields.h"

namespace presetstore
{
namespace
{
constexpr juce::int64 maxStoreBytes = 16 * 1024 * 1024;
}

ReadResult read (const juce::File& file)
{
    ReadResult r;
    if (file == juce::File() || ! file.existsAsFile())
        return r;

    juce::var parsed;
    const auto parse = parseJsonFile (file, parsed, maxStoreBytes);
    if (parse.failed() || ! isJsonObject (parsed))
    {
        r.broken = true;
        r.error = parse.failed() ? parse.getErrorMessage() : juce::String ("the file holds no JSON object");
        return r;
    }
    r.root = parsed;
    return r;
}

bool write (const juce::File& file, const juce::var& root, JsonLayout layout)
{
    if (file == juce::File() || file.isDirectory())
        return false;
    // The write is abandoned when the broken file could not be kept, since replacing it then would
    // destroy its only copy.
    if (file.existsAsFile() && read (file).broken
        && ! mirel::platform::keepBrokenFileAside (file).existsAsFile())
        return false;

    const auto text = writeJson (root, layout, jsonExactDecimals,
                                 layout == JsonLayout::multiLine ? JsonLineEnd::crlf : JsonLineEnd::lf);
    return mirel::platform::writeFileAtomically (file, text);
}
} // namespace presetstore

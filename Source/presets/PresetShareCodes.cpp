/*
 * Turns a shared preset into text that can be pasted, and pasted text back into a preset. Export
 * runs JSON, zlib and base64url in that order, and importCurrentCode undoes them in reverse.
 * importPresetCode decides which format the text has and hands it to one reader; the reader that
 * fails fills in the error. Sizes are limited both before decoding and while inflating.
 */
#include "presets/PresetShareCodes.h"
#include "presets/CommunityPresets.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "I18n.h"

#include <cstring>

namespace
{
juce::String damaged()
{
    return TRANS ("This preset code is damaged. Copy it again in full.");
}

juce::String tooLarge()
{
    return TRANS ("This preset code is too large.");
}

bool isCodeCharacter (juce::juce_wchar c, bool urlSafe)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return urlSafe ? (c == '-' || c == '_') : (c == '+' || c == '/' || c == '=');
}

// Reads an "MR2:" code through its stages, stopping at the first that fails. Inflating and
// presetFromJson set their own error; the other stages report a damaged code.
bool importCurrentCode (const juce::String& text, const juce::AudioProcessorValueTreeState& tree,
                        SharedPreset& preset, juce::String& error)
{
    auto body = extractCodeBody (text, "MR2:", true);
    if (body.isEmpty())
    {
        error = damaged();
        return false;
    }
    body = body.replaceCharacter ('-', '+').replaceCharacter ('_', '/');
    // The export strips the padding, so it is put back for the standard decoder: a body of 10
    // characters gets two "=".
    while (body.length() % 4 != 0)
        body << "=";

    juce::MemoryBlock bytes;
    if (! decodeStandardBase64 (body, bytes) || bytes.isEmpty())
    {
        error = damaged();
        return false;
    }
    juce::String jsonText;
    if (! inflatePresetJson (bytes.getData(), bytes.getSize(), jsonText, error))
        return false;

    juce::var parsed;
    if (parseJsonSafely (jsonText, parsed).failed())
    {
        error = damaged();
        return false;
    }
    return presetFromJson (parsed, tree, preset, error);
}

// Tells the two JSON forms apart: the "mirel" tag marks the program's own preset, while
// "tuneAmount" or "eqBands" marks a community preset. The latter is passed on as text because its
// reader parses for itself.
bool importJson (const juce::String& text, const juce::var& parsed, const juce::AudioProcessorValueTreeState& tree,
                 SharedPreset& preset, juce::String& error)
{
    if (jsonString (parsed, "mirel", {}) == "preset")
        return presetFromJson (parsed, tree, preset, error);
    if (auto* object = parsed.getDynamicObject();
        object != nullptr && (object->hasProperty ("tuneAmount") || object->hasProperty ("eqBands")))
        return presetFromCommunityCode (text, tree, preset, error);
    error = TRANS ("This is not a Mirel preset.");
    return false;
}
} // namespace

juce::String extractCodeBody (const juce::String& text, const juce::String& prefix, bool urlSafe)
{
    const int at = prefix.isEmpty() ? 0 : text.indexOfIgnoreCase (prefix);
    if (at < 0)
        return {};
    // Both the found index and the prefix length count code points, as does moving the pointer, so
    // text before the code may hold non-ASCII letters.
    auto start = text.getCharPointer() + (at + prefix.length());
    auto end = start;
    while (! end.isEmpty() && isCodeCharacter (*end, urlSafe))
        ++end;
    return juce::String (start, end);
}

// Sets json only on success. The input is not copied, so data must stay valid during the call.
bool inflatePresetJson (const void* data, size_t size, juce::String& json, juce::String& error)
{
    juce::GZIPDecompressorInputStream inflater (new juce::MemoryInputStream (data, size, false), true,
                                                juce::GZIPDecompressorInputStream::zlibFormat);
    juce::MemoryOutputStream out;
    char piece[presetInflatePieceBytes];
    for (;;)
    {
        const int got = inflater.read (piece, (int) sizeof (piece));
        if (got <= 0)
            break;
        out.write (piece, (size_t) got);
        // Checked after each piece, so a small input that expands enormously is stopped early: the
        // buffer never exceeds 65536 + 4096 = 69632 bytes. Exactly 65536 bytes still pass.
        if (out.getDataSize() > (size_t) maxPresetJsonBytes)
        {
            error = tooLarge();
            return false;
        }
    }
    // no JSON text holds a NUL byte, and a juce::String would hide what follows one
    if (out.getDataSize() == 0 || std::memchr (out.getData(), 0, out.getDataSize()) != nullptr)
    {
        error = damaged();
        return false;
    }
    json = textFromUtf8Bytes (out.getData(), out.getDataSize());
    return true;
}

juce::String exportPresetCode (const SharedPreset& preset, const juce::AudioProcessorValueTreeState& tree)
{
    const auto json = writeJson (presetToJson (preset, true, &tree), JsonLayout::compact, 4);
    juce::MemoryOutputStream compressed;
    {
        // The inner scope destroys the compressor before its output is read, so the stream is
        // complete by then.
        juce::GZIPCompressorOutputStream zlib (compressed, 9, 0);
        zlib.write (json.toRawUTF8(), json.getNumBytesAsUTF8());
        zlib.flush();
    }
    auto body = juce::Base64::toBase64 (compressed.getData(), compressed.getDataSize());
    // Must mirror importCurrentCode: "+" and "/" are swapped for characters that need no escaping
    // in a URL, and the padding is dropped.
    body = body.replaceCharacter ('+', '-').replaceCharacter ('/', '_').trimCharactersAtEnd ("=");
    return "MR2:" + body;
}

bool importPresetCode (const juce::String& pasted, const juce::AudioProcessorValueTreeState& tree,
                       SharedPreset& preset, juce::String& error)
{
    error.clear();
    const auto text = pasted.trim();
    if (text.isEmpty())
    {
        error = TRANS ("Nothing to import: copy a preset code (MR2:...) first.");
        return false;
    }
    if (text.length() > maxPresetCodeCharacters)
    {
        error = tooLarge();
        return false;
    }

    // JSON that parses goes first, so a preset whose texts quote a code still reads as itself.
    const bool startsAsJson = text.startsWithChar ('{');
    juce::var parsed;
    const bool jsonObject = startsAsJson && parseJsonSafely (text, parsed).wasOk() && isJsonObject (parsed);
    if (jsonObject)
        return importJson (text, parsed, tree, preset, error);

    // Reached also by text that starts with "{" but does not parse, so a code inside such text is
    // still found before the JSON is reported as invalid.
    if (text.containsIgnoreCase ("MR2:"))
        return importCurrentCode (text, tree, preset, error);

    if (startsAsJson)
    {
        error = TRANS ("This preset JSON is not valid.");
        return false;
    }

    // The prefixes are tried in this order, not in the order they appear in the text. The code is
    // rebuilt with the prefix in capitals and without its surroundings: "try lu1:Ab+/= now" is
    // passed on as "LU1:Ab+/=".
    for (auto* prefix : { "MR1:", "LU1:", "YR1:" })
        if (text.containsIgnoreCase (prefix))
            return presetFromCommunityCode (juce::String (prefix) + extractCodeBody (text, prefix, false), tree,
                                            preset, error);

    error = TRANS ("No preset code found. A code starts with MR2:");
    return false;
}

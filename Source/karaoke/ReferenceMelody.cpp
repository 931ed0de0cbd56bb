/*
 * Turns a reference melody into one line of JSON and back, and keeps it in a file per video id.
 * Saving rounds the notes to two decimals, drops those that are not valid, and writes the rest as
 * one string of "start,length,pitch;" pieces. Loading is stricter: one bad piece rejects the whole
 * text. Both ways share isValidNote(), so a note that was written passes the same check when it is
 * read.
 */
#include "karaoke/ReferenceMelody.h"
#include "karaoke/JsonNumbers.h"
#include "karaoke/VideoId.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
constexpr int melodyVersion = 1;

// The finite checks also catch the NaN that melodyFromParsed() puts in for a part that is no
// number.
bool isValidNote (const MelodyNote& n)
{
    return std::isfinite (n.start) && std::isfinite (n.duration) && std::isfinite (n.pitch) && n.start >= 0.0f
           && n.start <= 21600.0f && n.duration > 0.0f && n.duration <= 60.0f && n.pitch >= 12.0f && n.pitch <= 120.0f;
}

// The value as the file spells it: exactly two decimals.
size_t formatTwoDecimals (char* text, size_t capacity, float value)
{
    // The limit bounds the text: the longest value, -1000000000.00, takes 14 of the callers' 32
    // characters. NaN and infinity are written as 0.00.
    const auto end = std::to_chars (text, text + capacity, std::isfinite (value) ? juce::jlimit (-1.0e9f, 1.0e9f, value) : 0.0f,
                                    std::chars_format::fixed, 2).ptr;
    return (size_t) (end - text);
}

float twoDecimals (float value)
{
    char text[32];
    const auto length = formatTwoDecimals (text, sizeof (text), value);
    float rounded = 0.0f;
    std::from_chars (text, text + length, rounded);
    return rounded;
}

void appendTwoDecimals (std::string& out, float value, char separator)
{
    char text[32];
    out.append (text, formatTwoDecimals (text, sizeof (text), value));
    out += separator;
}

ReferenceMelody melodyFromParsed (const juce::var& root)
{
    if (! isJsonObject (root))
        return {};
    // "v" must be the integer 1: a whole number in the file, not 1.0 or "1".
    const auto version = root.getProperty ("v", {});
    if (! (version.isInt() || version.isInt64()) || (juce::int64) version != melodyVersion)
        return {};

    ReferenceMelody melody;
    melody.total = (float) juce::jlimit (0.0, 100.0, jsonDouble (root, "total", 0.0));
    melody.singer = jsonString (root, "singer", {}).substring (0, ReferenceMelody::maxSingerLength);
    melody.at = jsonInt64 (root, "at", 0);

    const auto pieces = juce::StringArray::fromTokens (jsonString (root, "notes", {}), ";", {});
    for (const auto& piece : pieces)
    {
        if (piece.isEmpty())
            continue;
        // A 20001st note rejects the melody instead of cutting it, so a loaded melody is never
        // just the start of a longer one.
        if (melody.notes.size() >= ReferenceMelody::maxNotes)
            return {};
        const auto parts = juce::StringArray::fromTokens (piece, ",", {});
        if (parts.size() != 3)
            return {};
        const auto number = [] (const juce::String& part) { return jsonNumber (part, std::nan ("")); };
        const double start = number (parts[0]), length = number (parts[1]), pitch = number (parts[2]);
        // Limited as a double first, because a double beyond the range of float has no defined
        // conversion. Both limits lie outside what isValidNote() accepts, so limiting cannot turn
        // a bad value into a good one.
        const MelodyNote note { std::isfinite (start) ? (float) juce::jlimit (-1.0, 1e9, start) : NAN,
                                std::isfinite (length) ? (float) juce::jlimit (-1.0, 1e9, length) : NAN,
                                std::isfinite (pitch) ? (float) juce::jlimit (-1.0, 1e9, pitch) : NAN };
        if (! isValidNote (note))
            return {};
        melody.notes.push_back (note);
    }
    return melody;
}
} // namespace

juce::File melodyFileFor (const juce::String& videoId)
{
    // The id becomes part of the path, so it is checked first. Load and save both stop on the
    // empty File.
    if (! karaoke::isValidVideoId (videoId))
        return {};
    return mirel::platform::appDataFolder().getChildFile ("Melodies").getChildFile (videoId + ".json");
}

std::vector<MelodyNote> writtenNotes (const ReferenceMelody& melody)
{
    std::vector<MelodyNote> written;
    written.reserve (melody.notes.size());
    for (const auto& n : melody.notes)
    {
        const MelodyNote rounded { twoDecimals (n.start), twoDecimals (n.duration), twoDecimals (n.pitch) };
        // Both forms must pass. Rounding can spoil a good note, but it can also hide a bad one:
        // pitch 120.004 is out of range, yet its rounded 120.00 is not.
        if (isValidNote (n) && isValidNote (rounded))
            written.push_back (rounded);
    }
    return written;
}

juce::String melodyToJson (const ReferenceMelody& melody)
{
    std::string notes;
    notes.reserve (melody.notes.size() * 20);
    for (const auto& n : writtenNotes (melody))
    {
        appendTwoDecimals (notes, n.start, ',');
        appendTwoDecimals (notes, n.duration, ',');
        appendTwoDecimals (notes, n.pitch, ';');
    }

    // The var made from this pointer below takes over the reference-counted object, so it is not
    // deleted here.
    auto* o = new juce::DynamicObject();
    o->setProperty ("v", melodyVersion);
    o->setProperty ("total", karaoke::jsonFloat (melody.total));
    o->setProperty ("singer", melody.singer);
    o->setProperty ("at", melody.at);
    o->setProperty ("notes", juce::String (notes));
    return writeJson (juce::var (o), JsonLayout::oneLine, 15);
}

ReferenceMelody melodyFromJson (const void* data, size_t size)
{
    juce::var root;
    if (parseJsonSafely (data, size, root).failed())
        return {};
    return melodyFromParsed (root);
}

ReferenceMelody melodyFromJson (const juce::String& text)
{
    juce::var root;
    if (parseJsonSafely (text, root).failed())
        return {};
    return melodyFromParsed (root);
}

ReferenceMelody loadMelody (const juce::String& videoId)
{
    const auto file = melodyFileFor (videoId);
    if (file == juce::File())
        return {};
    const auto bytes = mirel::platform::readSmallRegularFile (file, ReferenceMelody::maxFileBytes);
    if (! bytes)
        return {};
    return melodyFromJson (bytes->getData(), bytes->getSize());
}

bool saveMelody (const juce::String& videoId, const ReferenceMelody& melody)
{
    const auto file = melodyFileFor (videoId);
    // Counts the notes that would really be written: 25 notes of which 6 are dropped leave 19, and
    // the save is refused.
    if (file == juce::File() || writtenNotes (melody).size() < ReferenceMelody::minSavedNotes)
        return false;
    // Reduced to "\n" first, so that a line end that is already "\r\n" does not become "\r\r\n".
    const auto text = melodyToJson (melody).replace ("\r\n", "\n").replace ("\n", "\r\n");
    return mirel::platform::writeFileAtomically (file, text);
}

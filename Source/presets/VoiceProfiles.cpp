/*
 * Loads and saves the singers' measured voice ranges as JSON and turns MIDI notes into readable
 * names. Loading drops unusable or repeated entries and then settles which singer is the main one,
 * so lookups can rely on filled-in, distinct ids. Both note ranges of a profile pass through the
 * same pair of conversion functions in each direction.
 */
#include "presets/VoiceProfiles.h"
#include "platform/Folders.h"
#include "presets/JsonStoreFile.h"

#include <cmath>

namespace
{
bool isValid (NoteRange r)
{
    return r.low < r.high; // false for NaN too
}

double hundredths (float value)
{
    // A number too large for hundredths is saved as it is.
    const float scaled = value * 100.0f;
    // 60.127 becomes 6012.7, then 6013, then 60.13. Dividing as a double keeps the saved number
    // short.
    return std::isfinite (scaled) ? (double) std::nearbyint (scaled) / 100.0 : (double) value;
}
} // namespace

const SingerProfile* VoiceProfiles::findById (const juce::String& id) const
{
    for (auto& s : singers)
        if (s.id == id)
            return &s;
    return nullptr;
}

const SingerProfile* VoiceProfiles::findByName (const juce::String& name) const
{
    // The searched text is cleaned the same way as names are on load, so both sides compare in the
    // same form.
    const auto cleaned = sanitisePresetName (name);
    for (auto& s : singers)
        if (equalsIgnoringCase (s.name, cleaned))
            return &s;
    return nullptr;
}

NoteRange readNoteRange (const juce::var& value)
{
    // A value that is no object leaves 0 to 0, which isValid refuses, so the loader skips that
    // singer.
    NoteRange r;
    if (auto* o = value.getDynamicObject())
    {
        // None (0) for what is no number, or none a float holds: an infinity could not be saved again.
        const auto number = [o] (const char* key) {
            const auto& v = o->getProperty (key);
            const auto n = (v.isInt() || v.isInt64() || v.isDouble()) ? (float) (double) v : 0.0f;
            return std::isfinite (n) ? n : 0.0f;
        };
        r.low = number ("low");
        r.high = number ("high");
    }
    return r;
}

juce::var noteRangeToVar (NoteRange range)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("low", hundredths (range.low));
    o->setProperty ("high", hundredths (range.high));
    return juce::var (o);
}

VoiceProfiles loadVoiceProfiles (const juce::File& file)
{
    VoiceProfiles store;
    const auto root = presetstore::read (file).root;
    if (const auto* list = root.getProperty ("singers", {}).getArray())
        for (const auto& e : *list)
        {
            SingerProfile s;
            s.id = e.getProperty ("id", {}).toString();
            s.name = sanitisePresetName (e.getProperty ("name", {}).toString());
            s.range = readNoteRange (e.getProperty ("range", {}));
            s.comfort = readNoteRange (e.getProperty ("comfort", {}));
            const auto& measured = e.getProperty ("measured", {});
            if (measured.isInt() || measured.isInt64())
                s.measured = (juce::int64) measured;
            else if (const double d = measured; measured.isDouble() && std::abs (d) < 9.0e18) // NaN fails too
                s.measured = (juce::int64) d;
            // For a repeated id the first profile stays. Equal names under different ids are both
            // kept.
            if (s.id.isEmpty() || s.name.isEmpty() || ! isValid (s.range) || ! isValid (s.comfort)
                || store.findById (s.id) != nullptr)
                continue;
            store.singers.push_back (std::move (s));
        }

    store.main = root.getProperty ("main", {}).toString();
    if (store.singers.empty())
        store.main = {};
    else if (store.findById (store.main) == nullptr)
        store.main = store.singers.front().id;
    return store;
}

bool VoiceProfiles::save (const juce::File& file) const
{
    juce::Array<juce::var> list;
    for (const auto& s : singers)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", s.id);
        o->setProperty ("name", s.name);
        o->setProperty ("range", noteRangeToVar (s.range));
        o->setProperty ("comfort", noteRangeToVar (s.comfort));
        o->setProperty ("measured", s.measured);
        list.add (juce::var (o));
    }
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("main", main);
    root->setProperty ("singers", list);
    return presetstore::write (file, juce::var (root));
}

juce::File voiceProfilesFile()
{
    return mirel::platform::appDataFolder().getChildFile ("voice_profiles.json");
}

juce::String midiNoteName (float note)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    if (! std::isfinite (note))
        return {};
    // The limit comes before the cast because a float outside the int range cannot be converted.
    // Non-finite notes have already left above.
    const auto n = (int) juce::jlimit (-100000.0f, 100000.0f, std::nearbyint (note));
    // The remainder of a negative number is negative in C++, so 12 is added: -1 gives 11, which is
    // B. For 61 the class is 1 and the octave is 60 / 12 - 1 = 4.
    const int pitchClass = ((n % 12) + 12) % 12;
    const int octave = (n - pitchClass) / 12 - 1; // floor division: -1 is B-2
    return juce::String (names[pitchClass]) + juce::String (octave);
}

juce::String voiceRangeText (NoteRange range)
{
    // 48 to 67 reads "C3 – G4". A bound that is not finite leaves its side empty.
    return midiNoteName (range.low) + juce::String (juce::CharPointer_UTF8 (" \xe2\x80\x93 ")) + midiNoteName (range.high);
}

// The karaoke stores: the first byte picks the song library ("KaraokeLibrary.json" through
// KaraokeLibrary::fromJson) or a reference melody file (melodyFromJson); the rest is the text.
// Checks: nothing crashes; what the library took keeps its invariants (valid unique ids, sorted
// markers, clamped values, at most 20 searches) and writes a file that reads back to the same file;
// a melody is all or nothing, its notes in range, and its file reads back as itself. The GCC build
// replays the seeds through the same entry point as an ordinary test (test_KaraokeStoresCorpus).
#include "karaoke/KaraokeLibrary.h"
#include "karaoke/ReferenceMelody.h"
#include "karaoke/VideoId.h"
#include "services/JsonFields.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace karaokestoresfuzz
{
inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "karaoke stores fuzz: %s\n", what);
        std::abort();
    }
}

inline void checkLibrary (const KaraokeLibrary& l)
{
    std::set<juce::String> ids;
    for (const auto& s : l.songs)
    {
        check (karaoke::isValidVideoId (s.videoId) && ids.insert (s.videoId).second, "a song id is bad or twice");
        check (s.transpose >= -12 && s.transpose <= 12 && s.originalKey >= -1 && s.originalKey <= 11, "a key out of range");
        check (s.melodyHigh == 0.0f || (s.melodyLow >= 12.0f && s.melodyHigh <= 108.0f && s.melodyLow < s.melodyHigh),
               "a melody range out of range");
        for (const auto& [id, shift] : s.singerTranspose)
            check (shift >= -12 && shift <= 12, "a singer's key out of range");
        for (size_t i = 0; i < s.markers.size(); ++i)
        {
            const auto& m = s.markers[i];
            check (m.type >= 0 && m.type <= 4 && m.t >= 0.0, "a marker's type or time out of range");
            check (m.type == 0 ? std::abs (m.value) <= 6.0f : (m.value >= 0.5f && m.value <= 300.0f), "a marker's value out of range");
            check (i == 0 || s.markers[i - 1].t <= m.t, "markers out of order");
        }
        for (const auto& e : s.scores)
            check (e.total >= 0.0f && e.total <= 100.0f && e.grade >= 0 && e.grade <= 5, "a score out of range");
    }
    for (const auto& q : l.queue)
        check (karaoke::isValidVideoId (q.videoId), "a queue id is bad");
    check (l.searchHistory.size() <= KaraokeLibrary::maxSearchHistory, "too many searches");
    check (l.listView >= 0 && l.listView <= 2 && l.sideWidth >= 240 && l.sideWidth <= 1200, "page options out of range");
}

inline juce::String libraryTextOf (const juce::String& text)
{
    juce::var parsed;
    check (parseJsonSafely (text, parsed).wasOk(), "the written library does not parse");
    KaraokeLibrary again ({});
    again.fromJson (parsed);
    checkLibrary (again);
    return again.toJsonText();
}

inline void runLibrary (const uint8_t* data, size_t size)
{
    juce::var parsed;
    if (parseJsonSafely (data, size, parsed).failed())
        return;
    KaraokeLibrary library ({});
    library.fromJson (parsed);
    checkLibrary (library);
    // The first write leaves out songs that hold nothing; from then on the file is stable.
    const auto first = libraryTextOf (library.toJsonText());
    check (libraryTextOf (first) == first, "the library does not read back as its own file");
}

inline void runMelody (const uint8_t* data, size_t size)
{
    const auto melody = melodyFromJson (data, size);
    check (melody.total >= 0.0f && melody.total <= 100.0f && melody.singer.length() <= ReferenceMelody::maxSingerLength,
           "the melody's header out of range");
    check (melody.notes.size() <= ReferenceMelody::maxNotes, "too many notes");
    for (const auto& n : melody.notes)
        check (n.start >= 0.0f && n.start <= 21600.0f && n.duration > 0.0f && n.duration <= 60.0f && n.pitch >= 12.0f
                   && n.pitch <= 120.0f,
               "a note out of range");
    if (melody.notes.empty())
        return;
    const auto text = melodyToJson (melody);
    check (! text.containsAnyOf ("\r\n"), "the melody file is not one line");
    const auto again = melodyFromJson (text);
    check (again.notes.size() == writtenNotes (melody).size() && melodyToJson (again) == text, "the melody does not read back as itself");
}
} // namespace karaokestoresfuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        karaokestoresfuzz::runLibrary (data + 1, size - 1);
    else
        karaokestoresfuzz::runMelody (data + 1, size - 1);
    return 0;
}

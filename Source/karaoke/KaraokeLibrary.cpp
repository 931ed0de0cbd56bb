/*
 * Holds songs, queue, searches and page options in memory and carries them to and from one JSON
 * file. Reading goes from load through fromJson to songFromJson, where numbers are clamped and
 * unusable entries skipped. Writing goes from save through toJsonText to toJson, repeated with a
 * growing Left until the text fits the size limit. load and save share the fileIsBroken flag: load
 * sets it and save then moves the unreadable file away before writing. Song pointers handed out
 * point into the songs deque, so they last until load clears it.
 */
#include "karaoke/KaraokeLibrary.h"
#include "karaoke/JsonNumbers.h"
#include "karaoke/VideoId.h"
#include "platform/Files.h"
#include "presets/PresetNames.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "takes/TakeFolders.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int libraryVersion = 2;
constexpr size_t keptNewestScores = 10;
constexpr int libraryFileDecimals = 15;

// Ties to even, as juce::roundToInt does, without its int range.
double libraryRounded (double value, double scale) { return std::nearbyint (value * scale) / scale; }

juce::var queueEntryToJson (const KaraokeLibrary::QueueEntry& e)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("videoId", e.videoId);
    o->setProperty ("title", KaraokeLibrary::storedText (e.title));
    o->setProperty ("channel", KaraokeLibrary::storedText (e.channel));
    o->setProperty ("duration", e.duration);
    return juce::var (o);
}

juce::var songToJson (const KaraokeSong& song)
{
    // The var made at the end holds the object by reference count, so the bare new needs no
    // delete.
    auto* o = new juce::DynamicObject();
    o->setProperty ("videoId", song.videoId);
    o->setProperty ("title", KaraokeLibrary::storedText (song.title));
    o->setProperty ("channel", KaraokeLibrary::storedText (song.channel));
    o->setProperty ("duration", song.duration);
    o->setProperty ("transpose", song.transpose);
    o->setProperty ("originalKey", song.originalKey);
    o->setProperty ("originalScale", song.originalScale);
    o->setProperty ("saved", song.saved);
    o->setProperty ("savedAt", song.savedAt);
    // An unset range is left out altogether; songFromJson then reads 0 for both ends and leaves
    // the range unset.
    if (song.melodyLow < song.melodyHigh)
    {
        o->setProperty ("melodyLow", libraryRounded (song.melodyLow, 100.0));
        o->setProperty ("melodyHigh", libraryRounded (song.melodyHigh, 100.0));
        o->setProperty ("melodySeconds", karaoke::jsonWholeNumber (std::nearbyint ((double) song.melodySeconds)));
    }
    if (! song.singerTranspose.empty())
    {
        auto* singers = new juce::DynamicObject();
        for (const auto& [id, shift] : song.singerTranspose)
            if (id.isNotEmpty()) // an Identifier cannot be empty
                singers->setProperty (id, shift);
        o->setProperty ("singerTranspose", juce::var (singers));
    }
    if (! song.scores.empty())
    {
        juce::Array<juce::var> scores;
        for (const auto& s : song.scores)
        {
            auto* e = new juce::DynamicObject();
            e->setProperty ("singer", s.singer);
            e->setProperty ("name", KaraokeLibrary::storedText (s.name));
            // One decimal is kept, so 87.46 is stored as 87.5, and after a reload addScore
            // compares new totals with the rounded one.
            e->setProperty ("total", libraryRounded (s.total, 10.0));
            e->setProperty ("grade", s.grade);
            e->setProperty ("at", s.at);
            scores.add (juce::var (e));
        }
        o->setProperty ("scores", scores);
    }
    juce::Array<juce::var> markers;
    for (const auto& m : song.markers)
    {
        auto* e = new juce::DynamicObject();
        e->setProperty ("t", m.t);
        e->setProperty ("type", m.type);
        // A float widened directly would reach the file as 0.699999988079071 instead of 0.7, since
        // the writer is given 15 decimals.
        e->setProperty ("value", karaoke::jsonFloat (m.value));
        markers.add (juce::var (e));
    }
    o->setProperty ("markers", markers);
    return juce::var (o);
}

// Builds a song from one array element, with a fallback for each missing member. The id comes from
// fromJson, which has already checked that it is valid and not yet in the library.
KaraokeSong songFromJson (const juce::var& o, const juce::String& videoId)
{
    using karaoke::jsonClampedInt;
    KaraokeSong song;
    song.videoId = videoId;
    song.title = KaraokeLibrary::storedText (jsonString (o, "title", {}));
    song.channel = KaraokeLibrary::storedText (jsonString (o, "channel", {}));
    song.duration = jsonDouble (o, "duration", 0.0);
    song.transpose = jsonClampedInt (o, "transpose", 0, -12, 12);
    song.originalKey = jsonClampedInt (o, "originalKey", -1, -1, 11);
    song.originalScale = jsonClampedInt (o, "originalScale", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    song.saved = jsonBool (o, "saved", false);
    song.savedAt = jsonInt64 (o, "savedAt", 0);

    const double low = jsonDouble (o, "melodyLow", 0.0);
    const double high = jsonDouble (o, "melodyHigh", 0.0);
    // The range is taken as a whole or not at all: 50 to 72 passes, while 72 to 50 or 5 to 60
    // leaves all three melody fields at 0.
    if (high > low && low >= 12.0 && high <= 108.0)
    {
        song.melodyLow = (float) low;
        song.melodyHigh = (float) high;
        song.melodySeconds = karaoke::jsonFloatOf (o, "melodySeconds", 0.0f);
    }

    if (const auto singers = o.getProperty ("singerTranspose", {}); isJsonObject (singers))
        for (const auto& p : singers.getDynamicObject()->getProperties())
            song.singerTranspose[p.name.toString()] = karaoke::clampedWholeNumber (jsonNumber (p.value, 0.0), -12, 12);

    if (const auto* scores = o.getProperty ("scores", {}).getArray())
        for (const auto& s : *scores)
        {
            KaraokeSong::ScoreEntry e;
            e.singer = jsonString (s, "singer", {});
            e.name = KaraokeLibrary::storedText (jsonString (s, "name", {}));
            e.total = (float) juce::jlimit (0.0, 100.0, jsonDouble (s, "total", 0.0));
            e.grade = jsonClampedInt (s, "grade", 0, 0, 5);
            e.at = jsonInt64 (s, "at", 0);
            song.scores.push_back (e);
        }

    if (const auto* markers = o.getProperty ("markers", {}).getArray())
        for (const auto& m : *markers)
        {
            // The clamp reaches one step past the valid types on both sides, so that a bad type
            // stays recognisable: 9 becomes 5 and is skipped, where a clamp to 0..4 would turn it
            // into a harmony marker.
            const int type = jsonClampedInt (m, "type", -1, -1, 5);
            if (type < 0 || type > 4)
                continue;
            KaraokeSong::Marker marker;
            marker.type = type;
            marker.t = std::max (0.0, jsonDouble (m, "t", 0.0));
            const double value = jsonDouble (m, "value", KaraokeSong::defaultMarkerValue (type));
            // The limits depend on the type: a value of 10 becomes 6 semitones for a key change
            // but stays 10 seconds for the others.
            marker.value = (float) (type == 0 ? juce::jlimit (-6.0, 6.0, value) : juce::jlimit (0.5, 300.0, value));
            // Inserting through addMarker sorts the list by time, whatever order the file has.
            song.addMarker (marker);
        }
    return song;
}
} // namespace

// --- KaraokeSong ---

int KaraokeSong::transposeFor (const juce::String& singerId, bool useSongKey) const
{
    // The lookup tests for an entry, not for a nonzero value, so a singer's stored shift of 0
    // overrides the song's shift.
    if (singerId.isNotEmpty())
        if (const auto it = singerTranspose.find (singerId); it != singerTranspose.end())
            return it->second;
    return useSongKey || singerId.isEmpty() ? transpose : 0;
}

void KaraokeSong::addMarker (const Marker& marker)
{
    // The first marker later than the new one is the insertion point: with markers at 1, 5 and 8,
    // another at 5 goes between 5 and 8. The order of equal times therefore survives saving and
    // loading.
    const auto at = std::upper_bound (markers.begin(), markers.end(), marker.t,
                                      [] (double t, const Marker& m) { return t < m.t; });
    markers.insert (at, marker);
}

bool KaraokeSong::addScore (const ScoreEntry& entry)
{
    // The old best must be read before the insertion, which may move the vector's elements and
    // would also put the new entry among the candidates.
    const auto* previous = bestScoreOf (entry.singer);
    const bool newBest = previous == nullptr || entry.total > previous->total;
    scores.insert (scores.begin(), entry);

    // The survivors go to a separate vector, so that bestScoreOf still searches the full list
    // while entries are being judged.
    std::vector<ScoreEntry> kept;
    for (size_t i = 0; i < scores.size(); ++i)
    {
        const auto& s = scores[i];
        // From index 10 on, an entry stays only as its singer's best. If a singer has 95 at index
        // 11 and 80 at index 10, the 95 is kept and the 80 dropped. The pointer cannot be null
        // here, as the entry itself is in the list.
        const auto* best = i < keptNewestScores ? nullptr : bestScoreOf (s.singer);
        if (i < keptNewestScores || (best->total == s.total && best->at == s.at))
            kept.push_back (s);
    }
    scores = std::move (kept);
    return newBest;
}

const KaraokeSong::ScoreEntry* KaraokeSong::bestScore() const
{
    const ScoreEntry* best = nullptr;
    // The strict comparison keeps the first of equal totals, which is the newest because addScore
    // inserts at the front.
    for (const auto& s : scores)
        if (best == nullptr || s.total > best->total)
            best = &s;
    return best;
}

const KaraokeSong::ScoreEntry* KaraokeSong::bestScoreOf (const juce::String& singerId) const
{
    const ScoreEntry* best = nullptr;
    for (const auto& s : scores)
        if (s.singer == singerId && (best == nullptr || s.total > best->total))
            best = &s;
    return best;
}

// The fallback songFromJson uses for a marker without a value: one semitone up for type 0, seconds
// for types 1 to 4.
float KaraokeSong::defaultMarkerValue (int type)
{
    switch (type)
    {
        case 0: return 1.0f;
        case 1: return 3.0f;
        case 2: return 40.0f;
        case 3: return 4.0f;
        case 4: return 20.0f;
        default: return 1.0f;
    }
}

bool KaraokeSong::isWorthKeeping() const
{
    // Title, channel, duration and scale do not count by themselves, so a song that songFor has
    // just created is not written until something else is set.
    return saved || ! markers.empty() || transpose != 0 || originalKey >= 0 || melodyHigh > melodyLow
           || ! singerTranspose.empty() || ! scores.empty();
}

// --- KaraokeLibrary ---

KaraokeLibrary::KaraokeLibrary (const juce::File& libraryFile) : file (libraryFile) {}

void KaraokeLibrary::resetPageOptions()
{
    playerOnly = hideMasthead = hideRelated = hideComments = true;
    sideHidden = false;
    listView = 1;
    sideWidth = 360;
    timelineCollapsed = false;
}

// Clearing songs ends the life of every pointer that findSong, songFor or savedSongs gave out
// before.
void KaraokeLibrary::load()
{
    songs.clear();
    queue.clear();
    resetPageOptions();
    fileIsBroken = false;
    // A missing file is no broken file: the flag stays false and the next save simply creates it.
    if (file == juce::File() || ! file.exists() || file.isDirectory())
        return;

    juce::var root;
    const auto bytes = mirel::platform::readSmallRegularFile (file, maxFileBytes);
    // Too large, unparsable or not an object at the top all count as broken. Nothing has been
    // taken from the file at this point, so the library is not left half filled.
    if (! bytes || parseJsonSafely (*bytes, root).failed() || ! isJsonObject (root))
    {
        fileIsBroken = true;
        return;
    }
    fromJson (root);
}

// What one writing of the file omits. The defaults omit nothing: the history is written, queueKept
// is above any queue size and no song is marked.
struct KaraokeLibrary::Left
{
    bool history = false;
    size_t queueKept = std::numeric_limits<size_t>::max();
    std::vector<bool> songs; // by library index; empty: none
};

juce::String KaraokeLibrary::toJsonText() const
{
    const auto write = [] (const juce::var& v) { return writeJson (v, JsonLayout::multiLine, libraryFileDecimals, JsonLineEnd::crlf); };
    auto text = write (toJson());
    // The limit is in bytes, so the UTF-8 size is measured and not the character count, which is
    // smaller for accented or Asian titles.
    auto size = (juce::int64) text.getNumBytesAsUTF8();
    if (size <= maxFileBytes)
        return text;

    // What goes first: the history, the queue's tail, the songs not saved, then the saved ones,
    // oldest first. Each part's size is measured on its own and the text written again until it fits.
    Left left;
    // Songs not worth keeping are never put in the order, because toJson does not write them and
    // dropping them would free nothing.
    left.songs.assign (songs.size(), false);
    std::vector<size_t> order;
    for (size_t i = 0; i < songs.size(); ++i)
        if (songs[i].isWorthKeeping() && ! songs[i].saved)
            order.push_back (i);
    std::vector<size_t> saved;
    for (size_t i = 0; i < songs.size(); ++i)
        if (songs[i].isWorthKeeping() && songs[i].saved)
            saved.push_back (i);
    // Oldest savedAt first, so the songs saved most recently are the last to be given up.
    std::stable_sort (saved.begin(), saved.end(), [this] (size_t a, size_t b) { return songs[a].savedAt < songs[b].savedAt; });
    order.insert (order.end(), saved.begin(), saved.end());

    // Room for the rest of the file and the indentation a part gets inside it.
    const auto target = maxFileBytes - maxFileBytes / 8;
    // A part of 1000 bytes counts as 1000 * 5 / 4 + 64 = 1314. The estimate may be off either way,
    // as the size is measured again after each round.
    const auto partSize = [&] (const juce::var& v) { return (juce::int64) write (v).getNumBytesAsUTF8() * 5 / 4 + 64; };
    size_t nextSong = 0;
    // The size is above the limit and so above the target on entry, which means each round drops
    // at least one more part while any is left. The count bounds the loop when nothing remains to
    // drop.
    for (int round = 0; round < 64 && size > maxFileBytes; ++round)
    {
        // Aiming an eighth below the limit keeps the number of full rewrites low. A text of
        // 20000000 bytes against the target of 14680064 has 5319936 to shed.
        auto excess = size - target;
        // The history goes whole and just once; if that covers the excess, the queue and the songs
        // are left alone in this round.
        if (! left.history)
        {
            left.history = true;
            for (const auto& h : searchHistory)
                excess -= partSize (h);
        }
        while (excess > 0 && left.queueKept > 0 && ! queue.empty())
        {
            // The minimum replaces the initial huge value by the queue's size: with 5 entries the
            // first pass gives 4, which is both the new count and the index of the entry dropped.
            left.queueKept = juce::jmin (left.queueKept, queue.size()) - 1;
            excess -= partSize (queueEntryToJson (queue[left.queueKept]));
        }
        while (excess > 0 && nextSong < order.size())
        {
            // nextSong lives outside the rounds, so a later round goes on where the last one
            // stopped.
            left.songs[order[nextSong]] = true;
            excess -= partSize (songToJson (songs[order[nextSong++]]));
        }
        text = write (toJson (left));
        size = (juce::int64) text.getNumBytesAsUTF8();
    }
    return text;
}

bool KaraokeLibrary::save()
{
    // A library without a file works in memory, and saving it reports failure.
    if (file == juce::File())
        return false;
    // The unreadable file must be out of the way before the write below replaces it. If it cannot
    // be moved, the flag stays set, nothing is written and the next save tries again.
    if (fileIsBroken && file.exists())
    {
        const auto aside = mirel::platform::keepBrokenFileAside (file);
        if (! aside.exists())
            return false;
        setAside = aside;
    }
    fileIsBroken = false;
    return mirel::platform::writeFileAtomically (file, toJsonText());
}

juce::var KaraokeLibrary::toJson() const { return toJson (Left {}); }

juce::var KaraokeLibrary::toJson (const Left& left) const
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", libraryVersion);

    juce::Array<juce::var> songList;
    // An index past the end of left.songs means not left out, which is how the empty default
    // vector lets every song through.
    for (size_t i = 0; i < songs.size(); ++i)
        if (songs[i].isWorthKeeping() && (i >= left.songs.size() || ! left.songs[i]))
            songList.add (songToJson (songs[i]));
    root->setProperty ("songs", songList);

    juce::Array<juce::var> queueList;
    for (size_t i = 0; i < queue.size() && i < left.queueKept; ++i)
        queueList.add (queueEntryToJson (queue[i]));
    root->setProperty ("queue", queueList);

    auto* page = new juce::DynamicObject();
    page->setProperty ("hideMasthead", hideMasthead);
    page->setProperty ("hideRelated", hideRelated);
    page->setProperty ("hideComments", hideComments);
    page->setProperty ("playerOnly", playerOnly);
    page->setProperty ("sideHidden", sideHidden);
    page->setProperty ("listView", listView);
    page->setProperty ("sideWidth", sideWidth);
    page->setProperty ("timelineCollapsed", timelineCollapsed);
    root->setProperty ("page", juce::var (page));

    juce::Array<juce::var> history;
    if (! left.history)
        for (const auto& s : searchHistory)
            history.add (storedText (s));
    root->setProperty ("searchHistory", history);
    return juce::var (root);
}

// Works on top of what is already there: songs and queue entries are appended, and a missing page
// member keeps its current value. load therefore clears the lists and resets the options first.
void KaraokeLibrary::fromJson (const juce::var& root)
{
    if (const auto* list = root.getProperty ("songs", {}).getArray())
        for (const auto& element : *list)
        {
            const auto id = jsonString (element, "videoId", {});
            // The first of two songs with the same id wins. The queue below has no such check and
            // may hold a video twice.
            if (! karaoke::isValidVideoId (id) || findSong (id) != nullptr)
                continue;
            songs.push_back (songFromJson (element, id));
        }

    if (const auto* list = root.getProperty ("queue", {}).getArray())
        for (const auto& element : *list)
        {
            QueueEntry e { jsonString (element, "videoId", {}), storedText (jsonString (element, "title", {})),
                           storedText (jsonString (element, "channel", {})), jsonDouble (element, "duration", 0.0) };
            if (karaoke::isValidVideoId (e.videoId))
                queue.push_back (e);
        }

    if (const auto* list = root.getProperty ("searchHistory", {}).getArray())
        for (const auto& element : *list)
        {
            const auto text = storedText (element.toString().trim());
            // The file lists the newest search first, so stopping at 20 drops the oldest ones.
            if (text.isNotEmpty() && searchHistory.size() < maxSearchHistory)
                searchHistory.add (text);
        }

    if (const auto page = root.getProperty ("page", {}); isJsonObject (page))
    {
        using karaoke::jsonClampedInt;
        hideMasthead = jsonBool (page, "hideMasthead", hideMasthead);
        hideRelated = jsonBool (page, "hideRelated", hideRelated);
        hideComments = jsonBool (page, "hideComments", hideComments);
        playerOnly = jsonBool (page, "playerOnly", playerOnly);
        sideHidden = jsonBool (page, "sideHidden", sideHidden);
        listView = jsonClampedInt (page, "listView", listView, 0, 2);
        sideWidth = jsonClampedInt (page, "sideWidth", sideWidth, 240, 1200);
        timelineCollapsed = jsonBool (page, "timelineCollapsed", timelineCollapsed);
        // A file without a version counts as 1. Below 2 the stored listView is ignored, so a 0
        // read just above becomes 1 again.
        if (jsonClampedInt (root, "version", 1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()) < 2)
            listView = 1;
    }
}

KaraokeSong* KaraokeLibrary::findSong (const juce::String& videoId)
{
    for (auto& song : songs)
        if (song.videoId == videoId)
            return &song;
    return nullptr;
}

KaraokeSong& KaraokeLibrary::songFor (const QueueEntry& entry)
{
    if (auto* song = findSong (entry.videoId))
        return *song;
    auto& song = songs.emplace_back();
    song.videoId = entry.videoId;
    return song;
}

void KaraokeLibrary::setSaved (const QueueEntry& entry, bool shouldBeSaved)
{
    auto& song = songFor (entry);
    // The time is set only on the change to saved. Saving a saved song again keeps its place in
    // the list, while removing and saving it anew moves it to the top.
    if (shouldBeSaved && ! song.saved)
        song.savedAt = juce::Time::currentTimeMillis();
    song.saved = shouldBeSaved;
}

std::vector<KaraokeSong*> KaraokeLibrary::savedSongs()
{
    std::vector<KaraokeSong*> list;
    for (auto& song : songs)
        if (song.saved)
            list.push_back (&song);
    // The comparison is the reverse of the one in toJsonText: newest first here for display order,
    // oldest first there for dropping.
    std::stable_sort (list.begin(), list.end(), [] (const KaraokeSong* a, const KaraokeSong* b) { return a->savedAt > b->savedAt; });
    return list;
}

void KaraokeLibrary::addSearchHistory (const juce::String& text)
{
    // Trimmed and cut before the comparison, so that a text over 200 characters matches its own
    // shortened entry.
    const auto trimmed = storedText (text.trim());
    if (trimmed.isEmpty())
        return;
    // Running backwards keeps the indices still to be visited valid after a removal. Together with
    // the insertion below, a repeated search moves to the front in its latest spelling.
    for (int i = searchHistory.size(); --i >= 0;)
        if (equalsIgnoringCase (searchHistory[i], trimmed))
            searchHistory.remove (i);
    searchHistory.insert (0, trimmed);
    while (searchHistory.size() > maxSearchHistory)
        searchHistory.remove (searchHistory.size() - 1);
}

KaraokeSong* KaraokeLibrary::songForTakeName (const juce::String& folderName)
{
    auto name = folderName.trim();
    // Takes a copy number off the end: "Song (2)" becomes "Song", while "Song (Live)" stays, as
    // its brackets hold more than digits, and "Song(2)" stays for want of the space.
    if (name.endsWithChar (')') && name.containsChar ('('))
    {
        const auto inside = name.substring (name.lastIndexOfChar ('(') + 1, name.length() - 1);
        if (inside.containsOnly ("0123456789"))
        {
            const int cut = name.lastIndexOf (" (");
            if (cut >= 0)
                name = name.substring (0, cut).trim();
        }
    }
    if (name.isEmpty())
        return nullptr;

    KaraokeSong* found = nullptr;
    juce::int64 foundAt = 0;
    for (auto& song : songs)
    {
        // The title passes through the same naming function as take folders, so characters that
        // function changes do not prevent a match.
        if (! equalsIgnoringCase (takes::takeNameFromTitle (song.title), name))
            continue;
        // A song without scores ranks as time 0. Otherwise the maximum is searched for, since
        // scores read from a file need not be in time order.
        juce::int64 newest = song.scores.empty() ? 0 : std::numeric_limits<juce::int64>::min();
        for (const auto& s : song.scores)
            newest = std::max (newest, s.at);
        // The strict comparison leaves the earlier song in the library in place on a tie, for
        // instance when neither match has a score.
        if (found == nullptr || newest > foundAt)
        {
            found = &song;
            foundAt = newest;
        }
    }
    return found;
}

#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <map>
#include <utility>
#include <vector>

// One song's stored settings: key shifts, the detected key, effect markers, the melody range and
// past scores.
struct KaraokeSong
{
    struct Marker
    {
        double t = 0.0;    // seconds on the video's timeline, at least 0
        int type = 0;      // 0 key change, 1 vibrato ending, 2 lofi, 3 big reverb, 4 harmony
        float value = 0.0f; // type 0: semitones, -6..6; else the length in seconds, 0.5..300
    };

    struct ScoreEntry
    {
        juce::String singer; // singer profile id; empty without a profile
        juce::String name;   // the singer's display name at the time
        float total = 0.0f;  // 0..100
        int grade = 0;       // 0..5
        juce::int64 at = 0;  // ms since 1970
    };

    juce::String videoId;
    juce::String title;
    juce::String channel;
    double duration = 0.0;
    int transpose = 0;     // semitones, -12..12
    int originalKey = -1;  // pitch class 0..11, -1 unknown
    int originalScale = 0; // index of the processor's scale list
    bool saved = false;
    juce::int64 savedAt = 0;
    std::vector<Marker> markers; // sorted by t
    float melodyLow = 0.0f;      // MIDI notes; valid only when melodyLow < melodyHigh
    float melodyHigh = 0.0f;
    float melodySeconds = 0.0f;
    std::map<juce::String, int> singerTranspose; // by singer id, code-point order
    std::vector<ScoreEntry> scores;              // newest first

    // The singer's own shift when there is one; else the song's shift when useSongKey is set or
    // there is no singer; else 0.
    int transposeFor (const juce::String& singerId, bool useSongKey) const;

    // Inserted after every marker at the same time or earlier.
    void addMarker (const Marker& marker);

    // Puts the entry first and keeps the ten newest plus each singer's best. True when it beats
    // the singer's previous best (or is the first); an equal total is no new best.
    bool addScore (const ScoreEntry& entry);

    // The highest total, the newest among equals; null when none.
    const ScoreEntry* bestScore() const;
    const ScoreEntry* bestScoreOf (const juce::String& singerId) const;

    static float defaultMarkerValue (int type);

    // Holds something beyond what the page names it by (otherwise it is not written).
    bool isWorthKeeping() const;
};

// The karaoke song library with the queue, recent searches and the karaoke window's page options,
// kept in one JSON file. Message thread only.
class KaraokeLibrary
{
public:
    struct QueueEntry
    {
        juce::String videoId;
        juce::String title;
        juce::String channel;
        double duration = 0.0;
    };

    static constexpr int maxSearchHistory = 20;
    static constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;
    // Titles, channels, names and searches are kept to this many characters.
    static constexpr int maxTextLength = 200;
    static juce::String storedText (const juce::String& text) { return text.substring (0, maxTextLength); }

    // Remembers the file; does not read it.
    explicit KaraokeLibrary (const juce::File& libraryFile);

    // Empties the library, puts the page options back to their defaults and reads the file. A file
    // that cannot be read or parsed is moved aside at the next save instead of being replaced.
    void load();
    // Writes the whole file through a temporary file; false (and the old file kept) on failure.
    bool save();
    // Where the last save kept an unreadable file aside (then cleared by its taker); none: invalid.
    juce::File takeFileSetAside() { return std::exchange (setAside, juce::File()); }

    juce::var toJson() const;
    // The file's text, never larger than the reader takes: past maxFileBytes the search history,
    // then the queue from its end, then the songs not saved and last the saved ones (oldest
    // first) are left out until it fits.
    juce::String toJsonText() const;
    // Adds what the value holds to the library; bad values are clamped, defaulted or skipped.
    void fromJson (const juce::var& root);

    KaraokeSong* findSong (const juce::String& videoId);
    // The entry's song, appended with only its id when it is new.
    KaraokeSong& songFor (const QueueEntry& entry);
    void setSaved (const QueueEntry& entry, bool shouldBeSaved);
    // Saved songs, newest savedAt first, library order among equals.
    std::vector<KaraokeSong*> savedSongs();
    void addSearchHistory (const juce::String& text);
    // The song a take folder was named after ("Title", "Title (2)"); the one sung last wins.
    KaraokeSong* songForTakeName (const juce::String& folderName);

    std::vector<QueueEntry> queue;
    bool playerOnly = true;
    bool hideMasthead = true;
    bool hideRelated = true;
    bool hideComments = true;
    bool sideHidden = false;
    int listView = 1; // 0 list, 1 thumbnails, 2 cards
    int sideWidth = 360;
    bool timelineCollapsed = false;
    juce::StringArray searchHistory; // newest first
    juce::File file;
    std::deque<KaraokeSong> songs; // addresses stay valid as songs are appended

private:
    void resetPageOptions();
    struct Left; // what a text too large leaves out
    juce::var toJson (const Left& left) const;

    bool fileIsBroken = false; // the file on disk could not be read: keep it aside before saving
    juce::File setAside;
};

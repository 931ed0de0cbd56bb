#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// One finished sung note.
struct SungNote
{
    float start = 0.0f;             // tracker clock (s)
    float duration = 0.0f;          // s
    float pitch = 0.0f;             // median of the sung frames (MIDI)
    float targetPitch = 0.0f;       // median of the target frames
    float spreadCents = 0.0f;       // steadiness of the sung pitch
    float targetSpreadCents = 0.0f; // steadiness of the target
    float level = 0.0f;             // mean level (dB)
    bool vibrato = false;
    int keyMask = -1;               // -1 = no key
    float tuningCents = 0.0f;
    float beatPhase = -1.0f;        // 0..1 within a beat subdivision; -1 = not measured
    float songStart = -1.0f;        // song clock (s); -1 = not valid
    float songPitch = 0.0f;         // pitch minus the transposition
};

// A short event for the karaoke displays.
struct ScoreEvent
{
    int kind = 0;       // 0 phrase scored, 1 high note held
    float time = 0.0f;  // tracker clock
    int mark = 0;       // kind 0: 0 Missed, 1 Okay, 2 Great, 3 Perfect
    float score = 0.0f; // kind 0: 0..100
    float pitch = 0.0f; // kind 1: the held note without the tuning offset
    int combo = 0;      // kind 0: combo after this phrase
};
static_assert (sizeof (ScoreEvent) == 24, "score events are 24-byte records");

struct MelodyNote
{
    float start = 0.0f; // song seconds
    float duration = 0.0f;
    float pitch = 0.0f; // MIDI
};

// Turns the live voice's pitch frames into notes for the current song, scores each phrase
// against the key and strictness, counts marks and combos and queues events. Message thread only;
// readers may read every member and remove events from the front of the queue.
class SungNoteTracker
{
public:
    static constexpr std::size_t maxEvents = 64;

    enum Mark { missed = 0, okay = 1, great = 2, perfect = 3 };

    SungNoteTracker() { reset(); }

    // Clears the song; strictness and paused are kept.
    void reset();

    void setStrictness (int value);

    // -1 for a negative tonic; major: its seven classes; minor and harmonic minor: the natural
    // minor plus the raised sixth and seventh; every other scale -1 (scored to the nearest semitone).
    void setKeyMask (int tonic, int scale);

    void setReferenceMelody (std::vector<MelodyNote> melody);

    // pitch <= 0: unvoiced; targetPitch <= 0: none (the sung pitch stands for it).
    void pushFrame (float pitch, float targetPitch, float levelDb, float seconds, bool musicPlaying);

    // Closes the open note (kept when it lasted 0.12 s or more).
    void finishNote();

    // Scores the notes sung since the last phrase as one phrase.
    void scoreNewNotes();

    bool noteOpen() const noexcept { return ! pitchFrames.empty(); }

    std::vector<SungNote> notes;
    std::vector<ScoreEvent> events;
    std::vector<float> phraseLevels;
    std::vector<float> pitchFrames, targetFrames, levelFrames;
    float noteSeconds = 0.0f, noteStart = 0.0f;
    bool highNoteFired = false;
    uint64_t scoredNotes = 0;
    float unvoicedSeconds = 1.0e9f;
    float clock = 0.0f, voicedSeconds = 0.0f, musicSeconds = 0.0f;
    float frameSeconds = 0.005f;
    int combo = 0, bestCombo = 0;
    std::array<int, 4> markCounts {};
    int keyMask = -1;
    int strictness = 1;
    bool gapSeen = true;
    float noteSongStart = -1.0f;
    double beatPeriod = 0.0, beatTime = 0.0;
    float beatConfidence = 0.0f;
    double songClockOffset = 0.0, songTimeFirst = -1.0, songTimeLast = -1.0;
    bool songClockValid = false;
    int transpose = 0;
    float tuningCents = 0.0f;
    std::vector<MelodyNote> referenceMelody;

    // Melody comparison cache of the karaoke scoring.
    uint64_t melodyCacheNoteCount = 0;
    bool melodyCacheValid = false;
    float melodyCacheScore = -1.0f, melodyCacheOverlap = 0.0f;

    bool paused = false;

private:
    void clearMelodyCache() noexcept;
    void queueEvent (const ScoreEvent& event);
    void checkHighNote();
};

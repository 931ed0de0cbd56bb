#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace pitchanalysis
{
struct Result;
struct Note;
} // namespace pitchanalysis

// Every edit of one take, stored as "take.json" in the take folder; the recorded files are never
// changed. A plain value: copies are independent (the four JSON values share the objects they
// hold, as juce::var does).
struct TakeEdit
{
    // A stretch where line 0 is silenced, seconds; end >= start + 0.02.
    struct Span
    {
        double start = 0.0, end = 0.0;
    };

    // One note's pitch edit. An entry whose fields after the id are all at their defaults is
    // never kept.
    struct NoteEdit
    {
        int id = 0;
        float pitchShiftCents = 0.0f;  // -2400..2400
        float centerCorrection = 0.0f; // percent, 0..100
        float driftCorrection = 0.0f;  // percent, 0..100
        float vibratoScale = 1.0f;     // 0..2
        float transitionInMs = -1.0f;  // -1 (as sung) or 0..500
        float transitionOutMs = -1.0f; // -1 (as sung) or 0..500
        float formantCents = 0.0f;     // -1200..1200
        float gainDb = 0.0f;           // -24..12
    };

    // One note's timing edit; shiftMs 0 and stretch 1 is never kept.
    struct NoteTime
    {
        int id = 0;
        float shiftMs = 0.0f; // -2000..2000
        float stretch = 1.0f; // 0.5..2
    };

    // Level and send changes over a stretch, seconds.
    struct Region
    {
        double start = 0.0, end = 0.0;
        float voiceDb = 0.0f;    // line 0, -24..12
        float musicDb = 0.0f;    // line 1, -24..12
        float reverbSend = 0.0f; // percent, 0..100
        float echoSend = 0.0f;   // percent, 0..100
    };

    // A clip laid over this take's dry vocal.
    struct Comp
    {
        juce::String file;     // relative to the take folder, "/"-separated
        juce::int64 at = 0;    // sample of the dry timeline where the clip's first sample lies
        double start = 0.0;    // seconds of this take the clip replaces
        double end = 0.0;
        float fadeMs = 20.0f;  // crossfade, 1..200
        juce::String source;   // folder name of the take the clip came from
        bool punch = false;    // recorded by punch-in
    };

    static constexpr size_t maxSilences = 128;
    static constexpr size_t maxRegions = 64;

    double in = 0.0;      // start of the kept range, seconds
    double out = 0.0;     // end of the kept range; not after in: to the end of the take
    double fadeIn = 0.0;  // seconds from in
    double fadeOut = 0.0; // seconds, ending at the end of the kept range
    std::array<float, 2> lineGainDb { 0.0f, 0.0f };
    std::array<bool, 2> lineMuted { false, false };
    bool normalize = true;
    float targetLufs = -11.0f;
    std::vector<Span> silences;      // sorted by start, apart; through the setters
    std::vector<NoteEdit> noteEdits; // sorted by id; through setNoteEdit
    std::vector<double> noteSplits;  // seconds, sorted, unique
    std::vector<double> noteMerges;  // seconds, sorted, unique
    juce::var chain;                 // voice-chain settings to render with (an object), or void
    juce::var cleanup;               // clean-up options (an object), or void
    std::vector<Region> regions;     // sorted by start, apart; through setRegion
    juce::var master;                // master colour (an object), or void
    juce::var music;                 // the backing-music edit (an object), or void
    std::vector<NoteTime> noteTimes; // sorted by id; through setNoteTime
    std::vector<Comp> comps;         // sorted by start, apart; through addComp

    // Note edits, splits or merges, a chain or clean-up object, region sends, note times or comps:
    // what changes the edited vocal.
    bool hasRenderEdits() const;
    bool hasRegionSends() const;
    // One span covers [a, b], 1e-6 s of tolerance at both ends.
    bool isSilenced (double a, double b) const;
    const NoteEdit* findNoteEdit (int id) const;
    const NoteTime* findNoteTime (int id) const;

    // A silence of at least 0.02 s, merged with the spans it overlaps or touches; refused as a
    // whole when it would make more than 128 spans.
    void addSilence (double start, double end);
    // Cuts [a, b] out of the spans; remnants under 0.02 s go.
    void removeSilence (double a, double b);
    // Sets the region's values over its stretch, splitting the regions there; four zeros clear
    // the stretch. Refused as a whole when it would make more than 64 regions.
    void setRegion (const Region& region);
    // Replaces or inserts the note's edit; all defaults remove it.
    void setNoteEdit (const NoteEdit& edit);
    void setNoteTime (const NoteTime& time);
    // A clip with start < end and a safe relative file, replacing the clips it overlaps.
    void addComp (const Comp& comp);

    // Splits the note holding the time, or removes a merge within 6 ms of it.
    void toggleSplitAt (const pitchanalysis::Result& analysis, double time);
    // Joins the note to the one before, or removes a split within 6 ms of its start.
    void toggleMergeWithPrevious (const pitchanalysis::Result& analysis, int noteId);
    // Keeps only the note edits and times of notes in the list.
    void pruneNoteEdits (const std::vector<pitchanalysis::Note>& notes);

    // The take.json object.
    juce::var toVar() const;
    // The end of the kept range in a take of that length: "out" within [in, length] when it is
    // after "in", else the length.
    double effectiveOut (double length) const;
    // The line's gain as a factor: 0 when muted or at -100 dB or lower.
    double lineGainLinear (int line) const;
    // The same take.json text.
    bool sameAs (const TakeEdit& other) const;
    // A copy whose object values ("chain", "cleanup", "master", "music") are its own, for a job
    // that reads it while the message thread goes on.
    TakeEdit deepCopy() const;
    // The defaults, then every key of an object read as take.json says.
    static TakeEdit fromVar (const juce::var& value);
    // Writes "take.json" of the folder through a temporary file; false (the old file untouched)
    // when the folder is missing or the file can't be written.
    bool save (const juce::File& takeFolder) const;
};

// "take.json" of the take folder; the defaults when it is missing, no regular file, over 16 MiB or
// not a JSON object.
TakeEdit loadTakeEdit (const juce::File& takeFolder);

// 0 for x <= 0, 1 for x >= 1, sin (x * pi / 2) between.
float sineFade (double x);
// The gain of line 0 at sample p for a silence [s, e]: falls to 0 over the first
// min ((e - s) / 2, ramp) samples and rises back to 1 at e - 1.
float spanEdgeGain (juce::int64 p, juce::int64 s, juce::int64 e, juce::int64 ramp);
// The weight 0..1 of a region [s, e] at sample p: raised-cosine edges of ramp samples centred on
// s and e, or one raised-cosine bump for a region shorter than that.
float regionEdgeGain (juce::int64 p, juce::int64 s, juce::int64 e, juce::int64 ramp);

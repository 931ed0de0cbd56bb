/*
 * Groups a stream of pitch frames into sung notes, scores the notes in phrases and queues the
 * results as events. pushFrame drives the work: voiced frames fill three parallel buffers, and a
 * pitch jump or short gap closes the note through finishNote, which reduces the buffers to one
 * SungNote. A longer gap makes scoreNewNotes score the notes from index scoredNotes on as one
 * phrase. Frames must arrive in time order, because the clock and the gap counter build up from
 * one to the next.
 */
#include "dsp/SungNoteTracker.h"

#include "dsp/Scales.h"

#include <algorithm>
#include <cmath>

namespace
{
// An unvoiced stretch shorter than this leaves the note open, and its time is not added to the
// note's duration.
constexpr float noteGapSeconds = 0.04f;
constexpr float phraseGapSeconds = 0.35f;
constexpr float minNoteSeconds = 0.12f;
constexpr float maxNoteSeconds = 30.0f;
constexpr float splitSemitones = 0.7f;

// Element count / 2 of the sorted values (the upper middle for an even count).
float median (std::vector<float> values)
{
    if (values.empty())
        return 0.0f;
    const auto mid = values.begin() + (std::ptrdiff_t) (values.size() / 2);
    // Reorders only the by-value copy; the caller's frames must stay in time order for smoothing
    // and the vibrato test.
    std::nth_element (values.begin(), mid, values.end());
    return *mid;
}

// Centred moving average over about 0.075 s either side.
std::vector<float> smoothed (const std::vector<float>& frames, float frameSeconds)
{
    const int n = (int) frames.size();
    const int w = std::max (1, (int) std::lround (0.075f / frameSeconds));
    std::vector<float> out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // The window shrinks at both ends and the sum is divided by its real length, so the edges
        // are not pulled towards zero. At 5 ms frames w is 15, a full window of 31 frames.
        const int lo = std::max (0, i - w), hi = std::min (n - 1, i + w);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j)
            sum += frames[(size_t) j];
        out[(size_t) i] = (float) (sum / (hi - lo + 1));
    }
    return out;
}

// Standard deviation (cents) of the smoothed curve, without the note's attack and release.
float spreadCents (const std::vector<float>& curve, float frameSeconds)
{
    const int count = (int) curve.size();
    const int a = (int) (0.08f / frameSeconds), b = (int) (0.05f / frameSeconds);
    int from = 0, to = count;
    // Trim only if more than 8 frames remain; a shorter note is measured whole. At 5 ms frames the
    // cuts are 16 and 10 frames, so trimming starts at 35 frames.
    if (a + b + 8 < count)
    {
        from = a;
        to = count - b;
    }
    const int n = std::max (1, to - from);
    double mean = 0.0;
    for (int i = from; i < to; ++i)
        mean += curve[(size_t) i];
    mean /= n;
    double var = 0.0;
    for (int i = from; i < to; ++i)
        var += (curve[(size_t) i] - mean) * (curve[(size_t) i] - mean);
    return (float) (100.0 * std::sqrt (var / n));
}

// Looks for a regular swing of the raw frames around their smoothed curve: 4 to 8 cycles per
// second, 15 to 150 cents deep. Both vectors must have the same length.
bool hasVibrato (const std::vector<float>& frames, const std::vector<float>& curve, float noteSeconds, float frameSeconds)
{
    if (noteSeconds < 0.6f)
        return false;
    const int from = (int) (0.1f / frameSeconds);
    const int to = (int) frames.size() - (int) (0.05f / frameSeconds);
    const int count = to - from;
    if (count <= 15)
        return false;

    int lastDirection = 0, changes = 0;
    double squares = 0.0;
    for (int i = from; i < to; ++i)
    {
        const float deviation = (frames[(size_t) i] - curve[(size_t) i]) * 100.0f;
        squares += (double) deviation * deviation;
        // Deviations within 3 cents count as no direction, so small jitter around the curve adds
        // no changes.
        const int direction = deviation > 3.0f ? 1 : (deviation < -3.0f ? -1 : 0);
        if (direction != 0)
        {
            if (lastDirection != 0 && direction != lastDirection)
                ++changes;
            lastDirection = direction;
        }
    }
    // One cycle has two direction changes: 22 changes in 2 s give 5.5 Hz. The RMS times 1.414 is
    // the peak deviation of a sine.
    const float rate = (float) changes * 0.5f / ((float) count * frameSeconds);
    const float depth = 1.414f * (float) std::sqrt (squares / count);
    return rate >= 4.0f && rate <= 8.0f && depth >= 15.0f && depth <= 150.0f;
}

// Errors in cents: up to the Full value a note earns 100, from the Zero value on it earns 0, with
// a straight line between.
struct Thresholds
{
    float pitchFull, pitchZero, spreadFull, spreadZero;
};

constexpr Thresholds thresholds[3] = {
    { 20.0f, 90.0f, 15.0f, 80.0f }, // Easy going
    { 10.0f, 60.0f, 8.0f, 60.0f },  // Normal
    { 5.0f, 40.0f, 5.0f, 40.0f },   // Strict
};
} // namespace

void SungNoteTracker::reset()
{
    notes.clear();
    events.clear();
    phraseLevels.clear();
    pitchFrames.clear();
    targetFrames.clear();
    levelFrames.clear();
    referenceMelody.clear();
    noteSeconds = noteStart = 0.0f;
    scoredNotes = 0;
    clock = voicedSeconds = musicSeconds = 0.0f;
    combo = bestCombo = 0;
    markCounts.fill (0);
    beatPeriod = beatTime = 0.0;
    beatConfidence = 0.0f;
    songClockOffset = 0.0;
    transpose = 0;
    tuningCents = 0.0f;
    // Counts as a long silence already, so the gap limits are met from the first unvoiced frame.
    unvoicedSeconds = 1.0e9f;
    frameSeconds = 0.005f;
    keyMask = -1;
    songTimeFirst = songTimeLast = -1.0;
    highNoteFired = false;
    songClockValid = false;
    gapSeen = true;
    noteSongStart = -1.0f;
    clearMelodyCache();
}

void SungNoteTracker::clearMelodyCache() noexcept
{
    melodyCacheNoteCount = 0;
    melodyCacheValid = false;
    melodyCacheScore = -1.0f;
    melodyCacheOverlap = 0.0f;
}

void SungNoteTracker::setStrictness (int value)
{
    strictness = std::clamp (value, 0, 2);
    clearMelodyCache();
}

void SungNoteTracker::setKeyMask (int tonic, int scale)
{
    if (tonic < 0)
        keyMask = -1;
    else if (scale == ScaleIndex::major)
        keyMask = scalePitchClassMask (tonic, ScaleIndex::major, 0);
    else if (scale == ScaleIndex::minor || scale == ScaleIndex::harmonicMinor)
        keyMask = scalePitchClassMask (tonic, ScaleIndex::minor, 0) | (1 << pitchClassOf (tonic + 9))
                  | (1 << pitchClassOf (tonic + 11));
    else
        keyMask = -1;
}

void SungNoteTracker::setReferenceMelody (std::vector<MelodyNote> melody)
{
    referenceMelody = std::move (melody);
    clearMelodyCache();
}

void SungNoteTracker::pushFrame (float pitch, float targetPitch, float levelDb, float seconds, bool musicPlaying)
{
    // The negated test also rejects NaN, and keeps frameSeconds above zero for the divisions by
    // it. The pitch test below treats NaN as unvoiced in the same way.
    if (! (seconds > 0.0f))
        return;
    frameSeconds = seconds;
    clock += seconds;
    if (musicPlaying)
        musicSeconds += seconds;

    if (! (pitch > 0.0f))
    {
        unvoicedSeconds += seconds;
        if (unvoicedSeconds >= noteGapSeconds)
        {
            if (noteOpen())
                finishNote();
            // Must follow finishNote, which clears the flag.
            gapSeen = true;
        }
        if (unvoicedSeconds >= phraseGapSeconds)
            scoreNewNotes();
        return;
    }

    unvoicedSeconds = 0.0f;
    if (noteOpen())
    {
        // Compares with the mean of the last 8 frames at most, so a slow glide stays one note
        // while a jump from 60.0 to 60.8 splits it.
        const size_t n = std::min<size_t> (8, pitchFrames.size());
        float mean = 0.0f;
        for (size_t i = pitchFrames.size() - n; i < pitchFrames.size(); ++i)
            mean += pitchFrames[i];
        mean /= (float) n;
        if (std::abs (pitch - mean) > splitSemitones || noteSeconds > maxNoteSeconds)
            finishNote();
    }
    if (! noteOpen())
    {
        // The clock already includes this frame, so its length is taken off again.
        noteStart = clock - seconds;
        noteSongStart = songClockValid ? (float) (noteStart + songClockOffset) : -1.0f;
    }
    pitchFrames.push_back (pitch);
    targetFrames.push_back (targetPitch > 0.0f ? targetPitch : pitch);
    levelFrames.push_back (levelDb);
    noteSeconds += seconds;
    voicedSeconds += seconds;
    checkHighNote();
}

void SungNoteTracker::finishNote()
{
    if (noteSeconds >= minNoteSeconds && ! pitchFrames.empty())
    {
        SungNote note;
        note.start = noteStart;
        note.duration = noteSeconds;
        note.pitch = median (pitchFrames);
        note.targetPitch = median (targetFrames);
        const auto sungCurve = smoothed (pitchFrames, frameSeconds);
        note.spreadCents = spreadCents (sungCurve, frameSeconds);
        note.targetSpreadCents = spreadCents (smoothed (targetFrames, frameSeconds), frameSeconds);
        double levelSum = 0.0;
        for (float l : levelFrames)
            levelSum += l;
        note.level = (float) (levelSum / (double) levelFrames.size());
        note.vibrato = hasVibrato (pitchFrames, sungCurve, noteSeconds, frameSeconds);
        note.keyMask = keyMask;
        note.tuningCents = tuningCents;
        note.songStart = noteSongStart;
        note.songPitch = note.pitch - (float) transpose;
        // A note that follows a split without a gap needs 0.25 s to get a beat phase. With a 0.5 s
        // period the subdivision is 0.25 s, so a start 0.1 s after beatTime gives 0.4; floor also
        // brings starts before beatTime into range.
        if ((gapSeen || noteSeconds >= 0.25f) && beatPeriod > 0.0 && beatConfidence >= 0.35f)
        {
            const double d = beatPeriod > 0.7 ? 4.0 : 2.0;
            const double x = ((double) noteStart - beatTime) / (beatPeriod / d);
            note.beatPhase = (float) (x - std::floor (x));
        }
        notes.push_back (note);
    }
    gapSeen = false;
    highNoteFired = false;
    noteSeconds = 0.0f;
    pitchFrames.clear();
    targetFrames.clear();
    levelFrames.clear();
}

void SungNoteTracker::scoreNewNotes()
{
    const auto& th = thresholds[std::clamp (strictness, 0, 2)];
    double S = 0.0, L = 0.0, T = 0.0;
    for (size_t i = (size_t) scoredNotes; i < notes.size(); ++i)
    {
        const auto& note = notes[i];
        const float p = note.pitch - note.tuningCents / 100.0f;
        const float target = note.keyMask < 0 ? std::round (p) : (float) snapToScale (p, note.keyMask);
        // Normal strictness, 20 cents off: 100 * (1 - 10 / 50) = 80. A spread of 34 cents halves
        // that to a steady score of 40, and the note gets 0.7 * 80 + 0.3 * 40 = 68. Notes under
        // 0.3 s keep the pitch score alone.
        const float pitchScore = std::clamp (
            100.0f * (1.0f - (std::abs (p - target) * 100.0f - th.pitchFull) / (th.pitchZero - th.pitchFull)), 0.0f, 100.0f);
        float steadyScore = pitchScore;
        if (note.duration >= 0.3f)
            steadyScore = std::clamp (100.0f * (1.0f - (note.spreadCents - th.spreadFull) / (th.spreadZero - th.spreadFull)),
                                      0.0f, 100.0f)
                          * pitchScore / 100.0f;
        const float noteScore = 0.7f * pitchScore + 0.3f * steadyScore;
        S += (double) noteScore * note.duration;
        L += (double) note.level * note.duration;
        T += note.duration;
    }
    // Advanced before the length check, so notes of a phrase under 0.5 s are dropped from scoring,
    // not carried into the next one. Repeated calls during a long silence find no new notes and
    // return here.
    scoredNotes = notes.size();
    if (T < 0.5)
        return;

    const float score = (float) (S / T);
    int mark;
    if (score >= 75.0f)
    {
        mark = score >= 90.0f ? perfect : great;
        ++combo;
    }
    else
    {
        combo = 0;
        mark = score >= 55.0f ? okay : missed;
    }
    bestCombo = std::max (bestCombo, combo);
    ++markCounts[(size_t) mark];

    ScoreEvent event;
    event.kind = 0;
    event.time = clock;
    event.mark = mark;
    event.score = score;
    event.combo = combo;
    queueEvent (event);
    phraseLevels.push_back ((float) (L / T));
}

void SungNoteTracker::queueEvent (const ScoreEvent& event)
{
    events.push_back (event);
    // A full queue loses its oldest event, so positions in it are not stable.
    if (events.size() > maxEvents)
        events.erase (events.begin());
}

// Runs on each voiced frame and fires at most once per note, since finishNote rearms the flag. An
// off-key median only postpones it: the next frame tries again.
void SungNoteTracker::checkHighNote()
{
    if (highNoteFired || noteSeconds < 1.5f || notes.size() < 5)
        return;
    const float a = median (pitchFrames);
    if (centsFromScale (a - tuningCents / 100.0f, keyMask) > 30.0f)
        return;
    std::vector<float> pitches;
    pitches.reserve (notes.size());
    for (const auto& note : notes)
        pitches.push_back (note.pitch);
    std::sort (pitches.begin(), pitches.end());
    // Five notes give index 4, the highest; ten give index 8, the second highest. Both sides of
    // the comparison still contain the tuning offset, which is removed only for the event.
    const float high = pitches[(size_t) (8 * pitches.size() / 10)];
    if (a >= high - 0.5f)
    {
        highNoteFired = true;
        ScoreEvent event;
        event.kind = 1;
        event.time = clock;
        event.pitch = a - tuningCents / 100.0f;
        queueEvent (event);
    }
}

/*
 * Computes a song's score from the notes gathered by a SungNoteTracker. computeSongScore averages
 * pitch and stability over phrase length, then derives expression, timing, melody and coverage,
 * and lets weightedTotal combine them. The total is formed twice, from the sung pitch and from the
 * corrected pitch, with the other parts shared. Errors become points through linear ramps picked
 * by strictness. The melody match is costly, so its result is kept in the tracker, which is why
 * the tracker is passed as mutable.
 */
#include "karaoke/SongScore.h"

#include "dsp/Scales.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace karaokescore
{
namespace
{
constexpr double cellSeconds = 0.05;
// In cells: 12 of 0.05 s let the singer be up to 0.6 s early or late.
constexpr int maxLag = 12;
// 24000 cells are 20 minutes; a longer span gets no melody score, which bounds memory and time.
constexpr int maxCells = 24000;

// An error up to full earns 100 points and one at zero or beyond earns 0, with a straight line
// between. zero must be larger than full, as rate divides by their difference.
struct Ramp
{
    float full, zero;
};

// By strictness: easy going, normal, strict.
constexpr Ramp pitchRamps[] { { 20.0f, 90.0f }, { 10.0f, 60.0f }, { 5.0f, 40.0f } };
// In cents of pitch spread within a phrase.
constexpr Ramp wobbleRamps[] { { 15.0f, 80.0f }, { 8.0f, 60.0f }, { 5.0f, 40.0f } };
// In fractions of a beat, where the largest possible distance is 0.5.
constexpr Ramp timingRamps[] { { 0.12f, 0.36f }, { 0.08f, 0.30f }, { 0.06f, 0.25f } };
// In semitones between the sung and reference cells.
constexpr Ramp melodyRamps[] { { 0.5f, 2.0f }, { 0.35f, 1.5f }, { 0.25f, 1.0f } };

// With the normal pitch ramp of 10 and 60, an error of 35 cents gives 100 * (1 - 25 / 50) = 50.
float rate (const Ramp& ramp, double x) noexcept
{
    // NaN would pass through the comparisons and the clamp and spoil every sum it is added to.
    if (std::isnan (x))
        return 0.0f;
    if (x <= (double) ramp.full)
        return 100.0f;
    return (float) std::clamp (100.0 * (1.0 - (x - ramp.full) / (double) (ramp.zero - ramp.full)), 0.0, 100.0);
}

// Used as an index into the three-entry ramp tables, hence the clamp.
int strictnessOf (const SungNoteTracker& tracker) noexcept { return std::clamp (tracker.strictness, 0, 2); }

// A negative mask means no key is known; the nearest semitone is then the target, so the error
// cannot exceed 50 cents.
double targetOf (double pitch, int mask) noexcept
{
    if (mask >= 0)
        return (double) snapToScale ((float) pitch, mask);
    return std::round (pitch);
}

float weightedTotal (float pitch, float stability, float expression, float coverage, float timing, float melody) noexcept
{
    // The four fixed parts weigh 0.9 together. Dividing by the weight in use keeps the scale at 0
    // to 100: four parts at 80 give 72 / 0.9 = 80, and a melody of 50 without timing makes it 82 /
    // 1.1, about 74.5.
    double sum = 0.4 * pitch + 0.2 * stability + 0.15 * expression + 0.15 * coverage;
    double weight = 0.9;
    if (timing >= 0.0f)
    {
        sum += 0.1 * timing;
        weight = 1.0;
    }
    if (melody >= 0.0f)
    {
        sum += 0.2 * melody;
        weight += 0.2;
    }
    return (float) (sum / weight);
}

// Results of -1 are stored as well, so a failed match is not retried until the note count changes
// or a caller forces it.
std::pair<float, float> storeMelody (SungNoteTracker& tracker, float score, float overlap)
{
    tracker.melodyCacheNoteCount = (uint64_t) tracker.notes.size();
    tracker.melodyCacheValid = true;
    tracker.melodyCacheScore = score;
    tracker.melodyCacheOverlap = overlap;
    return { score, overlap };
}
} // namespace

void rasteriseMelody (std::vector<float>& grid, double origin, double start, double length, float value, int offset)
{
    if (grid.empty() || ! std::isfinite (origin) || ! std::isfinite (start) || ! std::isfinite (length))
        return;
    // Covers the cells whose start lies inside the note: 0.12 s to 0.32 s fills cells 3 to 6. A
    // note shorter than a cell can fall between two starts and write nothing. Limits are applied
    // as doubles, before the cast to an index, and a later note overwrites an earlier one.
    const double first = std::max (0.0, std::ceil ((start - origin) / cellSeconds) + offset);
    const double last = std::min ((double) grid.size() - 1.0, std::floor ((start + length - origin) / cellSeconds) + offset);
    if (first > last)
        return;
    std::fill (grid.begin() + (std::ptrdiff_t) first, grid.begin() + (std::ptrdiff_t) last + 1, value);
}

std::pair<float, float> melodyMatchScore (SungNoteTracker& tracker, bool force)
{
    // The negated comparison also rejects NaN. This exit leaves the cache untouched.
    if (tracker.referenceMelody.empty() || ! (tracker.songTimeFirst >= 0.0))
        return { -1.0f, 0.0f };
    // The note count is the sole thing compared, so a change that leaves it equal shows up only
    // with force or after melodyCacheValid is cleared.
    if (! force && tracker.melodyCacheValid && tracker.melodyCacheNoteCount == (uint64_t) tracker.notes.size())
        return { tracker.melodyCacheScore, tracker.melodyCacheOverlap };

    const double span = std::floor ((tracker.songTimeLast - tracker.songTimeFirst) / cellSeconds);
    // Checked before the cast to size_t; written so that NaN fails too.
    if (! (span >= 1.0 && span <= (double) maxCells))
        return storeMelody (tracker, -1.0f, 0.0f);
    const auto n = (std::size_t) span;

    std::vector<float> reference (n, 0.0f);
    for (const auto& note : tracker.referenceMelody)
        rasteriseMelody (reference, tracker.songTimeFirst, note.start, note.duration, note.pitch, 0);
    // Padded by maxLag cells at both ends, with notes shifted by the same amount, so the search
    // can read at any lag without bounds checks.
    std::vector<float> sung (n + 2 * maxLag, 0.0f);
    // A negative songStart marks a note without a song position, which cannot be aligned.
    for (const auto& note : tracker.notes)
        if (note.songStart >= 0.0f)
            rasteriseMelody (sung, tracker.songTimeFirst, note.songStart, note.duration, note.songPitch, maxLag);

    const auto voiced = std::count_if (reference.begin(), reference.end(), [] (float v) { return v > 0.0f; });
    if (voiced < 100) // under 5 s of melody
        return storeMelody (tracker, -1.0f, 0.0f);

    // Starting at -1 lets the first candidate in even when nothing matches.
    int bestCount = -1, bestLag = 0, bestOctave = 0;
    // Tries the singer an octave below, level with and an octave above the reference, at each lag,
    // and counts cells within one semitone.
    for (const int octave : { -12, 0, 12 })
        for (int lag = -maxLag; lag <= maxLag; ++lag)
        {
            int count = 0;
            // A positive lag reads later sung cells: 3 means the singer is 150 ms behind.
            const float* s = sung.data() + maxLag + lag;
            for (std::size_t i = 0; i < n; ++i)
                if (reference[i] > 0.0f && s[i] > 0.0f && std::abs (s[i] - reference[i] - (float) octave) <= 1.0f)
                    ++count;
            // On equal counts the smaller displacement wins, so lag 3 in the same octave (3) beats
            // lag 0 an octave away (12).
            if (count > bestCount
                || (count == bestCount && std::abs (lag) + std::abs (octave) < std::abs (bestLag) + std::abs (bestOctave)))
            {
                bestCount = count;
                bestLag = lag;
                bestOctave = octave;
            }
        }

    const auto& ramp = melodyRamps[strictnessOf (tracker)];
    int matched = 0;
    double sum = 0.0;
    const float* s = sung.data() + maxLag + bestLag;
    // Unlike the search, this pass includes cells more than a semitone off, so wrong notes pull
    // the mean down.
    for (std::size_t i = 0; i < n; ++i)
        if (reference[i] > 0.0f && s[i] > 0.0f)
        {
            ++matched;
            sum += rate (ramp, std::abs ((double) s[i] - reference[i] - bestOctave));
        }

    // At least 100 voiced cells are certain here, so the division is defined.
    const double overlap = (double) matched / (double) voiced;
    // Covering 70% of the melody earns full reach. With an overlap of 0.35, reach is 0.5 and the
    // factor 0.8, so a mean of 90 scores 72.
    const double reach = std::min (1.0, overlap / 0.7);
    // Fewer than 20 shared cells, one second, score 0 instead of -1: the melody then counts as
    // measured and lowers the total.
    const double mean = matched >= 20 ? sum / matched : 0.0;
    return storeMelody (tracker, (float) ((0.6 + 0.4 * reach) * mean), (float) overlap);
}

SongScore computeSongScore (SungNoteTracker& tracker, bool final)
{
    SongScore score;
    score.keyKnown = tracker.keyMask >= 0;
    score.phraseCount = (int) tracker.notes.size();
    score.markCounts = tracker.markCounts;
    for (const int count : tracker.markCounts)
        score.windowCount += count;
    score.maxCombo = tracker.bestCombo;
    score.voicedSeconds = tracker.voicedSeconds;
    score.musicSeconds = tracker.musicSeconds;
    // Without notes the result keeps its counters and times, but stays not valid with a total of
    // 0.
    if (tracker.notes.empty())
        return score;

    const int strictness = strictnessOf (tracker);
    const auto& pitchRamp = pitchRamps[strictness];
    const auto& wobbleRamp = wobbleRamps[strictness];

    double phraseTime = 0.0, pitchSum = 0.0, correctedPitchSum = 0.0;
    double inTuneTime = 0.0, offKeyTime = 0.0, offsetTime = 0.0, offsetSum = 0.0;
    double longTime = 0.0, stabilitySum = 0.0, correctedStabilitySum = 0.0;
    int longPhrases = 0;
    for (const auto& note : tracker.notes)
    {
        const double length = note.duration;
        int mask = note.keyMask;
        double tuning = note.tuningCents;
        // Key and tuning are replaced together, because the offset belongs to the key estimate.
        // Phrases that had a key keep their own, even if it changed later.
        if (final && mask < 0)
        {
            mask = tracker.keyMask;
            tuning = tracker.tuningCents;
        }
        // The singer's overall tuning is removed first: pitch 60.3 with a tuning of 20 cents
        // becomes 60.1, 10 cents above semitone 60.
        const double s = note.pitch - tuning / 100.0;
        const double error = s - targetOf (s, mask);
        const double e = std::abs (error) * 100.0;
        const double p = rate (pitchRamp, e);
        const double c = note.targetPitch - tuning / 100.0;
        const double pc = rate (pitchRamp, std::abs (c - targetOf (c, mask)) * 100.0);

        phraseTime += length;
        pitchSum += length * p;
        correctedPitchSum += length * pc;
        // Errors between 35 and 50 cents count neither as in tune nor as off key, so the two
        // shares need not add up to 1.
        if (e <= 35.0)
            inTuneTime += length;
        if (e >= 50.0)
            offKeyTime += length;
        // Keeps clearly wrong notes out of the mean offset. The error is signed, so a positive
        // mean is sharp and a negative one flat.
        if (e <= 60.0)
        {
            offsetTime += length;
            offsetSum += length * error * 100.0;
        }
        // Short phrases say little about steadiness. Multiplying by the pitch points stops a
        // steady wrong note from earning full stability: wobble 100 with pitch 50 gives 50.
        if (length >= 0.3)
        {
            longTime += length;
            stabilitySum += length * rate (wobbleRamp, note.spreadCents) * p / 100.0;
            correctedStabilitySum += length * rate (wobbleRamp, note.targetSpreadCents) * pc / 100.0;
            if (e <= 35.0 && s > score.highestInTunePitch)
                score.highestInTunePitch = (float) s;
        }
        // Vibrato is expected of long phrases alone. A 40% share earns all 30 points below, so 1
        // in 5 gives 15; with fewer than two long phrases a middle 15 is used.
        if (length >= 0.6)
        {
            ++longPhrases;
            if (note.vibrato)
                ++score.vibratoPhrases;
        }
        score.longestPhrase = std::max (score.longestPhrase, note.duration);
    }

    // Guards the divisions below when the phrases have no length in total.
    if (! (phraseTime > 0.0))
        return score;
    score.offKeyShare = (float) (offKeyTime / phraseTime);
    score.inTuneShare = (float) (inTuneTime / phraseTime);
    score.meanOffsetCents = offsetTime > 0.0 ? (float) (offsetSum / offsetTime) : 0.0f;
    score.pitch = (float) (pitchSum / phraseTime);
    // With no phrase of 0.3 s or more, pitch stands in for stability.
    score.stability = longTime > 0.0 ? (float) (stabilitySum / longTime) : score.pitch;

    // Expression: vibrato and dynamics over a base of 55.
    const double vibratoPart = longPhrases < 2 ? 15.0 : 30.0 * std::min (1.0, (double) score.vibratoPhrases / longPhrases / 0.4);
    // Half of the 15 points, kept while fewer than three phrase levels exist.
    double dynamicsPart = 7.5;
    if (tracker.phraseLevels.size() >= 3)
    {
        double mean = 0.0;
        for (const float level : tracker.phraseLevels)
            mean += level;
        mean /= (double) tracker.phraseLevels.size();
        double variance = 0.0;
        for (const float level : tracker.phraseLevels)
            variance += ((double) level - mean) * ((double) level - mean);
        const double sigma = std::sqrt (variance / (double) tracker.phraseLevels.size());
        // A deviation of 0.5 or less earns nothing, 1.75 earns 7.5 and 3.0 or more the full 15.
        dynamicsPart = 15.0 * std::clamp ((sigma - 0.5) / 2.5, 0.0, 1.0);
    }
    score.expression = (float) std::min (100.0, 55.0 + vibratoPart + dynamicsPart);

    // Timing: the spread of the phrase onsets around their mean phase in the beat.
    double sumCos = 0.0, sumSin = 0.0;
    // Phases wrap at 1, so they are averaged as angles: 0.98 and 0.02 average to 0, where a plain
    // mean would give 0.5.
    for (const auto& note : tracker.notes)
        if (note.beatPhase >= 0.0f)
        {
            ++score.timedPhrases;
            sumCos += std::cos (juce::MathConstants<double>::twoPi * note.beatPhase);
            sumSin += std::sin (juce::MathConstants<double>::twoPi * note.beatPhase);
        }
    // Below 12 phrases timing stays -1 and weightedTotal leaves it out.
    if (score.timedPhrases >= 12)
    {
        const double meanPhase = std::atan2 (sumSin, sumCos) / juce::MathConstants<double>::twoPi;
        const auto& timingRamp = timingRamps[strictness];
        double sum = 0.0;
        for (const auto& note : tracker.notes)
            if (note.beatPhase >= 0.0f)
            {
                // Measured from the singer's own mean, so a constant delay costs nothing.
                // Subtracting the rounded value wraps the distance: phase 0.95 against a mean of
                // -0.03 gives 0.98, which becomes 0.02.
                const double m = note.beatPhase - meanPhase;
                sum += rate (timingRamp, std::abs (m - std::round (m)));
            }
        score.timing = (float) (sum / score.timedPhrases);
        if (tracker.beatPeriod > 0.0)
            score.beatsPerMinute = (float) (60.0 / tracker.beatPeriod);
    }

    // The end-of-song call forces a fresh match; calls during the song may reuse the cached one.
    std::tie (score.melody, score.melodyOverlap) = melodyMatchScore (tracker, final);

    // Singing for 35% of the music earns 100, so 10.5 s in 60 s gives 50. Under 10 s of music the
    // share means little and counts as full.
    score.coverage = tracker.musicSeconds >= 10.0f
                         ? (float) std::min (100.0, (double) tracker.voicedSeconds / tracker.musicSeconds * 100.0 / 0.35)
                         : 100.0f;

    score.total = weightedTotal (score.pitch, score.stability, score.expression, score.coverage, score.timing, score.melody);
    const auto correctedPitch = (float) (correctedPitchSum / phraseTime);
    const auto correctedStability = longTime > 0.0 ? (float) (correctedStabilitySum / longTime) : correctedPitch;
    score.correctedTotal = weightedTotal (correctedPitch, correctedStability, score.expression, score.coverage, score.timing,
                                          score.melody);

    score.gradeIndex = gradeIndexForScore (score.total);
    // Total and grade are filled in either way; a caller has to check valid before presenting
    // them.
    score.valid = tracker.voicedSeconds >= 8.0f && score.phraseCount >= 10;
    return score;
}

int gradeIndexForScore (float total) noexcept
{
    // The index is the number of bounds reached: 90 passes 65, 78 and 88, giving 3, which
    // gradeName calls "S". The bounds must stay ascending and one fewer than the names.
    constexpr float least[] { 65.0f, 78.0f, 88.0f, 93.0f, 97.0f };
    int index = 0;
    for (const float bound : least)
        if (total >= bound)
            ++index;
    return index;
}

juce::String gradeName (int index)
{
    static const char* const names[] { "C", "B", "A", "S", "SS", "SSS" };
    return names[std::clamp (index, 0, 5)];
}

// Each row is light, deep and text colour; the row order has to match the names in gradeName.
const std::array<GradeColours, 6> karaokeGradeColours { {
    { juce::Colour (0xffFECDD3), juce::Colour (0xffFB7185), juce::Colour (0xff3F0410) },
    { juce::Colour (0xffE2E8F0), juce::Colour (0xff94A3B8), juce::Colour (0xff0F172A) },
    { juce::Colour (0xffBAE6FD), juce::Colour (0xff38BDF8), juce::Colour (0xff03253C) },
    { juce::Colour (0xff99F6E4), juce::Colour (0xff14B8A6), juce::Colour (0xff032A25) },
    { juce::Colour (0xffFBCFE8), juce::Colour (0xffF472B6), juce::Colour (0xff3B0420) },
    { juce::Colour (0xffFDE68A), juce::Colour (0xffF59E0B), juce::Colour (0xff2A1700) },
} };
} // namespace karaokescore

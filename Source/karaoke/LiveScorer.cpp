/*
 * Drains the processor's sung-note events on each poll, turns them into shouts, a flash text and
 * captured moments, and packs the live state or the finished result into JSON objects. poll hands
 * each event to handleEvent, which fetches the remark, updates the combo and calls captureMoment
 * when something is worth keeping. currentResult and pitchTrail read the processor on their own
 * path and supply stateJson. In demo mode invented events go through the same handler, while the
 * score total and the trail are derived from the clock. The combo, last shout, moments and cached
 * score live on between calls until reset clears them.
 */
#include "karaoke/LiveScorer.h"

#include "I18n.h"
#include "KeyNames.h"
#include "PluginProcessor.h"
#include "dsp/Scales.h"
#include "presets/VoiceProfiles.h"

#include <array>
#include <cmath>

bool isScoreDemoMode()
{
    static const bool demo = juce::SystemStats::getEnvironmentVariable ("MIREL_SCORE_DEMO", {}) == "1";
    return demo;
}

juce::var makeJsonObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties)
{
    // DynamicObject is reference counted and the returned var holds a reference, so the bare new
    // needs no delete.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty (name, value);
    return juce::var (object);
}

juce::String formatSongTime (double seconds)
{
    // The finite test and the upper limit keep the cast defined, since a NaN or a huge double has
    // no int64 value.
    const auto whole = std::isfinite (seconds) ? (juce::int64) std::floor (juce::jlimit (0.0, 1.0e12, seconds)) : 0;
    // Minutes are not folded into hours: 3725 seconds gives "62:05".
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String todayText()
{
    return juce::Time::getCurrentTime().formatted ("%d/%m/%Y");
}

namespace karaokescore
{
namespace
{
// The nearest whole number; 0 for what is not a finite number.
int wholeNumber (double value)
{
    if (! std::isfinite (value))
        return 0;
    // The limits fit a 32-bit int, so the cast cannot overflow. Halves round away from zero: 2.5
    // gives 3 and -2.5 gives -3.
    return (int) std::lround (juce::jlimit (-2.0e9, 2.0e9, value));
}

// Rounded to 1 / scale; 0 for what is not a finite number.
double roundedTo (double value, double scale)
{
    return std::isfinite (value) ? std::round (value * scale) / scale : 0.0;
}

double positiveModulo (double value, double divisor)
{
    // fmod keeps the sign of the dividend, so -0.5 with divisor 3 comes back as -0.5 and is
    // shifted to 2.5.
    const double r = std::fmod (value, divisor);
    return r < 0.0 ? r + divisor : r;
}

bool isComboMilestone (int combo)
{
    // The lower bound keeps 0 out, which would pass the modulo test; 5, 10 and 15 are milestones.
    return combo >= 5 && combo % 5 == 0;
}
} // namespace

void ScoreMoment::swap (ScoreMoment& other) noexcept
{
    // The qualified name picks the library's move-based swap, so this member does not call itself.
    std::swap (*this, other);
}

// Keeps a pointer to the parameter's atomic so that pitchTrail reads the current offset on every
// call without another lookup. An unknown ID gives null, hence the test there.
LiveScorer::LiveScorer (LarimonAudioProcessor& p)
    : processor (p), tuningOffset (p.parameters.getRawParameterValue (ParamIDs::TUNING_OFFSET))
{
    loadRemarks (remarks);
}

// Leaves the processor's queue and the demo schedule alone: an event still waiting is handled by
// the next active poll and counts for the new song.
void LiveScorer::reset()
{
    moments.clear();
    combo = 0;
    lastShout = {};
    challengeText.clear();
    stripTextWidth = 0;
    runningScore = SongScore();
    runningScoreMs = 0.0;
}

void LiveScorer::poll (PollOutput& output, bool active, const juce::String& styleId, const RemarkContext& context,
                       double songSeconds)
{
    // The caller may reuse one output. handleEvent only appends shouts and overwrites the flash,
    // so leftovers from the last poll would be reported again.
    output.shouts.clear();
    output.flash.clear();

    auto& queue = processor.sungNotes.events;
    while (! queue.empty())
    {
        // Copied before the erase, because front() refers to the element about to be destroyed.
        const auto event = queue.front();
        queue.erase (queue.begin());
        if (active)
            handleEvent (event, output, styleId, context, songSeconds);
    }

    if (demoMode && active)
    {
        // At most one demo event per poll, with the next one timed from now, so a long pause
        // causes no burst. The schedule starts at 0, which makes the first active poll produce an
        // event at once.
        const double now = clock();
        if (now >= nextDemoEventMs)
            handleEvent (nextDemoEvent (now), output, styleId, context, songSeconds);
    }
}

// Kind 1 is a high note and leaves the combo as it is; any other kind takes the combo path. Combo
// and moments are updated even when the remark is empty, as only the shout depends on it.
void LiveScorer::handleEvent (const ScoreEvent& event, PollOutput& output, const juce::String& styleId,
                              const RemarkContext& context, double songSeconds)
{
    const auto remark = remarks.eventRemark (styleId, event, context);
    ScoreShout shout;
    shout.text = remark;

    if (event.kind == 1)
    {
        shout.kind = "high";
        shout.label = TRANS ("High note");
        // Moment kinds are numbered differently from event kinds: event kind 1 becomes moment kind
        // 2, and moment kind 1 is a combo milestone.
        captureMoment (2, event.pitch, remark, context, songSeconds);
        output.flash = TRANS ("Moment captured: high note");
    }
    else
    {
        // Must be set before captureMoment, which copies this member into the moment.
        combo = event.combo;
        // A milestone replaces the mark's shout: a perfect note that brings the combo to 10 shows
        // "Combo x10" and not "Perfect".
        if (isComboMilestone (combo))
        {
            shout.kind = "combo";
            shout.label = TRANS ("Combo") + " x" + juce::String (combo);
            captureMoment (1, 0.0f, remark, context, songSeconds);
            output.flash = TRANS ("Moment captured: combo") + " x" + juce::String (combo);
        }
        else
        {
            static const char* const kinds[] { "miss", "ok", "good", "perfect" };
            const juce::String labels[] { TRANS ("Missed"), TRANS ("Okay"), TRANS ("Great"), TRANS ("Perfect") };
            // Keeps the index inside both four-entry arrays, whose order must stay the same: a
            // mark of 7 reads as 3, "perfect".
            const int mark = juce::jlimit (0, 3, event.mark);
            shout.kind = kinds[mark];
            shout.label = labels[mark];
        }
    }

    // captureMoment sets no limit itself, so the list is trimmed here, oldest first: a seventh
    // moment pushes out the first.
    while (moments.size() > (size_t) maxMoments)
        moments.erase (moments.begin());

    if (remark.isNotEmpty())
    {
        // Copied before the move below, which leaves the strings of shout unspecified. An empty
        // remark keeps the previous shout as the last one.
        lastShout = shout;
        output.shouts.push_back (std::move (shout));
    }
}

// Fills what live and result moments share. Pitch and stability stay at -1 in live moments, since
// only makeResultMoment sets them.
ScoreMoment LiveScorer::momentOf (int kind, const RemarkContext& context, const juce::String& remark) const
{
    ScoreMoment m;
    m.kind = kind;
    m.song = context.song;
    m.singer = context.singer;
    m.date = todayText();
    m.text = remark;
    m.trail = pitchTrail (140);
    return m;
}

void LiveScorer::captureMoment (int kind, float note, const juce::String& remark, const RemarkContext& context,
                                double songSeconds)
{
    auto m = momentOf (kind, context, remark);
    // The live combo, so a high note records the run it was sung in.
    m.combo = combo;
    m.noteName = note > 0.0f ? midiNoteName (note) : juce::String();
    m.timeText = formatSongTime (songSeconds);
    moments.push_back (std::move (m));
}

const SongScore& LiveScorer::currentResult()
{
    const double now = clock();
    // The caller gets a reference to the cached member, so a later call can change the values
    // behind it.
    if (runningScoreMs <= 0.0 || now - runningScoreMs >= scoreCacheMs)
    {
        runningScore = computeSongScore (processor.sungNotes, false);
        runningScoreMs = now;
        if (demoMode && lastShout.text.isNotEmpty())
        {
            // stateJson sends no score while the window count is 0, so the demo needs at least 1.
            // The total swings between 78 and 90 about every 31 seconds, and the grade is derived
            // again to match it.
            runningScore.windowCount = juce::jmax (runningScore.windowCount, 1);
            runningScore.total = (float) (84.0 + 6.0 * std::sin (now * 0.0002));
            runningScore.gradeIndex = gradeIndexForScore (runningScore.total);
        }
    }
    return runningScore;
}

std::vector<float> LiveScorer::pitchTrail (int points) const
{
    constexpr int size = LarimonAudioProcessor::PitchHistory::size;
    // With no more points than frames, every point covers at least one frame.
    const int n = juce::jlimit (1, size, points);
    std::vector<float> trail ((size_t) n, 0.0f);

    if (demoMode)
    {
        static constexpr int phrase[] { 0, 2, 4, 5, 7, 9, 7, 4 };
        const double nowSeconds = clock() / 1000.0;
        for (int j = 0; j < n; ++j)
        {
            // Covers the last five seconds, oldest first. Shortly after the clock's zero this is
            // negative, which positiveModulo copes with.
            const double l = nowSeconds - 5.0 + 5.0 * j / n;
            // The last 0.4 s of every 3 s stay at 0, as a pause in the singing.
            if (positiveModulo (l, 3.0) > 2.6)
                continue;
            // The phrase moves on every half second and repeats after four. At l = 1.2 the step is
            // 2, so the note is 64 + 4 = 68 plus a wobble of up to 0.15. The limit catches a
            // modulo that rounds up to 8.
            const int step = juce::jlimit (0, 7, (int) std::floor (positiveModulo (2.0 * l, 8.0)));
            trail[(size_t) j] = (float) (64.0 + phrase[step] + 0.15 * std::sin (35.0 * l));
        }
        return trail;
    }

    const auto& history = processor.pitchHistory;
    // The slot at the write index is taken as the oldest frame, so copying round the ring from
    // there gives time order. The second modulo brings a negative index into range: -3 becomes
    // size - 3.
    const int start = ((history.writeIndex.load (std::memory_order_acquire) % size) + size) % size;
    std::array<float, size> frames;
    for (int i = 0; i < size; ++i)
        frames[(size_t) i] = history.detected[(start + i) % size].load (std::memory_order_relaxed);

    // The parameter counts hundredths of a semitone: at 50, a detected 60.5 is reported as 60.0.
    const float offset = tuningOffset != nullptr ? tuningOffset->load() / 100.0f : 0.0f;
    for (int j = 0; j < n; ++j)
    {
        // Integer division shares out the frames without gaps or overlaps: 1024 frames in 80
        // points give 0 to 11 for the first and 12 to 24 for the second.
        const int from = size * j / n, to = size * (j + 1) / n;
        int voiced = 0;
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            if (const float f = frames[(size_t) i]; f > 0.0f && std::isfinite (f))
            {
                ++voiced;
                sum += f;
            }
        // Only voiced frames enter the mean, so silence does not pull the pitch down. Of 12
        // frames, 6 voiced are enough; with 5 the point stays 0.
        if (2 * voiced >= to - from && voiced > 0)
            trail[(size_t) j] = (float) (sum / voiced) - offset;
    }
    return trail;
}

ScoreMoment LiveScorer::makeResultMoment (const SongScore& score, const RemarkContext& context,
                                          const juce::String& remark) const
{
    auto m = momentOf (0, context, remark);
    m.score = score.total;
    m.gradeIndex = score.gradeIndex;
    m.combo = score.maxCombo;
    m.pitch = score.pitch;
    m.stability = score.stability;
    // A corrected total below the sung one counts as no gain: 85.25 against 80 gives 5, 78 against
    // 80 gives 0.
    m.autotuneGain = juce::jmax (0, wholeNumber ((double) score.correctedTotal - score.total));
    return m;
}

ScoreEvent LiveScorer::nextDemoEvent (double nowMs)
{
    // A draw of exactly 1 would lift the high note to 74; below it, the pitch stays within 69 to
    // 73.
    const auto draw = [this] { return juce::jmin (random.nextFloat(), 0.9999999f); };
    // All three are drawn on every call, so each event takes the same share of the random sequence
    // whichever branch follows.
    const float r1 = draw();
    const float r2 = draw();
    const float r3 = draw();
    // The next event comes 2.6 to 3.8 s later; a draw of 0.5 gives 3.2 s.
    nextDemoEventMs = nowMs + 2600.0 + 1200.0 * r1;

    ScoreEvent event;
    if (r2 < 0.12f)
    {
        event.kind = 1;
        event.pitch = 69.0f + std::floor (5.0f * r3);
        return event;
    }
    event.kind = 0;
    // Of the note events, about 45% are perfect, 35% great, 12% okay and 8% missed.
    if (r3 < 0.45f)
        event.mark = SungNoteTracker::perfect;
    else if (r3 < 0.8f)
        event.mark = SungNoteTracker::great;
    else if (r3 < 0.92f)
        event.mark = SungNoteTracker::okay;
    else
        event.mark = SungNoteTracker::missed;
    // Builds on the live combo, so the run grows only because handleEvent stores this value back.
    // A mark below great ends it.
    event.combo = event.mark >= SungNoteTracker::great ? combo + 1 : 0;
    return event;
}

juce::var LiveScorer::stateJson (LiveScorer& scorer, LarimonAudioProcessor& p, const juce::String& songTitle,
                                 const RemarkContext& context, const juce::var& record, double songSeconds,
                                 double durationSeconds)
{
    const auto& score = scorer.currentResult();
    // Limited once here, so that the grade name and the index sent with it agree.
    const int gradeIndex = juce::jlimit (0, 5, score.gradeIndex);

    juce::Array<juce::var> trail;
    for (float value : scorer.pitchTrail (80))
        trail.add (roundedTo (value, 100.0));

    juce::String key;
    juce::Array<juce::var> lanes;
    // With any other status the key stays an empty string and the lanes an empty array; both
    // fields are still sent.
    if (p.keyAnalysis.keyStatus.load() == 2)
    {
        const int root = p.keyAnalysis.detectedKey.load(), scale = p.keyAnalysis.detectedScale.load();
        key = effectchoices::keyName (root, scale);
        // One bit per pitch class: bit 0 adds the notes 36, 48, 60, 72, 84 and 96.
        const int mask = scalePitchClassMask (root, scale, 0);
        for (int note = 36; note <= 96; ++note)
            if ((mask >> pitchClassOf (note)) & 1)
                lanes.add (note);
    }

    const auto& shout = scorer.lastShout;
    // A void var is written as null, which lets the reader tell "nothing scored yet" from a real
    // score of 0. The last shout and the record use it the same way.
    return makeJsonObject ({
        { "active", true },
        { "song", songTitle },
        { "singer", context.singer },
        { "score", score.windowCount == 0 ? juce::var() : juce::var (wholeNumber (score.total)) },
        { "grade", gradeName (gradeIndex) },
        { "gradeIndex", gradeIndex },
        { "combo", scorer.combo },
        { "phrases", score.windowCount },
        { "key", key },
        { "trail", trail },
        { "lanes", lanes },
        { "last", shout.text.isEmpty() ? juce::var()
                                       : makeJsonObject ({ { "kind", shout.kind }, { "label", shout.label }, { "text", shout.text } }) },
        { "record", record.isObject() ? record : juce::var() },
        { "t", roundedTo (songSeconds, 10.0) },
        { "dur", wholeNumber (durationSeconds) },
    });
}

juce::var LiveScorer::resultJson (const SongScore& score, const juce::String& remark, bool newBest,
                                  const juce::String& songTitle, const RemarkContext& context)
{
    const int gradeIndex = juce::jlimit (0, 5, score.gradeIndex);
    const double gain = (double) score.correctedTotal - score.total;
    // Any negative value means "not measured" and goes out as -1; plain rounding would turn -0.3
    // into a score of 0.
    const auto measured = [] (float value) { return value < 0.0f ? -1 : wholeNumber (value); };
    // A gain under one point is sent as 0, even 0.7, which rounding alone would make 1.
    return makeJsonObject ({
        { "total", wholeNumber (score.total) },
        { "grade", gradeName (gradeIndex) },
        { "gradeIndex", gradeIndex },
        { "remark", remark },
        { "combo", score.maxCombo },
        { "autotune", gain < 1.0 ? 0 : wholeNumber (gain) },
        { "newBest", newBest },
        { "song", songTitle },
        { "singer", context.singer },
        { "metrics", makeJsonObject ({ { "pitch", wholeNumber (score.pitch) },
                                       { "stability", wholeNumber (score.stability) },
                                       { "expression", wholeNumber (score.expression) },
                                       { "coverage", wholeNumber (score.coverage) },
                                       { "timing", measured (score.timing) },
                                       { "melody", measured (score.melody) } }) },
    });
}
} // namespace karaokescore

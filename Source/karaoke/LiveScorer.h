#pragma once

#include "karaoke/Remarks.h"
#include "karaoke/SongScore.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class LarimonAudioProcessor;

// True when MIREL_SCORE_DEMO is exactly "1"; read once per process.
bool isScoreDemoMode();

// A new object with the properties set in this order.
juce::var makeJsonObject (std::initializer_list<std::pair<juce::Identifier, juce::var>> properties);

// Whole seconds as m:ss (65.4 gives "1:05"); negative and non-finite times count as 0.
juce::String formatSongTime (double seconds);

// Today's local date as dd/mm/yyyy.
juce::String todayText();

namespace karaokescore
{
struct ScoreShout
{
    juce::String kind, label, text;
};

// A captured moment of a song: kind 1 a combo milestone, 2 a held high note (live), 0 the
// finished song (result).
struct ScoreMoment
{
    int kind = 0;
    float score = 0.0f;
    int gradeIndex = 0;
    int combo = 0;
    juce::String noteName;
    juce::String timeText;
    juce::String song, singer;
    juce::String date;
    juce::String text;
    std::vector<float> trail;
    float pitch = -1.0f;
    float stability = -1.0f;
    int autotuneGain = 0;

    void swap (ScoreMoment& other) noexcept;
};

// Turns the processor's sung-note events into shouts, the combo, moments and the running score,
// and builds the "state" and "result" objects. Message thread only.
class LiveScorer
{
public:
    static constexpr int maxMoments = 6;
    static constexpr double scoreCacheMs = 250.0;

    struct PollOutput
    {
        std::vector<ScoreShout> shouts; // in event order
        juce::String flash;             // the last captured moment's text, or empty
    };

    explicit LiveScorer (LarimonAudioProcessor& processor);

    // A song starts or is sung again. The caller resets the tracker.
    void reset();

    // Takes every waiting event off the tracker's queue, oldest first: handled while active,
    // dropped otherwise. Then the demo generator runs.
    void poll (PollOutput& output, bool active, const juce::String& styleId, const RemarkContext& context,
               double songSeconds);

    void handleEvent (const ScoreEvent& event, PollOutput& output, const juce::String& styleId,
                      const RemarkContext& context, double songSeconds);

    // Appends a moment of the kind (note above 0 names a high note).
    void captureMoment (int kind, float note, const juce::String& remark, const RemarkContext& context,
                        double songSeconds);

    // The running score, recomputed when the cached one is 250 ms old.
    const SongScore& currentResult();

    // The recent sung pitch in points (1 to 1024), oldest first: fractional MIDI notes, 0 where
    // the voice was silent for more than half of a point.
    std::vector<float> pitchTrail (int points) const;

    ScoreMoment makeResultMoment (const SongScore& score, const RemarkContext& context, const juce::String& remark) const;

    // The demo generator's next event; schedules the one after it from nowMs.
    ScoreEvent nextDemoEvent (double nowMs);

    // record: {"best", "holder"} or void.
    static juce::var stateJson (LiveScorer& scorer, LarimonAudioProcessor& processor, const juce::String& songTitle,
                                const RemarkContext& context, const juce::var& record, double songSeconds,
                                double durationSeconds);
    static juce::var resultJson (const SongScore& score, const juce::String& remark, bool newBest,
                                 const juce::String& songTitle, const RemarkContext& context);

    LarimonAudioProcessor& processor;
    RemarkBank remarks;
    std::vector<ScoreMoment> moments; // oldest first
    SongScore runningScore;
    double runningScoreMs = 0.0;      // 0 forces the next computation
    int combo = 0;
    ScoreShout lastShout;
    int stripTextWidth = 0;
    juce::String challengeText;
    double nextDemoEventMs = 0.0;
    juce::Random random;

    // Milliseconds of a monotonic clock; tests may replace it.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // The demo generator and demo score; tests may set it.
    bool demoMode = isScoreDemoMode();

private:
    // A moment of the kind with the context, today's date, the remark and a 140-point trail.
    ScoreMoment momentOf (int kind, const RemarkContext& context, const juce::String& remark) const;

    std::atomic<float>* tuningOffset = nullptr;

    JUCE_DECLARE_NON_COPYABLE (LiveScorer)
};
} // namespace karaokescore

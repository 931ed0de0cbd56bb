/*
 * Collects the sung-note tracker's inputs and hands them over in one pass. updateSungNotes sets
 * the key and drains the queued pitch frames, and only then reads the tracker's clock, because
 * beat and song time are both expressed relative to it. sungNoteFeed carries the page's last
 * report and the previous clock values from one pass to the next.
 */
#include "PluginProcessor.h"
#include "AppSettings.h"

#include <cmath>

namespace
{
constexpr double pageClockLifeMs = 1000.0; // a page report counts this long
} // namespace

void LarimonAudioProcessor::reportPageSongTime (double seconds)
{
    // A NaN or infinite time is dropped whole, so the previous report and its stamp stay in force.
    if (! std::isfinite (seconds))
        return;
    sungNoteFeed.pageSongTime = seconds;
    sungNoteFeed.pageClockStamp = juce::Time::getMillisecondCounterHiRes();
    sungNoteFeed.pageClockValid = true;
}

void LarimonAudioProcessor::updateSungNotes()
{
    auto& tracker = sungNotes;
    auto& feed = sungNoteFeed;

    // Key.
    if (keyAnalysis.keyStatus.load() == 2)
        tracker.setKeyMask (keyAnalysis.detectedKey.load(), keyAnalysis.detectedScale.load());
    else if (parameters.getRawParameterValue (ParamIDs::AI_KEY)->load() < 0.5f)
        tracker.setKeyMask ((int) parameters.getRawParameterValue (ParamIDs::KEY)->load(),
                            (int) parameters.getRawParameterValue (ParamIDs::SCALE)->load());
    else
        tracker.setKeyMask (-1, 0);
    tracker.tuningCents = juce::jlimit (-50.0f, 50.0f, parameters.getRawParameterValue (ParamIDs::TUNING_OFFSET)->load());

    // Pitch frames.
    const bool playing = musicPlays();
    {
        auto& fifo = pitchFifos.pitchFrameFifo;
        const int ready = fifo.getNumReady();
        int start1, size1, start2, size2;
        fifo.prepareToRead (ready, start1, size1, start2, size2);
        if (! tracker.paused)
            for (int i = 0; i < size1 + size2; ++i)
            {
                // The ready frames may wrap around the ring: with start1 6, size1 2 and start2 0,
                // frame 2 is read from slot 0.
                const auto& e = pitchFifos.pitchFrames[i < size1 ? start1 + i : start2 + (i - size1)];
                tracker.pushFrame (e.sungNote, e.correctedNote, e.levelDb, e.seconds, playing);
            }
        // This runs while paused too, so those frames are dropped instead of reaching the tracker
        // late.
        fifo.finishedRead (size1 + size2);
    }

    // Beat: without music the beat clock moves with the sung time.
    auto& beat = keyAnalysis.beatTracker;
    const double s = tracker.clock;
    // The beat clock counts as stopped when now has not changed since the last pass; if the sung
    // time went from 10.0 to 10.25, it gets 0.25 s of silence.
    if (s - feed.lastSungTime > 0.1 && beat.now == feed.lastBeatTime)
        beat.pushSilence (s - feed.lastSungTime);
    feed.lastBeatTime = beat.now;
    feed.lastSungTime = s;
    if (beat.valid)
    {
        tracker.beatPeriod = beat.period;
        // Moves the beat from the beat clock to the sung clock: s 20, now 12 and beatTime 11.5
        // give 19.5.
        tracker.beatTime = s - beat.now + beat.beatTime;
        tracker.beatConfidence = beat.confidence;
    }
    else
    {
        tracker.beatPeriod = 0.0;
        tracker.beatTime = 0.0;
        tracker.beatConfidence = 0.0f;
    }

    // The karaoke page's song clock.
    const double age = juce::Time::getMillisecondCounterHiRes() - feed.pageClockStamp;
    if (feed.pageClockValid && age < pageClockLifeMs)
    {
        // A report of 30 s that is 250 ms old gives 30.25; at sung time 12 the offset is then
        // 18.25.
        const double song = age / 1000.0 + feed.pageSongTime;
        tracker.songClockOffset = song - s;
        if (tracker.songTimeFirst < 0.0 || tracker.songTimeFirst > song)
            tracker.songTimeFirst = song;
        tracker.songTimeLast = song;
        tracker.songClockValid = true;
    }
    else
    {
        tracker.songClockValid = false;
    }

    tracker.transpose = stateFollow.followedTranspose.load();
}

void LarimonAudioProcessor::resetSungNotes()
{
    sungNotes.reset();
    auto& fifo = pitchFifos.pitchFrameFifo;
    fifo.finishedRead (fifo.getNumReady());
    sungNoteFeed.lastSungTime = 0.0;
}

void LarimonAudioProcessor::setScoreSettings (const ScoreSettings& newSettings)
{
    {
        const juce::ScopedLock sl (routing.routingLock);
        // Settings with equal JSON text return here, so the change count rises only when something
        // differs.
        if (juce::JSON::toString (scoreSettings.toVar()) == juce::JSON::toString (newSettings.toVar()))
            return;
        scoreSettings = newSettings;
    }
    ++scoreSettingsChangeCount;
    sungNotes.setStrictness (newSettings.strictness);

    if (madeByStandalone())
        setSettingsValue (scoreSettingsKey, newSettings.toJsonText());
}

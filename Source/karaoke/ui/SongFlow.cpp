// The karaoke content's song flow: a new song, the score tick, the song's end with its result
// view, and what the content learns about the song while it plays.
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "karaoke/PageCalls.h"
#include "karaoke/ReferenceMelody.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>

using KContent = KaraokeWindow::Content;
using namespace karaokescore;

namespace
{
// Returns a copy made under routingLock, so callers work on one consistent snapshot and don't hold
// the lock while they score or draw.
ScoreSettings scoreSettingsOf (LarimonAudioProcessor& processor)
{
    const juce::ScopedLock sl (processor.routing.routingLock);
    return processor.scoreSettings;
}

// Events reach the overlay only while its server runs.
void overlayEvent (LarimonAudioProcessor& processor, const juce::String& name, const juce::var& payload)
{
    if (processor.scoreOverlay.isRunning())
        processor.scoreOverlay.pushEvent (name, payload);
}

// Gives an empty string when no singer is active; songFinished then stores and shows the score
// under an empty name.
juce::String activeSingerName (const LarimonAudioProcessor& processor)
{
    const auto* singer = mainwindow::findActiveSinger (processor);
    return singer != nullptr ? singer->name : juce::String();
}
} // namespace

// challengeRecord falls back to this entry in demo mode when the song has no best score. Its total
// of 97.6 is rounded for the label, which ends in 98.
KaraokeSong::ScoreEntry KContent::demoRecord() { return { "demo", "Kiri", 97.6f, 5, 0 }; }

// Fills in a score that computeSongScore left invalid, so that demo mode can still open the result
// view. The grade is derived from the total and follows it if the total is edited.
void KContent::makeDemoScore (SongScore& s, int liveCombo)
{
    s.valid = true;
    s.keyKnown = true;
    s.total = 86.4f;
    s.gradeIndex = gradeIndexForScore (s.total);
    s.pitch = 84.0f;
    s.stability = 88.0f;
    s.expression = 92.0f;
    s.coverage = 100.0f;
    s.timing = 81.0f;
    s.melody = 77.0f;
    s.correctedTotal = 94.0f;
    s.inTuneShare = 0.91f;
    s.highestInTunePitch = 69.0f;
    s.longestPhrase = 4.6f;
    s.vibratoPhrases = 5;
    s.windowCount = 18;
    // The combo is at least 7 and follows the live one above that: a live combo of 3 gives 7, one
    // of 12 gives 12.
    s.maxCombo = juce::jmax (7, liveCombo);
}

//==================================================================== a new song
void KContent::songChanged (const juce::String& id)
{
    // The id must be set before the steps further down, since resetSongScoring loads the reference
    // melody by it. The mix is restored first, while the old song's id still stands.
    songMix.restoreAll();
    currentSongId = id;
    selectedMarker = -1;
    songMix.appliedTranspose = KaraokeSongMix::noTranspose;
    if (id.isNotEmpty())
    {
        // songFor hands back a reference into the library, so the transposition chosen here for
        // the active singer is written to the stored entry itself.
        auto& song = library.songFor ({ id, pageTitle, pageChannel, songDuration });
        song.transpose = song.transposeFor (mainwindow::getActiveSingerId (processor), isDefaultSinger());
    }
    restartSongKey();
    resetSongScoring();
    // challengeRecord follows the reset because it writes the new challenge text into the scorer.
    liveScorer.reset();
    challengeRecord();
    if (id.isNotEmpty())
        overlayEvent (processor, "song", makeJsonObject ({ { "title", adPlaying ? juce::String() : pageTitle } }));
    // Also runs for an empty id: with no current song it clears the processor's karaoke song.
    syncMelodyRange();
    repaint();
}

// Restarts the clock that learnSongKey measures its waiting time against, then seeds the key
// detection with the stored key. A key of -1 means that none is known.
void KContent::restartSongKey()
{
    songStartMs = nowMs();
    if (const auto* song = currentSong())
        processor.seedSongKey (song->originalKey, song->originalScale);
    else
        processor.seedSongKey (-1, 0);
}

// Drops the sung notes and hands the tracker the melody to compare with. Without a song id the
// vector stays empty and is still passed on, so the previous song's melody can't linger.
void KContent::resetSongScoring()
{
    processor.resetSungNotes();
    std::vector<MelodyNote> notes;
    if (currentSongId.isNotEmpty())
        notes = loadMelody (currentSongId).notes;
    processor.sungNotes.setReferenceMelody (std::move (notes));
}

// Prepares the "record to beat" text that showScoreShout announces later. The texts are cleared
// before anything else, so a song without a record returns early and doesn't show the previous
// song's challenge.
void KContent::challengeRecord()
{
    challengeText = {};
    challengeLabel = {};
    liveScorer.challengeText = {};
    const auto* song = currentSong();
    // Kept as a local because record may point to it until the end of the method.
    const auto demo = demoRecord();
    const KaraokeSong::ScoreEntry* record = song != nullptr ? song->bestScore() : nullptr;
    if (record == nullptr && song != nullptr && demoMode)
        record = &demo;
    if (record == nullptr)
        return;
    // Compares singer ids, not names, so the remark can tell singers beating their own record from
    // those chasing someone else's.
    const bool self = record->singer == mainwindow::getActiveSingerId (processor);
    challengeText = liveScorer.remarks.challengeRemark (scoreSettingsOf (processor).style, record->total, record->name, self,
                                                       singerAndSong());
    challengeLabel = TRANS ("Record to beat") + " " + juce::String ((int) std::lround (record->total));
    liveScorer.challengeText = challengeText;
}

// The title is left empty during an advert, when pageTitle may not be the song's.
RemarkContext KContent::singerAndSong() const { return { activeSingerName (processor), adPlaying ? juce::String() : pageTitle }; }

// An empty active id counts as the main singer.
bool KContent::isDefaultSinger() const
{
    const auto active = mainwindow::getActiveSingerId (processor);
    return active.isEmpty() || active == processor.singers.main;
}

//==================================================================== the score tick
void KContent::showScoreShout()
{
    const auto settings = scoreSettingsOf (processor);
    const auto* song = currentSong();
    // Calls can reach a page through the web view or through onPageCall; with neither, the
    // challenge stays pending and the polled shouts are dropped.
    const bool page = webView != nullptr || onPageCall;
    // The challenge waits here until these conditions hold together, for example past an advert
    // and the first second of the song. It is shown once, because challengeText is cleared at the
    // end of the block.
    if (challengeText.isNotEmpty() && settings.enabled && playing && ! adPlaying && songTimeNow() > 1.0
        && resultView == nullptr && page)
    {
        evaluate (karaoke::pageCalls::shout ("challenge", challengeLabel, challengeText, 7000));
        // Looked up again instead of remembered: with the demo record the song has no best score,
        // and the overlay gets the label and text without best and holder.
        const auto* best = song != nullptr ? song->bestScore() : nullptr;
        overlayEvent (processor, "challenge",
                      best != nullptr ? makeJsonObject ({ { "label", challengeLabel },
                                                          { "text", challengeText },
                                                          { "best", (int) std::lround (best->total) },
                                                          { "holder", best->name } })
                                      : makeJsonObject ({ { "label", challengeLabel }, { "text", challengeText } }));
        challengeText = {};
        repaint (scoreStripBounds);
    }

    // exchange returns the old flag, so the inactive state goes out just on the tick where scoring
    // turns from on to off.
    const bool scoring = settings.enabled && song != nullptr;
    // Scoring that stops here leaves the overlay idle, not on the last live score.
    if (processor.controls.karaokeScoring.exchange (scoring) && ! scoring)
        sendInactiveOverlayState();
    // Narrower than scoring: an advert or an open result view makes the poll inactive but leaves
    // karaokeScoring on.
    const bool active = scoring && ! adPlaying && resultView == nullptr;
    LiveScorer::PollOutput out;
    // Called on inactive ticks too, with active false, so the scorer learns of the pause.
    liveScorer.poll (out, active, settings.style, singerAndSong(), songTimeNow());

    if (page)
    {
        for (const auto& shout : out.shouts)
            overlayEvent (processor, "shout",
                          makeJsonObject ({ { "kind", shout.kind }, { "label", shout.label }, { "text", shout.text }, { "ms", 4000 } }));
        if (out.flash.isNotEmpty())
            overlayEvent (processor, "flash", makeJsonObject ({ { "text", out.flash } }));
        for (const auto& shout : out.shouts)
            evaluate (karaoke::pageCalls::shout (shout.kind, shout.label, shout.text));
        if (out.flash.isNotEmpty())
            evaluate (karaoke::pageCalls::flash (out.flash));
    }

    // A shout repaints the strip at once. The counter advances just on ticks without a shout, and
    // every third of those repaints.
    if (! scoreStripBounds.isEmpty() && (! out.shouts.empty() || ++stripTicks % 3 == 0))
        repaint (scoreStripBounds);
    // The overlay state goes out on every second tick.
    if (++overlayTicks % 2 == 0)
        pushOverlayState();
}

void KContent::pushOverlayState()
{
    if (! processor.scoreOverlay.isRunning())
        return;
    const auto* song = currentSong();
    // Without a song, with scoring disabled or during an advert, the inactive state is sent while
    // karaokeScoring is still on. Once that flag is off nothing more is sent, as showScoreShout
    // already reported the change.
    if (scoreSettingsOf (processor).enabled && song != nullptr && ! adPlaying)
    {
        // Stays a void var when the song has no best score.
        juce::var record;
        if (const auto* best = song->bestScore())
            record = makeJsonObject ({ { "best", (int) std::lround (best->total) }, { "holder", best->name } });
        // The page's duration wins; the library's stands in while the page reports none, with
        // negative values raised to 0.
        const double duration = songDuration > 0.0 ? songDuration : juce::jmax (0.0, song->duration);
        processor.scoreOverlay.setState (
            LiveScorer::stateJson (liveScorer, processor, pageTitle, singerAndSong(), record, songTimeNow(), duration));
    }
    else if (processor.controls.karaokeScoring.load())
        sendInactiveOverlayState();
}

void KContent::sendInactiveOverlayState()
{
    if (processor.scoreOverlay.isRunning())
        processor.scoreOverlay.setState (makeJsonObject ({ { "active", false } }));
}

//==================================================================== the song's end
bool KContent::songFinished()
{
    // Returns true when a result view was opened and false when the song ends without one: scoring
    // disabled, a view already open, no song, or no valid score.
    const auto settings = scoreSettingsOf (processor);
    auto* song = currentSong();
    if (! settings.enabled || resultView != nullptr || song == nullptr)
        return false;

    auto& tracker = processor.sungNotes;
    // A note still being held when the song ends is closed first; otherwise the scoring below
    // would run with it unfinished.
    if (tracker.noteOpen())
        tracker.finishNote();
    // New notes must be scored before the total is computed from the tracker.
    tracker.scoreNewNotes();
    auto score = computeSongScore (tracker, true);
    if (demoMode && ! score.valid)
        makeDemoScore (score, liveScorer.combo);
    if (! score.valid)
        return false;

    const auto singerId = mainwindow::getActiveSingerId (processor);
    const auto singerName = activeSingerName (processor);
    const auto* previous = song->bestScoreOf (singerId);
    // Copied out before addScore changes the song's scores, so it is the best from before this
    // performance and the pointer isn't used afterwards. -1 means no earlier score.
    const float previousBest = previous != nullptr ? previous->total : -1.0f;
    bool newBest = false;
    // Demo scores are neither stored nor used for learning, so newBest stays false for them.
    if (! demoMode)
    {
        newBest = song->addScore ({ singerId, singerName, score.total, score.gradeIndex, juce::Time::currentTimeMillis() });
        markLibraryChanged();
        learnReferenceMelody (*song, score, singerName);
    }

    const auto context = singerAndSong();
    ScoreResult result;
    result.score = score;
    result.singer = context.singer;
    result.song = context.song;
    result.nameOnImage = singerName;
    result.newBest = newBest;
    result.previousBest = previousBest;
    result.hasNextSong = ! library.queue.empty();
    result.waitForClose = settings.waitForClose;
    result.remarkStyle = settings.style;
    result.showName = settings.showName;
    // The copy must be taken before result is moved into the view, since publishResult reads
    // shownResult whenever the remark changes.
    shownResult = result;

    // Keeps the page on this song while the result shows; resultClosed ends that with an empty id.
    holdSong (song->videoId);
    // Destroys an older view before the new one is constructed, so two never exist side by side.
    resultView.reset();
    resultView = std::make_unique<ScoreResultView> (lookAndFeel, liveScorer, std::move (result));
    auto* opened = resultView.get();
    // Only the view on show may act: an older one's late callback does nothing.
    const auto guarded = [safe = juce::Component::SafePointer<KContent> (this), opened] (auto action) {
        // The content may be gone by the time a button acts, hence the SafePointer. opened is
        // compared as an address and not dereferenced, so it may outlive its view.
        return [safe, opened, action] (auto... args) {
            if (safe != nullptr && safe->resultView.get() == opened)
                (safe.getComponent()->*action) (args...);
        };
    };
    opened->onRemarkChanged = [safe = juce::Component::SafePointer<KContent> (this)] (const juce::String& remark) {
        if (safe != nullptr)
            safe->publishResult (remark);
    };
    opened->onNextSong = guarded (&KContent::resultNextSong);
    opened->onClose = guarded (&KContent::resultClosed);
    opened->onSingAgain = guarded (&KContent::singAgain);
    opened->onSingerNameChanged = [safe = juce::Component::SafePointer<KContent> (this)] (bool show) {
        if (safe != nullptr)
            safe->resultShowNameChanged (show);
    };
    // Sends the first remark by hand, as the callback above reports later changes.
    publishResult (opened->currentRemark());
    auto* top = getTopLevelComponent();
    opened->showOver (top != nullptr ? *top : *this);
    repaint (sidePanelBounds);
    return true;
}

void KContent::publishResult (const juce::String& remark)
{
    overlayEvent (processor, "result",
                  LiveScorer::resultJson (shownResult.score, remark, shownResult.newBest, shownResult.song, singerAndSong()));
}

// The view goes first: from then on the guarded callbacks find no match and do nothing, so a
// second click can't close or advance twice.
void KContent::resultClosed()
{
    resultView.reset();
    holdSong ({});
    overlayEvent (processor, "resultClosed", makeJsonObject ({}));
}

// Closing comes first so that the hold on the finished song has ended when the next one starts.
void KContent::resultNextSong()
{
    resultClosed();
    playNextInQueue();
}

// Prepares another attempt at the same song. Unlike songChanged it keeps the key, the
// transposition and the key detection's clock.
void KContent::startFreshScore()
{
    resetSongScoring();
    liveScorer.reset();
    challengeRecord();
}

void KContent::singAgain()
{
    resultClosed();
    startFreshScore();
    evaluate (karaoke::pageCalls::restart());
}

void KContent::resultShowNameChanged (bool show)
{
    // The settings are written back whole, so a fresh copy is taken and one field changed.
    auto changed = scoreSettingsOf (processor);
    changed.showName = show;
    processor.setScoreSettings (changed);
}

void KContent::playNextInQueue()
{
    if (library.queue.empty())
        return;
    // Copies the id before the erase, which destroys the entry it came from.
    const auto id = library.queue.front().videoId;
    library.queue.erase (library.queue.begin());
    markLibraryChanged();
    playSong (id);
}

void KContent::holdSong (const juce::String& videoId) { evaluate (karaoke::pageCalls::holdSong (videoId)); }

//==================================================================== learning
void KContent::learnReferenceMelody (const KaraokeSong& song, const SongScore& score, const juce::String& singerName)
{
    std::vector<MelodyNote> notes;
    // Notes with a negative songStart have no place in the song and are left out.
    for (const auto& n : processor.sungNotes.notes)
        if (n.songStart >= 0.0f)
            notes.push_back ({ n.songStart, n.duration, n.songPitch });
    // A melody is kept when the number of notes is within both limits and the pitch score is at
    // least 70.
    if (notes.size() < ReferenceMelody::minSavedNotes || notes.size() > ReferenceMelody::maxNotes || score.pitch < 70.0f)
        return;
    const auto stored = loadMelody (song.videoId);
    // A stored melody gives way to a strictly higher total; a tie keeps the old one.
    if (! stored.notes.empty() && stored.total >= score.total)
        return;
    ReferenceMelody kept;
    kept.total = score.total;
    kept.singer = singerName.substring (0, ReferenceMelody::maxSingerLength);
    kept.at = juce::Time::currentTimeMillis();
    kept.notes = std::move (notes);
    saveMelody (song.videoId, kept); // a failed write leaves the old melody
}

void KContent::learnSongKey()
{
    auto* song = currentSong();
    const auto& k = processor.keyAnalysis;
    // The negated comparison also turns away a confidence that is not a number.
    if (song == nullptr || ! playing || adPlaying || k.keyStatus.load() != 2 || ! (k.keyConfidence.load() >= 0.5f))
        return;
    // An unknown key is accepted after 1 second, but replacing a known one takes 15, so an
    // unsteady detection early in the song doesn't overwrite it.
    if (nowMs() - songStartMs < (song->originalKey < 0 ? 1000.0 : 15000.0))
        return;
    // The detection hears the music with the transposition the key follows; take it off.
    const int key = ((k.detectedKey.load() - processor.stateFollow.followedTranspose.load()) % 12 + 12) % 12;
    // The double modulo above keeps the key within 0 to 11 when the difference is negative:
    // detected 1 with a followed transposition of 3 gives -2, then 10.
    const int scale = k.detectedScale.load();
    if (key == song->originalKey && scale == song->originalScale)
        return;
    song->originalKey = key;
    song->originalScale = scale;
    markLibraryChanged();
    repaint (sidePanelBounds);
}

void KContent::learnMelodyRange()
{
    auto* song = currentSong();
    if (song == nullptr || adPlaying)
        return;
    const auto& histogram = processor.keyFit.songRangeHistogram;
    const float seconds = histogram.getTotal();
    // Saves at 20 seconds of collected melody at the earliest, then after 10 more than last
    // stored: a range saved at 20 is replaced at 30 or later. A shorter later performance leaves
    // the fuller range alone.
    if (seconds < 20.0f || seconds < song->melodySeconds + 10.0f)
        return;
    // Cutting off the lowest 10 and the highest 5 percent keeps stray notes from widening the
    // range.
    const float low = histogram.noteAtFraction (0.10f), high = histogram.noteAtFraction (0.95f);
    // Turns away an empty or reversed range, which syncMelodyRange would treat as unknown.
    if (! (low < high))
        return;
    song->melodyLow = low;
    song->melodyHigh = high;
    song->melodySeconds = seconds;
    markLibraryChanged();
}

void KContent::syncMelodyRange()
{
    const auto* song = currentSong();
    if (song == nullptr)
    {
        processor.clearKaraokeSong();
        return;
    }
    // low below high is the sign of a learned range; otherwise both ends are passed as 0.
    const bool known = song->melodyLow < song->melodyHigh;
    processor.startKaraokeSong (song->videoId, known ? song->melodyLow : 0.0f, known ? song->melodyHigh : 0.0f,
                                song->originalKey);
}

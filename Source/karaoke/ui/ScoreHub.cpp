/*
 * Turns a stream of "is music playing" answers into songs and scores. A timer drives tick(), which
 * counts music and silence, starts a song through songStarted(), polls the live scorer during it
 * and ends it in buildResult(). Each step shows on the floating card and, while the overlay server
 * is free for it, goes out as events and state. The menu half changes a copy of the processor's
 * score settings and stores it back, and starts, stops or links to the same server. Windows report
 * back through callbacks; those that delete a window are posted to the message queue.
 */
#include "karaoke/ui/ScoreHub.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "karaoke/Remarks.h"
#include "karaoke/ScoreThemes.h"
#include "karaoke/ui/FloatingScoreWindow.h"
#include "karaoke/ui/ScorePopoutWindow.h"
#include "karaoke/ui/ScoreResultView.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "ui/MenuColumns.h"
#include "ui/StudioToast.h"
#include "ui/main/EditorSeams.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>
#include <cstdlib>

namespace karaokescore
{
namespace
{
// Ten 100 ms steps add up to a hair under 1.0 in doubles.
constexpr double stepTolerance = 1.0e-6;

// Looks the id up in a freshly read list, so an id that is no longer listed yields the first
// built-in theme instead of an error. The built-in list must hold at least one theme, as front()
// on an empty one is undefined.
karaoke::ScoreTheme themeFor (const juce::String& id)
{
    for (const auto& t : karaoke::listUserScoreThemes())
        if (t.id == id)
            return t;
    return karaoke::builtInScoreThemes().front();
}
} // namespace

ScoreHub::ScoreHub (LarimonAudioProcessor& p, ModernLookAndFeel& lf, juce::Component& window)
    : liveScorer (p), processor (p), lookAndFeel (lf), mainWindow (window)
{
    const auto s = settings();
    if (s.overlayOn || isScoreDemoMode())
        processor.scoreOverlay.start (s.overlayPort); // a failure here is silent

    // The delayed call can fire after the hub is gone, so it holds a weak pointer to alive and
    // tests it before touching this. It takes the same path as the menu item, which also starts
    // the server when it is not running.
    if (const char* open = std::getenv ("MIREL_OPEN_SCORE_WINDOW"); open != nullptr && juce::String (open) == "1")
        juce::Timer::callAfterDelay (800, [this, weak = std::weak_ptr<bool> (alive)] {
            if (! weak.expired())
                copyObsLink (openTheScoreWindow, &mainWindow);
        });

    // Without this the first tick would measure its step from zero and see a huge elapsed time,
    // which the limit in tick() would still count as a full second.
    lastTickMs = clock();
    startTimer (tickMs);
}

ScoreHub::~ScoreHub()
{
    // The timer stops first so that no tick can reach a half-destroyed hub. The windows then go
    // while liveScorer, which the card and the result view were given, still exists.
    stopTimer();
    *alive = false;
    resultView.reset();
    floatingCard.reset();
    scoreWindow.reset();
}

bool ScoreHub::musicPresent() const
{
    // Demo music runs in a 37-second cycle: seconds 0 to 29 play, 30 to 36 are silent. The 7
    // silent seconds exceed songEndSeconds (6), so each gap is long enough to end a song before
    // the music returns.
    if (demoMode())
        return std::fmod (std::floor (wallClockSeconds()), 37.0) < 30.0;
    return processor.musicPlays();
}

bool ScoreHub::overlayAvailable() const
{
    // While karaokeScoring is set the hub leaves the server alone, even a running one. send(),
    // pushState() and goIdle() all ask here first, so nothing of the hub's own reaches the overlay
    // in that time.
    return processor.scoreOverlay.isRunning() && ! processor.controls.karaokeScoring.load();
}

void ScoreHub::send (const juce::String& event, const juce::var& payload)
{
    // Events are dropped, not queued, when the overlay is unavailable; a page that connects later
    // does not get them from here.
    if (overlayAvailable())
        processor.scoreOverlay.pushEvent (event, payload);
}

void ScoreHub::timerCallback()
{
    tick();
}

// One step is: measure the time, pick the timer rate, then either go idle or advance the song.
// Music must last 1 second to start a song and silence 6 seconds to end it; a shorter interruption
// sets the opposing counter back to zero. At 100 ms a step that is 10 ticks to start and 60 to
// end.
void ScoreHub::tick()
{
    const double now = clock();
    // Off covers two cases: scoring is switched off, or karaokeScoring is set. goIdle() treats
    // them differently.
    const bool off = ! isScoringOn() || processor.controls.karaokeScoring.load();
    // The first tick after an off stretch counts only its own step, not the slow tick's wait.
    const double dt = juce::jlimit (0.0, wasOff ? tickMs / 1000.0 : 1.0, (now - lastTickMs) / 1000.0);
    lastTickMs = now;
    wasOff = off;
    // startTimer() restarts the countdown, so it is called just when the interval has to change.
    // The isTimerRunning() test keeps a direct call to tick() from starting a stopped timer.
    if (const int wanted = off ? scoringOffTickMs : tickMs; isTimerRunning() && getTimerInterval() != wanted)
        startTimer (wanted);
    if (off)
    {
        goIdle();
        return;
    }
    const bool music = musicPresent();
    if (songRunning)
    {
        // Any music resets the count, so a pause of 5 seconds inside a song does not add up with a
        // later one.
        silenceSeconds = music ? 0.0 : silenceSeconds + dt;
        LiveScorer::PollOutput out;
        // The last argument is the song's age in seconds, taken from the same clock as
        // songStartMs; replacing the clock during a song would break the difference.
        liveScorer.poll (out, true, settings().style, singerAndSong(), (now - songStartMs) / 1000.0);
        for (const auto& shout : out.shouts)
        {
            if (floatingCard != nullptr)
            {
                floatingCard->setShout (shout);
                floatingCard->repaint();
            }
            send ("shout", makeJsonObject ({ { "kind", shout.kind }, { "label", shout.label }, { "text", shout.text },
                                             { "ms", 4000 } }));
        }
        if (out.flash.isNotEmpty())
            send ("flash", makeJsonObject ({ { "text", out.flash } }));
        // buildResult() clears songRunning, so the pushState() below already reports an inactive
        // state in the same tick, after the result event has gone out.
        if (silenceSeconds >= songEndSeconds - stepTolerance)
            buildResult();
    }
    else
    {
        idleMusicSeconds = music ? idleMusicSeconds + dt : 0.0;
        // Cleared before the start check, so notes sung during the 1 second of lead-in music are
        // discarded as well.
        processor.sungNotes.events.clear(); // nothing sung between songs counts
        if (idleMusicSeconds >= songStartSeconds - stepTolerance)
            songStarted();
    }
    pushState();
}

// Builds the card once and keeps it for later songs; closing hides it instead of deleting it. The
// callbacks capture this, which holds because the hub owns the card and destroys it first.
void ScoreHub::makeCard()
{
    floatingCard = std::make_unique<FloatingScoreWindow> (lookAndFeel, liveScorer, processor);
    floatingCard->clock = [this] { return clock(); };
    floatingCard->onMoved = [this] (juce::Point<int> topLeft) {
        // The settings are read anew at each move, because store() replaces the whole struct and
        // an older copy would undo changes made from the menu meanwhile.
        auto s = settings();
        s.floatX = topLeft.x;
        s.floatY = topLeft.y;
        store (s);
    };
    // Hiding the card does not end the song: scoring goes on, and a valid result makes the card
    // visible again.
    floatingCard->onClose = [this] { floatingCard->setVisible (false); };
    floatingCard->onResultClosed = [this] {
        send ("resultClosed", juce::var (new juce::DynamicObject()));
        // A result may still be on the card when the next song starts; closing it then must leave
        // the live card in view.
        if (! songRunning)
            floatingCard->setVisible (false);
    };
}

// Resets the notes and the live scorer before the card is shown, so it opens without figures from
// the previous song. The title is the start time, for example "Song at 20:15", and stays in place
// after the song for the result and its remarks.
void ScoreHub::songStarted()
{
    songRunning = true;
    silenceSeconds = 0.0;
    songStartMs = clock();
    songTitle = TRANS ("Song at %t%").replace ("%t%", juce::Time::getCurrentTime().formatted ("%H:%M"));
    processor.resetSungNotes();
    liveScorer.reset();

    if (floatingCard == nullptr)
        makeCard();
    floatingCard->songTitle = songTitle;
    floatingCard->repaint();

    if (! floatingCard->isVisible())
    {
        const auto s = settings();
        // A negative value in either coordinate selects the default place near the top right of
        // the primary display. With a user area of 1920 px starting at 0, x becomes 1920 - 364 =
        // 1556 and y 24.
        if (s.floatX < 0 || s.floatY < 0)
        {
            const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                                  ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                                  : juce::Rectangle<int> (0, 0, 1280, 800);
            floatingCard->setTopLeftPosition (area.getRight() - 364, area.getY() + 24);
        }
        else
            floatingCard->setTopLeftPosition (s.floatX, s.floatY);
        if (! floatingCard->isOnDesktop())
            floatingCard->addToDesktop (juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowHasDropShadow);
        // A stored position may belong to a display that is no longer attached, so the card is
        // brought back into view before it becomes visible.
        floatingCard->keepOnScreen();
        floatingCard->setVisible (true);
    }
    send ("song", makeJsonObject ({ { "title", songTitle } }));
}

void ScoreHub::sendResult (const SongScore& score)
{
    // Reads lastRemark from the member, so callers must set it before calling.
    send ("result", LiveScorer::resultJson (score, lastRemark, false, songTitle, singerAndSong()));
}

// Closes the note still being sung, scores what is left and then computes the song score; in
// another order the last note would be missing from the total. An invalid score ends quietly, with
// no event and no new remark. A valid one goes to the card first and then to the overlay.
void ScoreHub::buildResult()
{
    songRunning = false;
    idleMusicSeconds = 0.0;
    auto& tracker = processor.sungNotes;
    if (tracker.noteOpen())
        tracker.finishNote();
    tracker.scoreNewNotes();
    auto score = computeSongScore (tracker, true);

    // Demo mode fills in fixed figures when nothing usable was sung, so that the result can still
    // be shown. The grade is derived from the total to keep the two in agreement. The combo is at
    // least 6: a live combo of 2 gives 6, one of 9 stays 9.
    if (demoMode() && ! score.valid)
    {
        score.valid = true;
        score.keyKnown = true;
        score.total = 84.2f;
        score.gradeIndex = gradeIndexForScore (score.total);
        score.pitch = 82.0f;
        score.stability = 87.0f;
        score.expression = 90.0f;
        score.coverage = 100.0f;
        score.timing = 79.0f;
        score.melody = -1.0f;
        score.correctedTotal = 91.0f;
        score.inTuneShare = 0.9f;
        score.longestPhrase = 3.8f;
        score.vibratoPhrases = 3;
        score.windowCount = 14;
        score.maxCombo = juce::jmax (6, liveScorer.combo);
    }
    if (! score.valid)
    {
        // A card that already shows a result stays up; a live card with nothing to report is
        // hidden.
        if (floatingCard != nullptr && ! floatingCard->isShowingResult())
            floatingCard->setVisible (false);
        return;
    }

    lastRemark = liveScorer.remarks.resultRemark (settings().style, score, singerAndSong());
    if (floatingCard != nullptr)
    {
        floatingCard->setVisible (true);
        floatingCard->showResult (score, lastRemark);
        floatingCard->keepOnScreen();
        floatingCard->repaint();
        // Both lambdas hold their own copy of the score, since the local one ends with this
        // method. They are replaced at every result, so the buttons act on the song shown.
        floatingCard->onShare = [this, score] { openResultView (score); };
        floatingCard->onAnotherRemark = [this, score] { anotherRemark (score); };
    }
    sendResult (score);
}

// Draws a new remark for an unchanged score and sends the whole result event again, as the remark
// travels inside it.
void ScoreHub::anotherRemark (const SongScore& score)
{
    lastRemark = liveScorer.remarks.resultRemark (settings().style, score, singerAndSong());
    if (floatingCard != nullptr)
        floatingCard->setRemark (lastRemark);
    sendResult (score);
}

void ScoreHub::openResultView (const SongScore& score)
{
    const auto context = singerAndSong();
    const auto s = settings();
    ScoreResult result;
    result.score = score;
    result.singer = context.singer;
    result.song = context.song;
    result.nameOnImage = context.singer;
    result.remarkStyle = s.style;
    result.showName = s.showName;
    result.shareOnly = true;
    // The old view is destroyed before the new one is built, so two never exist together.
    resultView.reset();
    resultView = std::make_unique<ScoreResultView> (lookAndFeel, liveScorer, std::move (result));
    auto* opened = resultView.get();
    resultView->onClose = [this, opened, weak = std::weak_ptr<bool> (alive)] {
        // Deleted later: the view closes from inside its own handler.
        juce::MessageManager::callAsync ([this, opened, weak] {
            // Between the close and this call another view may have been opened; the reset is
            // skipped when resultView holds a different object by then.
            if (! weak.expired() && resultView.get() == opened)
                resultView.reset();
        });
    };
    resultView->onSingerNameChanged = [this] (bool show) {
        auto changed = settings();
        changed.showName = show;
        store (changed);
    };
    auto* top = mainWindow.getTopLevelComponent();
    resultView->showOver (top != nullptr ? *top : mainWindow);
    resultView->shareResult(); // share-only: straight on the share panel
}

// Runs on every tick while off, but hides the card and reports to the overlay just when something
// was running or visible. A song cut off here gets no result. Zeroed counters mean that music must
// play a full second again after scoring returns.
void ScoreHub::goIdle()
{
    // With scoring on but karaokeScoring set, the sung notes are left untouched; they are cleared
    // here just when scoring itself is off.
    if (! isScoringOn())
        processor.sungNotes.events.clear();
    if (songRunning || (floatingCard != nullptr && floatingCard->isVisible()))
    {
        if (overlayAvailable())
            processor.scoreOverlay.setState (makeJsonObject ({ { "active", false } }));
        songRunning = false;
        if (floatingCard != nullptr)
        {
            // Put back to the live card before hiding, so that an old result is not what the next
            // song opens with.
            floatingCard->showLiveCard();
            floatingCard->setVisible (false);
        }
    }
    idleMusicSeconds = silenceSeconds = 0.0;
}

void ScoreHub::pushState()
{
    if (! overlayAvailable())
        return;
    if (songRunning)
        processor.scoreOverlay.setState (LiveScorer::stateJson (liveScorer, processor, songTitle, singerAndSong(), {},
                                                                (clock() - songStartMs) / 1000.0, 0.0));
    else
        processor.scoreOverlay.setState (makeJsonObject ({ { "active", false } }));
}

RemarkContext ScoreHub::singerAndSong() const
{
    // With no active singer the name is empty, and callers pass it on like that.
    const auto* singer = mainwindow::findActiveSinger (processor);
    return { singer != nullptr ? singer->name : juce::String(), songTitle };
}

ScoreSettings ScoreHub::settings() const
{
    // Copies the settings under the routing lock, so callers work on a consistent snapshot without
    // holding the lock. Changes follow a pattern: take a copy, alter it, store() it whole. A copy
    // kept across another store() would write old values back.
    const juce::ScopedLock sl (processor.routing.routingLock);
    return processor.scoreSettings;
}

void ScoreHub::store (const ScoreSettings& changed)
{
    processor.setScoreSettings (changed);
}

bool ScoreHub::isScoringOn() const
{
    // Demo mode counts as on whatever the stored flag says, so switching scoring off in demo mode
    // changes the setting but not this answer.
    return settings().enabled || demoMode();
}

void ScoreHub::setScoringEnabled (bool on, juce::Component* toastAnchor)
{
    auto s = settings();
    if (s.enabled == on)
        return;
    s.enabled = on;
    store (s);
    // While off, the timer waits up to a second; restarting it at the short interval makes the
    // switch take effect within about 100 ms.
    if (on && isTimerRunning())
        startTimer (tickMs);
    showScoringToast (on, toastAnchor);
}

void ScoreHub::showScoringToast (bool on, juce::Component* anchor)
{
    // The anchor also picks the wording: null or the main window gets the text about the score
    // window, any other component the text about remarks over the video.
    if (on)
        StudioToast::show (StudioToast::done, TRANS ("Scoring on"),
                           anchor != nullptr && anchor != &mainWindow
                               ? TRANS ("Remarks show over the video while you sing, your score when the song ends.")
                               : TRANS ("The score window shows up when the music starts. Singing in the Sing Karaoke "
                                        "window, the score shows over the video."),
                           5500, anchor);
    else
        StudioToast::show (StudioToast::notice, TRANS ("Scoring off"), TRANS ("No score until you turn it on again."),
                           3000, anchor);
}

// Each id is a base plus a list index, which handleMenuChoice() turns back by subtraction. The
// ranges must not meet: styles begin at 100 and strictness at 200, which leaves room for 100
// styles.
juce::PopupMenu ScoreHub::buildMenu()
{
    const auto s = settings();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addItem (scoreMySinging, TRANS ("Score my singing"), true, s.enabled);

    menu.addSectionHeader (TRANS ("Remark style"));
    const auto& styles = liveScorer.remarks.styles;
    for (size_t i = 0; i < styles.size(); ++i)
    {
        auto text = styles[i].name;
        if (styles[i].description.isNotEmpty())
            text << juce::String::fromUTF8 (" \xc2\xb7 ") << styles[i].description;
        menu.addItem (styleFirst + (int) i, text, true, styles[i].id == s.style);
    }

    menu.addSectionHeader (TRANS ("Strictness"));
    const juce::String strictness[] = { TRANS ("Easy going"), TRANS ("Normal"), TRANS ("Strict") };
    for (int i = 0; i < 3; ++i)
        menu.addItem (strictnessFirst + i, strictness[i], true, s.strictness == i);

    menu.addSectionHeader (TRANS ("When a song ends"));
    menu.addItem (nextSongAfter15s, TRANS ("Next song after 15 s"), true, ! s.waitForClose);
    menu.addItem (waitUntilClosed, TRANS ("Wait until I close the score"), true, s.waitForClose);

    menu.addSeparator();
    menu.addItem (showNameOnImages, TRANS ("Show the singer's name on images"), true, s.showName);
    menu.addItem (addOwnRemarks, TRANS ("Add your own remarks..."));

    menu.addSectionHeader (TRANS ("OBS and the score window"));
    menu.addItem (scoreForObs, TRANS ("Score for OBS (Browser Source)"), true, processor.scoreOverlay.isRunning());
    juce::PopupMenu themes;
    themes.setLookAndFeel (&lookAndFeel);
    const auto chosen = themeId();
    const auto list = karaoke::listUserScoreThemes();
    for (size_t i = 0; i < list.size(); ++i)
        themes.addItem (themeFirst + (int) i, list[i].name, true, list[i].id == chosen);
    menu.addSubMenu (TRANS ("Score theme"), themes);
    menu.addItem (copyTheObsLink, TRANS ("Copy the OBS link"));
    menu.addItem (openTheScoreWindow, TRANS ("Open the score window"), true, scoreWindow != nullptr);
    menu.addItem (chromaGreen, TRANS ("Score window on chroma green"), true, s.overlayWindowGreen);
    menu.addItem (allThemesInBrowser, TRANS ("All themes in the browser..."));
    return menu;
}

void ScoreHub::buildSettingsSection (juce::Rectangle<int> screenArea, juce::Component* owner)
{
    // The owner can be deleted while the menu is open; the safe pointer then gives null and the
    // toast is shown without an anchor. A dismissed menu returns 0, which the callback ignores.
    juce::Component::SafePointer<juce::Component> safeOwner (owner);
    // Too tall for the screen, the menu's columns start at its sections.
    auto menu = withColumnsAtSections (buildMenu(), menuHeightRoomAt (screenArea), lookAndFeel);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (screenArea),
                        [this, safeOwner, weak = std::weak_ptr<bool> (alive)] (int chosen) {
                            if (chosen > 0 && ! weak.expired())
                                handleMenuChoice (chosen, safeOwner.getComponent());
                        });
}

// Plain options change s and fall through to the single store() at the end. Branches that store by
// themselves, or call something that does, must return or be excluded there, or the stale s would
// overwrite their change. For example, item 202 gives strictness 202 - 200 = 2, Strict.
void ScoreHub::handleMenuChoice (int item, juce::Component* toastAnchor)
{
    auto s = settings();
    const auto& styles = liveScorer.remarks.styles;
    const auto themes = karaoke::listUserScoreThemes();
    if (item == scoreMySinging)
        setScoringEnabled (! s.enabled, toastAnchor);
    else if (item >= styleFirst && item < styleFirst + (int) styles.size())
        s.style = styles[(size_t) (item - styleFirst)].id;
    else if (item >= strictnessFirst && item < strictnessFirst + 3)
        s.strictness = item - strictnessFirst;
    else if (item == nextSongAfter15s || item == waitUntilClosed)
        s.waitForClose = item == waitUntilClosed;
    else if (item == showNameOnImages)
        s.showName = ! s.showName;
    else if (item == addOwnRemarks)
        writeRemarksTemplate();
    else if (item >= themeFirst && item < themeFirst + (int) themes.size())
    {
        s.overlayTheme = themes[(size_t) (item - themeFirst)].id;
        store (s);
        // Theme and background are part of the page address, so an open window is rebuilt to show
        // the change.
        if (scoreWindow != nullptr)
            openScoreWindow();
        return;
    }
    else if (item == chromaGreen)
    {
        s.overlayWindowGreen = ! s.overlayWindowGreen;
        store (s);
        if (scoreWindow != nullptr)
            openScoreWindow();
        return;
    }
    else if (item >= scoreForObs && item <= allThemesInBrowser)
    {
        copyObsLink (item, toastAnchor);
        return;
    }
    // setScoringEnabled() has stored the new flag already; writing s here would put the old one
    // back.
    if (item != scoreMySinging)
        store (s);
}

bool ScoreHub::startOverlayServerOrWarn (juce::Component* toastAnchor)
{
    auto s = settings();
    // A running server is accepted as it is, whatever port the settings name. Otherwise start() is
    // tried, and overlayOn is stored after success, so that the next hub starts the server by
    // itself.
    if (processor.scoreOverlay.isRunning() || processor.scoreOverlay.start (s.overlayPort))
    {
        s.overlayOn = true;
        store (s);
        return true;
    }
    StudioToast::show (StudioToast::failure, TRANS ("The score server could not start"),
                       TRANS ("Ports %p% to %q% are taken by other apps.")
                           .replace ("%p%", juce::String (s.overlayPort))
                           .replace ("%q%", juce::String (s.overlayPort + karaoke::ScoreOverlayServer::portsTried - 1)),
                       6000, toastAnchor);
    return false;
}

void ScoreHub::copyObsLink (int item, juce::Component* toastAnchor)
{
    auto& server = processor.scoreOverlay;
    if (item == scoreForObs)
    {
        if (! server.isRunning())
        {
            startOverlayServerOrWarn (toastAnchor);
            return;
        }
        // The window shows a page from this server, so it closes before the server stops.
        closeScoreWindow();
        server.stop();
        auto s = settings();
        s.overlayOn = false;
        store (s);
    }
    else if (item == copyTheObsLink)
    {
        // The server must run before the address is made, since the link has to carry the port in
        // use.
        if (! startOverlayServerOrWarn (toastAnchor))
            return;
        const auto id = themeId();
        const auto address = server.themeUrl (id);
        juce::SystemClipboard::copyTextToClipboard (address);
        // A user theme may ask for another size than the built-in 1280 x 720.
        const auto theme = themeFor (id);
        StudioToast::show (StudioToast::done, TRANS ("OBS link copied"),
                           TRANS ("In OBS: Sources > + > Browser, paste it as the URL, size %w% x %h%.")
                                   .replace ("%w%", juce::String (theme.width))
                                   .replace ("%h%", juce::String (theme.height))
                               + "\n" + address,
                           7000, toastAnchor);
    }
    else if (item == openTheScoreWindow)
    {
        if (scoreWindow != nullptr)
            closeScoreWindow();
        else if (startOverlayServerOrWarn (toastAnchor))
            openScoreWindow();
    }
    else if (item == allThemesInBrowser)
    {
        // Uses the port the server reports, which can differ from the one in the settings when
        // several were tried.
        if (startOverlayServerOrWarn (toastAnchor))
            mirel::platform::openWithDefaultApp ("http://127.0.0.1:" + juce::String (server.port()) + "/");
    }
}

// A chosen theme that has disappeared is replaced in the answer but not in the settings, so the
// choice applies again once the theme is back.
juce::String ScoreHub::themeId() const
{
    const auto chosen = settings().overlayTheme;
    for (const auto& t : karaoke::listUserScoreThemes())
        if (t.id == chosen)
            return chosen;
    return "mirel";
}

// Also serves as a reload: an open window is destroyed and a new one built at the current address,
// taking over the old bounds when they are not empty. Without a running server it does nothing and
// leaves an open window alone.
void ScoreHub::openScoreWindow()
{
    auto& server = processor.scoreOverlay;
    if (! server.isRunning())
        return;
    const auto address = server.themeUrl (themeId()) + (settings().overlayWindowGreen ? "?bg=green" : "?bg=0b1020");
    juce::Rectangle<int> kept;
    if (scoreWindow != nullptr && scoreWindow->getWidth() > 0 && scoreWindow->getHeight() > 0)
        kept = scoreWindow->getBounds();
    scoreWindow.reset();
    scoreWindow = std::make_unique<ScorePopoutWindow> (address);
    if (! kept.isEmpty())
        scoreWindow->setBounds (kept);
    auto* opened = scoreWindow.get();
    scoreWindow->onClose = [this, opened, weak = std::weak_ptr<bool> (alive)] {
        // Deleted later: the window is inside its own button's handler.
        juce::MessageManager::callAsync ([this, opened, weak] {
            if (! weak.expired() && scoreWindow.get() == opened)
                scoreWindow.reset();
        });
    };
}

void ScoreHub::closeScoreWindow()
{
    scoreWindow.reset();
}

bool writeRemarksTemplate()
{
    const auto file = remarksFile();
    bool ok = true;
    if (! file.exists())
    {
        // The folder may not exist yet on first use. The result of creating it is not checked
        // here; a failure shows up in the write that follows.
        file.getParentDirectory().createDirectory();
        ok = mirel::platform::writeFileAtomically (file, starterRemarksText());
    }
    mirel::platform::openWithDefaultApp (file.getFullPathName());
    return ok;
}
} // namespace karaokescore

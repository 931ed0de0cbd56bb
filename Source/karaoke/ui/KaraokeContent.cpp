/*
 * Runs the content of the karaoke window: an embedded video page, a library side panel, a song
 * panel and a score strip. The page sends reports, which onPageState turns into the current song,
 * its time and its playing state; commands travel the other way as script through evaluate. From
 * the song time, the markers and the transposition applySongMix sets the mix, at each timer tick
 * and after each edit. The timer also follows changes of singer, scoring and theme, and writes the
 * library a while after its last change. Page events, timer and painting share the same fields,
 * and the web view has to go before its audio sink.
 */
#include "karaoke/ui/KaraokeContent.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "karaoke/BridgeScript.h"
#include "karaoke/PageCalls.h"
#include "karaoke/VideoId.h"
#include "karaoke/VideoSite.h"
#include "karaoke/ui/LiveScoreStrip.h"
#include "karaoke/ui/ScorePill.h"
#include "karaoke/ui/SearchIcon.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/Process.h"
#include "ui/StudioToast.h"
#include "ui/main/MainWindowFunctions.h"

#include <cmath>

using KContent = KaraokeWindow::Content;

namespace
{
// Six digits without alpha, in one fixed case, as sendPageStyle and the timer compare these
// strings to notice a theme change. Callers add the "#".
juce::String hexColour (juce::Colour c) { return c.toDisplayString (false).toUpperCase(); }

// "karaoke" anywhere, ASCII letters in any case (no other letter folds into it).
bool containsKaraokeWord (const juce::String& text)
{
    juce::String folded;
    for (auto c : text)
        folded << juce::String::charToString (c >= 'A' && c <= 'Z' ? (juce::juce_wchar) (c + 32) : c);
    return folded.contains ("karaoke");
}

} // namespace

KContent::Content (LarimonAudioProcessor& p, ModernLookAndFeel& lf) : Content (p, lf, defaultOptions()) {}

KContent::Options KContent::defaultOptions()
{
    Options o;
    o.dataFolder = karaokeDataFolder();
    // Without a data folder there is no cache folder either, and the library gets an empty file,
    // which this class neither loads nor saves.
    if (o.dataFolder != juce::File())
        o.cacheFolder = mirel::platform::localAppDataProductFolder();
    return o;
}

KContent::Content (LarimonAudioProcessor& p, ModernLookAndFeel& lf, Options options)
    : processor (p),
      lookAndFeel (lf),
      library (options.dataFolder == juce::File() ? juce::File() : options.dataFolder.getChildFile ("KaraokeLibrary.json")),
      songMix (p.parameters),
      liveScorer (p),
      feed (p, [this] { return nowMs(); })
{
    // The feed's clock looks nowMs up at each call, so replacing this function later moves the
    // feed's time as well.
    nowMs = [] { return juce::Time::getMillisecondCounterHiRes(); };
    init (options);
}

void KContent::init (const Options& options)
{
    songMix.appliedTranspose = KaraokeSongMix::noTranspose;
    libraryTab = 1;
    selectedMarker = -1;
    // With -1 the first tick sees a change for any count from 0 up, and so picks the key of the
    // active singer.
    singersSeen = -1;
    setOpaque (true);
    setWantsKeyboardFocus (true);
    if (library.file != juce::File())
        library.load();
    // Taken over at the start, so that the first tick does not treat the settings already in place
    // as a change.
    scoreSettingsSeen = processor.scoreSettingsChangeCount;
    // Has to come after the load. Tab 2 opens only when the queue is empty and at least one song
    // is saved; with neither, tab 1 stays.
    if (library.queue.empty() && ! library.savedSongs().empty())
        libraryTab = 2;

    addAndMakeVisible (searchField);
    searchIcon = std::make_unique<SearchIcon> (lookAndFeel);
    addAndMakeVisible (*searchIcon);
    styleSearchField();
    searchField.onReturnKey = [this] { search(); };
    searchField.onEscapeKey = [this] { grabKeyboardFocus(); };
    searchField.onTextChange = [this] { repaint (sidePanelBounds); };

    if (options.withWebView)
        makeWebView (options);
    // Started last, when everything a tick touches exists. The tick counts elsewhere rest on this
    // interval: 15 ticks are about half a second and 30 about one second.
    startTimer (33);
}

void KContent::makeWebView (const Options& options)
{
    using mirel::platform::WebView;
    WebView::Options o;
    if (options.dataFolder != juce::File())
    {
        o.dataFolder = options.dataFolder.getChildFile ("KaraokeWebView");
        mirel::platform::ensurePrivateFolder (o.dataFolder);
    }
    if (options.cacheFolder != juce::File())
        o.cacheFolder = options.cacheFolder.getChildFile ("KaraokeWebView");
    o.background = palette().windowBgBottom;
    o.autoplayAllowed = true;
    // The page plays into a sink of the program's own, whose monitor feeds the music; without a
    // sound server the bridge's script tap sends the page's sound instead.
    pageSink = std::make_unique<karaoke::PageSink> ([this] (float* l, float* r, int n, double rate)
                                                    { feed.onSinkAudio (l, r, n, rate); });
    juce::String sinkError;
    // Settled before the bridge script is built below, since the script is told whether there is a
    // sink. Page sound thus takes one of the two ways, not both.
    if (pageSink->open (sinkError))
        o.helperEnvironment.add (pageSink->helperEnvironment());
    else
        pageSink.reset();
    updateSinkFlags();
    const auto root = karaoke::videoSiteRoot();
    o.userScripts = { { karaoke::buildBridgeScript (pageSink == nullptr), { root }, true, WebView::World::main } };
    o.trustedUrlPrefix = root;
    // The event names have to match the ones the bridge script sends.
    o.eventListeners["mirelPcm"] = [this] (const juce::var& v) { onPcmPacket (v); };
    o.eventListeners["mirelState"] = [this] (const juce::var& v) { onPageState (v); };
    o.eventListeners["mirelSearch"] = [this] (const juce::var& v) { onSearchResults (v); };
    o.navigationPolicy = [this] (const WebView::NavigationRequest& r) { return navigationDecision (r); };
    o.pageStarted = [this] (const juce::String& url) {
        // The engine's own error page for the address that failed loads next: it changes nothing.
        if (errorPageComing && url == pageError)
            errorPageComing = false;
        else
            loadFailed = false;
    };
    o.pageFailed = [this] (const juce::String& url, const juce::String&) { pageLoadFailed (url); };
    o.pageFinished = [this] (const juce::String&) {
        // A load that went through takes the error card away.
        if (! loadFailed && pageError.isNotEmpty())
        {
            pageError.clear();
            updatePageVisibility();
            repaint (webArea);
        }
    };
    if (options.webViewHelper != juce::File())
        o.helper = options.webViewHelper;
    // The options are moved into the view, so every handler must be set before this line.
    webView = std::make_unique<WebView> (std::move (o));
    addAndMakeVisible (*webView);
    webView->goToURL (startAddress (juce::SystemStats::getEnvironmentVariable ("MIREL_KARAOKE_URL", {})));
    // Until the page reports its path it counts as a home page.
    updatePageVisibility();
}

KContent::~Content()
{
    // Stopping the timer first keeps a tick from reaching the parts taken down below. releaseSong
    // comes last, when neither the page nor the sink is there to hand the feed more sound.
    stopTimer();
    sendInactiveOverlayState();
    resultView.reset();
    // The helper goes before its sink: the server would move its streams to the speakers.
    webView.reset();
    pageSink.reset();
    releaseSong();
}

void KContent::tellFileSetAside()
{
    const auto aside = library.takeFileSetAside();
    if (aside == juce::File())
        return;
    const auto title = TRANS ("The karaoke library could not be read");
    // The file name is filled in after the translation, so each language can place %f% where its
    // sentence needs it.
    const auto message = TRANS ("It was kept as %f% and a new library was started.").replace ("%f%", aside.getFileName());
    if (auto* window = dynamic_cast<KaraokeWindow*> (getParentComponent()))
        window->showToast (StudioToast::notice, title, message, 8000);
    else
        StudioToast::show (StudioToast::notice, title, message, 8000, nullptr);
}

// Gives back all that a song has changed in the processor. Both stopPage and the destructor call
// it, so it must bear running twice; the second time libraryDirty is false and nothing is written.
// Changes are saved at once because the timer that would do it later has been stopped.
void KContent::releaseSong()
{
    songMix.restoreAll();
    feed.stop();
    processor.clearKaraokeSong();
    processor.sungNotes.paused = false;
    processor.controls.karaokeScoring.store (false);
    processor.clearPageSongTime();
    if (libraryDirty && library.file != juce::File())
        library.save();
    libraryDirty = false;
}

// Sorts an address three ways: pages of the video site stay in the view, other web addresses
// belong to the desktop's browser, and any other scheme, such as file:, is refused.
mirel::platform::WebView::Navigation KContent::navigationFor (const juce::String& url)
{
    using N = mirel::platform::WebView::Navigation;
    if (karaoke::opensInVideoSiteView (url))
        return N::allow;
    return url.startsWith ("https://") || url.startsWith ("http://") ? N::openOutside : N::refuse;
}

mirel::platform::WebView::Navigation KContent::navigationDecision (const mirel::platform::WebView::NavigationRequest& r)
{
    using N = mirel::platform::WebView::Navigation;
    const auto decision = navigationFor (r.url);
    if (decision != N::openOutside)
        return decision;
    // A page's script may not open the desktop's browser on its own, nor flood it.
    const double now = nowMs();
    if (! r.userGesture || ! isShowing() || now - lastOutsideOpenMs < outsideOpenGapMs)
        return N::refuse;
    // Only an opening that is granted starts the gap, so refused attempts do not push the next
    // allowed one further away.
    lastOutsideOpenMs = now;
    return N::openOutside;
}

// Compares bytes over the length of the root. A shorter or empty value differs at its end already,
// so it gives the root, as does an address of another site.
juce::String KContent::startAddress (const juce::String& value)
{
    const auto root = karaoke::videoSiteRoot();
    const auto* a = value.toRawUTF8();
    const auto* r = root.toRawUTF8();
    return std::strncmp (a, r, std::strlen (r)) == 0 ? value : root;
}

juce::File KContent::karaokeDataFolder()
{
    // Either variable is enough to find a folder. With both empty the result is an empty file, and
    // nothing is kept on disk.
    if (juce::SystemStats::getEnvironmentVariable ("HOME", {}).isEmpty()
        && juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}).isEmpty())
        return {};
    return mirel::platform::appDataFolder();
}

const ThemePalette& KContent::palette() const { return lookAndFeel.palette; }

// Holds the routing lock for this one read and returns a copy, so callers keep no lock while they
// lay out or repaint.
bool KContent::scoringEnabled() const
{
    const juce::ScopedLock sl (processor.routing.routingLock);
    return processor.scoreSettings.enabled;
}

// The hook sees each call before the view does and also works without a view. That is why playSong
// and search go ahead when either of the two exists.
void KContent::evaluate (const juce::String& js)
{
    if (js.isEmpty())
        return;
    if (onPageCall)
        onPageCall (js);
    if (webView != nullptr)
        webView->evaluateJavascript (js);
}

//==================================================================== page commands
void KContent::playSong (const juce::String& videoId)
{
    if (! karaoke::isValidVideoId (videoId) || (webView == nullptr && ! onPageCall))
        return;
    // The page reports no new song for the one it shows: this play is a new performance all the same.
    if (videoId == currentSongId)
        startFreshScore();
    // A watch page switches songs by script, without loading again; from any other page the view
    // has to load the watch address. With only the hook set and another path, nothing is sent.
    if (pagePath == "/watch")
        evaluate (karaoke::pageCalls::play (videoId));
    else if (webView != nullptr)
        webView->goToURL (karaoke::videoSiteRoot() + "watch?v=" + juce::URL::addEscapeChars (videoId, true));
}

void KContent::seekTo (double seconds)
{
    if (pageVideoId.isEmpty())
        return;
    // Does not wait for the page's next report: the target is taken as the current time and
    // stamped now, so songTimeNow goes on from it and the markers of the new place apply at once.
    evaluate (karaoke::pageCalls::seek (seconds));
    songTime = seconds;
    lastStateMs = nowMs();
    applySongMix();
    repaint();
}

void KContent::search()
{
    const auto text = searchField.getText().trim();
    if (text.isEmpty() || (webView == nullptr && ! onPageCall))
        return;
    // The history keeps the words as typed, while the page is asked for the extended query: "let
    // it be" is stored as it is and sent as "let it be karaoke".
    library.addSearchHistory (text);
    markLibraryChanged();
    grabKeyboardFocus();
    const auto query = containsKaraokeWord (text) ? text : text + " karaoke";
    // A new number for each search, so that a late answer to an earlier one is dropped in
    // onSearchResults.
    ++searchRequestId;
    searching = true;
    searchSentMs = nowMs();
    libraryTab = 0;
    if (library.sideHidden)
    {
        library.sideHidden = false;
        sidePanelShown();
    }
    listScroll = 0;
    evaluate (karaoke::pageCalls::search (query, searchRequestId));
    repaint (sidePanelBounds);
}

void KContent::onSearchResults (const juce::var& payload)
{
    // Only the number of the latest search is accepted. An answer arriving after the timer gave up
    // waiting still counts, since giving up clears the flag but not the number.
    if (! payload.hasProperty ("reqId") || (int) payload.getProperty ("reqId", -1) != searchRequestId)
        return;
    searching = false;
    searchResults.clear();
    if (const auto* items = payload.getProperty ("items", {}).getArray())
        for (const auto& item : *items)
        {
            // The limit counts the entries kept, so items with an invalid ID do not use up places.
            // An answer without a list of items simply leaves the results empty.
            if (searchResults.size() >= maxSearchResults)
                break;
            const auto id = item.getProperty ("videoId", {}).toString();
            if (! karaoke::isValidVideoId (id))
                continue;
            const double duration = (double) item.getProperty ("dur", 0.0);
            searchResults.push_back ({ id, item.getProperty ("title", {}).toString(), item.getProperty ("channel", {}).toString(),
                                       std::isfinite (duration) ? duration : 0.0 });
        }
    libraryTab = 0;
    listScroll = 0;
    if (library.sideHidden)
    {
        library.sideHidden = false;
        sidePanelShown();
    }
    repaint();
}

void KContent::sidePanelShown()
{
    if (auto* parent = getParentComponent())
        parent->repaint (0, 0, parent->getWidth(), 38);
    // The hidden flag lives in the library, so showing the panel is a change to be saved. The new
    // layout is needed because the page and the song panel give up width to it.
    markLibraryChanged();
    resized();
    repaint();
}

void KContent::sendPageStyle()
{
    const auto& pal = palette();
    const auto bg = hexColour (pal.windowBgBottom), border = hexColour (pal.cardBorder);
    // Remembers the colours last sent, so the timer can send the style again after a theme change.
    // The library's switches are not part of the key: code that changes one has to call this
    // itself.
    pageStyleKey = bg + border;
    const karaoke::PageStyleOptions o { library.playerOnly, library.hideMasthead, library.hideRelated, library.hideComments };
    evaluate (karaoke::pageCalls::style (karaoke::pageCss (o, "#" + bg, "#" + border, 12.0f), library.playerOnly));
}

void KContent::stopPage()
{
    // Nothing here starts the timer or shows the view again. releaseSong therefore also writes
    // pending library changes, which no later tick would do.
    stopTimer();
    releaseSong();
    evaluate (karaoke::pageCalls::stopMedia());
    if (webView != nullptr)
    {
        webView->stop();
        webView->goToURL ("about:blank");
        webView->setVisible (false);
    }
}

//==================================================================== page events
bool KContent::pageAudible() const
{
    // isVisible tells only about the component itself, so the whole chain is checked up to the
    // top, which must be a desktop window. Unlike isShowing, this does not ask whether that window
    // is minimised, so the music goes on then.
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
    return false;
}

void KContent::onPcmPacket (const juce::var& payload) { feed.onPcmPacket (payload, pageAudible()); }

void KContent::pageLoadFailed (const juce::String& url)
{
    // Only pages the view would show: a link for the desktop's browser that fails changes nothing here.
    if (navigationFor (url) != mirel::platform::WebView::Navigation::allow)
        return;
    // errorPageComing lets the pageStarted handler tell the engine's error page from a real new
    // load of the same address.
    loadFailed = errorPageComing = true;
    pageError = url;
    updatePageVisibility();
    repaint (webArea);
}

void KContent::retryPage()
{
    // The retry starts the same address that failed. Were the flag still set, pageStarted would
    // take it for the error page, loadFailed would stay true and the error card would remain even
    // after a good load.
    errorPageComing = false;
    if (webView != nullptr && pageError.isNotEmpty())
        webView->goToURL (pageError);
}

// The order counts: the report is stored first, then a change of song is handled, then the pause
// and time for the processor, the song's details, the style and path, and the end of the song
// last. An early return on a song change leaves all later steps to a following report.
void KContent::onPageState (const juce::var& s)
{

    pageVideoId = s.getProperty ("videoId", {}).toString();
    pageTitle = s.getProperty ("title", {}).toString();
    pageChannel = s.getProperty ("channel", {}).toString();
    tapState = s.getProperty ("tap", {}).toString();
    feed.onPageState (s);
    songTime = (double) s.getProperty ("t", 0.0);
    songDuration = (double) s.getProperty ("dur", 0.0);
    // Infinity or NaN would spread through the marker and time sums. A time becomes 0, and so does
    // a duration, which knownDuration reads as not known.
    if (! std::isfinite (songTime))
        songTime = 0.0;
    if (! std::isfinite (songDuration))
        songDuration = 0.0;
    playing = (bool) s.getProperty ("playing", false);
    // Kept to notice the one report in which an advert has just ended; within the same song that
    // restarts the song key.
    const bool adBefore = adPlaying;
    adPlaying = (bool) s.getProperty ("ad", false);
    const bool ended = (bool) s.getProperty ("ended", false);
    lastStateMs = nowMs();

    // A new document cannot answer a search the old one took (also while a result holds the rest
    // of this report back).
    const auto reportedPageId = s.getProperty ("page", {}).toString();
    if (searching && pageId.isNotEmpty() && reportedPageId != pageId)
    {
        searching = false;
        repaint (sidePanelBounds);
    }

    if (pageVideoId != currentSongId)
    {
        // currentSongId stays the old one, so every further report tries the change again until
        // the result view is gone.
        if (resultView != nullptr)
            return;
        songChanged (pageVideoId);
    }
    else if (adBefore && ! adPlaying)
        restartSongKey();

    // An advert counts as a pause even though the page is playing: the sung notes rest and the
    // processor is given no song time.
    processor.sungNotes.paused = adPlaying || ! playing;
    if (playing && ! adPlaying)
        processor.reportPageSongTime (songTime);
    else
        processor.clearPageSongTime();

    if (auto* song = currentSong(); song != nullptr && ! adPlaying)
    {
        bool changed = false;
        // Compared in the form in which the library stores text. A raw title that storing alters
        // would otherwise look new in every report and keep the library dirty.
        const auto title = KaraokeLibrary::storedText (pageTitle), channel = KaraokeLibrary::storedText (pageChannel);
        if (title.isNotEmpty() && title != song->title)
            song->title = title, changed = true;
        if (channel.isNotEmpty() && channel != song->channel)
            song->channel = channel, changed = true;
        // Small differences between reports are ignored: with 215.4 s stored, 215.9 changes
        // nothing and 217.0 is taken over.
        if (songDuration > 0.0 && std::abs (songDuration - song->duration) > 1.0)
            song->duration = songDuration, changed = true;
        // Details of a song that is not saved are updated too, but do not cause the library to be
        // written.
        if (changed && song->saved)
            markLibraryChanged();
    }

    if (reportedPageId != pageId)
    {
        // A new page ID means a new document, which does not carry the style sent to the last one.
        sendPageStyle();
        pageId = reportedPageId;
    }
    pagePath = s.getProperty ("path", {}).toString();
    updateSinkFlags();
    updatePageVisibility();

    if (! ended)
    {
        // The song plays again after its handled end (the page's replay): a new performance.
        if (endHandled && resultView == nullptr && currentSongId.isNotEmpty())
            startFreshScore();
        endHandled = false;
    }
    else if (! endHandled && ! adPlaying)
    {
        // Set before the calls below, as the page may report the same end many times; without it
        // each report would move the queue on by one song. An end reported during an advert is
        // left for a report after it.
        endHandled = true;
        // When songFinished returns true, the next song is not started from here.
        if (! songFinished())
            playNextInQueue();
    }
}

void KContent::updatePageVisibility()
{
    if (pagePath == "/watch")
        browsePage = false;
    if (webView == nullptr)
        return;
    // With playerOnly set, the home page at "/" stays hidden unless browsePage asks for it, while
    // "/watch" shows. A failed load hides the view in every case, because paint can draw in
    // webArea only when the view is not there.
    const bool show = pageError.isEmpty() && (browsePage || ! library.playerOnly || pagePath == "/watch");
    if (show != webView->isVisible())
    {
        webView->setVisible (show);
        repaint (webArea);
    }
}

//==================================================================== song operations
KaraokeSong* KContent::currentSong() { return currentSongId.isEmpty() ? nullptr : library.findSong (currentSongId); }

// Takes the page's duration, then the stored one, and last 36000 s (ten hours), so that limits on
// marker times still work before anything is known. The cast is needed because findSong is not
// const; the song is only read.
double KContent::knownDuration() const
{
    if (songDuration > 0.0)
        return songDuration;
    if (auto* song = const_cast<KaraokeLibrary&> (library).findSong (currentSongId); song != nullptr && song->duration > 0.0)
        return song->duration;
    return 36000.0;
}

void KContent::markLibraryChanged()
{
    libraryDirty = true;
    // Each change starts the wait again, so a run of quick edits ends in a single save about a
    // second after the last one.
    saveCountdown = 30;
}

// The key is stored for the song and, when there is one, for the active singer. The keys of other
// singers stay, and the timer picks them up when the singer changes.
void KContent::setSongKey (KaraokeSong& song, int key)
{
    song.transpose = juce::jlimit (-12, 12, key);
    const auto singer = mainwindow::getActiveSingerId (processor);
    if (singer.isNotEmpty())
        song.singerTranspose[singer] = song.transpose;
    markLibraryChanged();
    applySongMix();
    repaint();
}

void KContent::toggleSaved()
{
    if (pageVideoId.isEmpty())
        return;
    // Goes by the ID the page reports, which may differ from currentSongId while a result holds a
    // song change back.
    const KaraokeLibrary::QueueEntry entry { pageVideoId, pageTitle, pageChannel, songDuration };
    auto& song = library.songFor (entry);
    library.setSaved (entry, ! song.saved);
    markLibraryChanged();
    repaint();
}

void KContent::deleteMarker (int index)
{
    // An index out of range removes nothing, but the selection is still dropped, as it may point
    // at another marker after a removal.
    if (auto* song = currentSong(); song != nullptr && index >= 0 && index < (int) song->markers.size())
        song->markers.erase (song->markers.begin() + index);
    selectedMarker = -1;
    applySongMix();
    markLibraryChanged();
    repaint();
}

void KContent::editSelectedMarker (double secondsDelta, float valueDelta)
{
    auto* song = currentSong();
    if (song == nullptr || selectedMarker < 0 || selectedMarker >= (int) song->markers.size())
        return;
    auto m = song->markers[(size_t) selectedMarker];
    // Times are kept in tenths of a second and inside the song: 12.34 moved by 0.1 becomes 12.4.
    m.t = juce::jlimit (0.0, knownDuration(), std::round ((m.t + secondsDelta) * 10.0) / 10.0);
    if (valueDelta != 0.0f)
    {
        if (m.type == 0)
        {
            // For type 0 the value is a key change, and 0 would do nothing, so the step passes
            // over it: 1 lowered by 1 becomes -1, and -1 raised by 1 becomes 1. For the other
            // types the value is a length of 0.5 to 300 s.
            m.value = juce::jlimit (-6.0f, 6.0f, m.value + valueDelta);
            if (m.value == 0.0f)
                m.value = valueDelta > 0.0f ? 1.0f : -1.0f;
        }
        else
            m.value = juce::jlimit (0.5f, 300.0f, m.value + valueDelta);
    }
    // Removed and added again because a new time can change the marker's place in the list. Its
    // index is then looked up by content; between identical markers the first is as good as any.
    song->markers.erase (song->markers.begin() + selectedMarker);
    song->addMarker (m);
    selectedMarker = -1;
    for (size_t i = 0; i < song->markers.size(); ++i)
        if (song->markers[i].t == m.t && song->markers[i].type == m.type && song->markers[i].value == m.value)
        {
            selectedMarker = (int) i;
            break;
        }
    applySongMix();
    markLibraryChanged();
    repaint (songPanelBounds);
}

// Fills the time between two page reports with the clock: 120 ms after a report of 61.0 s it gives
// 61.12. After 400 ms without a report it falls back to the last reported time instead of running
// on past a stalled page.
double KContent::songTimeNow() const
{
    if (! playing || adPlaying)
        return songTime;
    const double since = nowMs() - lastStateMs;
    return since >= 0.0 && since < 400.0 ? songTime + since / 1000.0 : songTime;
}

void KContent::applySongMix()
{
    auto* song = currentSong();
    if (song == nullptr || adPlaying)
        return;
    // The state is built afresh from all markers each time, so a seek backwards needs no special
    // care. Key changes add up: with +1 at 30 s and +2 at 60 s the shift is 3 at 61 s and 1 again
    // after a seek to 40 s. The other types count only from their start up to, not including,
    // their end. During an advert the mix stays as it was.
    const double t = songTimeNow();
    KaraokeSongMix::State state;
    for (const auto& m : song->markers)
    {
        if (m.type == 0)
        {
            if (m.t <= t + 0.15 + 1e-9) // 30.1 counts from 29.95 despite the sum's rounding
                state.keyShift += (int) std::lround (m.value);
        }
        else if (m.t <= t && t < m.t + m.value)
        {
            state.vibratoEnding |= m.type == 1;
            state.lofi |= m.type == 2;
            state.bigReverb |= m.type == 3;
            state.harmony |= m.type == 4;
        }
    }
    songMix.songMixFor (state, song->transpose);
}

void KContent::audioRouteStatus (juce::String& label, juce::Colour& colour, juce::String& detail) const
{
    const auto status = feed.routeStatus();
    label = status.label;
    detail = status.detail;
    const auto& pal = palette();
    using C = karaoke::PageFeed::RouteColour;
    colour = status.colour == C::amber ? pal.accentAmber : status.colour == C::muted ? pal.textMuted : pal.accentGreen;
}

//==================================================================== timer
void KContent::updateSinkFlags()
{
    feed.sinkAudible = pageAudible();
    feed.sinkMuted = adPlaying;
    // An empty path means that no report has come yet, and this does not count as idle.
    feed.sinkIdle = pagePath.isNotEmpty() && pagePath != "/watch";
}

void KContent::timerCallback()
{
    updateSinkFlags();
    feed.tick();

    if (processor.singerState.singersChangeCount != singersSeen)
    {
        singersSeen = processor.singerState.singersChangeCount;
        if (auto* song = currentSong())
        {
            // Only the song's current key is replaced. The singer's own entry is where a stored
            // key comes from, so it needs no writing back.
            const auto key = song->transposeFor (mainwindow::getActiveSingerId (processor), isDefaultSinger());
            if (key != song->transpose)
            {
                song->transpose = key;
                markLibraryChanged();
                applySongMix();
            }
        }
        repaint();
    }
    // Needed at every tick, since markers begin and end as the song plays without any event to
    // announce it.
    applySongMix();

    if (processor.scoreSettingsChangeCount != scoreSettingsSeen)
    {
        scoreSettingsSeen = processor.scoreSettingsChangeCount;
        if (! scoringEnabled())
            evaluate (karaoke::pageCalls::clearScore());
        // Scoring may have been switched from the main window: the title's pill shows it.
        if (auto* window = dynamic_cast<KaraokeWindow*> (getParentComponent()))
            window->getScorePill().repaint();
        // The score strip takes its height from the page area, so switching scoring calls for a
        // new layout and not just a repaint.
        resized();
        repaint();
    }
    showScoreShout();

    if (searchField.hasKeyboardFocus (true) != searchBoxFocused)
    {
        searchBoxFocused = ! searchBoxFocused;
        repaint (searchBoxBounds.expanded (2));
        repaint (sidePanelBounds); // the recent searches open or close
    }
    if (searching && nowMs() - searchSentMs >= searchGiveUpMs)
    {
        searching = false;
        repaint (sidePanelBounds);
    }

    // Work that can wait runs about twice a second instead of at every tick.
    if (++ticks % 15 == 0)
    {
        const auto& pal = palette();
        // Before the first report there is no page ID and nothing to restyle; onPageState sends
        // the style when the first one comes.
        if (pageId.isNotEmpty() && hexColour (pal.windowBgBottom) + hexColour (pal.cardBorder) != pageStyleKey)
        {
            sendPageStyle();
            repaint();
        }
        learnSongKey();
        learnMelodyRange();
        syncMelodyRange();
        if (auto* window = dynamic_cast<KaraokeWindow*> (getParentComponent()))
            window->updateStatusPill();
        repaint (sidePanelBounds);
    }
    repaint (songPanelBounds);

    if (libraryDirty && --saveCountdown <= 0)
    {
        if (library.file != juce::File())
            library.save();
        // The flag is cleared even when there is no file to write, so the countdown does not run
        // on for a library held in memory only.
        libraryDirty = false;
        tellFileSetAside();
    }
}

//==================================================================== layout and painting
void KContent::resized()
{
    const int w = juce::jmax (0, getWidth() - 24), h = juce::jmax (0, getHeight() - 20);
    auto main = juce::Rectangle<int> (12, 10, w, h);
    sidePanelBounds = splitterBounds = {};
    if (! library.sideHidden)
    {
        // The stored width counts between 300 and half the content width, at most 640: with w =
        // 1000 a stored 560 becomes 500, and with w = 500 the panel gets 300. A window narrower
        // than 300 limits it further. The stored value is not changed, so a wider window brings it
        // back.
        const int width = juce::jmin (w, library.sideWidth < 300 ? 300 : juce::jlimit (300, juce::jmax (300, juce::jmin (w / 2, 640)), library.sideWidth));
        sidePanelBounds = { 12 + (w - width), 10, width, h };
        main.setWidth (juce::jmax (0, w - width - (width > 0 ? 12 : 0)));
        // Fills exactly the 12 px gap between the main column and the panel.
        splitterBounds = { sidePanelBounds.getX() - 12, 10, 12, h };
    }
    // The main column is shared out from the bottom: song panel, gap, score strip, gap, and the
    // page takes the rest. Each step takes no more than is left, so in a low window the page
    // shrinks to nothing before the panels do.
    songPanelBounds = main.removeFromBottom (juce::jmin (main.getHeight(), library.timelineCollapsed ? 58 : 236));
    main.removeFromBottom (juce::jmin (main.getHeight(), 12));
    // Left empty while scoring is off; paint tests for this instead of asking for the setting
    // again.
    scoreStripBounds = {};
    if (scoringEnabled())
    {
        scoreStripBounds = main.removeFromBottom (juce::jmin (main.getHeight(), 52));
        main.removeFromBottom (juce::jmin (main.getHeight(), 12));
    }
    webArea = main;
    if (webView != nullptr)
        webView->setBounds (webArea);

    searchBoxBounds = {};
    if (! sidePanelBounds.isEmpty())
        searchBoxBounds = { sidePanelBounds.getX() + 14, sidePanelBounds.getY() + 12, juce::jmax (0, sidePanelBounds.getWidth() - 28),
                      juce::jmin (38, juce::jmax (0, sidePanelBounds.getHeight() - 24)) };
    searchField.setVisible (! sidePanelBounds.isEmpty());
    searchField.setBounds (searchBoxBounds.getX() + 4, searchBoxBounds.getY() + 2,
                           juce::jmax (0, juce::jmax (0, searchBoxBounds.getWidth() - 8) - 30),
                           juce::jmax (0, searchBoxBounds.getHeight() - 4));
    searchIcon->setVisible (! sidePanelBounds.isEmpty());
    searchIcon->setBounds (searchBoxBounds.getX(), searchBoxBounds.getY(), 34, searchBoxBounds.getHeight());
    if (sidePanelBounds.isEmpty())
        listViewport = {};
}

void KContent::lookAndFeelChanged()
{
    styleSearchField();
    repaint();
}

void KContent::paint (juce::Graphics& g)
{
    // Emptied here, so no hotspot of an earlier layout outlives a repaint, whichever area asked
    // for it.
    hotspots.clear();
    g.fillAll (palette().windowBgBottom);
    // Painted only when no web view covers the area: before one exists, after a failed load, or
    // while playerOnly hides the page.
    if (webView == nullptr || ! webView->isVisible())
        paintEmptyPage (g, webArea);
    buildSongPanel (g, songPanelBounds);
    if (! scoreStripBounds.isEmpty())
        karaokescore::drawLiveScoreStrip (g, scoreStripBounds, lookAndFeel, liveScorer, processor);
    if (sidePanelBounds.getWidth() >= 1 && sidePanelBounds.getHeight() >= 1)
    {
        buildLibraryTabs (g);
        paintRecentSearches (g);
    }
    // The grip appears only under the mouse or during a drag; otherwise the gap looks like plain
    // background.
    if (! splitterBounds.isEmpty() && (sideDragging || splitterBounds.contains (mousePos)))
    {
        const auto grip = juce::Rectangle<float> (3.0f, 48.0f).withCentre (splitterBounds.toFloat().getCentre());
        g.setColour (palette().accentCyan.withAlpha (sideDragging ? 0.9f : 0.6f));
        g.fillRoundedRectangle (grip, 1.5f);
    }
}

#pragma once

#include "karaoke/KaraokeLibrary.h"
#include "karaoke/LiveScorer.h"
#include "karaoke/PageCss.h"
#include "karaoke/PageFeed.h"
#include "karaoke/PageSink.h"
#include "karaoke/SongMix.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "karaoke/ui/ScoreResultView.h"
#include "karaoke/ui/ThumbnailLoader.h"
#include "ui/WebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class LarimonAudioProcessor;
class ModernLookAndFeel;
struct ThemePalette;

// Minutes, ":" and two-digit seconds (truncated; negatives count as 0): 0:05, 75:00.
juce::String formatMinutesSeconds (double seconds);
// Minutes, ":", two-digit seconds, "." and tenths (rounded to tenths first): 1:23.4.
juce::String formatMinutesSecondsTenths (double seconds);
// Room for the label, ":" and a time of up to four digits in the font.
int timeFieldWidth (const juce::Font& font, const juce::String& label);

// The body of the karaoke window: the video site in a web view with the page bridge, the song
// library, the song's mix and the live scorer. It draws its controls itself: every paint registers
// the clickable hotspots of what it drew, and a press runs the last one under the pointer.
class KaraokeWindow::Content : public juce::Component, public juce::TooltipClient, private juce::Timer
{
public:
    struct Options
    {
        // Where the library and the web view's data live; an invalid folder: nothing is saved.
        juce::File dataFolder, cacheFolder;
        // Without a web view (pictures and tests of what is drawn around it).
        bool withWebView = true;
        juce::File webViewHelper; // default: the helper beside this module
    };

    Content (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel);
    Content (LarimonAudioProcessor& processor, ModernLookAndFeel& lookAndFeel, Options options);
    ~Content() override;

    // The start address: the environment's value when it begins with the video site's root (byte
    // for byte), else the root.
    static juce::String startAddress (const juce::String& environmentValue);
    // Where the page may go: the site and its sign-in pages in the view, other web addresses in
    // the desktop's browser, anything else nowhere.
    static mirel::platform::WebView::Navigation navigationFor (const juce::String& url);
    // navigationFor, and an address for the desktop's browser only when the user started it (a
    // click in the page), at most one a second, and never while the content does not show.
    mirel::platform::WebView::Navigation navigationDecision (const mirel::platform::WebView::NavigationRequest& request);
    // The folder of the library and the web view's data (the application data; invalid without a home).
    static juce::File karaokeDataFolder();
    // What the window's content is made with: the folders above, the default helper.
    static Options defaultOptions();

    //==================================================================== page commands
    void playSong (const juce::String& videoId);
    void seekTo (double seconds);
    void search();
    void sendPageStyle();
    void stopPage();
    // The page calls go through here (a test may listen).
    std::function<void (const juce::String& js)> onPageCall;

    //==================================================================== page events
    void onPcmPacket (const juce::var& payload);
    void onPageState (const juce::var& payload);
    void onSearchResults (const juce::var& payload);

    //==================================================================== song operations
    void setSongKey (KaraokeSong& song, int key);
    void toggleSaved();
    void deleteMarker (int index);
    void editSelectedMarker (double secondsDelta, float valueDelta);
    void applySongMix();
    double songTimeNow() const;
    void audioRouteStatus (juce::String& label, juce::Colour& colour, juce::String& detail) const;
    void markLibraryChanged();
    // A toast when the last save kept an unreadable library file aside.
    void tellFileSetAside();
    // The processor's scoring switch, read under its lock.
    bool scoringEnabled() const;

    //==================================================================== song flow (SongFlow.cpp)
    // A new song in the page; an empty id: the page left the video pages.
    void songChanged (const juce::String& videoId);
    // The song (re)starts for the key analysis.
    void restartSongKey();
    // Fresh sung-note tracking with the song's reference melody.
    void resetSongScoring();
    // A new performance of the current song: fresh tracking, live score and challenge.
    void startFreshScore();
    void challengeRecord();
    karaokescore::RemarkContext singerAndSong() const;
    // The score tick, on every timer tick.
    void showScoreShout();
    void pushOverlayState();
    void sendInactiveOverlayState();
    // True when a result view was opened.
    bool songFinished();
    void playNextInQueue();
    // Holds the song in the page while the result is up; an empty id lets go.
    void holdSong (const juce::String& videoId);
    void publishResult (const juce::String& remark);
    void resultNextSong();
    void resultClosed();
    void singAgain();
    void resultShowNameChanged (bool show);
    // Keeps the sung melody as the song's reference when it is good enough.
    void learnReferenceMelody (const KaraokeSong& song, const karaokescore::SongScore& score, const juce::String& singerName);
    // The song's original key and melody range from what the processor measured (every 15th tick).
    void learnSongKey();
    void learnMelodyRange();
    void syncMelodyRange();
    bool isDefaultSinger() const;
    // The demonstration record and score of the score demo mode.
    static KaraokeSong::ScoreEntry demoRecord();
    static void makeDemoScore (karaokescore::SongScore& score, int liveCombo);

    //==================================================================== drawing kit
    struct Hotspot
    {
        juce::Rectangle<int> bounds;
        std::function<void()> action;
        juce::String tooltip;
    };
    void addHotspot (juce::Rectangle<int> bounds, std::function<void()> action, const juce::String& tooltip = {});
    void paintPanelBackground (juce::Graphics& g, juce::Rectangle<int> area) const;
    // style 0 filled, 1 tinted, 2 neutral.
    void paintTextButton (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& text, juce::Colour colour,
                          int style, std::function<void()> action, bool enabled = true, float fontHeight = 13.5f);
    void paintCheckRow (juce::Graphics& g, juce::Rectangle<int> row, const juce::String& text, bool checked,
                        std::function<void()> action);
    // Draws a chip at the row's left edge and takes its width (and a gap) off the row; false, with
    // nothing drawn and the row unchanged, when it does not fit.
    bool paintChip (juce::Graphics& g, juce::Rectangle<int>& row, const juce::String& text, juce::Colour colour,
                    bool emphasised, int icon = -1) const;
    int paintPageOptions (juce::Graphics& g, juce::Rectangle<int> area);
    void paintEmptyPage (juce::Graphics& g, juce::Rectangle<int> area);
    void buildLibraryTabs (juce::Graphics& g);
    // The count badge of a tab (0 search, 1 queue, 2 saved); empty when the tab shows none.
    juce::String tabBadgeText (int tab);
    // The square icon button of the toolbars.
    void paintIconButton (juce::Graphics& g, juce::Rectangle<int> area, int icon, bool active, std::function<void()> action);
    void styleSearchField();
    // Shows the side panel again after it was hidden (the window's title bar follows).
    void sidePanelShown();

    // One row of the side panel's list, rebuilt at every paint.
    struct LibraryRow
    {
        juce::String videoId, title, channel;
        double duration = 0.0;
        KaraokeSong* song = nullptr;
        int index = 0;
        KaraokeLibrary::QueueEntry entry() const { return { videoId, title, channel, duration }; }
    };
    void paintLibraryRow (juce::Graphics& g, juce::Rectangle<int> area, int viewMode, const LibraryRow& row);
    void paintRowThumbnail (juce::Graphics& g, juce::Rectangle<int> area, float radius, const LibraryRow& row, bool hovered);
    struct RowChip
    {
        juce::String text;
        juce::Colour colour;
        bool emphasised = false;
        int icon = -1;
    };
    // What the row's chip line offers, in order: best score, key, tone, markers (for a song with
    // information), then the duration.
    std::vector<RowChip> rowChips (const LibraryRow& row) const;
    static bool hasSongInformation (const KaraokeSong* song);
    struct RowTexts
    {
        int chips = 0;        // drawn before the first that did not fit
        bool channel = false; // the channel was drawn in the rest of the line
    };
    RowTexts paintRowTexts (juce::Graphics& g, juce::Rectangle<int> area, const LibraryRow& row, bool current);
    void paintRowActions (juce::Graphics& g, juce::Rectangle<int> area, const LibraryRow& row);
    // A 30 px button taken from the right end of area.
    void paintRowButton (juce::Graphics& g, juce::Rectangle<int>& area, int icon, bool active, juce::Colour colour,
                         std::function<void()> action);
    void queueSearchResult (const KaraokeLibrary::QueueEntry& entry, bool queuedAtPaint);
    void toggleResultSaved (const KaraokeLibrary::QueueEntry& entry);

    // Up to eight history entries that match the search box's text.
    juce::StringArray recentSearchSuggestions() const;
    void paintRecentSearches (juce::Graphics& g);
    void updateHover (juce::Point<int> point);
    void updatePageVisibility();
    // A page that could not load: the error card shows over the view until a page loads.
    void pageLoadFailed (const juce::String& url);
    void retryPage();
    void paintPageError (juce::Graphics& g, juce::Rectangle<int> area);
    // The background of a card in the page's place, a block of the height centred in it and its
    // icon; what is left of the block below the icon.
    juce::Rectangle<int> paintCardTop (juce::Graphics& g, juce::Rectangle<int> area, int height, juce::Colour iconColour);
    juce::String pageError; // the address that failed; empty while pages load
    bool loadFailed = false, errorPageComing = false; // the load under way failed; the engine's error page follows

    //==================================================================== song panel
    // The panel under the video, or its collapsed bar.
    void buildSongPanel (juce::Graphics& g, juce::Rectangle<int> bounds);
    void paintCollapsedSongBar (juce::Graphics& g, juce::Rectangle<int> bounds);
    // The page's duration, else the stored one, else 0.
    double songLength();
    double timeAtX (int x);
    float xForTime (double seconds);
    void paintTimeline (juce::Graphics& g, juce::Rectangle<int> area, double length);
    int keyRowWidth (const KaraokeSong* song);
    struct KeyRowTexts
    {
        juce::String key, main, side; // the key chip, the shift chip and its side text
        bool known = false;
        int transpose = 0;
    };
    KeyRowTexts keyRowTexts (const KaraokeSong* song);
    // Takes what it draws off the row's left.
    void paintKeyRow (juce::Graphics& g, juce::Rectangle<int>& row, const KaraokeSong* song, bool enabled);
    juce::String suggestedKeyText();
    void paintSingerChips (juce::Graphics& g, juce::Rectangle<int>& row);

    //==================================================================== recording controls
    juce::String recordButtonText() const;
    int recordControlsWidth() const;
    void paintRecordControls (juce::Graphics& g, juce::Rectangle<int> area);
    void tracksPerTakeMenu (juce::Rectangle<int> area);
    // Its items: disabled while recording, the current choice ticked.
    juce::PopupMenu tracksPerTakeItems();
    // A choice of the menu (1..4; others and choices while recording change nothing).
    void tracksPerTakeChosen (int choice);

    //==================================================================== effect markers
    struct MarkerHit
    {
        int index = -1;
        int part = 0; // 1 body, 2 start edge, 3 end edge
    };
    // The marker under a point of the marker track.
    MarkerHit markerAt (juce::Point<int> point);
    void paintMarkers (juce::Graphics& g, const KaraokeSong& song);
    void pressMarker (MarkerHit hit, int x);
    void dragMarker (int x);
    void releaseMarker();
    void markerMenu (int index);
    void addMarkerMenu (double seconds);
    // The menus' choices; the marker is looked up again by its values.
    void markerMenuChosen (const KaraokeSong::Marker& marker, int choice);
    void addMarkerChosen (double seconds, int choice);
    void markerEditor (juce::Graphics& g, juce::Rectangle<int> row, const KaraokeSong::Marker& marker);
    enum MarkerDragMode
    {
        noDrag = 0,
        bodyDrag = 1,
        startEdgeDrag = 2,
        endEdgeDrag = 3
    };
    MarkerDragMode markerDrag = noDrag;
    int dragIndex = -1, dragPressX = 0;
    KaraokeSong::Marker dragOriginal;
    double dragPressTime = 0.0;
    bool dragMoved = false;

    juce::String getTooltip() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void lookAndFeelChanged() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;

    // The content can be heard: on the desktop and shown (a minimised window still counts).
    bool pageAudible() const;
    // The page sink's feed flags from what the content shows and the page reported.
    void updateSinkFlags();

    LarimonAudioProcessor& processor;
    ModernLookAndFeel& lookAndFeel;
    KaraokeLibrary library;
    KaraokeSongMix songMix;
    karaokescore::LiveScorer liveScorer;
    karaoke::PageFeed feed;
    // The page's own sink, when a sound server answers (else the page's script tap feeds).
    std::unique_ptr<karaoke::PageSink> pageSink;
    juce::TextEditor searchField;

    // The last page report.
    juce::String pageVideoId, pageTitle, pageChannel, tapState, pagePath;
    double songTime = 0.0, songDuration = 0.0;
    bool playing = false, adPlaying = false;
    juce::String currentSongId;
    double lastStateMs = 0.0, songStartMs = 0.0, lastOutsideOpenMs = -1.0e9;
    static constexpr double outsideOpenGapMs = 1000.0;
    juce::String pageId, pageStyleKey;
    bool browsePage = false, endHandled = false, libraryDirty = false, searching = false;
    std::unique_ptr<karaokescore::ScoreResultView> resultView;
    karaokescore::ScoreResult shownResult; // what resultView shows
    juce::String challengeText, challengeLabel;
    int stripTicks = 0, overlayTicks = 0;
    // Score demo mode (the environment's, read once); tests may set it.
    bool demoMode = isScoreDemoMode();
    int saveCountdown = 0, searchRequestId = 0, singersSeen = -1, scoreSettingsSeen = 0;
    int libraryTab = 1, selectedMarker = -1;
    std::vector<KaraokeLibrary::QueueEntry> searchResults;
    static constexpr size_t maxSearchResults = 40;
    double searchSentMs = 0.0;
    // A search without a reply ends after this long (the page may have gone).
    static constexpr double searchGiveUpMs = 20000.0;
    int ticks = 0;

    // Layout of the last resized().
    juce::Rectangle<int> webArea, songPanelBounds, scoreStripBounds, sidePanelBounds, splitterBounds, searchBoxBounds;
    juce::Rectangle<int> markerTrackBounds, timelineBounds, seekBarBounds, listViewport, recentPopupBounds;
    bool pageOptionsOpen = false;
    int listScroll = 0, listMaxScroll = 0;

    std::vector<Hotspot> hotspots;
    juce::Point<int> mousePos { -1, -1 };
    bool sideDragging = false, scrubbing = false, scrubFromTrack = false;
    int pressX = 0;

    // The clock (ms); a test may set its own.
    std::function<double()> nowMs;

    std::unique_ptr<mirel::platform::WebView> webView;
    std::unique_ptr<juce::Component> searchIcon;
    ThumbnailLoader thumbnailLoader { [this] { repaint (sidePanelBounds); } };

    // The 33 ms tick (public for tests, which tick it themselves).
    void timerCallback() override;

private:
    void evaluate (const juce::String& js);
    const ThemePalette& palette() const;
    KaraokeSong* currentSong();
    double knownDuration() const;
    void makeWebView (const Options& options);
    // Puts back what the song changed in the processor and saves a changed library.
    void releaseSong();
    void init (const Options& options);

public:
    bool searchBoxFocused = false;

private:
    JUCE_DECLARE_NON_COPYABLE (Content)
};

// The karaoke content's side panel without a web view (page calls are recorded): searching and
// the page's replies, the list's rows and their buttons, the recent searches, tabs and scrolling.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/PageCalls.h"
#include "karaoke/SongScore.h"
#include "KeyNames.h"
#include "I18n.h"
#include "PluginProcessor.h"

#include "support/InstalledLookAndFeel.h"
#include "support/KaraokeContentTestBase.h"
#include "support/ScreenInput.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/XServerWithoutWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// juce::String reads a plain char pointer as ASCII, so the accented literals of the tests have to
// be decoded as UTF-8 explicitly.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// One search result in the shape the page sends. Title and channel are built from the id, so a
// test can tell which result ended up in the queue or among the songs: "vid2" must bring "Title
// vid2" and "Channel vid2".
juce::var item (const juce::String& id, double duration = 200.0)
{
    // The var returned below holds a counted reference to the object, so nothing here deletes it.
    auto* o = new juce::DynamicObject();
    o->setProperty ("videoId", id);
    o->setProperty ("title", "Title " + id);
    o->setProperty ("channel", "Channel " + id);
    o->setProperty ("dur", duration);
    return juce::var (o);
}

// A whole answer from the page: reply (1, 3, "old") carries old0, old1 and old2. The content takes
// an answer only when reqId is the id of its latest search. A fresh content numbers its searches
// from 1, which is why the tests can pass plain 1, 2, 3.
juce::var reply (int reqId, int count, const juce::String& prefix = "vid")
{
    juce::Array<juce::var> items;
    for (int i = 0; i < count; ++i)
        items.add (item (prefix + juce::String (i)));
    auto* o = new juce::DynamicObject();
    o->setProperty ("reqId", reqId);
    o->setProperty ("items", items);
    return juce::var (o);
}

struct LibraryPanelTest : mireltest::KaraokeContentTestBase
{
    LibraryPanelTest() : KaraokeContentTestBase (xserver, "karaoke-panel") {}

    void SetUp() override
    {
        KaraokeContentTestBase::SetUp();
        // A skip in the base leaves only the base's SetUp, so it has to be asked for here before
        // content is touched.
        if (IsSkipped())
            return;
        content->pagePath = "/watch";
        // View 1 is the thumbnails view, the one whose row height and gap rowArea() assumes.
        content->library.listView = 1;
    }

    void TearDown() override
    {
        // Some tests put the content on the desktop. It is taken off before the base cleans up,
        // and the null check covers a test that was skipped before any content was made.
        if (content != nullptr && content->isOnDesktop())
            content->removeFromDesktop();
        KaraokeContentTestBase::TearDown();
    }

    // Painting is also what records the clickable areas, the viewport, the popup's bounds and the
    // scroll limit. A test therefore paints after changing the state and before it clicks, and the
    // pixels themselves are thrown away.
    void paintOnce()
    {
        juce::Image image (juce::Image::ARGB, content->getWidth(), content->getHeight(), true);
        juce::Graphics g (image);
        content->paint (g);
    }

    void click (juce::Point<int> p)
    {
        // No real pointer moves here, so the position the content remembers is set by hand to
        // agree with the press and release that follow.
        content->mousePos = p;
        content->mouseDown (mireltest::mouseAt (*content, p));
        content->mouseUp (mireltest::mouseAt (*content, p));
    }

    // Row k of the list in the thumbnails view (rows of 80 px, 4 apart).
    juce::Rectangle<int> rowArea (int k) const
    {
        // The scroll offset is taken off the top, so a row keeps its index while the list moves:
        // with listScroll at 100, row 2 starts 168 - 100 = 68 px below the viewport's top.
        const auto v = content->listViewport;
        return { v.getX(), v.getY() - content->listScroll + k * 84, v.getWidth(), 80 };
    }
    // Sixty pixels from the left edge rather than the true centre, which stays clear of the
    // buttons at the right end.
    juce::Point<int> rowMiddle (int k) const { return rowArea (k).getCentre().withX (rowArea (k).getX() + 60); }
    // The row's buttons from the right: 0 the rightmost.
    juce::Point<int> rowButton (int k, int fromRight) const
    {
        // The buttons are 34 px apart. Button 0 is hit 38 - 15 = 23 px from the row's right edge
        // and button 1 at 57 px.
        const auto r = rowArea (k);
        return { r.getRight() - 38 - 34 * fromRight + 15, r.getY() + 25 };
    }

    int searchCalls() const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.contains ("__mirel.search(") ? 1 : 0;
        return n;
    }

    void typeAndSearch (const juce::String& text)
    {
        // The text is set without telling the field's listeners, so only the explicit search()
        // below can cause a page call.
        content->searchField.setText (text, juce::dontSendNotification);
        content->search();
    }

    KaraokeLibrary& library() { return content->library; }

};
} // namespace

TEST_F (LibraryPanelTest, SearchSendsTheQueryAndKeepsWhatWasTyped)
{
    struct Case
    {
        const char* typed;
        const char* query; // nullptr: nothing is sent
        const char* history;
    };
    // The word "karaoke" is added unless the text already has it in upper or lower case. The
    // accented "Karaoké" does not count as having it, so that query gets the word as well. The
    // history keeps the trimmed text as typed, without the added word.
    const Case cases[] = {
        { "mua", "mua karaoke", "mua" },
        { "  Karaoke hits ", "Karaoke hits", "Karaoke hits" },
        { "KARAOKE", "KARAOKE", "KARAOKE" },
        { "song Karaoké", "song Karaoké karaoke", "song Karaoké" },
        { "   ", nullptr, "song Karaoké" },
        { "", nullptr, "song Karaoké" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        calls.clear();
        // Read again for each case, because all cases share one content and every search that is
        // sent raises the id by one.
        const int before = content->searchRequestId;
        const auto historyBefore = library().searchHistory;
        typeAndSearch (utf8 (c.typed));
        if (c.query == nullptr)
        {
            EXPECT_TRUE (calls.isEmpty());
            EXPECT_EQ (content->searchRequestId, before);
            EXPECT_EQ (library().searchHistory, historyBefore);
            continue;
        }
        ASSERT_EQ (calls.size(), 1);
        EXPECT_EQ (calls[0], karaoke::pageCalls::search (utf8 (c.query), before + 1));
        EXPECT_EQ (library().searchHistory[0], utf8 (c.history));
        EXPECT_TRUE (content->searching);
        EXPECT_EQ (content->libraryTab, 0);
        EXPECT_TRUE (content->libraryDirty);
    }

    // Without a web view nor a listener there is no page to ask: nothing, not even the history.
    content->onPageCall = nullptr;
    const auto history = library().searchHistory;
    const int before = content->searchRequestId;
    // The id must stay as it was too: a raised id would wait for an answer to a question that was
    // never put.
    typeAndSearch ("another");
    EXPECT_EQ (content->searchRequestId, before);
    EXPECT_EQ (library().searchHistory, history);
}

TEST_F (LibraryPanelTest, OnlyTheLatestSearchIsAnsweredAndEarlierResultsStayMeanwhile)
{
    typeAndSearch ("first");
    content->onSearchResults (reply (1, 3, "old"));
    ASSERT_EQ (content->searchResults.size(), 3u);
    EXPECT_FALSE (content->searching);

    typeAndSearch ("second");
    typeAndSearch ("third");
    // Search 3 is pending when the answer to search 2 arrives. Its five items must not replace the
    // three old ones, nor end the waiting.
    content->onSearchResults (reply (2, 5));
    EXPECT_TRUE (content->searching) << "the reply to an older search is dropped";
    ASSERT_EQ (content->searchResults.size(), 3u);
    paintOnce();
    click (rowMiddle (1));
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::play ("old1")) << "earlier results stay clickable";

    // Forty-five items are offered and the first forty are kept.
    content->onSearchResults (reply (3, 45));
    EXPECT_FALSE (content->searching);
    EXPECT_EQ (content->searchResults.size(), 40u);
    EXPECT_EQ (content->searchResults[0].videoId, "vid0");
    EXPECT_EQ (content->searchResults[0].duration, 200.0);

    // A broken reply leaves the search tab empty.
    typeAndSearch ("fourth");
    // The id is right and only the list is malformed, so this goes through the accepting path: the
    // answer counts, and the earlier results are replaced by none.
    auto* broken = new juce::DynamicObject();
    broken->setProperty ("reqId", 4);
    broken->setProperty ("items", "not a list");
    content->onSearchResults (juce::var (broken));
    EXPECT_TRUE (content->searchResults.empty());
}

TEST_F (LibraryPanelTest, ASearchWithoutReplyEndsOnANewPageOrAfterTwentySeconds)
{
    auto state = [] (const juce::String& page) {
        auto* o = new juce::DynamicObject();
        o->setProperty ("page", page);
        o->setProperty ("path", "/results");
        return juce::var (o);
    };
    // The first report makes p1 the known page, so that the same report during the search below is
    // no change of page.
    content->onPageState (state ("p1"));
    typeAndSearch ("first");
    content->onSearchResults (reply (1, 2));

    typeAndSearch ("reloaded");
    content->onPageState (state ("p1"));
    EXPECT_TRUE (content->searching) << "the same page may still answer";
    // The page that was asked is gone with p2 and can't answer any more. The search ends, but the
    // results of the one before stay listed.
    content->onPageState (state ("p2"));
    EXPECT_FALSE (content->searching);
    EXPECT_EQ (content->searchResults.size(), 2u);

    // A reload while a result is up, the page now on another video: the rest of that report waits
    // for the result to close, the search still ends.
    content->currentSongId = "songA";
    // While a result view exists, the report's song and page id are held back. Because pageId
    // stays at p2, the next report from p3 still counts as a new page once the result has closed.
    content->resultView = std::make_unique<karaokescore::ScoreResultView> (lf, content->liveScorer, karaokescore::ScoreResult {});
    typeAndSearch ("during a result");
    content->onPageState (pageReport ("songB", "p3"));
    EXPECT_FALSE (content->searching);
    EXPECT_EQ (content->currentSongId, "songA");
    EXPECT_EQ (content->pageId, "p2");
    content->resultView.reset();

    typeAndSearch ("unanswered");
    // The test moves the clock itself: one millisecond short of the limit the search is still on,
    // and at exactly the limit the timer ends it.
    now += KaraokeWindow::Content::searchGiveUpMs - 1.0;
    content->timerCallback();
    EXPECT_TRUE (content->searching);
    now += 1.0;
    content->timerCallback();
    EXPECT_FALSE (content->searching);
    EXPECT_EQ (content->searchResults.size(), 2u);
    // Its reply, when it comes after all, is still taken.
    content->onSearchResults (reply (content->searchRequestId, 4));
    EXPECT_EQ (content->searchResults.size(), 4u);
}

TEST_F (LibraryPanelTest, AHiddenPanelOpensOnTheSearchTab)
{
    library().sideHidden = true;
    content->libraryTab = 2;
    // The flag alone moves nothing; resized() lays the content out again and empties the panel's
    // bounds.
    content->resized();
    ASSERT_TRUE (content->sidePanelBounds.isEmpty());
    typeAndSearch ("mua");
    EXPECT_FALSE (library().sideHidden);
    EXPECT_EQ (content->libraryTab, 0);
    EXPECT_FALSE (content->sidePanelBounds.isEmpty());

    // The panel is hidden again while the search is pending, on another tab this time. The
    // arriving answer has to open it just as the search itself did.
    library().sideHidden = true;
    content->libraryTab = 1;
    content->resized();
    content->onSearchResults (reply (content->searchRequestId, 2));
    EXPECT_FALSE (library().sideHidden);
    EXPECT_EQ (content->libraryTab, 0);
}

TEST_F (LibraryPanelTest, QueueRowsPlayAndLeaveTheQueue)
{
    // The fields are id, title, channel and duration in seconds.
    library().queue = { { "q0", "Q0", "C", 100.0 }, { "q1", "Q1", "C", 100.0 }, { "q2", "Q2", "C", 100.0 } };
    content->libraryTab = 1;
    paintOnce();
    // Playing a queued row also takes it out: q0 and q2 are left, so q2 moves up to index 1.
    click (rowMiddle (1));
    ASSERT_EQ (library().queue.size(), 2u);
    EXPECT_EQ (library().queue[1].videoId, "q2");
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::play ("q1"));

    // Painted with three rows; the queue shrinks before the click on the third.
    paintOnce();
    // The last paint recorded rows for q0 and q2. With the queue cut to q0 alone, index 1 of the
    // recorded row lies past the end and may not be used to erase, while the row's own id can
    // still be played.
    library().queue.resize (1);
    click (rowMiddle (1));
    EXPECT_EQ (library().queue.size(), 1u) << "an index that vanished removes nothing";
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::play ("q2")) << "and the row still plays";

    // The cross removes without playing.
    calls.clear();
    paintOnce();
    click (rowButton (0, 0));
    EXPECT_TRUE (library().queue.empty());
    EXPECT_TRUE (calls.isEmpty());
}

TEST_F (LibraryPanelTest, SearchResultButtonsLineUpAndKeep)
{
    typeAndSearch ("mua");
    content->onSearchResults (reply (1, 3));
    // vid1 is queued beforehand, so row 1 shows the check mark while rows 0 and 2 can still be
    // added.
    library().queue = { { "vid1", "Title vid1", "Channel vid1", 200.0 } };
    calls.clear();
    paintOnce();

    click (rowButton (1, 0));
    EXPECT_EQ (library().queue.size(), 1u) << "a queued result's check mark adds nothing";
    click (rowButton (0, 0));
    ASSERT_EQ (library().queue.size(), 2u);
    EXPECT_EQ (library().queue[1].videoId, "vid0");
    EXPECT_EQ (library().queue[1].duration, 200.0);
    EXPECT_TRUE (calls.isEmpty()) << "buttons do not play the row";

    ASSERT_EQ (library().findSong ("vid2"), nullptr);
    // The second button from the right saves the song. vid2 was unknown until now, so the click
    // has to create its record from the row's title, channel and duration.
    click (rowButton (2, 1));
    auto* song = library().findSong ("vid2");
    ASSERT_NE (song, nullptr);
    EXPECT_TRUE (song->saved);
    EXPECT_EQ (song->title, "Title vid2");
    EXPECT_EQ (song->channel, "Channel vid2");
    EXPECT_EQ (song->duration, 200.0);
    EXPECT_GT (song->savedAt, 0);
    // The same button on a saved song takes the mark off again. The record itself stays, which is
    // why findSong() can be followed without a null check below.
    paintOnce();
    click (rowButton (2, 1));
    EXPECT_FALSE (library().findSong ("vid2")->saved);
}

TEST_F (LibraryPanelTest, UnsavingFromTheSavedTabKeepsTheSongsSettings)
{
    const KaraokeLibrary::QueueEntry entry { "kept", "Kept", "C", 180.0 };
    auto& song = library().songFor (entry);
    library().setSaved (entry, true);
    // Everything a singer can have stored for the song is given a value that differs from an empty
    // record, so a record that was erased and made anew would show.
    song.originalKey = 4;
    song.transpose = 3;
    song.markers.push_back ({ 12.0, 0, 2.0f });
    song.scores.push_back ({ "", "Me", 91.0f, 5, 1 });
    content->libraryTab = 2;
    paintOnce();
    // In the saved tab the rightmost button is the one that unsaves. It only clears the saved
    // flag: the song leaves savedSongs() but its key, transposition, markers and scores remain.
    click (rowButton (0, 0));
    auto* after = library().findSong ("kept");
    ASSERT_NE (after, nullptr);
    EXPECT_FALSE (after->saved);
    EXPECT_EQ (after->originalKey, 4);
    EXPECT_EQ (after->transpose, 3);
    EXPECT_EQ (after->markers.size(), 1u);
    EXPECT_EQ (after->scores.size(), 1u);
    EXPECT_TRUE (library().savedSongs().empty());
}

TEST_F (LibraryPanelTest, RowsArePaintedOnlyInTheViewportAndScrollByTheWheel)
{
    typeAndSearch ("many");
    content->onSearchResults (reply (1, 40));
    paintOnce();
    const auto viewport = content->listViewport;
    // Forty rows with a gap after each but the last: 40 * 84 - 4 = 3356 px.
    const int total = 40 * 84 - 4;
    EXPECT_EQ (content->listMaxScroll, total - viewport.getHeight());

    int rowHotspots = 0;
    // A row's area is as wide as the viewport, which tells it from the narrower areas of the
    // buttons. It must also lie wholly inside, so a row cut by the lower edge counts only if its
    // area was clipped.
    for (const auto& h : content->hotspots)
        if (viewport.contains (h.bounds) && h.bounds.getWidth() == viewport.getWidth())
            ++rowHotspots;
    // In a viewport 450 px high, 450 / 84 = 5 whole steps fit and a sixth row starts at 420,
    // showing its top 30 px. Rows further down get no area at all.
    EXPECT_EQ (rowHotspots, viewport.getHeight() / 84 + 1);

    juce::MouseWheelDetails wheel {};
    // One full notch downwards moves the list by 240 px.
    wheel.deltaY = -1.0f;
    content->mouseWheelMove (mireltest::mouseAt (*content, viewport.getCentre()), wheel);
    EXPECT_EQ (content->listScroll, 240);
    content->mouseWheelMove (mireltest::mouseAt (*content, viewport.getTopLeft().translated (0, -20)), wheel);
    EXPECT_EQ (content->listScroll, 240) << "only over the list";

    // A shorter list is scrolled up by the next paint; switching tab goes to the top.
    content->listScroll = content->listMaxScroll;
    content->onSearchResults (reply (1, 40));
    // Eight rows need 8 * 84 - 4 = 668 px, so the limit drops, and the offset set next lies far
    // beyond it. Only the paint works out the new limit and pulls the offset back to it.
    content->searchResults.resize (8);
    content->listScroll = 5000;
    paintOnce();
    EXPECT_EQ (content->listScroll, content->listMaxScroll);
    content->listScroll = 100;
    // The tabs share a strip 38 px high that starts 60 px below the panel's top. The middle of the
    // strip belongs to the middle tab, the queue.
    const auto tabs = juce::Rectangle<int> (viewport.getX(), content->sidePanelBounds.getY() + 60, viewport.getWidth(), 38);
    click ({ tabs.getX() + tabs.getWidth() / 2, tabs.getCentreY() });
    EXPECT_EQ (content->libraryTab, 1);
    EXPECT_EQ (content->listScroll, 0);
}

TEST_F (LibraryPanelTest, ToolbarButtonsSetTheViewAndScrollToTheTop)
{
    // This repeats the panel's layout: the toolbar starts 12 + 48 + 38 + 8 = 106 px below the top,
    // right under the tabs, with a 14 px margin at each side.
    const auto bar = [this] {
        const auto p = content->sidePanelBounds;
        return juce::Rectangle<int> (p.getX() + 14, p.getY() + 12 + 48 + 38 + 8, p.getWidth() - 28, 28);
    };
    struct Case
    {
        int fromRight; // 28 px buttons: 0 page options, then cards, thumbnails, list
        int listView;
        bool pageOptions;
    };
    // The order matters, because the view is carried from one case to the next. The page options
    // button leaves the view alone, so the last case finds the thumbnails that the one before it
    // chose.
    for (const auto& c : { Case { 3, 0, false }, Case { 1, 2, false }, Case { 2, 1, false }, Case { 0, 1, true } })
    {
        paintOnce();
        // Set after the paint, which limits the offset to the length of the list. Otherwise the
        // click could find it at 0 already and prove nothing.
        content->listScroll = 50;
        // Button 0 ends at the bar's right edge, button 1 ends 38 px further left and the others
        // follow every 32 px: button 3 ends at 38 + 64 = 102. Going 14 px left of that hits the
        // middle of a 28 px button.
        const int right = bar().getRight() - (c.fromRight == 0 ? 0 : 38 + 32 * (c.fromRight - 1));
        click ({ right - 14, bar().getCentreY() });
        EXPECT_EQ (library().listView, c.listView) << c.fromRight;
        EXPECT_EQ (content->pageOptionsOpen, c.pageOptions) << c.fromRight;
        EXPECT_EQ (content->listScroll, 0) << c.fromRight;
    }
}

TEST_F (LibraryPanelTest, RecentSearchSuggestionsMatchIgnoringCase)
{
    struct Case
    {
        std::vector<const char*> history; // newest first
        const char* typed;
        std::vector<const char*> offered;
    };
    // The typed text is trimmed and looked for anywhere in an entry, ignoring case beyond ASCII
    // too (Ư and ư). An entry equal to it is left out, as it would offer what is already typed. An
    // empty field offers the newest entries, eight at most.
    const Case cases[] = {
        { { "MƯA", "cơn MƯA ngang qua" }, "mưa", { "cơn MƯA ngang qua" } },
        { { "Hello", "hello world", "other" }, " HELLO ", { "hello world" } },
        { { "a", "b" }, "", { "a", "b" } },
        { { "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12" }, "",
          { "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8" } },
        { { "x" }, "y", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        library().searchHistory.clear();
        for (auto* h : c.history)
            library().searchHistory.add (utf8 (h));
        content->searchField.setText (utf8 (c.typed), juce::dontSendNotification);
        juce::StringArray expected;
        for (auto* o : c.offered)
            expected.add (utf8 (o));
        EXPECT_EQ (content->recentSearchSuggestions(), expected);
    }
}

TEST_F (LibraryPanelTest, RecentSearchesPopupRemovesClearsAndShieldsWhatIsUnder)
{
    content->setVisible (true);
    // A component can hold the keyboard focus only inside a window on the desktop, and the popup
    // depends on the search field having it.
    content->addToDesktop (0);
    content->searchField.grabKeyboardFocus();
    if (! content->searchField.hasKeyboardFocus (true))
        GTEST_SKIP() << "the display gives no keyboard focus";
    library().searchHistory = juce::StringArray { "one", "two" };
    paintOnce();
    const auto popup = content->recentPopupBounds;
    // Two rows of 32 px, the 30 px header and a 3 px margin above and below.
    ASSERT_EQ (popup.getHeight(), 2 * 32 + 36);

    // Header text and margins reach nothing underneath (the tabs lie there).
    const int tab = content->libraryTab;
    // One point on the header's text, one in the left margin beside the rows and one in the lower
    // margin.
    for (const auto p : { popup.getTopLeft().translated (20, 15), popup.getTopLeft().translated (3, 50),
                          popup.getBottomLeft().translated (40, -2) })
    {
        click (p);
        EXPECT_EQ (content->libraryTab, tab) << p.toString();
        EXPECT_EQ (library().searchHistory.size(), 2) << p.toString();
    }

    // The remove button works before the cross is drawn (the pointer was elsewhere at paint).
    content->mousePos = { 0, 0 };
    paintOnce();
    // The rows are inset by 10 px at each side and the remove button's middle is 14 px from the
    // row's right end, so 24 px from the popup's edge. The first row's middle lies below the
    // margin, the header and half a row: 3 + 30 + 16 = 49 px.
    const int removeX = popup.getX() + 10 + (popup.getWidth() - 20) - 14;
    const int firstRowY = popup.getY() + 3 + 30 + 16;
    click ({ removeX, firstRowY });
    EXPECT_EQ (library().searchHistory, juce::StringArray { "two" });
    EXPECT_TRUE (content->searchField.hasKeyboardFocus (true));

    // Removing the last one keeps the focus; the popup has nothing to show.
    paintOnce();
    // The remaining entry has moved up into the first row, so the same point removes it.
    click ({ removeX, firstRowY });
    EXPECT_TRUE (library().searchHistory.isEmpty());
    EXPECT_TRUE (content->searchField.hasKeyboardFocus (true));
    paintOnce();
    EXPECT_TRUE (content->recentPopupBounds.isEmpty());

    // A click on an entry searches for it.
    library().searchHistory = juce::StringArray { "again", "older" };
    paintOnce();
    // With two entries again the popup is back in its earlier place, so the old bounds still
    // serve; 32 px below the first row is "older". Searching for it moves it to the front of the
    // history.
    click ({ popup.getX() + 60, firstRowY + 32 });
    EXPECT_EQ (library().searchHistory[0], "older");
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::search ("older karaoke", content->searchRequestId));

    // "Clear all" empties the history.
    library().searchHistory = juce::StringArray { "x", "y" };
    // An empty field matches both entries, and the focus is taken again so that the popup is there
    // to be painted.
    content->searchField.setText ({}, juce::dontSendNotification);
    content->searchField.grabKeyboardFocus();
    paintOnce();
    click ({ content->recentPopupBounds.getRight() - 20, content->recentPopupBounds.getY() + 18 });
    EXPECT_TRUE (library().searchHistory.isEmpty());
}

TEST_F (LibraryPanelTest, RowChipsComeInOrderAndStopAtTheFirstThatDoesNotFit)
{
    // The rows below only point at these songs, so they are declared first and live until the end
    // of the test.
    KaraokeSong informed;
    informed.saved = true;
    informed.originalKey = 9;
    informed.transpose = 3;
    informed.markers = { { 10.0, 0, 1.0f }, { 20.0, 2, 5.0f } };
    informed.scores = { { "", "A", 80.0f, 3, 1 }, { "", "B", 91.6f, 5, 2 }, { "", "C", 91.6f, 4, 3 } };
    KaraokeSong unsavedWithKey;
    unsavedWithKey.originalKey = 4;
    KaraokeSong keyed;
    keyed.saved = true;
    keyed.originalKey = 2;

    using Row = KaraokeWindow::Content::LibraryRow;
    struct Case
    {
        const char* name;
        Row row;
        juce::StringArray texts;
    };
    // The key shown is the one sung in: 9 + 3 = 12 wraps to 0. Three half steps read as +1.5
    // tones. The best score, 91.6, is rounded to 92, and of the two equal ones the first gives the
    // grade. 245 seconds become 4:05, and a duration of 0 gives no chip.
    const Case cases[] = {
        { "everything", { "a", "T", "C", 245.0, &informed, 0 },
          { karaokescore::gradeName (5) + " 92", effectchoices::keyName (0, 0), TRANS ("Tone") + " +1.5",
            TRANS ("%n% markers").replace ("%n%", "2"), "4:05" } },
        { "a key alone is no information", { "b", "T", "C", 62.0, &unsavedWithKey, 0 }, { "1:02" } },
        { "saved with a key", { "c", "T", "C", 0.0, &keyed, 0 }, { effectchoices::keyName (2, 0) } },
        { "unknown song without duration", { "d", "T", "C", 0.0, nullptr, 0 }, {} },
    };
    for (const auto& c : cases)
    {
        juce::StringArray texts;
        for (const auto& chip : content->rowChips (c.row))
            texts.add (chip.text);
        EXPECT_EQ (texts, c.texts) << c.name;
    }

    // Widths in the chip font: the first chip and a pixel less than the second leave the
    // duration (narrower than the second) undrawn too.
    const juce::Font font (11.5f, juce::Font::bold);
    // This has to follow the painting code's own measure: the text rounded up to whole pixels plus
    // 14 px, or plus 32 px for a chip with an icon.
    const auto chipWidth = [&] (const juce::String& text, bool icon) {
        return (int) std::ceil (font.getStringWidthFloat (text)) + (icon ? 32 : 14);
    };
    const Row full { "a", "T", "C", 245.0, &informed, 0 };
    const int first = chipWidth (cases[0].texts[0], true) + 5, second = chipWidth (cases[0].texts[1], false);
    // Needed for the case of one chip below: if the duration were not narrower, its absence would
    // not show that drawing stops at the first chip that does not fit.
    ASSERT_LT (chipWidth ("4:05", false), second);
    juce::Image image (juce::Image::ARGB, 600, 100, true);
    juce::Graphics g (image);
    struct Fit
    {
        int width;
        int chips;
    };
    // The variable first includes the 5 px gap after the chip, so first - 6 is one pixel less than
    // the chip alone. The second chip is missing at one pixel short and drawn at the exact width.
    for (const auto& f : { Fit { first - 6, 0 }, Fit { first + second - 1, 1 }, Fit { first + second, 2 }, Fit { 600, 5 } })
        EXPECT_EQ (content->paintRowTexts (g, { 0, 0, f.width, 60 }, full, false).chips, f.chips) << f.width;

    // The channel needs more than 40 px left on the line, and no song information.
    const Row plain { "e", "T", "Chan", 0.0, nullptr, 0 };
    EXPECT_TRUE (content->paintRowTexts (g, { 0, 0, 41, 60 }, plain, false).channel);
    EXPECT_FALSE (content->paintRowTexts (g, { 0, 0, 40, 60 }, plain, false).channel);
    const Row withDuration { "e", "T", "Chan", 62.0, nullptr, 0 };
    // The duration chip and its gap are used up first, and the limit of 40 px applies to what is
    // left of the line.
    const int afterDuration = chipWidth ("1:02", false) + 5;
    EXPECT_TRUE (content->paintRowTexts (g, { 0, 0, afterDuration + 41, 60 }, withDuration, false).channel);
    EXPECT_FALSE (content->paintRowTexts (g, { 0, 0, afterDuration + 40, 60 }, withDuration, false).channel);
    // Even 600 px do not bring the channel back here: the key chip is song information, and that
    // alone keeps it out.
    const Row savedRow { "c", "T", "Chan", 0.0, &keyed, 0 };
    EXPECT_FALSE (content->paintRowTexts (g, { 0, 0, 600, 60 }, savedRow, false).channel);
}

TEST_F (LibraryPanelTest, TabBadgesCountAndTheSearchTabShowsOneOnlyWithResultsOrASearch)
{
    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* search;
        const char* queue;
        const char* saved;
    };
    // The steps build on each other: each change is applied to the state the one before left, so
    // the queued and the saved song still count in the last step, whose search is the second and
    // has id 2.
    const Step steps[] = {
        { "empty", [] {}, "", "0", "0" },
        { "searching", [&] { typeAndSearch ("mua"); }, "...", "0", "0" },
        { "answered", [&] { content->onSearchResults (reply (1, 3)); }, "3", "0", "0" },
        { "queued and saved", [&] {
              library().queue.push_back ({ "q", "Q", "C", 1.0 });
              library().setSaved ({ "s", "S", "C", 1.0 }, true);
          }, "3", "1", "1" },
        { "empty answer", [&] {
              typeAndSearch ("none");
              content->onSearchResults (reply (2, 0));
          }, "", "1", "1" },
    };
    for (const auto& s : steps)
    {
        s.change();
        // The search tab shows dots while it waits and nothing when it has no results, whereas the
        // other two show a plain 0.
        EXPECT_EQ (content->tabBadgeText (0), s.search) << s.what;
        EXPECT_EQ (content->tabBadgeText (1), s.queue) << s.what;
        EXPECT_EQ (content->tabBadgeText (2), s.saved) << s.what;
    }
}

// With the real pointer and keys in a desktop window: the popup opens with the focus, its remove
// button keeps it, typing and Return search, and a click on a queued song plays it.
TEST_F (LibraryPanelTest, PointerAndKeysInAWindow)
{
    library().searchHistory = juce::StringArray { "one", "two" };
    library().queue = { { "queued0", "Q0", "C", 100.0 }, { "queued1", "Q1", "C", 100.0 } };
    content->libraryTab = 1;
    content->setSize (1000, 700);
    mireltest::InputWindow window (1020, 720);
    window.place (*content);
    ASSERT_TRUE (window.waitUntilShown());

    ASSERT_TRUE (mireltest::clickAt (xserver, window, *content, content->searchBoxBounds.getCentre()));
    // The popup's bounds are filled in by a paint of the real window, so the message loop has to
    // run until that has happened.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! content->recentPopupBounds.isEmpty(); }));
    const auto popup = content->recentPopupBounds;
    ASSERT_TRUE (mireltest::clickAt (xserver, window, *content, { popup.getRight() - 24, popup.getY() + 3 + 30 + 16 }));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library().searchHistory.size() == 1; }));
    EXPECT_TRUE (content->searchField.hasKeyboardFocus (true));

    // The X key codes of Latin letters equal their ASCII values. The casts give the list one
    // element type, that of the key parameter.
    for (const unsigned long key : { (unsigned long) 'm', (unsigned long) 'u', (unsigned long) 'a' })
        ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, key));
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, 0xff0d)); // Return
    ASSERT_FALSE (calls.isEmpty());
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::search ("mua karaoke", 1));
    EXPECT_EQ (library().searchHistory[0], "mua");
    EXPECT_FALSE (content->searchField.hasKeyboardFocus (true));

    // The search switched to its own tab, so the queue is chosen again, and the paint records its
    // rows before the pointer goes there.
    content->libraryTab = 1;
    paintOnce();
    ASSERT_TRUE (mireltest::clickAt (xserver, window, *content, rowMiddle (0)));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return library().queue.size() == 1; }));
    EXPECT_EQ (calls[calls.size() - 1], karaoke::pageCalls::play ("queued0"));
}

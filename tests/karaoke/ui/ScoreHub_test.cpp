// The score hub's menu, overlay server, OBS link, score window and remarks file, on a real
// processor, a private display and the file-manager stub.
#include "karaoke/ui/ScoreHub.h"

#include "FileManagerStub.h"
#include "OverlayClient.h"
#include "ProcessorHarness.h"
#include "ScoredSongs.h"
#include "ScopedEnvironmentVariable.h"
#include "TempFolder.h"
#include "karaoke/Remarks.h"
#include "karaoke/ScoreThemes.h"
#include "karaoke/ui/FloatingScoreWindow.h"
#include "karaoke/ui/ScorePopoutWindow.h"
#include "karaoke/ui/ScoreResultView.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MenuWindows.h"
#include "support/MessagePump.h"
#include "support/XServerWithWindowManager.h"
#include "ui/StudioToast.h"

#include <gtest/gtest.h>

namespace
{
using karaokescore::ScoreHub;

struct Toast
{
    juce::String title, message;
};

Toast lastToast()
{
    auto& state = StudioToast::state();
    const juce::ScopedLock sl (state.lock);
    return { state.current.title, state.current.message };
}

// A user theme folder with its page and, when given, its size.
juce::File makeUserTheme (const juce::String& id, int width = 0, int height = 0)
{
    const auto folder = karaoke::scoreThemesFolder().getChildFile (id);
    folder.createDirectory();
    folder.getChildFile ("index.html").replaceWithText ("<!doctype html><title>" + id + "</title>");
    if (width > 0)
        folder.getChildFile ("theme.json")
            .replaceWithText ("{\"name\": \"" + id + "\", \"width\": " + juce::String (width) + ", \"height\": "
                              + juce::String (height) + "}");
    return folder;
}

class ScoreHubTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        InstalledLookAndFeel::SetUp();
        karaoke::scoreThemesFolder().deleteRecursively();
        karaokescore::remarksFile().deleteFile();
        processor = ProcessorHarness::make();
        i18n::applyTranslation (true); // the processor loaded the default language
        // A run of ten free ports of this test's own (the server tries the given one and nine after).
        {
            auto held = mireltest::holdPortRun (karaoke::ScoreOverlayServer::portsTried, basePort);
        }
        ASSERT_GT (basePort, 0);
        auto s = processor->scoreSettings;
        s.overlayPort = basePort;
        processor->setScoreSettings (s);
        window.setBounds (100, 100, 600, 400);
    }

    void TearDown() override
    {
        hub.reset();
        if (processor != nullptr)
            processor->scoreOverlay.stop();
        processor.reset();
        karaoke::scoreThemesFolder().deleteRecursively();
        karaokescore::remarksFile().deleteFile();
        InstalledLookAndFeel::TearDown();
    }

    ScoreHub& makeHub()
    {
        hub = std::make_unique<ScoreHub> (*processor, lf, window);
        return *hub;
    }

    ScoreSettings settings() const { return processor->scoreSettings; }

    // The ticks of the menu, by item id.
    std::map<int, bool> ticks()
    {
        std::map<int, bool> t;
        auto menu = hub->buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                t[it.getItem().itemID] = it.getItem().isTicked;
        return t;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    juce::Component window;
    std::unique_ptr<ScoreHub> hub;
    int basePort = 0;
};

TEST_F (ScoreHubTest, EachMenuItemChangesItsSettingAndItsTick)
{
    makeUserTheme ("mine", 1920, 1080);
    auto& h = makeHub();
    const auto& styles = h.liveScorer.remarks.styles;
    ASSERT_GE (styles.size(), 2u);
    const auto themes = karaoke::listUserScoreThemes();
    ASSERT_EQ (themes.back().id, "mine");
    const int mineItem = ScoreHub::themeFirst + (int) themes.size() - 1;

    size_t otherStyle = 0;
    while (otherStyle < styles.size() && styles[otherStyle].id == settings().style)
        ++otherStyle;
    ASSERT_LT (otherStyle, styles.size());
    const auto otherId = styles[otherStyle].id;

    struct Case
    {
        int item;
        std::function<bool (const ScoreSettings&)> holds;
        bool ticked; // the item's tick afterwards
        const char* what;
    };
    const std::vector<Case> cases = {
        { ScoreHub::scoreMySinging, [] (const ScoreSettings& s) { return s.enabled; }, true, "scoring on" },
        { ScoreHub::styleFirst + (int) otherStyle, [&] (const ScoreSettings& s) { return s.style == otherId; }, true,
          "another style" },
        { ScoreHub::strictnessFirst + 2, [] (const ScoreSettings& s) { return s.strictness == 2; }, true, "strict" },
        { ScoreHub::strictnessFirst, [] (const ScoreSettings& s) { return s.strictness == 0; }, true, "easy going" },
        { ScoreHub::waitUntilClosed, [] (const ScoreSettings& s) { return s.waitForClose; }, true, "wait" },
        { ScoreHub::nextSongAfter15s, [] (const ScoreSettings& s) { return ! s.waitForClose; }, true, "next song" },
        { ScoreHub::showNameOnImages, [] (const ScoreSettings& s) { return ! s.showName; }, false, "name off" },
        { ScoreHub::chromaGreen, [] (const ScoreSettings& s) { return s.overlayWindowGreen; }, true, "green" },
        { mineItem, [] (const ScoreSettings& s) { return s.overlayTheme == "mine"; }, true, "user theme" },
        { ScoreHub::scoreMySinging, [] (const ScoreSettings& s) { return ! s.enabled; }, false, "scoring off" },
    };
    for (const auto& c : cases)
    {
        const auto before = processor->scoreSettingsChangeCount;
        h.handleMenuChoice (c.item, &window);
        EXPECT_TRUE (c.holds (settings())) << c.what;
        EXPECT_EQ (processor->scoreSettingsChangeCount, before + 1) << c.what;
        EXPECT_EQ (ticks().at (c.item), c.ticked) << c.what;
    }
    EXPECT_EQ (h.themeId(), "mine");
    EXPECT_EQ (lastToast().title, "Scoring off");
    EXPECT_FALSE (processor->scoreOverlay.isRunning()); // no item above needs the server
}

// Taller than the screen (the user's own remark styles lengthen it), the open menu goes into
// columns that each begin at a section: no header is left at the foot of a column with its items
// in the next, and no column reaches past the screen.
TEST_F (ScoreHubTest, AMenuTallerThanTheScreenBreaksItsColumnsAtSections)
{
    auto& h = makeHub();
    // A window of the program in front: JUCE closes a menu while the program is in the background.
    juce::Component front;
    front.setBounds (700, 100, 300, 200);
    front.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    front.setVisible (true);
    front.toFront (true);
    ASSERT_TRUE (mireltest::pumpUntil ([] { return juce::Process::isForegroundProcess(); }, 10000));
    const auto headers = juce::StringArray { TRANS ("Remark style"), TRANS ("Strictness"), TRANS ("When a song ends"),
                                             TRANS ("OBS and the score window") };
    for (int extra : { 0, 1, 4, 8, 13, 20, 30 })
    {
        SCOPED_TRACE (juce::String (extra) + " styles of the user's");
        auto& styles = h.liveScorer.remarks.styles;
        while ((int) styles.size() < 5 + extra)
            styles.push_back ({ "mine" + juce::String ((int) styles.size()), "Mine " + juce::String ((int) styles.size()),
                                "one of the user's own" });

        h.buildSettingsSection ({ 200, 40, 120, 28 }, &window);
        juce::Component::SafePointer<juce::Component> menu;
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return (menu = mireltest::openMenuWindow()) != nullptr; }, 5000));
        mireltest::pumpFor (100);
        ASSERT_NE (menu, nullptr);

        // The rows by column (their left edge) and, within one, from the top.
        std::map<int, std::vector<juce::Component*>> columns;
        for (auto* row : menu->getChildren())
            if (row->isVisible())
                columns[row->getX()].push_back (row);
        const auto headerOf = [&] (juce::Component* row) {
            for (auto* part : row->getChildren())
                if (headers.contains (part->getName()))
                    return true;
            return false;
        };
        int headersSeen = 0;
        for (auto& [x, rows] : columns)
        {
            std::sort (rows.begin(), rows.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
            for (size_t i = 0; i < rows.size(); ++i)
                if (headerOf (rows[i]))
                {
                    ++headersSeen;
                    EXPECT_LT (i + 1, rows.size()) << "a header ends the column at x " << x;
                }
        }
        EXPECT_EQ (headersSeen, headers.size());
        if (extra >= 4)
            EXPECT_GT (columns.size(), 1u) << "taller than the screen";
        const auto screen = juce::Desktop::getInstance().getDisplays().getDisplayForRect (menu->getScreenBounds())->userArea;
        EXPECT_TRUE (screen.contains (menu->getScreenBounds())) << menu->getScreenBounds().toString();
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() == nullptr; }, 5000));
    }
}

TEST_F (ScoreHubTest, TheScoringToastSaysWhereTheScoreShows)
{
    auto& h = makeHub();
    juce::Component karaokePill;
    h.setScoringEnabled (true, &karaokePill);
    EXPECT_EQ (lastToast().title, "Scoring on");
    EXPECT_TRUE (lastToast().message.startsWith ("Remarks show over the video")) << lastToast().message;
    h.setScoringEnabled (false, &window);
    h.setScoringEnabled (true, &window);
    EXPECT_TRUE (lastToast().message.startsWith ("The score window shows up")) << lastToast().message;
    const auto count = processor->scoreSettingsChangeCount;
    h.setScoringEnabled (true, &window); // no change, no toast, nothing stored
    EXPECT_EQ (processor->scoreSettingsChangeCount, count);
}

TEST_F (ScoreHubTest, TheObsItemStartsAndStopsTheServerAndHeldPortsAreNamed)
{
    auto& h = makeHub();
    EXPECT_FALSE (processor->scoreOverlay.isRunning()); // overlayOn is off
    h.handleMenuChoice (ScoreHub::scoreForObs, &window);
    ASSERT_TRUE (processor->scoreOverlay.isRunning());
    EXPECT_EQ (processor->scoreOverlay.port(), basePort);
    EXPECT_TRUE (settings().overlayOn);
    EXPECT_TRUE (ticks().at (ScoreHub::scoreForObs));
    h.handleMenuChoice (ScoreHub::scoreForObs, &window);
    EXPECT_FALSE (processor->scoreOverlay.isRunning());
    EXPECT_FALSE (settings().overlayOn);

    // Every port of the run taken by someone else.
    int heldBase = 0;
    auto held = mireltest::holdPortRun (karaoke::ScoreOverlayServer::portsTried, heldBase);
    ASSERT_GT (heldBase, 0);
    auto s = settings();
    s.overlayPort = heldBase;
    processor->setScoreSettings (s);
    EXPECT_FALSE (h.startOverlayServerOrWarn (&window));
    EXPECT_EQ (lastToast().title, "The score server could not start");
    EXPECT_EQ (lastToast().message, "Ports " + juce::String (heldBase) + " to " + juce::String (heldBase + 9)
                                        + " are taken by other apps.");
    EXPECT_FALSE (settings().overlayOn);

    // Stored on, the server starts with the hub.
    held.clear();
    s.overlayOn = true;
    processor->setScoreSettings (s);
    hub.reset();
    makeHub();
    EXPECT_TRUE (processor->scoreOverlay.isRunning());
}

TEST_F (ScoreHubTest, TheThemeFallsBackToMirelWhenItsFolderIsGone)
{
    const auto folder = makeUserTheme ("gone-soon");
    auto& h = makeHub();
    auto s = settings();
    s.overlayTheme = "gone-soon";
    processor->setScoreSettings (s);
    EXPECT_EQ (h.themeId(), "gone-soon");
    folder.deleteRecursively();
    EXPECT_EQ (h.themeId(), "mirel");
    s.overlayTheme = "kawaii";
    processor->setScoreSettings (s);
    EXPECT_EQ (h.themeId(), "kawaii");
}

TEST_F (ScoreHubTest, TheObsLinkGoesToTheClipboardWithTheThemesSize)
{
    makeUserTheme ("wide", 1920, 1080);
    window.addToDesktop (0); // the program's windows are up while it serves the selection
    window.setVisible (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return window.getPeer() != nullptr && window.isShowing(); }));
    auto& h = makeHub();
    auto s = settings();
    s.overlayTheme = "wide";
    processor->setScoreSettings (s);
    h.handleMenuChoice (ScoreHub::copyTheObsLink, &window);
    ASSERT_TRUE (processor->scoreOverlay.isRunning());
    const auto address = "http://127.0.0.1:" + juce::String (basePort) + "/score/wide/";
    EXPECT_EQ (lastToast().title, "OBS link copied");
    EXPECT_EQ (lastToast().message,
               "In OBS: Sources > + > Browser, paste it as the URL, size 1920 x 1080.\n" + address);

    // Another program reads it while this one serves the selection (asked again while the
    // selection's ownership is still on its way to the X server).
    juce::String read;
    const bool got = mireltest::pumpUntil ([&] {
        juce::ChildProcess xclip;
        if (! xclip.start (juce::StringArray { "xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING" }))
            return false;
        mireltest::pumpUntil ([&] { return ! xclip.isRunning(); }, 10000);
        read = xclip.readAllProcessOutput();
        return read == address;
    }, 10000);
    EXPECT_TRUE (got) << read;
}

TEST_F (ScoreHubTest, TheIndexPageAndTheRemarksFileOpenOutside)
{
    const mireltest::ScopedTempFolder temp ("score-hub-open");
    mireltest::FileManagerStub stub (temp.folder);
    ASSERT_TRUE (stub.isRunning());
    auto& h = makeHub();

    h.handleMenuChoice (ScoreHub::allThemesInBrowser, &window);
    ASSERT_TRUE (stub.waitForOpened (1));
    EXPECT_EQ (stub.openedPaths()[0], "http://127.0.0.1:" + juce::String (basePort) + "/");

    const auto file = karaokescore::remarksFile();
    ASSERT_FALSE (file.exists());
    h.handleMenuChoice (ScoreHub::addOwnRemarks, &window);
    ASSERT_TRUE (stub.waitForOpened (2));
    EXPECT_EQ (stub.openedPaths()[1], file.getFullPathName());
    const auto written = file.loadFileAsString();
    EXPECT_EQ (written, karaokescore::starterRemarksText());
    EXPECT_TRUE (written.contains ("\r\n"));
    EXPECT_FALSE (written.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CR LF";

    // A file of the user's own is opened, never written.
    file.replaceWithText ("{\"styles\": []}");
    h.handleMenuChoice (ScoreHub::addOwnRemarks, &window);
    ASSERT_TRUE (stub.waitForOpened (3));
    EXPECT_EQ (file.loadFileAsString(), "{\"styles\": []}");
}

TEST_F (ScoreHubTest, TheScoreWindowKeepsItsPlaceAcrossThemeAndBackgroundChanges)
{
    auto& h = makeHub();
    h.handleMenuChoice (ScoreHub::openTheScoreWindow, &window);
    ASSERT_TRUE (processor->scoreOverlay.isRunning());
    auto* first = h.scoreWindowShown();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getWidth(), 1024);
    EXPECT_EQ (first->getHeight(), 576);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_NEAR (first->getBounds().getCentreX(), area.getCentreX(), 1);
    EXPECT_TRUE (ticks().at (ScoreHub::openTheScoreWindow));

    // A drag of its edge is held to 360 x 220, frame included: the limits count it once the
    // window manager has told its size.
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        return first->getPeer() != nullptr && (bool) first->getPeer()->getFrameSizeIfPresent();
    }, 10000));
    first->setBoundsConstrained ({ 40, 50, 100, 100 });
    const auto frame = *first->getPeer()->getFrameSizeIfPresent();
    EXPECT_EQ (frame.addedTo (first->getBounds()).getWidth(), 360);
    EXPECT_EQ (frame.addedTo (first->getBounds()).getHeight(), 220);
    first->setBounds (70, 80, 700, 420);

    h.handleMenuChoice (ScoreHub::chromaGreen, &window);
    auto* second = h.scoreWindowShown();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getBounds(), juce::Rectangle<int> (70, 80, 700, 420));
    h.handleMenuChoice (ScoreHub::themeFirst + 1, &window);
    ASSERT_NE (h.scoreWindowShown(), nullptr);
    EXPECT_EQ (h.scoreWindowShown()->getBounds(), juce::Rectangle<int> (70, 80, 700, 420));

    // Its close button: gone after the posted deletion; the item opens a new one, centred again.
    h.scoreWindowShown()->closeButtonPressed();
    EXPECT_NE (h.scoreWindowShown(), nullptr);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return h.scoreWindowShown() == nullptr; }, 2000));
    h.handleMenuChoice (ScoreHub::openTheScoreWindow, &window);
    ASSERT_NE (h.scoreWindowShown(), nullptr);
    EXPECT_EQ (h.scoreWindowShown()->getWidth(), 1024);
    // The item again closes it; stopping the server closes it too.
    h.handleMenuChoice (ScoreHub::openTheScoreWindow, &window);
    EXPECT_EQ (h.scoreWindowShown(), nullptr);
    h.handleMenuChoice (ScoreHub::openTheScoreWindow, &window);
    h.handleMenuChoice (ScoreHub::scoreForObs, &window);
    EXPECT_EQ (h.scoreWindowShown(), nullptr);
    EXPECT_FALSE (processor->scoreOverlay.isRunning());
}

TEST_F (ScoreHubTest, OnlyTheValueOneOpensTheScoreWindowAtStart)
{
    for (const char* value : { "1", "true", "11" })
    {
        const mireltest::ScopedEnvironmentVariable open ("MIREL_OPEN_SCORE_WINDOW", value);
        auto& h = makeHub();
        mireltest::pumpFor (300);
        EXPECT_EQ (h.scoreWindowShown(), nullptr) << value; // not before 800 ms
        mireltest::pumpFor (900);
        const bool opens = juce::String (value) == "1";
        EXPECT_EQ (h.scoreWindowShown() != nullptr, opens) << value;
        EXPECT_EQ (processor->scoreOverlay.isRunning(), opens) << value;
        hub.reset();
        processor->scoreOverlay.stop();
        auto s = settings();
        s.overlayOn = false;
        processor->setScoreSettings (s);
    }
}

// The song flow on a clock the test advances, music through the processor's music input and the
// overlay read by a raw event-stream client.
class ScoreHubSongTest : public ScoreHubTest
{
protected:
    void SetUp() override
    {
        ScoreHubTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        auto s = settings();
        s.enabled = true;
        s.overlayOn = true;
        processor->setScoreSettings (s);
        auto& h = makeHub();
        h.liveScorer.demoMode = false;
        h.clock = [this] { return nowMs; };
        h.liveScorer.clock = h.clock;
        h.wallClockSeconds = [this] { return wallSeconds; };
        h.tick(); // takes up the test's clock
        ASSERT_TRUE (processor->scoreOverlay.isRunning());
        stream = std::make_unique<mireltest::EventStreamClient> (processor->scoreOverlay.port());
        ASSERT_TRUE (stream->readUntilContains ("retry: 1000\n\n"));
    }

    void TearDown() override
    {
        stream.reset();
        ScoreHubTest::TearDown();
    }

    // One 100 ms step with music playing or not (a block loud enough to lift the meter well
    // over 0.02, or enough silent blocks to bring it under).
    void step (bool music)
    {
        std::vector<float> block (480, music ? 0.5f : 0.0f);
        for (int i = 0; i < (music ? 4 : 30); ++i)
            processor->writeMusicInput (block.data(), block.data(), (int) block.size(), 48000.0);
        ASSERT_EQ (processor->musicPlays(), music);
        nowMs += 100.0;
        wallSeconds += 0.1;
        hub->tick();
    }

    void steps (int count, bool music)
    {
        for (int i = 0; i < count; ++i)
            step (music);
    }

    // The names of the events that came after index from, with "state:active" / "state:idle"
    // for the states; the test's own marks left out.
    std::vector<std::string> eventsSoFar (size_t from = 0)
    {
        std::vector<std::string> names;
        const auto all = stream->events();
        for (size_t i = from; i < all.size(); ++i)
        {
            auto name = all[i].first;
            if (name == "mark")
                continue;
            if (name == "state")
                name += juce::JSON::parse (juce::String (all[i].second)).getProperty ("active", false) ? ":active" : ":idle";
            names.push_back (name);
        }
        return names;
    }

    // Everything sent so far has arrived (a mark of the test's own came after it); the index
    // of what comes next.
    size_t sync()
    {
        const auto text = "mark-" + std::to_string (++marks);
        processor->scoreOverlay.pushEvent ("mark", makeJsonObject ({ { "n", juce::String (text) } }));
        EXPECT_TRUE (stream->readUntilContains (text));
        return stream->events().size();
    }

    // A song long enough to count, sung into the tracker.
    void singAWholeSong() { processor->sungNotes = mireltest::longSong (40); }

    int marks = 0;
    double nowMs = 1000000.0, wallSeconds = 3700.0 * 37.0; // the demo's music plays from here for 30 s
    std::unique_ptr<mireltest::EventStreamClient> stream;
};

TEST_F (ScoreHubSongTest, MusicStartsAndSilenceEndsASong)
{
    struct Case
    {
        std::vector<std::pair<int, bool>> steps; // (100 ms steps, music)
        bool running;
        const char* what;
    };
    const std::vector<Case> cases = {
        { { { 9, true }, { 1, false } }, false, "0.9 s of music then a gap" },
        { { { 9, true }, { 1, false }, { 9, true } }, false, "the gap started the count again" },
        { { { 10, true } }, true, "1.0 s of music" },
        { { { 10, true }, { 59, false } }, true, "a 5.9 s pause" },
        { { { 10, true }, { 59, false }, { 1, true }, { 59, false } }, true, "music ended the pause" },
        { { { 10, true }, { 60, false } }, false, "6.0 s of silence" },
    };
    for (const auto& c : cases)
    {
        steps (70, false); // idle, whatever came before
        ASSERT_FALSE (hub->isSongRunning()) << c.what;
        for (const auto& [count, music] : c.steps)
            steps (count, music);
        EXPECT_EQ (hub->isSongRunning(), c.running) << c.what;
    }
}

TEST_F (ScoreHubSongTest, TheOverlayGetsTheSongThenStatesThenTheResult)
{
    // The server sends the newest state, then the new events, each round: what one tick sent
    // arrives in one round.
    steps (9, true);
    ASSERT_FALSE (hub->isSongRunning());
    auto before = sync();
    step (true);
    ASSERT_TRUE (hub->isSongRunning());
    sync();
    auto names = eventsSoFar (before);
    ASSERT_EQ (names, (std::vector<std::string> { "state:active", "song" }));
    EXPECT_TRUE (hub->currentSongTitle().startsWith ("Song at ")) << hub->currentSongTitle();
    ASSERT_NE (hub->card(), nullptr);
    EXPECT_TRUE (hub->card()->isVisible());
    EXPECT_EQ (hub->card()->songTitle, hub->currentSongTitle());

    singAWholeSong();
    steps (59, false);
    ASSERT_TRUE (hub->isSongRunning());
    before = sync();
    step (false);
    EXPECT_FALSE (hub->isSongRunning());
    sync();
    names = eventsSoFar (before);
    ASSERT_EQ (names, (std::vector<std::string> { "state:idle", "result" }));
    EXPECT_TRUE (hub->card()->isShowingResult());
    EXPECT_TRUE (hub->card()->isVisible());
    EXPECT_EQ (hub->card()->getWidth(), karaokescore::FloatingScoreWindow::resultWidth);
    EXPECT_EQ (hub->card()->getHeight(), hub->card()->resultHeight());
    EXPECT_FALSE (hub->lastResultRemark().isEmpty());
    const auto resultEvent = stream->events().end()[-2]; // the test's mark came last
    ASSERT_EQ (resultEvent.first, "result");
    const auto sent = juce::JSON::parse (juce::String::fromUTF8 (resultEvent.second.c_str()));
    EXPECT_EQ (sent.getProperty ("remark", {}).toString(), hub->lastResultRemark());
    EXPECT_EQ (sent.getProperty ("song", {}).toString(), hub->currentSongTitle());

    // Another remark sends the result again; the count down's end sends "resultClosed" and the
    // card goes with no song running.
    ASSERT_TRUE ((bool) hub->card()->onAnotherRemark);
    before = sync();
    hub->card()->onAnotherRemark();
    hub->card()->closeResult();
    EXPECT_FALSE (hub->card()->isVisible());
    sync();
    EXPECT_EQ (eventsSoFar (before), (std::vector<std::string> { "result", "resultClosed" }));
}

TEST_F (ScoreHubSongTest, ASongTooShortHasNoResultUnlessInDemoMode)
{
    for (const bool demo : { false, true })
    {
        hub->liveScorer.demoMode = demo;
        wallSeconds = 3700.0 * 37.0;
        steps (10, true);
        ASSERT_TRUE (hub->isSongRunning()) << demo;
        const auto before = sync();
        wallSeconds = 3700.0 * 37.0 + 30.0; // the demo's music pauses for 7 s of every 37
        steps (60, false);
        EXPECT_FALSE (hub->isSongRunning()) << demo;
        sync();
        const auto names = eventsSoFar (before);
        EXPECT_EQ (std::count (names.begin(), names.end(), "result"), demo ? 1 : 0) << demo;
        EXPECT_EQ (hub->card()->isVisible(), demo) << demo;
        EXPECT_EQ (hub->card()->isShowingResult(), demo) << demo;
        if (demo)
        {
            EXPECT_NEAR (hub->card()->score.total, 84.2f, 1.0e-4f);
            EXPECT_EQ (karaokescore::gradeName (hub->card()->score.gradeIndex), "A");
            EXPECT_GE (hub->card()->score.maxCombo, 6);
        }
        hub->card()->showLiveCard();
        hub->card()->setVisible (false);
    }
}

TEST_F (ScoreHubSongTest, TheDemosMusicPlaysThirtySecondsOfEveryThirtySeven)
{
    hub->liveScorer.demoMode = true;
    auto s = settings();
    s.enabled = false; // the demo scores all the same
    processor->setScoreSettings (s);
    struct Case
    {
        double wallSecond;
        bool running; // after 1.0 s of steps from there
    };
    for (const auto& c : std::vector<Case> { { 0.0, true }, { 28.0, true }, { 29.5, false }, { 30.0, false }, { 36.0, false } })
    {
        wallSeconds = 3700.0 * 37.0 + 30.0; // silent until 37: a song from before ends
        steps (60, false);
        ASSERT_FALSE (hub->isSongRunning()) << c.wallSecond;
        wallSeconds = 3700.0 * 37.0 + c.wallSecond;
        steps (10, false); // the processor's music stays off: only the wall clock counts
        EXPECT_EQ (hub->isSongRunning(), c.running) << c.wallSecond;
    }
}

TEST_F (ScoreHubSongTest, TheKaraokeWindowScoringKeepsTheHubQuiet)
{
    steps (10, true);
    ASSERT_TRUE (hub->isSongRunning());
    ASSERT_TRUE (hub->card()->isVisible());
    processor->controls.karaokeScoring = true;
    const auto before = sync();
    step (true);
    EXPECT_FALSE (hub->isSongRunning());
    EXPECT_FALSE (hub->card()->isVisible());
    steps (20, true); // music goes on: no song, nothing sent
    EXPECT_FALSE (hub->isSongRunning());
    EXPECT_FALSE (hub->card()->isVisible());
    // Only the karaoke window's own events reach the overlay.
    processor->scoreOverlay.pushEvent ("song", makeJsonObject ({ { "title", "from the karaoke window" } }));
    ASSERT_TRUE (stream->readUntilContains ("from the karaoke window"));
    const auto names = eventsSoFar (before);
    // A song ended by the karaoke window: its card goes and the overlay hears of it no more.
    ASSERT_EQ (names.size(), 1u) << names.size();
    EXPECT_EQ (names[0], "song");

    processor->controls.karaokeScoring = false;
    steps (10, true);
    EXPECT_TRUE (hub->isSongRunning());
}

TEST_F (ScoreHubSongTest, TheFirstTickAfterScoringResumesCountsOnlyItsOwnStep)
{
    struct Case
    {
        const char* what;
        std::function<void (bool)> set;
    };
    const Case cases[] = {
        { "scoring off", [this] (bool off) {
             auto s = settings();
             s.enabled = ! off;
             processor->setScoreSettings (s);
         } },
        { "the karaoke window scoring", [this] (bool off) { processor->controls.karaokeScoring = off; } },
    };
    for (const auto& c : cases)
    {
        c.set (true);
        steps (3, false);
        // The slow tick of the off stretch: a second passes before the next one.
        nowMs += 900.0;
        c.set (false);
        steps (9, true);
        EXPECT_FALSE (hub->isSongRunning()) << c.what << ": 0.9 s of music is not a song yet";
        step (true);
        EXPECT_TRUE (hub->isSongRunning()) << c.what;
        steps (61, false);
        ASSERT_FALSE (hub->isSongRunning());
    }
}

TEST_F (ScoreHubSongTest, TheCardGoesWhereItWasLeftOrToTheTopRight)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    struct Case
    {
        int x, y;
        juce::Point<int> expected;
    };
    const std::vector<Case> cases = {
        { -1, -1, { area.getRight() - 364, area.getY() + 24 } },
        { 200, 150, { 200, 150 } },
        { 200, -1, { area.getRight() - 364, area.getY() + 24 } },
        { 1000, 700, { area.getRight() - 8 - 340, area.getBottom() - 8 - 124 } }, // pulled onto the screen
        { 100000, 100000, { area.getRight() - 8 - 340, area.getBottom() - 8 - 124 } }, // a screen that has gone
    };
    for (const auto& c : cases)
    {
        auto s = settings();
        s.floatX = c.x;
        s.floatY = c.y;
        processor->setScoreSettings (s);
        steps (10, true);
        ASSERT_TRUE (hub->isSongRunning());
        EXPECT_EQ (hub->card()->getScreenPosition(), c.expected) << c.x << ", " << c.y;
        steps (60, false); // too short: the card goes
        ASSERT_FALSE (hub->card()->isVisible());
    }
    // Moved by the user: stored, and used at the next start.
    hub->card()->onMoved ({ 321, 222 });
    EXPECT_EQ (settings().floatX, 321);
    EXPECT_EQ (settings().floatY, 222);
}
TEST_F (ScoreHubSongTest, TheCardsShareButtonOpensTheResultOverTheWindowUntilItCloses)
{
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return window.isShowing(); }));
    steps (10, true);
    singAWholeSong();
    steps (60, false);
    ASSERT_TRUE (hub->card()->isShowingResult());
    const auto shownScore = hub->card()->score;
    ASSERT_TRUE ((bool) hub->card()->onShare);

    for (int round = 0; round < 2; ++round) // a second one replaces the first
        hub->card()->onShare();
    auto* view = hub->resultViewShown();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getScreenBounds(), window.getScreenBounds());
    EXPECT_TRUE (view->showsSingerName());
    EXPECT_TRUE (view->isShareOpen()) << "straight on the share panel";
    EXPECT_EQ (view->currentCard().kind, 0);
    EXPECT_EQ (view->currentCard().score, shownScore.total);

    // The name switch is stored; Escape closes the view, deleted after its handler.
    const auto showName = settings().showName;
    view->onSingerNameChanged (! showName);
    EXPECT_EQ (settings().showName, ! showName);
    view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (hub->resultViewShown(), view);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return hub->resultViewShown() == nullptr; }));
}
} // namespace

// The Scenes screen against a web server of the test's own serving a catalogue of two scene groups
// and a sticker group: chips, tiles, clicks, drops, the info card and the library bar.

#include "ui/live/ScenesView.h"

#include "camera/CameraLibrary.h"
#include "camera/CameraLibraryRig.h"
#include "services/HttpClient.h"
#include "support/MessagePump.h"
#include "support/TestWebServer.h"
#include "support/ToastState.h"
#include "support/XServerWithoutWindowManager.h"
#include "ui/KitText.h"
#include "ui/live/LiveLibraryServerRig.h"
#include "ui/live/LivePreview.h"
#include "ui/live/ScenesGrid.h"
#include "ui/live/ScenesLibraryBar.h"

#include <gtest/gtest.h>

namespace
{
using mireltest::CatalogText;
using mireltest::TestWebServer;
using State = mrcam::CameraLibrary::CatalogState;
using Grid = mrlive::ScenesView::Grid;

struct Scene
{
    juce::String id, group;
    bool sticker = false, basic = false;
};

class ScenesViewTest : public mireltest::LiveLibraryServerRig
{
protected:
    void TearDown() override
    {
        view.reset();
        LiveLibraryServerRig::TearDown();
    }

    static std::string contentOf (const juce::String& id, bool landscape)
    {
        return (id + (landscape ? " landscape " : " portrait ") + juce::String::repeatedString ("x", 4000)).toStdString();
    }

    // Groups "beach" ("Beach"), "city" ("City"), "stickers" ("Stickers"); every scene has both orientations.
    juce::String catalogText (juce::int64 version, const std::vector<Scene>& scenes) const
    {
        juce::StringArray items;
        for (const auto& s : scenes)
        {
            juce::String variants;
            if (s.sticker)
                variants = "\"image\": " + CatalogText::variantOf (s.id + "-i.png", contentOf (s.id, false));
            else
                variants = "\"portrait\": " + CatalogText::variantOf (s.id + "-p.jpg", contentOf (s.id, false))
                           + ", \"landscape\": " + CatalogText::variantOf (s.id + "-l.jpg", contentOf (s.id, true));
            items.add ("{\"id\": \"" + s.id + "\", \"name\": \"Name " + s.id + "\", \"group\": \"" + s.group + "\", \"kind\": \""
                       + (s.sticker ? "sticker" : "scene") + "\", \"basic\": " + (s.basic ? "true" : "false")
                       + ", \"variants\": {" + variants + "}}");
        }
        return "{\"version\": " + juce::String (version) + ", \"baseUrl\": \"" + server.baseUrl()
               + "/media/\", \"groups\": [{\"id\": \"beach\", \"name\": \"Beach\"}, {\"id\": \"city\", \"name\": \"City\"},"
                 " {\"id\": \"stickers\", \"name\": \"Stickers\"}], \"items\": ["
               + items.joinIntoString (", ") + "]}";
    }

    static std::vector<Scene> standardScenes()
    {
        return { { "b.one", "beach", false, true }, { "b.two", "beach" }, { "c.one", "city", false, true },
                 { "s.one", "stickers", true } };
    }

    void serveFiles (const std::vector<Scene>& scenes, int dripMs = 0)
    {
        for (const auto& s : scenes)
            for (const bool landscape : { false, true })
            {
                TestWebServer::Reply reply (200, contentOf (s.id, landscape), "image/jpeg");
                reply.dripIntervalMs = dripMs;
                reply.dripBytes = 40;
                server.reply ("/media/" + (s.id + (landscape ? "-l.jpg" : "-p.jpg")).toStdString(), reply);
            }
    }

    void serveCatalog (juce::int64 version, const std::vector<Scene>& scenes, int delayMs = 0)
    {
        server.reply (catalogPath, { 200, catalogText (version, scenes).toStdString(), "application/json", delayMs });
    }

    // A context whose first check has ended, and the screen on the desktop at 1000 x 700.
    mrlive::ScenesView& open (bool waitForCheck = true)
    {
        auto& live = make();
        if (waitForCheck)
            settle (live);
        view = std::make_unique<mrlive::ScenesView> (live);
        view->setBounds (0, 0, 1000, 700);
        view->addToDesktop (0);
        view->setVisible (true);
        mireltest::pumpFor (30);
        return *view;
    }

    static void settle (mrlive::LiveContext& live)
    {
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return live.library->catalogState() != State::checking; }, 20000));
        // The context's change message, and the screen's refresh, follow the library's.
        mireltest::pumpFor (200);
    }

    Grid& grid() { return *view->ui().grid; }
    mrlive::ScenesView::LibraryBar& bar() { return *view->ui().bar; }
    std::vector<juce::String> chipLabels() { return view->ui().chips->getItems(); }

    std::vector<juce::String> tileIds()
    {
        std::vector<juce::String> ids;
        for (const auto& item : grid().getItems())
            ids.push_back (item.isAddTile ? juce::String ("+") : item.assetId);
        return ids;
    }

    void clickTile (int index, bool right = false)
    {
        const auto r = Grid::geometryFor (grid().getWidth()).tile (index);
        const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::MouseEvent e (source, r.getCentre().toFloat(), mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &grid(), &grid(),
                                  juce::Time::getCurrentTime(), r.getCentre().toFloat(), juce::Time::getCurrentTime(), 1, false);
        grid().mouseUp (e);
    }

    juce::File ownFile (const juce::String& name)
    {
        auto f = temp.folder.getChildFile ("own").getChildFile (name);
        EXPECT_TRUE (f.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (f.replaceWithText ("not really a video"));
        return f;
    }

    std::unique_ptr<mrlive::ScenesView> view;
};
} // namespace

TEST_F (ScenesViewTest, ChipsTilesAndSubtitleFollowTheCatalogueAndTheFilter)
{
    serveCatalog (3, standardScenes(), 1500);
    auto& screen = open (false);
    const auto video = ownFile ("my.clip.mp4").getFullPathName();
    context->state.myMedia.add (video);
    screen.refresh();

    // Before any catalogue: All and Mine, the add tile and the own file.
    EXPECT_EQ (chipLabels(), (std::vector<juce::String> { "All", "Mine" }));
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "+", "file:" + video }));
    EXPECT_EQ (grid().getItems()[1].name, "my.clip");
    EXPECT_EQ (bar().statusText, "Checking the scene library...");
    EXPECT_EQ (bar().checkButton.getButtonText(), "Try again");
    EXPECT_FALSE (bar().checkButton.isEnabled());
    EXPECT_FALSE (bar().primaryButton.isVisible());

    settle (*context);
    // The stickers' group gets no chip; stickers get no tile.
    EXPECT_EQ (chipLabels(), (std::vector<juce::String> { "All", "Beach", "City", "Mine" }));
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "+", "file:" + video, "b.one", "b.two", "c.one" }));
    EXPECT_EQ (screen.ui().left.subtitle, "4 scenes");

    view->ui().chips->onClick (2);
    EXPECT_EQ (grid().filter, "city");
    EXPECT_EQ (view->ui().chips->selected, 2);
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "c.one" }));
    EXPECT_EQ (screen.ui().left.subtitle, "1 scenes");

    view->ui().chips->onClick (7); // out of range: nothing
    EXPECT_EQ (grid().filter, "city");

    // A catalogue update without the city group falls back to All.
    auto fewer = standardScenes();
    fewer.erase (fewer.begin() + 2);
    serveCatalog (4, fewer);
    context->requestLibraryRefresh();
    settle (*context);
    EXPECT_EQ (grid().filter, "all");
    EXPECT_EQ (view->ui().chips->selected, 0);
    EXPECT_EQ (chipLabels(), (std::vector<juce::String> { "All", "Beach", "Mine" }));

    // Mine without own files: the add tile only.
    context->state.myMedia.clear();
    view->ui().chips->onClick (2);
    EXPECT_EQ (grid().filter, "mine");
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "+" }));
    EXPECT_EQ (screen.ui().left.subtitle, "0 scenes");
}

TEST_F (ScenesViewTest, GeometryNamesAndColumnWidths)
{
    struct GeometryCase
    {
        int width, columns, tileWidth, tileHeight;
    };
    for (const auto& c : { GeometryCase { 100, 2, 45, 80 }, GeometryCase { 450, 4, 105, 186 }, GeometryCase { 670, 6, 103, 183 } })
    {
        const auto g = Grid::geometryFor (c.width);
        EXPECT_EQ (g.columns, c.columns) << c.width;
        EXPECT_EQ (g.tileWidth, c.tileWidth) << c.width;
        EXPECT_EQ (g.tileHeight, c.tileHeight) << c.width;
    }
    EXPECT_EQ (Grid::nameOfPath ("/home/u/Videos/my.clip.mp4"), "my.clip");
    EXPECT_EQ (Grid::nameOfPath ("/home/u/Clips.old/intro"), "intro");
    EXPECT_EQ (Grid::nameOfPath ("/home/u/.hidden"), ".hidden");

    serveCatalog (3, standardScenes());
    auto& screen = open();
    // Add tile and three scenes at 450 px: one row of four, 186 px high.
    grid().setSize (450, grid().heightForWidth (450));
    EXPECT_EQ (grid().getHeight(), 186);
    EXPECT_EQ (grid().tileIndexAt ({ 10, 10 }), 0);
    EXPECT_EQ (grid().tileIndexAt ({ 120, 10 }), 1);
    EXPECT_EQ (grid().tileIndexAt ({ 110, 10 }), -1); // the gap
    EXPECT_EQ (grid().tileIndexAt ({ 10, 190 }), -1);
    EXPECT_EQ (grid().heightForWidth (100), 80 + 90);

    struct ColumnCase
    {
        int width, leftWidth, rightWidth, rightX;
    };
    for (const auto& c : { ColumnCase { 1000, 670, 300, 690 }, ColumnCase { 600, 350, 220, 370 }, ColumnCase { 240, 0, 220, 10 },
                           ColumnCase { 250, 0, 220, 20 } })
    {
        screen.setSize (c.width, 700);
        EXPECT_EQ (screen.ui().left.getWidth(), c.leftWidth) << c.width;
        EXPECT_EQ (screen.ui().right.getWidth(), c.rightWidth) << c.width;
        EXPECT_EQ (screen.ui().right.getX(), c.rightX) << c.width;
    }
}

TEST_F (ScenesViewTest, ClickingTilesSetsTheBackgroundWithAToastOrAPendingDownload)
{
    const auto scenes = standardScenes();
    serveCatalog (3, scenes);
    serveFiles (scenes, 20);
    auto& screen = open();
    context->activeSceneRef().backgroundAsset = {};
    context->activeSceneRef().landscape = 0;
    screen.refresh();

    auto& info = *screen.ui().info;
    EXPECT_EQ (info.compose().title, "None");
    EXPECT_EQ (info.compose().status, "Waiting for the library list");

    // b.two (tile 2): not downloaded, so pending, no toast.
    mireltest::clearToast();
    clickTile (2, true); // a right-click on a library tile acts as a left one
    EXPECT_EQ (context->pendingBackground, "b.two");
    EXPECT_EQ (mireltest::toastText(), " | ");
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return info.compose().status.startsWith ("Downloading "); }, 5000));
    EXPECT_EQ (info.compose().title, "Name b.two");
    EXPECT_EQ (juce::Colour (info.compose().statusColour), lf.palette.accentText);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return context->pendingBackground.isEmpty(); }, 20000));
    mireltest::pumpFor (60);
    EXPECT_EQ (context->activeSceneRef().backgroundAsset, "b.two");
    EXPECT_EQ (info.compose().status, "Downloaded, works offline");
    EXPECT_EQ (info.compose().heading, "Background of " + context->activeSceneRef().name);

    // The current background clicked again: set again, with the toast each time.
    for (int i = 0; i < 2; ++i)
    {
        mireltest::clearToast();
        clickTile (2);
        EXPECT_EQ (mireltest::toastText(), "Scene changed | Name b.two");
    }

    // A tile the catalogue lists but not downloaded: the card says so.
    context->activeSceneRef().backgroundAsset = "c.one";
    EXPECT_EQ (info.compose().status, "Not downloaded yet");
}

TEST_F (ScenesViewTest, OwnFilesAreRemovedByTheMenuAndDropsAddTheFirstAcceptedFile)
{
    serveCatalog (3, standardScenes());
    auto& screen = open();
    const auto notes = ownFile ("notes.txt").getFullPathName();
    const auto movie = ownFile ("a.MOV").getFullPathName();

    // Drops: only text files are refused; a group filter still adds and sets the background.
    EXPECT_FALSE (grid().isInterestedInFileDrag ({ notes }));
    EXPECT_TRUE (grid().isInterestedInFileDrag ({ notes, movie }));
    screen.ui().chips->onClick (1);
    ASSERT_EQ (grid().filter, "beach");
    grid().fileDragEnter ({ notes, movie }, 5, 5);
    EXPECT_TRUE (grid().dragOver);
    grid().filesDropped ({ notes, movie }, 5, 5);
    EXPECT_FALSE (grid().dragOver);
    mireltest::pumpFor (60);
    EXPECT_EQ (context->state.myMedia, juce::StringArray (movie));
    EXPECT_EQ (context->activeSceneRef().backgroundAsset, "file:" + movie);
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "b.one", "b.two" }));
    EXPECT_EQ (screen.ui().info->compose().status, "Your own file");
    EXPECT_EQ (screen.ui().info->compose().title, "a");

    screen.ui().chips->onClick (0);
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "+", "file:" + movie, "b.one", "b.two", "c.one" }));

    // Right-click on the own file: the menu with its one item; choosing it removes every equal entry.
    context->state.myMedia.add (movie);
    juce::StringArray shown;
    std::function<void (int)> choose;
    grid().showMenu = [&] (const ChoiceMenu& menu, std::function<void (int)> callback) {
        for (const auto& section : menu.sections)
            for (const auto& choice : section.choices)
                shown.add (choice.label);
        choose = std::move (callback);
    };
    clickTile (1, true);
    EXPECT_EQ (shown, juce::StringArray ("Remove from My videos"));
    ASSERT_TRUE (choose != nullptr);
    choose (1);
    mireltest::pumpFor (60);
    EXPECT_TRUE (context->state.myMedia.isEmpty());
    EXPECT_EQ (liveJson()["myMedia"].size(), 0);
    EXPECT_EQ (context->activeSceneRef().backgroundAsset, "file:" + movie);
    EXPECT_EQ (tileIds(), (std::vector<juce::String> { "+", "b.one", "b.two", "c.one" }));
}

TEST_F (ScenesViewTest, TheBarShowsTheLibraryStateAndStopsTheBasicPack)
{
    auto scenes = standardScenes();
    serveCatalog (3, scenes);
    serveFiles (scenes, 15);
    writeLiveJson ("{\"basicDeclined\": true}");
    auto& screen = open();
    juce::ignoreUnused (screen);

    // Two basic scenes missing (about 8 KB): "(1 MB)".
    EXPECT_EQ (bar().statusText, "Basic pack not downloaded yet (1 MB) - scenes download when picked");
    EXPECT_EQ (bar().primaryButton.getButtonText(), "Download basic pack");
    EXPECT_EQ (bar().primaryButton.getIcon(), 61);
    EXPECT_TRUE (bar().primaryButton.isVisible());
    EXPECT_EQ (bar().checkButton.getButtonText(), "");

    bar().primaryButton.triggerClick();
    mireltest::pumpFor (20);
    ASSERT_TRUE (context->library->isBasicSetDownloading());
    EXPECT_TRUE (bar().statusText.startsWith ("Downloading the basic scene pack ")) << bar().statusText;
    EXPECT_EQ (bar().primaryButton.getButtonText(), "Stop");
    EXPECT_EQ (bar().primaryButton.getIcon(), 7);
    EXPECT_EQ (bar().checkButton.getButtonText(), "");
    const auto first = bar().statusText;
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return bar().statusText != first; }, 3000)) << first;

    bar().primaryButton.triggerClick();
    mireltest::pumpFor (20);
    const auto requests = server.requestCount ("/media/b.one-p.jpg") + server.requestCount ("/media/c.one-p.jpg");
    EXPECT_FALSE (context->library->isBasicSetDownloading());
    EXPECT_FALSE (context->basicPackRunning);
    EXPECT_TRUE ((bool) liveJson()["basicDeclined"]);
    mireltest::pumpFor (1000);
    EXPECT_EQ (server.requestCount ("/media/b.one-p.jpg") + server.requestCount ("/media/c.one-p.jpg"), requests);
    EXPECT_TRUE (mireltest::partFilesIn (context->library->folder()).isEmpty());
    EXPECT_EQ (bar().statusText, "Basic pack not downloaded yet (1 MB) - scenes download when picked");
    EXPECT_EQ (bar().primaryButton.getButtonText(), "Download basic pack");
}

TEST_F (ScenesViewTest, TheBarTextsForErrorsCompletePacksAndSizes)
{
    EXPECT_EQ (mrlive::ScenesView::LibraryBar::megabytesText (300 * 1024), "1 MB");
    EXPECT_EQ (mrlive::ScenesView::LibraryBar::megabytesText (39321600), "37.5 MB");
    EXPECT_EQ (mrlive::ScenesView::LibraryBar::megabytesText (12945000), "12.3453 MB");

    // A failed first check without a catalogue: the library's error, as a warning.
    server.reply (catalogPath, { 503, "down" });
    open();
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return bar().isError; }, 5000));
    EXPECT_EQ (bar().statusText, context->library->lastFetchError());
    EXPECT_EQ (bar().checkButton.getButtonText(), "Try again");
    EXPECT_TRUE (bar().checkButton.isEnabled());

    // A catalogue the library does not take: none yet.
    server.reply (catalogPath, { 200, catalogText (-1, standardScenes()).toStdString() });
    bar().checkButton.triggerClick();
    settle (*context);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return bar().statusText == "The scene library has not been downloaded yet"; }, 5000))
        << bar().statusText;
    EXPECT_FALSE (bar().isError);

    // A long error text wraps: the bar grows and the column lays it out again.
    auto& b = bar();
    const int oneLine = b.getHeight();
    b.statusText = juce::String::repeatedString ("The server could not be reached. ", 12);
    EXPECT_GT (b.heightForWidth (b.getWidth()), oneLine);
    view->ui().left.resized();
    EXPECT_EQ (b.getHeight(), b.heightForWidth (b.getWidth()));
    EXPECT_GE (b.textArea.getHeight(), mrlive::kit::textHeight (b.statusText, juce::Font (11.5f), b.textArea.getWidth() - 20));
}

TEST_F (ScenesViewTest, ACompletePackShowsItsCountAndCheckDatePerOrientation)
{
    std::vector<Scene> scenes { { "b.one", "beach", false, true } };
    serveCatalog (3, scenes);
    serveFiles (scenes);
    writeLiveJson ("{\"basicDeclined\": true}");
    open();
    context->activeSceneRef().landscape = 0;
    context->library->downloadItem ("b.one", false);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return context->library->isVariantDownloaded ("b.one", false); }, 20000));
    mireltest::pumpFor (60);

    const auto checked = context->library->folder().getChildFile ("catalog.checked");
    checked.deleteFile();
    bar().refresh();
    EXPECT_EQ (bar().statusText, "1 items, works offline");
    EXPECT_FALSE (bar().primaryButton.isVisible());
    EXPECT_EQ (bar().checkButton.getButtonText(), "Check for updates");

    ASSERT_TRUE (checked.replaceWithText ("{}"));
    ASSERT_TRUE (checked.setLastModificationTime (juce::Time (2026, 2, 5, 12, 0)));
    bar().refresh();
    EXPECT_EQ (bar().statusText, "1 items, works offline - checked 05/03/2026");

    // The landscape file is missing.
    context->activeSceneRef().landscape = 1;
    bar().refresh();
    EXPECT_EQ (bar().statusText, "Basic pack not downloaded yet (1 MB) - scenes download when picked");
    EXPECT_TRUE (bar().primaryButton.isVisible());
}

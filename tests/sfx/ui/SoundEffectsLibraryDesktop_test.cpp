// The Library tab in a window of a private X server, clicked through XTest, against the local
// HTTPS server serving the built-in catalogue (newer, pointing at the server) and its two packs
// as scripts/make-catalog builds them.

#include "BuildPaths.h"
#include "SoundEffectsPanelFixture.h"

#include "MenuWindows.h"
#include "MessagePump.h"
#include "ScreenInput.h"
#include "TestWebServer.h"
#include "services/HttpClient.h"
#include "XServerWithoutWindowManager.h"

#include <cstdlib>
#include <map>

namespace
{
using mireltest::TestWebServer;

const std::string catalogPath = "/api/v1/public/pk-library";

// The catalogue and packs of scripts/make-catalog, built once for the process.
struct BuiltCatalogue
{
    // Must stay declared before catalog and media: members are initialised in the order of
    // declaration, and those two read out.folder.
    mireltest::ScopedTempFolder out { "mirel-catalog" };
    juce::File catalog = out.folder.getChildFile ("catalog.json"), media = out.folder.getChildFile ("media");
    // Empty after a successful build. Fatal assertions cannot be used in a constructor, so the
    // message is kept here and SetUp asserts on it.
    juce::String problem;

    BuiltCatalogue()
    {
        // The output is read to its end before the exit code is asked for, which also waits for
        // the script to finish.
        juce::ChildProcess script;
        if (! script.start (juce::StringArray { "python3", juce::File (MIREL_SOURCE_DIR).getChildFile ("scripts/make-catalog").getFullPathName(), "--catalog",
                                                catalog.getFullPathName(), "--media", media.getFullPathName() }))
            problem = "scripts/make-catalog did not start";
        else if (const auto output = script.readAllProcessOutput(); script.getExitCode() != 0)
            problem = "scripts/make-catalog failed: " + output;
    }

    static const BuiltCatalogue& get()
    {
        // Built at the first call and kept, even when the build failed, so that later tests report
        // the same problem without running the script again.
        static BuiltCatalogue built;
        return built;
    }
};

int distance (juce::Colour a, juce::Colour b)
{
    // Ranges from 0 to 765 (black against white) and leaves alpha out.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// The largest colour distance from `from` of the pixels in the area.
int largestDistance (const juce::Image& image, juce::Rectangle<int> area, juce::Colour from)
{
    int largest = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            largest = juce::jmax (largest, distance (image.getPixelAt (x, y), from));
    return largest;
}

// Pixels of the area within a small distance of the colour.
int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    // The bound is strict: a pixel that is 13 off in all three channels has distance 39 and
    // counts, while one with 14, 13 and 13 has 40 and does not.
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += distance (image.getPixelAt (x, y), colour) < 40 ? 1 : 0;
    return count;
}

// Works on the real panel through real pointer events. SetUp records the key and bytes of each
// group's pack; a test then chooses with servePack what the server sends for it, finds its target
// with group or tile, turns content rectangles into panel coordinates with onPanel, and clicks
// there.
class SoundEffectsLibraryDesktop : public SoundEffectsPanelTest
{
protected:
    void SetUp() override
    {
        // Checked first, so that without an X server the catalogue script is not run either.
        if (! xserver.available())
            GTEST_SKIP() << xserver.problem();
        const auto& built = BuiltCatalogue::get();
        ASSERT_TRUE (built.problem.isEmpty()) << built.problem;
        // The certificate authority, the address and the reply are all in place before the base
        // SetUp, so the library finds them whenever it first asks for the catalogue.
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        PkLibrary::setCatalogAddressForTest (server.baseUrl() + catalogPath);
        server.reply (catalogPath, { 200, servedCatalogue (built.catalog.loadFileAsString()).toStdString() });
        SoundEffectsPanelTest::SetUp();
        started = true;

        auto& library = quick().getLibrary();
        // The base address changes once the library has taken over the served catalogue. Before
        // that, packsToDownload could still describe the built-in one.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return library.getBaseUrl() == server.baseUrl() + "/media/"; }, 20000));
        for (const char* group : { "music", "meme" })
        {
            const auto packs = library.packsToDownload (group);
            ASSERT_EQ (packs.size(), 1u) << group;
            packKeys[group] = packs[0]->key;
            juce::MemoryBlock data;
            ASSERT_TRUE (built.media.getChildFile (packs[0]->key).loadFileAsData (data)) << packs[0]->key;
            ASSERT_EQ ((juce::int64) data.getSize(), packs[0]->bytes);
            // The length is passed because a zip contains zero bytes, at which a plain C string
            // would end.
            packBytes[group] = std::string (static_cast<const char*> (data.getData()), data.getSize());
        }

        // The panel on the Library tab in a focused window, the pointer away from it.
        ASSERT_TRUE (xserver.moveMouse (1270, 790));
        panel->setTab (SoundEffectsPanel::libraryTab);
        panel->setSize (1200, 700);
        window = std::make_unique<mireltest::InputWindow> (1220, 720);
        window->place (*panel);
        ASSERT_TRUE (window->waitUntilShown());
        ASSERT_TRUE (mireltest::waitUntilPlaced (*window));
        panel->updateLayout();
    }

    void TearDown() override
    {
        // The panel belongs to the fixture, not to the window, so it is taken out before the
        // window is destroyed.
        if (window != nullptr)
            window->removeChildComponent (panel.get());
        window.reset();
        if (started)
            SoundEffectsPanelTest::TearDown();
        // Both settings are static and outlive this fixture; left as they were, they would point
        // later tests at a server that is gone.
        PkLibrary::setCatalogAddressForTest ("http://127.0.0.1:9/api/v1/public/pk-library");
        HttpClient::setTestCertificateAuthority ({});
    }

    // The built-in catalogue one version on, its packs on this server.
    juce::String servedCatalogue (const juce::String& text) const
    {
        // 11 and 12 are the lengths of the two search texts, so versionAt is the first digit of
        // the version and urlAt the first character of the address.
        const auto versionAt = text.indexOf ("\"version\": ") + 11;
        const auto version = text.substring (versionAt).getLargeIntValue();
        const auto urlAt = text.indexOf ("\"baseUrl\": \"") + 12;
        const auto urlEnd = text.indexOf (urlAt, "\"");
        EXPECT_GT (version, 0);
        EXPECT_GT (urlEnd, urlAt);
        // The old number is skipped by its own length, so the new one may be longer: 9 takes up
        // one character and becomes 10. The version has to come before baseUrl in the text.
        return text.substring (0, versionAt) + juce::String (version + 1)
               + text.substring (versionAt + juce::String (version).length(), urlAt) + server.baseUrl() + "/media/"
               + text.substring (urlEnd);
    }

    // The body is a copy, which lets a test damage it and leave packBytes intact. With dripMs set,
    // it goes out in pieces of 16384 bytes: 1 MiB at 40 ms makes 64 pieces and takes about 2.5
    // seconds.
    void servePack (const char* group, std::string body, int dripMs = 0)
    {
        TestWebServer::Reply reply (200, std::move (body), "application/zip");
        reply.dripIntervalMs = dripMs;
        reply.dripBytes = 16384;
        server.reply ("/media/" + packKeys[group].toStdString(), reply);
    }

    int groupIndex (const juce::String& id) const
    {
        const auto& groups = panel->getLibraryGroups();
        for (size_t i = 0; i < groups.size(); ++i)
            if (groups[i].groupId == id)
                return (int) i;
        return -1;
    }

    // The id must belong to a group in the current layout, since the -1 that groupIndex gives for
    // others is not an index.
    const SoundEffectsPanel::LibraryGroupLayout& group (const juce::String& id) const
    {
        return panel->getLibraryGroups()[(size_t) groupIndex (id)];
    }

    // A content rectangle of the Library, in panel coordinates.
    Rect onPanel (Rect contentRect) const
    {
        // With the content area starting at y 40 and the panel scrolled by 100, a rectangle at
        // content y 150 lies at panel y 90.
        return contentRect.translated (panel->getContentArea().getX(), panel->getContentArea().getY() - panel->getScrollY());
    }

    Rect tile (const juce::String& id) const
    {
        const auto& ids = panel->getLibraryRowIds();
        // Row ids and row rectangles run in parallel. An id that is not shown gives the size of
        // the list as its position, and so an empty rectangle.
        const auto at = (size_t) (std::find (ids.begin(), ids.end(), id) - ids.begin());
        return at < ids.size() ? onPanel (panel->getLibraryRowRects()[at]) : Rect();
    }

    bool click (juce::Point<int> panelPoint) { return mireltest::clickAt (xserver, *window, *panel, panelPoint); }

    // At scale 1 a pixel of the picture has the same coordinates as the point on the panel.
    juce::Image picture() { return panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f); }

    TestWebServer server { TestWebServer::Kind::https };
    std::map<juce::String, juce::String> packKeys;
    std::map<juce::String, std::string> packBytes;
    std::unique_ptr<mireltest::InputWindow> window;
    // Set once the base SetUp has returned. GoogleTest calls TearDown after a skipped or failed
    // SetUp as well, and the base TearDown must not run without its SetUp.
    bool started = false;
};
} // namespace

TEST_F (SoundEffectsLibraryDesktop, DownloadingAGroupShowsItsProgressThenItsNewSoundsWhichPreview)
{
    auto& library = quick().getLibrary();
    servePack ("music", packBytes["music"], 40);
    const auto& palette = lookAndFeel.palette;
    ASSERT_GE (groupIndex ("music"), 0);
    const auto buttonText = panel->libraryButtonText ("music");
    EXPECT_EQ (buttonText, "Download - " + formatMegabytes ((juce::int64) packBytes["music"].size()));

    // Before: every music tile dimmed, no badge.
    const auto first = tile ("auxima");
    ASSERT_FALSE (first.isEmpty());
    ASSERT_TRUE (panel->getContentArea().contains (first));
    // Leaves out the top 30 pixels, where the badge spot lies at 13, so the badge cannot pass for
    // a brighter tile.
    const auto lowerPart = first.withTrimmedTop (30).reduced (4, 2);
    const auto badgeSpot = juce::Point<int> (first.getX() + 8, first.getY() + 13);
    const auto before = picture();
    const int dimmedContrast = largestDistance (before, lowerPart, palette.cardBgBottom);
    EXPECT_GT (distance (before.getPixelAt (badgeSpot.x, badgeSpot.y), palette.accentRed), 100);

    ASSERT_TRUE (click (onPanel (group ("music").downloadButton).getCentre()));
    ASSERT_TRUE (library.isDownloading ("music"));
    // The button counts up while the pack comes in.
    std::vector<int> percents;
    bool allCancel = true;
    const auto start = juce::Time::getMillisecondCounter();
    // The unsigned subtraction stays right when the millisecond counter wraps; after 30 seconds
    // the loop gives up.
    while (library.isDownloading ("music") && juce::Time::getMillisecondCounter() - start < 30000)
    {
        mireltest::pumpFor (10);
        // The download can end while messages are pumped, and the button then no longer reads
        // Cancel.
        if (! library.isDownloading ("music"))
            break;
        const auto text = panel->libraryButtonText ("music");
        allCancel = allCancel && text.startsWith ("Cancel ") && text.endsWith ("%");
        const int percent = text.fromFirstOccurrenceOf ("Cancel ", false, false).getIntValue();
        // Repeats are dropped, so 0 0 12 12 30 is stored as 0 12 30, and a sorted list means that
        // the number rose at each change.
        if (percents.empty() || percents.back() != percent)
            percents.push_back (percent);
    }
    EXPECT_TRUE (allCancel);
    const auto seen = [&] {
        juce::StringArray list;
        for (const int p : percents)
            list.add (juce::String (p));
        return list.joinIntoString (" ");
    };
    EXPECT_GE (percents.size(), 3u) << seen();
    EXPECT_TRUE (std::is_sorted (percents.begin(), percents.end())) << seen();
    // The checks above do not end the test, and front() and back() are undefined on an empty
    // vector.
    if (! percents.empty())
    {
        EXPECT_GT (percents.back(), percents.front());
    }
    mireltest::pumpFor (100); // the change reaches the panel
    ASSERT_TRUE (library.downloadError ("music").isEmpty()) << library.downloadError ("music");

    // After: every music sound playable and new, the button gone, the tiles bright with a badge.
    for (const auto* item : library.listItems ("music", true))
    {
        EXPECT_TRUE (library.isAvailable (item->id)) << item->id;
        EXPECT_TRUE (library.isNew (item->id)) << item->id;
    }
    EXPECT_TRUE (group ("music").downloadButton.isEmpty());
    // The tile has not moved, so the same pixels can be compared before and after.
    ASSERT_EQ (tile ("auxima"), first);
    const auto after = picture();
    EXPECT_LT (distance (after.getPixelAt (badgeSpot.x, badgeSpot.y), palette.accentRed), 40);
    // A dimmed contrast of 200 would have to grow beyond 300.
    EXPECT_GT (largestDistance (after, lowerPart, palette.cardBgBottom), dimmedContrast * 3 / 2)
        << "dimmed " << dimmedContrast;

    // A click on the tile previews it in the first preview slot; a second click stops it.
    processor->sfxEngine.prepare (48000.0);
    ASSERT_TRUE (click (first.getCentre()));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return quick().previewIds[0] == "auxima"; }, 10000));
    EXPECT_EQ (QuickActions::firstPreviewSlot, 16);
    // The engine has to run after each click before its progress tells anything: zero or more
    // while the slot plays, negative once it has stopped.
    runEngine();
    EXPECT_GE (processor->sfxEngine.getSlotProgress (16), 0.0f);
    ASSERT_TRUE (click (first.getCentre()));
    runEngine();
    EXPECT_LT (processor->sfxEngine.getSlotProgress (16), 0.0f);
}

TEST_F (SoundEffectsLibraryDesktop, AFailingPackShowsItsTextUnderTheHeader)
{
    auto& library = quick().getLibrary();
    auto broken = packBytes["meme"];
    broken[broken.size() / 2] = (char) (broken[broken.size() / 2] ^ 0x5A); // same size, another digest
    servePack ("meme", broken);
    // Clicks land on the screen, so the group has to be scrolled into view first.
    panel->scrollToEnd();
    const auto button = onPanel (group ("meme").downloadButton);
    ASSERT_TRUE (panel->getContentArea().contains (button));
    EXPECT_EQ (group ("meme").header.getHeight(), 30);

    EXPECT_TRUE (library.downloadError ("meme").isEmpty());
    ASSERT_TRUE (click (button.getCentre())); // the local server answers at once: it may be over already
    // Both conditions are needed: isDownloading is also false before a download starts.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! library.isDownloading ("meme") && library.downloadError ("meme").isNotEmpty(); },
                                       20000));
    EXPECT_EQ (server.requestCount ("/media/" + packKeys["meme"].toStdString()), 1u);
    mireltest::pumpFor (100);
    const auto error = library.downloadError ("meme");
    EXPECT_TRUE (error.isNotEmpty());
    EXPECT_FALSE (library.isAvailable ("vinh-biet-cu"));
    // The error line makes the header 14 pixels taller, so the panel is scrolled again and the
    // rectangle read afresh.
    panel->scrollToEnd();
    const auto header = onPanel (group ("meme").header);
    EXPECT_EQ (header.getHeight(), 44);
    ASSERT_TRUE (panel->getContentArea().contains (header));
    // The text is drawn in amber on the header's second line, and only there.
    const auto image = picture();
    const auto& palette = lookAndFeel.palette;
    // Text edges blend with the background, hence a count of nearby colours instead of an exact
    // match.
    EXPECT_GT (pixelsNear (image, { header.getX() + 24, header.getY() + 28, 300, 14 }, palette.accentAmber), 10) << error;
    EXPECT_EQ (pixelsNear (image, { header.getX() + 24, header.getY(), 300, 26 }, palette.accentAmber), 0);
    // Its button offers the download again.
    EXPECT_TRUE (panel->libraryButtonText ("meme").startsWith ("Download - "));
}

TEST_F (SoundEffectsLibraryDesktop, AddingAUsedSoundFromTheChooserMakesASecondPadAndScrollsToTheEnd)
{
    panel->setTab (SoundEffectsPanel::padsTab);
    setPadCount (8); // "vo-tay" on every pad
    // Small enough for eight pads to overflow, without which there would be no scrolling to check.
    layOut (640, 200);
    ASSERT_GT (panel->getContentHeight(), panel->getContentArea().getHeight());
    ASSERT_EQ (panel->getScrollY(), 0);
    std::vector<juce::String> ids;
    panel->libraryChooser ("Add sound", {}, ids);
    // The menu numbers its choices 1000 plus the position in ids, so this index finds the choice
    // and also tells how many key presses reach it.
    const auto index = (int) (std::find (ids.begin(), ids.end(), "vo-tay") - ids.begin());
    ASSERT_LT (index, (int) ids.size());
    ChoiceMenu shown;
    panel->onMenuShown = [&shown] (const ChoiceMenu& menu) { shown = menu; };

    panel->handleAddSoundMenu (2); // "Pick from the PK library...": the chooser opens after the menu
    ASSERT_TRUE (mireltest::pumpUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 5000));
    EXPECT_EQ (shown.title, "Add sound");
    const MenuChoice* used = nullptr;
    for (const auto& section : shown.sections)
        for (const auto& choice : section.choices)
            if (choice.id == 1000 + index)
                used = &choice;
    ASSERT_NE (used, nullptr);
    EXPECT_EQ (used->label, quick().getLibrary().findItem ("vo-tay")->name);
    EXPECT_EQ (used->detail, "Already on a pad");

    // The pointer off the menu, so that only the keys move its highlight.
    auto* menuWindow = mireltest::openMenuWindow();
    const auto menuArea = menuWindow->getScreenBounds();
    // Goes to the side the menu does not start on: a menu starting at x 700 sends the pointer to
    // 5, one starting at 300 to 1275.
    ASSERT_TRUE (xserver.moveMouse (menuArea.getX() > 640 ? 5 : 1275, menuArea.getY() > 400 ? 5 : 795));
    mireltest::pumpFor (100);
    // Nothing is highlighted at first, so the first press lands on choice 0 and index 4 takes five
    // presses.
    for (int i = 0; i <= index; ++i)
        menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return quick().pads.size() == 9u; }, 5000));
    EXPECT_EQ (quick().pads.back().source, "lib:vo-tay");
    // Pads 0 to 8 now all hold this sound, and the search returns the first of them.
    EXPECT_EQ (quick().findPadByLibraryId ("vo-tay"), 0);
    // Content height less visible height is the furthest the panel can scroll.
    EXPECT_EQ (panel->getScrollY(), panel->getContentHeight() - panel->getContentArea().getHeight());
    EXPECT_EQ (mireltest::openMenuWindow(), nullptr);
}

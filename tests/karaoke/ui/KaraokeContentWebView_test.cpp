// The karaoke content with the real web view helper on the stand-in video site: the player-only
// home page hides the view behind the empty-page card while its reports keep arriving, a song
// opens its video page in the view, "Browse songs" shows the page until the next video page, and a
// search fills the side panel whose pictures come from the site's thumbnail address.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/VideoSite.h"
#include "PluginProcessor.h"

#include "support/FixtureVideoSite.h"
#include "TestWebServer.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/SongFlowSupport.h"
#include "support/TempFolder.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

namespace
{
// The helper's window can be seen on the screen.
bool viewable (unsigned long window) { return xserver.isViewable (window); }

struct KaraokeContentWebView : ::testing::Test
{
    void SetUp() override
    {
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        karaoke::setVideoSiteForTests ({}, {});
    }

    KaraokeWindow::Content::Options options() const
    {
        KaraokeWindow::Content::Options o;
        o.dataFolder = folder.folder.getChildFile ("data");
        o.cacheFolder = folder.folder.getChildFile ("cache");
        o.webViewHelper = juce::File (mireltest::webViewHelperPath);
        return o;
    }

    ModernLookAndFeel lf;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "karaoke-content-view" };
    std::unique_ptr<LarimonAudioProcessor> processor;
};
} // namespace

TEST_F (KaraokeContentWebView, PlayerOnlyHomePageBrowseAndVideoPages)
{
    karaoke::setVideoSiteForTests (site.root(), {});
    {
        auto& processor = *this->processor;
        KaraokeWindow::Content content (processor, lf, options());
        juce::Component window;
        mireltest::showInWindow (window, content);
        ASSERT_TRUE (content.library.playerOnly);

        // The home page: its reports arrive while the view is hidden.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageId.isNotEmpty(); }, 30000));
        EXPECT_EQ (content.pagePath, "/");
        EXPECT_FALSE (content.webView->isVisible());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.webView->embeddedWindow() != 0; }, 10000));
        const auto plug = content.webView->embeddedWindow();
        // Hidden for real: the empty-page card is not covered by the helper's window.
        mireltest::pumpFor (300);
        EXPECT_FALSE (viewable (plug));
        const auto firstPage = content.pageId;
        const auto stamp = content.lastStateMs;
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.lastStateMs > stamp + 250.0; }, 10000));

        // A song: its video page in the view, with the style sent to the new document.
        content.playSong ("songA1");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageVideoId == "songA1"; }, 30000));
        EXPECT_EQ (content.pagePath, "/watch");
        EXPECT_TRUE (content.webView->isVisible());
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return viewable (plug); }, 5000));
        EXPECT_NE (content.pageId, firstPage);
        EXPECT_EQ (content.currentSongId, "songA1");

        // Back home: hidden again; "Browse songs" shows it until the next video page.
        content.webView->goToURL (site.root());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/"; }, 30000));
        EXPECT_FALSE (content.webView->isVisible());
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return ! viewable (plug); }, 5000));
        content.browsePage = true;
        content.updatePageVisibility();
        EXPECT_TRUE (content.webView->isVisible());
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return viewable (plug); }, 5000));
        content.playSong ("songB2");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/watch"; }, 30000));
        EXPECT_FALSE (content.browsePage);
        content.webView->goToURL (site.root());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/"; }, 30000));
        EXPECT_FALSE (content.webView->isVisible());

        content.stopPage();
        EXPECT_FALSE (processor.controls.karaokeActive.load());
        window.removeChildComponent (&content);
    }
}

// Offline: the engine's own error page stays hidden behind the translated card with its Retry,
// which loads the address again; the card goes when a page loads.
TEST_F (KaraokeContentWebView, AnUnreachableSiteShowsTheErrorCardUntilAPageLoads)
{
    const auto dead = "http://127.0.0.1:" + juce::String (mireltest::TestWebServer::closedPort()) + "/";
    karaoke::setVideoSiteForTests (dead, {});
    {
        KaraokeWindow::Content content (*processor, lf, options());
        content.library.playerOnly = false; // else the home page hides the view anyway
        juce::Component window;
        mireltest::showInWindow (window, content);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageError.isNotEmpty(); }, 30000));
        EXPECT_EQ (content.pageError, dead);
        EXPECT_FALSE (content.webView->isVisible());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.webView->embeddedWindow() != 0; }, 10000));
        mireltest::pumpFor (300);
        EXPECT_FALSE (xserver.isViewable (content.webView->embeddedWindow())) << "the engine's error page is not shown";

        // The connection comes back (here: the failed address stands for the site that answers
        // now) and the card's Retry loads it: the loaded page takes the card away.
        juce::Image image (juce::Image::ARGB, content.getWidth(), content.getHeight(), true);
        {
            juce::Graphics g (image);
            content.paint (g);
        }
        std::function<void()> retry;
        for (const auto& h : content.hotspots)
            if (content.webArea.contains (h.bounds))
                retry = h.action;
        ASSERT_TRUE (retry != nullptr);
        content.pageError = site.root();
        retry();
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageError.isEmpty(); }, 30000));
        EXPECT_TRUE (content.webView->isVisible());
        content.stopPage();
        window.removeChildComponent (&content);
    }
}

// Searching through the page and the results' pictures from the site's thumbnail address.
TEST_F (KaraokeContentWebView, SearchFillsTheListAndItsPicturesAreFetched)
{
    karaoke::setVideoSiteForTests (site.root(), site.webServer().baseUrl());
    {
        KaraokeWindow::Content content (*processor, lf, options());
        content.setSize (1200, 800);
        content.library.listView = 1;
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageId.isNotEmpty(); }, 30000));

        content.searchField.setText ("mua", juce::dontSendNotification);
        content.search();
        EXPECT_EQ (content.library.searchHistory[0], "mua");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! content.searching; }, 30000));
        ASSERT_GE (content.searchResults.size(), 4u);
        EXPECT_EQ (content.searchResults[0].duration, 245.0);
        EXPECT_EQ (content.searchResults[1].duration, 3723.0);
        EXPECT_EQ (content.searchResults[2].duration, 0.0);

        // Painting the rows asks for their pictures: one good, the others missing (three tries each).
        juce::Image picture (juce::Image::RGB, 32, 18, true);
        juce::MemoryOutputStream jpeg;
        juce::JPEGImageFormat().writeImageToStream (picture, jpeg);
        const auto pathOf = [] (const juce::String& id) { return ("/vi/" + id + "/mqdefault.jpg").toStdString(); };
        const auto good = content.searchResults[0].videoId, missing = content.searchResults[1].videoId;
        site.webServer().reply (pathOf (good), { 200, std::string (static_cast<const char*> (jpeg.getData()), jpeg.getDataSize()),
                                                 "image/jpeg" });
        juce::Image canvas (juce::Image::ARGB, 1200, 800, true);
        const auto paint = [&] {
            juce::Graphics g (canvas);
            content.paint (g);
        };
        ASSERT_TRUE (mireltest::pumpUntil ([&] {
            paint();
            return content.thumbnailLoader.request (good).isValid() && content.thumbnailLoader.failuresOf (missing) == 3;
        }, 30000));
        EXPECT_EQ (site.webServer().requestCount (pathOf (good)), 1u);
        EXPECT_EQ (site.webServer().requestCount (pathOf (missing)), 3u);

        // The page sends at most 40 results.
        content.searchField.setText ("many", juce::dontSendNotification);
        content.search();
        EXPECT_EQ (content.library.searchHistory[0], "many");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! content.searching; }, 30000));
        EXPECT_EQ (content.searchResults.size(), 40u);

        content.stopPage();
    }
}

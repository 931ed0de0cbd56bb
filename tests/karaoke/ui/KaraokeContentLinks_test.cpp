// Where the karaoke content's web view lets the page go, with the real helper on the stand-in video
// site and real clicks: a link to another site opens the desktop's browser and the view stays on
// the video site, also when that site does not answer; a link to a sign-in host of the site opens
// in the view, where the bridge does not run and what the page sends is not heard.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/VideoSite.h"
#include "PluginProcessor.h"

#include "support/FileManagerStub.h"
#include "support/FixtureVideoSite.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using Reply = mireltest::TestWebServer::Reply;

Reply html (const char* body) { return Reply (200, body, "text/html; charset=utf-8"); }

// One link over the whole page; the test sets where it leads.
const char* linksPage = "<!doctype html><meta charset=utf-8><title>links</title><body style='margin:0'>"
                        "<a id=a style='display:block;height:100vh;background:#264'>go</a></body>";

// A sign-in page that speaks as the bridge would, ten times a second.
const char* signInPage = R"(<!doctype html><meta charset=utf-8><title>sign in</title><body style='margin:0'><script>
setInterval (() => window.__JUCE__.backend.emitEvent ('mirelState',
    { page: 'signin', path: '/watch', videoId: 'fromSignIn1', title: 'x', t: 5, dur: 100, playing: true }), 100);
</script></body>)";

// A page whose script tries to open another site twelve times in 3.6 s, by turns in the page and
// in a new window, with no click; the link stays for a real click.
std::string floodPage (const juce::String& away)
{
    return "<!doctype html><meta charset=utf-8><title>flood</title><body style='margin:0'>"
           "<a id=a style='display:block;height:100vh;background:#426'>go</a><script>let n = 0;"
           "const timer = setInterval (() => { const target = '" + away.toStdString() + "?try=' + (++n);"
           "if (n % 2) location.href = target; else window.open (target, '_blank');"
           "if (n == 12) { clearInterval (timer); document.title = 'done'; } }, 300);</script></body>";
}

struct KaraokeContentLinks : ::testing::Test
{
    void SetUp() override
    {
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        site.webServer().reply ("/links", html (linksPage));
        site.webServer().reply ("/signin", html (signInPage));
        site.webServer().reply ("/flood", Reply (200, floodPage (elsewhere.baseUrl() + "/page"), "text/html; charset=utf-8"));
        elsewhere.reply ("/page", html ("<!doctype html><title>elsewhere</title>"));
        // Answers when the test lets it (after a minute at the latest).
        elsewhere.handle ("/late", [this] (const mireltest::TestWebServer::Recorded&) {
            for (int i = 0; i < 6000 && ! lateAnswer.load(); ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            return html ("<!doctype html><title>late</title>");
        });
        // The same server under a second loopback name stands for the site's sign-in host.
        signInRoot = "http://localhost:" + juce::String (site.port()) + "/";
        karaoke::setVideoSiteForTests (site.root(), {}, { signInRoot });
    }

    void TearDown() override
    {
        lateAnswer = true;
        karaoke::setVideoSiteForTests ({}, {});
    }

    // What a script gives in the view's top frame (an error text when it failed).
    static juce::String evaluate (KaraokeWindow::Content& content, const juce::String& js)
    {
        juce::String value = "(no result)";
        bool done = false;
        content.webView->evaluateJavascript (js, [&] (const mirel::platform::WebView::EvaluationResult& r) {
            value = r.ok ? r.value.toString() : "error: " + r.error;
            done = true;
        });
        mireltest::pumpUntil ([&] { return done; }, 30000);
        return value;
    }

    // The content on the test's folders, its view shown on every page.
    std::unique_ptr<KaraokeWindow::Content> makeContent (LarimonAudioProcessor& processor)
    {
        const KaraokeWindow::Content::Options options { folder.folder.getChildFile ("data"), folder.folder.getChildFile ("cache"),
                                                        true, juce::File (mireltest::webViewHelperPath) };
        auto content = std::make_unique<KaraokeWindow::Content> (processor, lf, options);
        content->library.playerOnly = false;
        return content;
    }

    // A real click in the middle of the view once its window has its size.
    static void clickTheView (KaraokeWindow::Content& content)
    {
        const auto size = juce::String (content.webView->getWidth()) + "x" + juce::String (content.webView->getHeight());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return evaluate (content, "innerWidth + 'x' + innerHeight") == size; }, 15000));
        const auto centre = content.webView->getScreenBounds().getCentre();
        ASSERT_TRUE (xserver.moveMouse (centre.x, centre.y));
        ASSERT_TRUE (xserver.setMouseButtonDown (true));
        ASSERT_TRUE (xserver.setMouseButtonDown (false));
    }

    ModernLookAndFeel lf;
    mireltest::FixtureVideoSite site;
    std::atomic<bool> lateAnswer { false };
    mireltest::TestWebServer elsewhere { mireltest::TestWebServer::Kind::http };
    mireltest::ScopedTempFolder folder { "karaoke-content-links" };
    juce::String signInRoot;
};
} // namespace

TEST_F (KaraokeContentLinks, OtherSitesOpenOutsideAndSignInPagesInTheViewWithoutTheBridge)
{
    mireltest::FileManagerStub desktop (folder.folder);
    ASSERT_TRUE (desktop.isRunning());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    LarimonAudioProcessor processor;
    {
        const auto made = makeContent (processor);
        auto& content = *made;
        mireltest::TestWindow window (content, { 20, 20, 1100, 700 });
        const auto linksUrl = site.root() + "links";
        // A host that refuses every connection: the link fails before any response.
        const auto deadHost = "http://127.0.0.1:" + juce::String (mireltest::TestWebServer::closedPort());

        struct Case
        {
            const char* what;
            juce::String target;
            bool newWindow;
            bool opensOutside;
            bool answersLate = false;
        };
        const Case cases[] = {
            { "a link to another site", elsewhere.baseUrl() + "/page?from=link", false, true },
            { "a new window of another site", elsewhere.baseUrl() + "/page?from=window", true, true },
            { "a link to a site that does not answer", deadHost + "/page?from=link", false, true },
            { "a link to a site that answers late", elsewhere.baseUrl() + "/late", false, true, true },
            { "a new window of a site that does not answer", deadHost + "/page?from=window", true, true },
            { "a link to the sign-in host", signInRoot + "signin?from=link", false, false },
            { "a new window of the sign-in host", signInRoot + "signin?from=window", true, false },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto before = content.pageId;
            content.webView->goToURL (linksUrl);
            ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/links" && content.pageId != before; }, 30000));
            const auto linksPageId = content.pageId;
            ASSERT_EQ (evaluate (content, "document.getElementById ('a').href = '" + c.target + "';"
                                          "document.getElementById ('a').target = '" + (c.newWindow ? "_blank" : "") + "'; 'set'"),
                       "set");
            const int opened = desktop.openedPaths().size();
            // At most one address a second goes to the desktop's browser.
            mireltest::pumpFor (1000);
            clickTheView (content);
            ASSERT_FALSE (HasFatalFailure());

            if (c.answersLate)
            {
                // Until the answer the site's page is still there, and still heard.
                ASSERT_TRUE (mireltest::pumpUntil ([&] { return elsewhere.requestCount ("/late") > 0; }, 15000));
                const auto stamp = content.lastStateMs;
                EXPECT_TRUE (mireltest::pumpUntil ([&] { return content.lastStateMs > stamp + 300.0; }, 10000));
                EXPECT_EQ (desktop.openedPaths().size(), opened);
                lateAnswer = true;
            }
            if (c.opensOutside)
            {
                ASSERT_TRUE (mireltest::pumpUntil ([&] { return desktop.openedPaths().size() > opened; }, 15000));
                EXPECT_EQ (desktop.openedPaths()[opened], c.target);
                // The view stays on the same document of the site, whose reports keep coming.
                const auto stamp = content.lastStateMs;
                EXPECT_TRUE (mireltest::pumpUntil ([&] { return content.lastStateMs > stamp + 300.0; }, 10000));
                EXPECT_EQ (evaluate (content, "location.href"), linksUrl);
                EXPECT_EQ (content.pageId, linksPageId);
                EXPECT_EQ (content.pagePath, "/links");
            }
            else
            {
                ASSERT_TRUE (mireltest::pumpUntil ([&] { return evaluate (content, "location.href") == c.target; }, 15000));
                EXPECT_EQ (evaluate (content, "typeof window.__mirel"), "undefined") << "no bridge here";
                EXPECT_EQ (evaluate (content, "typeof window.__JUCE__.backend.emitEvent"), "function");
                // The page's own reports are dropped: nothing arrives from it.
                const auto stamp = content.lastStateMs;
                mireltest::pumpFor (1000);
                EXPECT_EQ (content.lastStateMs, stamp);
                EXPECT_NE (content.pageVideoId, "fromSignIn1");
                EXPECT_NE (content.currentSongId, "fromSignIn1");
                mireltest::pumpFor (300);
                EXPECT_EQ (desktop.openedPaths().size(), opened) << "nothing opened outside";
            }
        }

        // Back on the site the bridge speaks again.
        const auto before = content.pageId;
        content.webView->goToURL (linksUrl);
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/links" && content.pageId != before; }, 30000));
        content.stopPage();
    }
}

TEST_F (KaraokeContentLinks, APagesScriptCannotOpenTheDesktopsBrowserButAClickCan)
{
    mireltest::FileManagerStub desktop (folder.folder);
    ASSERT_TRUE (desktop.isRunning());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    LarimonAudioProcessor processor;
    {
        const auto made = makeContent (processor);
        auto& content = *made;
        mireltest::TestWindow window (content, { 20, 20, 1100, 700 });
        const auto away = elsewhere.baseUrl() + "/page";
        content.webView->goToURL (site.root() + "flood");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pagePath == "/flood"; }, 30000));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return evaluate (content, "document.title") == "done"; }, 15000));
        mireltest::pumpFor (1000);
        EXPECT_EQ (desktop.openedPaths().size(), 0) << desktop.openedPaths().joinIntoString (" ");
        EXPECT_EQ (evaluate (content, "location.pathname"), "/flood");

        // A real click on the link: one address, one time.
        ASSERT_EQ (evaluate (content, "document.getElementById ('a').href = '" + away + "?from=click'; 'set'"), "set");
        clickTheView (content);
        ASSERT_FALSE (HasFatalFailure());
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return desktop.openedPaths().size() == 1; }, 15000));
        EXPECT_EQ (desktop.openedPaths()[0], away + "?from=click");
        content.stopPage();
    }
}

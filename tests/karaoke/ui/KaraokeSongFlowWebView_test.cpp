// The song flow with the real web view helper on the stand-in video site and a raw event-stream
// client on the overlay: a queued song plays to its end, its score is stored in the library file,
// the result view opens while the page holds the song, and "Next song" plays the queue's head.
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/VideoSite.h"
#include "PluginProcessor.h"

#include "support/FixtureVideoSite.h"
#include "support/InstalledLookAndFeel.h"
#include "support/MessagePump.h"
#include "support/PrivateHome.h"
#include "support/SongFlowSupport.h"
#include "support/TempFolder.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"

#include <gtest/gtest.h>

namespace
{
struct KaraokeSongFlowWebView : mireltest::InstalledLookAndFeel
{
    void SetUp() override
    {
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        home = mireltest::makePrivateHome ("/tmp/mirel-flowview-XXXXXX");
        ASSERT_NE (home, juce::File());
        InstalledLookAndFeel::SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        auto s = processor->scoreSettings;
        s.enabled = true;
        s.waitForClose = true;
        processor->setScoreSettings (s);
        karaoke::setVideoSiteForTests (site.root(), {});
    }

    void TearDown() override
    {
        stream.reset();
        if (processor != nullptr)
            processor->scoreOverlay.stop();
        processor.reset();
        karaoke::setVideoSiteForTests ({}, {});
        InstalledLookAndFeel::TearDown();
        home.deleteRecursively();
    }

    juce::var evaluate (KaraokeWindow::Content& content, const juce::String& js)
    {
        mirel::platform::WebView::EvaluationResult result;
        bool done = false;
        content.webView->evaluateJavascript (js, [&] (const auto& r) {
            result = r;
            done = true;
        });
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return done; }, 30000)) << js;
        EXPECT_TRUE (result.ok) << js << ": " << result.error;
        return result.value;
    }

    juce::File home;
    mireltest::FixtureVideoSite site;
    mireltest::ScopedTempFolder folder { "karaoke-flow-view" };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mireltest::EventStreamClient> stream;

    void singToTheEnd (bool holdCheck);
};
} // namespace

// A song sung to its end; then, with holdCheck, the page's hold and the view's close, else its
// next song.
void KaraokeSongFlowWebView::singToTheEnd (bool holdCheck)
{
    stream = mireltest::openOverlayStream (*processor);
    ASSERT_NE (stream, nullptr);

    KaraokeWindow::Content::Options o;
    o.dataFolder = folder.folder.getChildFile ("data");
    o.cacheFolder = folder.folder.getChildFile ("cache");
    o.webViewHelper = juce::File (mireltest::webViewHelperPath);
    {
        KaraokeWindow::Content content (*processor, lf, o);
        content.demoMode = false;
        content.liveScorer.demoMode = false;
        juce::Component window;
        mireltest::showInWindow (window, content);
        content.library.queue = { { "songB2", "B", "", 0.0 } };
        content.library.songFor ({ "songA1", "", "", 0.0 }).scores = { { "", "Lan", 60.4f, 1, 1 } };

        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.pageId.isNotEmpty(); }, 30000));
        content.playSong ("songA1");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.currentSongId == "songA1" && content.playing; }, 30000));
        // The challenge shows after a second of play.
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.challengeText.isEmpty(); }, 30000));

        // A whole song's singing, then the video's end.
        mireltest::singValidSong (processor->sungNotes);
        evaluate (content, "window.__fixture.end()");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.resultView != nullptr; }, 30000));
        EXPECT_TRUE (content.resultView->isShowing());

        // Stored in the library file.
        const auto libraryFile = o.dataFolder.getChildFile ("KaraokeLibrary.json");
        ASSERT_TRUE (mireltest::pumpUntil ([&] {
            KaraokeLibrary stored (libraryFile);
            stored.load();
            const auto* song = stored.findSong ("songA1");
            return song != nullptr && song->scores.size() == 2;
        }, 10000));

        // The overlay heard the song, its challenge and result.
        ASSERT_TRUE (stream->readUntilContains ("event: result\n"));
        EXPECT_NE (stream->received.find ("event: song\n"), std::string::npos);
        EXPECT_NE (stream->received.find ("event: challenge\n"), std::string::npos);

        if (holdCheck)
        {
            // The page holds the song: the site's next song is cued back and its count down cancelled.
            evaluate (content, "window.__fixture.showUpNext(); window.__fixture.autoplay ('otherC3')");
            bool held = false;
            for (int i = 0; i < 100 && ! held; ++i) // one evaluation at a time
            {
                held = evaluate (content, "window.__fixture.cancelClicks > 0 && location.search === '?v=songA1' "
                                          "&& window.__fixture.cues.join (' ') === 'songA1'");
                if (! held)
                    mireltest::pumpFor (100);
            }
            EXPECT_TRUE (held);
            EXPECT_EQ (content.currentSongId, "songA1");

            // Closing plays nothing.
            content.resultView->onClose();
            ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.resultView == nullptr; }, 10000));
            ASSERT_TRUE (stream->readUntilContains ("event: resultClosed\n"));
            EXPECT_EQ (content.library.queue.size(), 1u);
            EXPECT_EQ (content.currentSongId, "songA1");
            content.stopPage();
            window.removeChildComponent (&content);
            stream->readOnce (200);
            stream->received.clear();
            return;
        }

        // "Next song": closed first, then the queue's head plays.
        content.resultView->onNextSong();
        EXPECT_EQ (content.resultView, nullptr);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return content.currentSongId == "songB2"; }, 30000));
        EXPECT_TRUE (content.library.queue.empty());
        ASSERT_TRUE (stream->readUntil ([] (const std::string& r) {
            const auto closed = r.find ("event: resultClosed\n");
            return closed != std::string::npos && r.rfind ("event: song\n") > closed;
        })) << stream->received;

        content.stopPage();
        window.removeChildComponent (&content);
        stream->readOnce (200);
        stream->received.clear();
    }
    // The window's content is gone: the overlay hears it is inactive.
    ASSERT_TRUE (stream->readUntilContains ("\"active\": false"));
}

TEST_F (KaraokeSongFlowWebView, AQueuedSongPlaysToItsEndAndTheResultLeadsToTheNextSong) { singToTheEnd (false); }

TEST_F (KaraokeSongFlowWebView, ThePageHoldsTheSongWhileTheResultIsUp) { singToTheEnd (true); }

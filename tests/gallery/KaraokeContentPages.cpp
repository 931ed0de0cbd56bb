// Gallery pages of the karaoke window's content without its web view: the empty-page card of the
// player-only home page, without and with saved songs, and the "Customize page" section; a song
// scored with the live score strip; and the real video page of the stand-in site in the helper's
// web view, taken from the screen.

#include "Gallery.h"

#include "FixtureVideoSite.h"
#include "PluginProcessor.h"
#include "ScoredProcessor.h"
#include "karaoke/VideoSite.h"
#include "karaoke/ui/KaraokeContent.h"
#include "support/WebViewHelperPath.h"

namespace
{
std::unique_ptr<LarimonAudioProcessor> makeProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto p = std::make_unique<LarimonAudioProcessor>();
    p->stopTimer();
    return p;
}

void scoringOn (LarimonAudioProcessor& processor)
{
    auto settings = processor.scoreSettings;
    settings.enabled = true;
    processor.setScoreSettings (settings);
}

const KaraokeLibrary::QueueEntry queued[] = {
    { "songB2", juce::String::fromUTF8 ("Bèo Dạt Mây Trôi - Karaoke Tone Nữ"), juce::String::fromUTF8 ("Kênh Karaoke"), 245.0 },
    { "songC3", juce::String::fromUTF8 ("Mưa Chiều Miền Trung - Beat Chuẩn"), juce::String::fromUTF8 ("Kênh Beat"), 282.0 },
    { "songD4", "Dancing Queen - Karaoke Version", "Sing King", 231.0 },
};

class ContentPage : public juce::Component
{
public:
    ContentPage (ModernLookAndFeel& lf, int savedSongs, bool pageOptions, bool scored = false, bool offline = false)
        : processor (makeProcessor())
    {
        if (scored)
            scoringOn (*processor);
        KaraokeWindow::Content::Options o;
        o.withWebView = false;
        content = std::make_unique<KaraokeWindow::Content> (*processor, lf, o);
        for (int i = 0; i < savedSongs; ++i)
        {
            const KaraokeLibrary::QueueEntry entry { "song" + juce::String (i), "Song " + juce::String (i), "Channel", 215.0 };
            content->library.songFor (entry);
            content->library.setSaved (entry, true);
        }
        content->pageOptionsOpen = pageOptions;
        if (offline)
            content->pageError = karaoke::videoSiteRoot();
        if (scored)
        {
            // A song sung for a while, with the scorer's last remark.
            const KaraokeLibrary::QueueEntry song { "songA1", juce::String::fromUTF8 ("Hoa Nở Không Màu - Karaoke"), "Channel", 215.0 };
            content->library.songFor (song).saved = true;
            for (const auto& q : queued)
                content->library.queue.push_back (q);
            content->libraryTab = 1;
            content->pageVideoId = content->currentSongId = song.videoId;
            content->pageTitle = song.title;
            content->pagePath = "/watch";
            content->songDuration = song.duration;
            content->songTime = 61.0;
            content->liveScorer.clock = [] { return 100000.0; };
            content->liveScorer.demoMode = false;
            gallery::singALine (*processor, content->liveScorer);
            content->liveScorer.lastShout = { "perfect", TRANS ("Perfect"),
                                              juce::String::fromUTF8 ("Chuẩn từng nốt, cả phòng đang nghe bạn hát đấy!") };
        }
        addAndMakeVisible (*content);
    }

    ~ContentPage() override
    {
        content.reset();
        processor.reset();
    }

    void resized() override { content->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow::Content> content;
};

// The content on the stand-in video site through the real helper: a song's video page, the queue
// with pictures from the site's thumbnail address, scoring on with a sung line.
class WebPageContent : public juce::Component
{
public:
    explicit WebPageContent (ModernLookAndFeel& lf) : processor (makeProcessor())
    {
        juce::Image picture (juce::Image::RGB, 320, 180, false);
        int shade = 0;
        for (const auto& q : queued)
        {
            {
                juce::Graphics g (picture);
                g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (0.55f + 0.12f * (float) shade, 0.6f, 0.8f, 1.0f), 0, 0,
                                                         juce::Colour::fromHSV (0.85f, 0.5f, 0.35f, 1.0f), 320, 180, false));
                g.fillAll();
            }
            juce::MemoryOutputStream jpeg;
            juce::JPEGImageFormat().writeImageToStream (picture, jpeg);
            site.webServer().reply (("/vi/" + q.videoId + "/mqdefault.jpg").toStdString(),
                                    { 200, std::string (static_cast<const char*> (jpeg.getData()), jpeg.getDataSize()), "image/jpeg" });
            ++shade;
        }
        karaoke::setVideoSiteForTests (site.root(), site.webServer().baseUrl());
        folder = juce::File::createTempFile ("-karaoke-web-page");
        folder.createDirectory();
        scoringOn (*processor);
        KaraokeWindow::Content::Options o;
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.webViewHelper = juce::File (mireltest::webViewHelperPath);
        content = std::make_unique<KaraokeWindow::Content> (*processor, lf, o);
        for (const auto& q : queued)
            content->library.queue.push_back (q);
        content->libraryTab = 1;
        // The song's stored length: the page may not know it yet (its tone has no sound device to play on).
        content->library.songFor ({ "songA1", {}, {}, 80.0 }).duration = 80.0;
        content->liveScorer.clock = [] { return 100000.0; };
        content->liveScorer.demoMode = false;
        addAndMakeVisible (*content);
    }

    ~WebPageContent() override
    {
        content->stopPage();
        content.reset();
        processor.reset();
        karaoke::setVideoSiteForTests ({}, {});
        folder.deleteRecursively();
    }

    void resized() override { content->setBounds (getLocalBounds()); }

    // The song's video page; sung once the song is current.
    void playSong()
    {
        const auto until = [] (std::function<bool()> done, int ms) {
            for (int i = 0; i < ms / 50 && ! done(); ++i)
                gallery::runMessageLoopFor (50);
        };
        if (content->webView != nullptr)
            content->webView->goToURL (site.root() + "watch?v=songA1&len=80");
        until ([this] { return content->currentSongId == "songA1" && content->webView->isVisible(); }, 20000);
        content->seekTo (61.0);
        gallery::singALine (*processor, content->liveScorer);
        content->liveScorer.runningScoreMs = 0.0; // scored again at the next paint
        content->liveScorer.lastShout = { "perfect", TRANS ("Perfect"), juce::String::fromUTF8 ("Ổn áp, giữ hơi thêm chút nữa!") };
        gallery::runMessageLoopFor (1500); // the page's style, its first paint and the pictures
    }

    // Where the helper's view lies (the page has no other window of another program).
    juce::Rectangle<int> webArea() const { return content->webArea; }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    mireltest::FixtureVideoSite site;
    juce::File folder;
    std::unique_ptr<KaraokeWindow::Content> content;
};
} // namespace

MIREL_GALLERY_PAGE ("karaoke/content", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 0, false);
}

MIREL_GALLERY_PAGE ("karaoke/content-saved", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 3, true);
}

MIREL_GALLERY_PAGE ("karaoke/content-offline", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 2, false, false, true);
}

MIREL_GALLERY_PAGE ("karaoke/content-scoring", 1440, 936)
{
    return std::make_unique<ContentPage> (ctx.lookAndFeel, 0, false, true);
}

MIREL_GALLERY_PAGE ("karaoke/content-web-page", 1440, 936)
{
    auto view = std::make_unique<WebPageContent> (ctx.lookAndFeel);
    auto* raw = view.get();
    gallery::Page page (std::move (view));
    page.afterShown = [raw] { raw->playSong(); };
    page.fromScreen = true;
    // The page is larger than the gallery's screen: only the view is read from it.
    page.screenArea = [raw] { return raw->webArea(); };
    return page;
}

// Gallery page of the four built-in score theme pages as the score window shows them: each one
// served by its own overlay server on 127.0.0.1 and drawn by the helper's web view, in a moment
// of its own (live, a shout, a challenge, a result), framed by the palette's window colour.
// Taken from the screen.

#include "Gallery.h"

#include "karaoke/ScoreOverlayServer.h"
#include "services/JsonFields.h"
#include "support/WebViewHelperPath.h"
#include "ui/WebView.h"

namespace
{
juce::var parsed (const char* json)
{
    juce::var v;
    parseJsonSafely (juce::String::fromUTF8 (json), v);
    return v;
}

const char* const liveState = R"({"active": true, "song": "Bèo dạt mây trôi", "singer": "Tomo", "score": 86,
    "grade": "S", "gradeIndex": 3, "combo": 7, "phrases": 12, "key": "A Minor", "t": 61, "dur": 225,
    "lanes": [57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76],
    "trail": [64.05, 64.05, 64.05, 64.05, 64.6, 64.05, 66.05, 66.05, 66.05, 66.05, 66.05, 66.05, 68.05, 68.6,
              68.05, 68.05, 68.05, 68.05, 69.05, 69.05, 69.05, 69.05, 0, 0, 0, 71.05, 71.6, 71.05, 71.05, 71.05,
              64.05, 64.05, 64.05, 64.6, 64.05, 64.05, 66.05, 66.05, 66.05, 66.6, 66.05, 66.05],
    "record": {"best": 92, "holder": "Kiri"},
    "last": {"kind": "good", "label": "Hay", "text": "Ổn áp!", "ms": 4000}})";

struct Moment
{
    const char* theme;
    const char* event; // sent once the page listens; null = the state alone
    const char* data;
};

const Moment moments[] = {
    { "mirel", nullptr, nullptr },
    { "neon-arcade", "shout", R"({"kind": "perfect", "label": "Tuyệt đỉnh", "text": "Đỉnh nóc kịch trần!", "ms": 8000})" },
    { "kawaii", "challenge",
      R"({"label": "Kỷ lục 92", "text": "Kiri đang giữ kỷ lục 92 điểm, ai dám lên lấy lại?", "best": 92, "holder": "Kiri"})" },
    { "toi-gian", "result",
      R"({"total": 87.6, "grade": "S", "gradeIndex": 3, "combo": 9, "autotune": 8, "newBest": true,
          "song": "Bèo dạt mây trôi", "singer": "Tomo",
          "remark": "Hát hay đấy, nhưng vài nốt đang chơi trò trốn tìm. Nốt ngân dài 4.6 giây.",
          "metrics": {"pitch": 84, "stability": 88, "expression": 92, "coverage": 100, "timing": -1, "melody": -1}})" },
};

// One theme page in a web view, at half size, over the score window's dark background, drawn
// without GL compositing (with it, the neon page goes blank while a shout animates on software GL).
class ThemeCell : public juce::Component
{
public:
    ThemeCell (const Moment& m, const juce::File& folder, int preferredPort) : moment (m)
    {
        server.setState (parsed (liveState));
        server.start (preferredPort);
        mirel::platform::WebView::Options o;
        o.helper = juce::File (mireltest::webViewHelperPath);
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.background = juce::Colour (0xFF0B1020);
        o.hardwareAcceleration = false;
        o.pageFinished = [this] (const juce::String&) { loaded = true; };
        view = std::make_unique<mirel::platform::WebView> (std::move (o));
        addAndMakeVisible (*view);
        if (server.isRunning())
            view->goToURL (server.themeUrl (moment.theme) + "?bg=0b1020&scale=0.5");
    }

    ~ThemeCell() override
    {
        view.reset();
        server.stop();
    }

    void resized() override { view->setBounds (getLocalBounds()); }

    bool listening() const { return loaded && server.sharedBlock()->clientCount.load() > 0; }

    void play()
    {
        if (moment.event != nullptr)
            server.pushEvent (moment.event, parsed (moment.data));
    }

private:
    const Moment& moment;
    karaoke::ScoreOverlayServer server;
    std::unique_ptr<mirel::platform::WebView> view;
    bool loaded = false;
};

class ThemesPage : public juce::Component
{
public:
    explicit ThemesPage (juce::Colour frameColour) : frame (frameColour)
    {
        folder = juce::File::createTempFile ("-score-themes-page");
        folder.createDirectory();
        const int firstPort = 20000 + juce::Random::getSystemRandom().nextInt (2000) * 10;
        int i = 0;
        for (const auto& m : moments)
        {
            auto& cell = *cells.emplace_back (
                std::make_unique<ThemeCell> (m, folder.getChildFile (m.theme), firstPort + i * karaoke::ScoreOverlayServer::portsTried));
            addAndMakeVisible (cell);
            cell.setBounds (8 + (i % 2) * 636, 8 + (i / 2) * 356, 628, 348);
            ++i;
        }
    }

    ~ThemesPage() override
    {
        cells.clear();
        folder.deleteRecursively();
    }

    void paint (juce::Graphics& g) override { g.fillAll (frame); }

    void showMoments()
    {
        const auto allListening = [this] {
            return std::all_of (cells.begin(), cells.end(), [] (const auto& c) { return c->listening(); });
        };
        for (int i = 0; i < 300 && ! allListening(); ++i)
            gallery::runMessageLoopFor (50);
        for (auto& c : cells)
            c->play();
        gallery::runMessageLoopFor (2000); // the count-up ends at 1.3 s
    }

private:
    juce::Colour frame;
    juce::File folder;
    std::vector<std::unique_ptr<ThemeCell>> cells;
};
} // namespace

MIREL_GALLERY_PAGE_NEUTRAL ("score/themes-web-view", 1280, 720)
{
    auto view = std::make_unique<ThemesPage> (ctx.palette.windowBgTop);
    auto* raw = view.get();
    gallery::Page page (std::move (view));
    page.afterShown = [raw] { raw->showMoments(); };
    page.fromScreen = true;
    return page;
}

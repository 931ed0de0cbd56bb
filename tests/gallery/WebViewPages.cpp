// Gallery page of the web view: a page of the helper's view, embedded in a card, taken from the
// screen (the embedded window is another program's).

#include "Gallery.h"

#include "support/WebViewHelperPath.h"
#include "ui/WebView.h"

#include <memory>

namespace
{
juce::String pageHtml (bool english, const ThemePalette& palette)
{
    // Without the alpha the colour has the six digits of a CSS colour: opaque white becomes
    // #FFFFFF.
    const auto colour = [] (juce::Colour c) { return "#" + c.toDisplayString (false); };
    return "<!doctype html><meta charset=utf-8><body style='margin:0;font:15px sans-serif;background:"
           + colour (palette.windowBgTop) + ";color:" + colour (palette.textPrimary)
           + "'><div style='padding:18px'><h2 style='margin:0 0 8px'>"
           + (english ? "Tonight's songs"
                      : juce::String (juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t t\xe1\xbb\x91i nay")))
           + "</h2><ol>"
           + (english ? "<li>Song one</li><li>Song two</li><li>Song three</li>"
                      : juce::String (juce::CharPointer_UTF8 (
                          "<li>B\xc3\xa0i m\xe1\xbb\x99t</li><li>B\xc3\xa0i hai</li><li>B\xc3\xa0i ba</li>")))
           + "</ol><div "
             "style='height:60px;border-radius:8px;background:linear-gradient(90deg,#e0457b,#6a5cff)'></div></div></"
             "body>";
}

// The page lives in a temporary folder together with the view's data and cache. The constructor
// writes the file and starts loading it; waitUntilLoaded() then runs the message loop until the
// text can be on the screen.
class WebViewPage : public juce::Component
{
public:
    WebViewPage (const gallery::Context& ctx)
    {
        // createTempFile only picks an unused name, so the folder still has to be made.
        folder = juce::File::createTempFile ("-web-view-page");
        folder.createDirectory();
        const auto page = folder.getChildFile ("page.html");
        // Written as UTF-8 without a byte-order mark, which is what the charset in the page's head
        // announces.
        page.replaceWithText (pageHtml (ctx.english, ctx.palette), false, false, "\n");
        mirel::platform::WebView::Options o;
        o.helper = juce::File (mireltest::webViewHelperPath);
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.background = ctx.palette.windowBgTop;
        o.pageFinished = [this] (const juce::String&) { loaded = true; };
        view = std::make_unique<mirel::platform::WebView> (std::move (o));
        addAndMakeVisible (*view);
        view->goToURL (juce::URL (page).toString (false));
    }

    ~WebViewPage() override
    {
        // The view goes first, since its data and cache folders lie in the folder deleted next,
        // and its callback writes to this object.
        view.reset();
        folder.deleteRecursively();
    }

    void resized() override { view->setBounds (getLocalBounds().reduced (12)); }

    void waitUntilLoaded()
    {
        // A page that never finishes does not hang the gallery: after 200 rounds the wait goes on
        // to the next step.
        for (int i = 0; i < 200 && ! loaded; ++i)
            gallery::runMessageLoopFor (50);
        // Its text is drawn once the fonts are in and two frames have gone by (a loaded machine
        // paints the gradient long before the text).
        // Answers outlive a wait that gave up on them.
        auto drawn = std::make_shared<bool> (false);
        // The first question finds no flag, starts the chain of fonts and two frames, and answers
        // false through the comma operator. A later question sees the flag and answers true; one
        // asked too early starts another chain that sets the same flag.
        for (int i = 0; i < 100 && ! *drawn; ++i)
        {
            // A new flag for each question, so that a late answer to an earlier one does not end
            // this wait. It can still set drawn, which no false answer takes back.
            auto answered = std::make_shared<bool> (false);
            view->evaluateJavascript ("document.fonts.status === 'loaded' && window.__drawn === true"
                                      " || (document.fonts.ready.then (() => requestAnimationFrame (() =>"
                                      " requestAnimationFrame (() => { window.__drawn = true; }))), false)",
                                      [drawn, answered] (const mirel::platform::WebView::EvaluationResult& r) {
                                          *drawn = *drawn || (r.ok && (bool) r.value);
                                          *answered = true;
                                      });
            for (int k = 0; k < 20 && ! *answered; ++k)
                gallery::runMessageLoopFor (50);
            if (! *drawn)
                gallery::runMessageLoopFor (100);
        }
        gallery::runMessageLoopFor (300); // that frame on the screen
    }

private:
    juce::File folder;
    std::unique_ptr<mirel::platform::WebView> view;
    bool loaded = false;
};
} // namespace

MIREL_GALLERY_PAGE ("platform/web-view", 520, 320)
{
    auto view = std::make_unique<WebViewPage> (ctx);
    // The page object stays in place when its owner moves, so the callback can keep this pointer.
    auto* raw = view.get();
    gallery::Page page (std::move (view));
    page.afterShown = [raw] { raw->waitUntilLoaded(); };
    page.fromScreen = true;
    return page;
}

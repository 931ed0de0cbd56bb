/*
 * Opens a native desktop window around a web view and keeps its navigation on the local server
 * that delivered the page. The constructor does all the set-up; after that the window just reports
 * its close button to the owner.
 */
#include "karaoke/ui/ScorePopoutWindow.h"

#include "I18n.h"
#include "platform/Folders.h"
#include "ui/WebView.h"

namespace karaokescore
{
namespace
{
// "http://127.0.0.1:<port>/" of the address, or empty.
juce::String serverRoot (const juce::String& address)
{
    const juce::String prefix ("http://127.0.0.1:");
    if (! address.startsWith (prefix))
        return {};
    const auto rest = address.substring (prefix.length());
    const auto port = rest.upToFirstOccurrenceOf ("/", false, false);
    if (port.isEmpty() || ! port.containsOnly ("0123456789") || ! rest.containsChar ('/'))
        return {};
    return prefix + port + "/";
}
} // namespace

juce::File ScorePopoutWindow::webViewDataFolder()
{
    return mirel::platform::appDataFolder().getChildFile ("ScoreWindowWebView");
}

juce::File ScorePopoutWindow::webViewCacheFolder()
{
    return mirel::platform::localAppDataProductFolder().getChildFile ("ScoreWindowWebView");
}

ScorePopoutWindow::ScorePopoutWindow (const juce::String& address, const juce::File& webViewHelper)
    : juce::DocumentWindow (TRANS ("Mirel score window"), juce::Colour (0xFF0B1020), juce::DocumentWindow::allButtons, true)
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);
    centreWithSize (defaultWidth, defaultHeight);
    setVisible (true);

    mirel::platform::WebView::Options o;
    o.dataFolder = webViewDataFolder();
    o.cacheFolder = webViewCacheFolder();
    o.background = juce::Colour (0xFF0B1020);
    o.helper = webViewHelper;
    // Light pages: drawn without GL compositing, which leaves animated pages blank on software GL.
    o.hardwareAcceleration = false;
    // The root is computed once and kept in the lambda. An empty root must be ruled out first,
    // because every URL starts with an empty string and would be allowed.
    o.navigationPolicy = [root = serverRoot (address)] (const mirel::platform::WebView::NavigationRequest& r) {
        return root.isNotEmpty() && r.url.startsWith (root) ? mirel::platform::WebView::Navigation::allow
                                                          : mirel::platform::WebView::Navigation::openOutside;
    };
    auto* view = new mirel::platform::WebView (std::move (o));
    // The window owns and deletes the view. Passing false keeps the window at its own size instead
    // of fitting it to the new, still empty content.
    setContentOwned (view, false);
    view->goToURL (address);
}

ScorePopoutWindow::~ScorePopoutWindow() = default;

mirel::platform::WebView& ScorePopoutWindow::webView()
{
    // The cast relies on the constructor having set a WebView as the content; replacing the
    // content component would break it.
    return *static_cast<mirel::platform::WebView*> (getContentComponent());
}

void ScorePopoutWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
} // namespace karaokescore

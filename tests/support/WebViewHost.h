/*
 * Callbacks placed in the options before the view is built record its events in public members.
 * load() and evaluate() start asynchronous work in the view, then pump messages until a callback
 * reports the outcome or time runs out.
 */
#pragma once

// A window on the screen holding a web view with the real helper, with what the view reported:
// pages started, finished and failed, and how often the helper went.
#include "ui/WebView.h"
#include "support/MessagePump.h"
#include "support/WebViewHelperPath.h"

#include <memory>

namespace mireltest
{
struct WebViewHost
{
    using WebView = mirel::platform::WebView;

    explicit WebViewHost (WebView::Options options, juce::Rectangle<int> viewBounds = { 20, 10, 400, 300 },
                          juce::Point<int> windowSize = { 640, 400 })
    {
        // Replaces any helper and callbacks the caller put in the options; the other options pass
        // through.
        options.helper = juce::File (webViewHelperPath);
        options.pageStarted = [this] (const juce::String& url) { started.add (url); };
        options.pageFinished = [this] (const juce::String& url) { finished.add (url); };
        options.pageFailed = [this] (const juce::String& url, const juce::String& error) { failed.add (url + " " + error); };
        options.helperGone = [this] { ++gone; };
        view = std::make_unique<WebView> (std::move (options));
        window.setSize (windowSize.x, windowSize.y);
        window.addAndMakeVisible (*view);
        view->setBounds (viewBounds);
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setTopLeftPosition (40, 40);
        window.setVisible (true);
    }

    // Members die in reverse order, so without this reset the lists the callbacks write to would
    // go before the view.
    ~WebViewHost() { view.reset(); }

    bool load (const juce::String& url, int timeoutMs = 30000)
    {
        // Otherwise an earlier visit to the same address would end the wait at once. A failure
        // alone does not end it.
        finished.clear();
        view->goToURL (url);
        return pumpUntil ([&] { return finished.contains (url); }, timeoutMs);
    }

    WebView::EvaluationResult evaluate (const juce::String& js)
    {
        WebView::EvaluationResult result;
        bool done = false;
        view->evaluateJavascript (js,
                                  [&] (const WebView::EvaluationResult& r)
                                  {
                                      result = r;
                                      done = true;
                                  });
        pumpUntil ([&] { return done; }, 30000);
        return result;
    }

    juce::Component window;
    std::unique_ptr<WebView> view;
    // Entries in failed hold the address, a space and the error, so searching for the bare address
    // misses them.
    juce::StringArray started, finished, failed;
    int gone = 0;
};
} // namespace mireltest

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mirel::platform
{
class WebView;
}

namespace karaokescore
{
// A resizable desktop window showing one score theme page from the local overlay server, for
// a window capture or a second screen. The hub opens, replaces and deletes it.
class ScorePopoutWindow : public juce::DocumentWindow
{
public:
    static constexpr int defaultWidth = 1024, defaultHeight = 576;
    static constexpr int minWidth = 360, minHeight = 220, maxWidth = 3840, maxHeight = 2160;

    // Shows the page at the address ("http://127.0.0.1:<port>/score/<id>/?bg=..."); the page
    // may go anywhere under "http://127.0.0.1:<port>/", anything else opens in the browser.
    // The web view's helper is the one beside the program unless given.
    explicit ScorePopoutWindow (const juce::String& address, const juce::File& webViewHelper = {});
    ~ScorePopoutWindow() override;

    // The close button: calls onClose (the window does not delete itself).
    void closeButtonPressed() override;
    std::function<void()> onClose;

    mirel::platform::WebView& webView();

    // The data and cache folders of its web view, apart from the karaoke window's.
    static juce::File webViewDataFolder();
    static juce::File webViewCacheFolder();

private:
    JUCE_DECLARE_NON_COPYABLE (ScorePopoutWindow)
};
} // namespace karaokescore

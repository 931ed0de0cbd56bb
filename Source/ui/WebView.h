#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mirel::platform
{
class HelperChannel;
class X11ErrorGuard;

// A web page in a component: the helper process's WebKitGTK view, embedded by XEmbed. The helper
// starts with the component and again on the next goToURL after it went; while none runs the
// area shows the background colour. Everything here runs on the message thread, callbacks too.
class WebView : public juce::Component
{
public:
    enum class World
    {
        main,
        isolated
    };

    struct UserScript
    {
        juce::String source;
        juce::StringArray allowedUrlPrefixes; // empty: every page
        bool topFrameOnly = true;
        World world = World::main;
    };

    enum class Navigation
    {
        allow,
        openOutside, // refused here, opened with the desktop's browser
        refuse
    };

    struct NavigationRequest
    {
        juce::String url;
        bool newWindow = false;
        // WebKit's user-gesture mark, given within a second of a click or key press in the view.
        bool userGesture = false;
    };

    struct EvaluationResult
    {
        bool ok = false;
        juce::var value;    // when ok
        juce::String error; // when not
    };

    struct Options
    {
        juce::File dataFolder, cacheFolder; // created 0700 by the helper
        juce::Colour background { juce::Colours::black };
        bool autoplayAllowed = false;
        // Off: WebKit draws the page without GL compositing (on a machine with software GL,
        // animated layers of light overlay pages can leave the whole view blank). On, the helper
        // still turns it off where the GL renderer is a software one.
        bool hardwareAcceleration = true;
        std::vector<UserScript> userScripts; // run at document start, in this order
        // Events sent by window.__JUCE__.backend.emitEvent (name, payload), by name. Only the top
        // frame of a page under trustedUrlPrefix is heard.
        std::map<juce::String, std::function<void (const juce::var& payload)>> eventListeners;
        juce::String trustedUrlPrefix;
        // Asked for navigations the page starts in its top frame (at their response, or at their
        // failure when they fail before one: allowed, the view shows the error) and for new
        // windows (which open in this view when allowed); without it they are allowed.
        std::function<Navigation (const NavigationRequest&)> navigationPolicy;
        std::function<void (const juce::String&url)> pageStarted, pageFinished;
        // A load that went wrong (not one stopped, replaced by another or refused by the policy).
        std::function<void (const juce::String& url, const juce::String& error)> pageFailed;
        std::function<void()> helperGone;
        juce::File helper; // by default mirel-webview-helper beside this module
        juce::StringArray helperArguments; // (the helper's test flags)
        juce::StringArray helperEnvironment; // "KEY=value" added to the helper's environment
    };

    explicit WebView (Options options);
    // Ends the helper: the message thread waits at most 2 s.
    ~WebView() override;

    void goToURL (const juce::String& url);
    void goBack();
    void refresh();
    void stop();
    // Runs a script in the main world of the top frame; the result arrives later on the message
    // thread (an error result when the helper goes first).
    void evaluateJavascript (const juce::String& js, std::function<void (const EvaluationResult&)> resultCallback = {});

    bool isHelperRunning() const;
    int helperPid() const; // 0 when none runs
    // The embedded window of the helper's view (0 until it reported it).
    unsigned long embeddedWindow() const { return xid; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    // A hidden view takes the helper's window out (unmapped), a shown one puts it back.
    void visibilityChanged() override;

private:
    bool startHelper();
    void send (const juce::var& message);
    void handleLine (const std::string& line);
    void handleMessage (const juce::String& type, const juce::var& message);
    void embed (unsigned long window);
    void detach();
    struct PeerWatch;
    void helperEnded();
    void failPendingEvaluations (const juce::String& why);

    // JUCE's display may be told about a window the helper took away: its errors end no process.
    juce::SharedResourcePointer<X11ErrorGuard> errorGuard;
    Options options;
    std::unique_ptr<HelperChannel> channel;
    std::unique_ptr<juce::XEmbedComponent> embedded;
    unsigned long xid = 0;
    std::map<juce::int64, std::function<void (const EvaluationResult&)>> evaluations;
    juce::int64 lastEvaluation = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebView)
};
} // namespace mirel::platform

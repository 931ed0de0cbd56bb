/*
 * Shows a web page that a helper process draws, and talks with that process in JSON objects, one
 * to a line. Commands leave through send; the helper's lines come back through handleLine and
 * handleMessage, which turn them into option callbacks, evaluation results or policy replies. The
 * helper's ready message brings the X11 window id kept in xid, and embed and detach put that
 * window in and take it out as the view appears and disappears. When the helper ends, the id is
 * forgotten and waiting evaluations fail; the next goToURL starts another helper with the same
 * options.
 */
#include "ui/WebView.h"

#include "platform/HelperChannel.h"
#include "platform/Process.h"
#include "platform/X11ErrorGuard.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"

namespace mirel::platform
{
namespace
{
const char* const quitLine = R"({"type":"quit"})";

juce::var object (std::initializer_list<std::pair<const char*, juce::var>> fields)
{
    // The returned var holds the reference that keeps this object alive, so nothing here deletes
    // it.
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : fields)
        o->setProperty (name, value);
    return juce::var (o);
}

// WebKit allows a script by patterns "scheme://host/path", "*" matching any text, and compares the
// host without its port: a prefix becomes its pattern with "*" after it and the port left out.
juce::String allowPattern (const juce::String& prefix)
{
    const auto scheme = prefix.upToFirstOccurrenceOf ("://", true, false);
    const auto rest = prefix.fromFirstOccurrenceOf ("://", false, false);
    auto host = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto path = rest.containsChar ('/') ? rest.fromFirstOccurrenceOf ("/", true, false) : juce::String ("/");
    // An IPv6 host without a port, such as "[::1]", ends with a bracket and has colons of its own,
    // so it is left whole. "[::1]:8080" loses only what follows its last colon.
    if (! host.endsWithChar (']') && host.containsChar (':'))
        host = host.upToLastOccurrenceOf (":", false, false);
    return scheme + host + path + "*";
}

juce::var scriptsFor (const std::vector<WebView::UserScript>& scripts)
{
    juce::Array<juce::var> list;
    for (const auto& s : scripts)
    {
        // Built afresh for each script. A script without prefixes sends an empty list, which
        // stands for every page.
        juce::Array<juce::var> allow;
        for (const auto& prefix : s.allowedUrlPrefixes)
            allow.add (allowPattern (prefix));
        list.add (object ({ { "source", s.source },
                            { "allow", allow },
                            { "topFrameOnly", s.topFrameOnly },
                            { "world", s.world == WebView::World::isolated ? "isolated" : "main" } }));
    }
    return list;
}

const char* policyWord (WebView::Navigation n)
{
    switch (n)
    {
        case WebView::Navigation::allow: return "allow";
        case WebView::Navigation::openOutside: return "outside";
        // Leaves the switch for the return below, so a value outside the enum is refused too.
        case WebView::Navigation::refuse: break;
    }
    return "refuse";
}
} // namespace

// JUCE destroys a window without first taking out the windows embedded in it (the helper's view
// would go with it), but it lets every component's cached image go just before: the embedded
// window is taken out then, and put back when the view is on the screen again.
struct WebView::PeerWatch : juce::CachedComponentImage
{
    // No image is cached: paint draws the view directly, and true from both invalidate methods
    // lets the repaint go on to the window.
    explicit PeerWatch (WebView& v) : view (v) {}
    void paint (juce::Graphics& g) override { view.paint (g); }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override { view.detach(); }
    WebView& view;
};

WebView::WebView (Options o) : options (std::move (o))
{
    // The component owns the watch from here on and deletes it when another image, or none, is
    // set.
    setCachedComponentImage (new PeerWatch (*this));
    if (options.helper == juce::File())
        options.helper = fileBesideThisModule ("mirel-webview-helper");
    // Holds because paint fills the whole area, so JUCE need not draw what lies behind.
    setOpaque (true);
    channel = std::make_unique<HelperChannel> (HelperChannel::Callbacks {
        [this] (const std::string& line) { handleLine (line); }, [this] (HelperChannel::Gone) { helperEnded(); } });
    startHelper();
}

WebView::~WebView()
{
    // The embedded window comes out while the helper still runs. The watch goes next, since it
    // refers to this view and the base class could otherwise call detach after the members are
    // gone.
    detach();
    setCachedComponentImage (nullptr);
    channel->stop (quitLine);
    evaluations.clear(); // no callback into an owner that is going
}

bool WebView::startHelper()
{
    auto environment = options.helperEnvironment;
    // XEmbed works with X11 windows only, so GTK must not choose Wayland in a Wayland session.
    environment.insert (0, "GDK_BACKEND=x11");
    if (! options.helper.existsAsFile() || ! channel->start (options.helper, options.helperArguments, environment))
        return false;
    // The init message is the first line a new helper gets, ahead of any load. It carries all the
    // settings each time, so a restarted helper behaves like the first. Unset folders go as empty
    // strings, and the colour goes without its alpha, black as "#000000".
    send (object (
        { { "type", "init" },
          { "dataFolder", options.dataFolder == juce::File() ? juce::String() : options.dataFolder.getFullPathName() },
          { "cacheFolder",
            options.cacheFolder == juce::File() ? juce::String() : options.cacheFolder.getFullPathName() },
          { "background", "#" + options.background.toDisplayString (false) },
          { "autoplay", options.autoplayAllowed },
          { "acceleration", options.hardwareAcceleration },
          { "trustedPrefix", options.trustedUrlPrefix },
          { "scripts", scriptsFor (options.userScripts) } }));
    return true;
}

bool WebView::isHelperRunning() const
{
    return channel->isRunning();
}

int WebView::helperPid() const
{
    return channel->isRunning() ? channel->pid() : 0;
}

void WebView::send (const juce::var& message)
{
    // One line per message: a line break inside the JSON would split it in two for a reader that
    // goes by lines.
    channel->send (writeJson (message, JsonLayout::oneLine).toStdString());
}

void WebView::goToURL (const juce::String& url)
{
    // A helper that went comes back with the next page.
    if (! channel->isRunning() && ! startHelper())
    {
        if (options.pageFailed)
            options.pageFailed (url, "the web view helper could not be started");
        return;
    }
    send (object ({ { "type", "load" }, { "url", url } }));
}

void WebView::goBack()
{
    send (object ({ { "type", "back" } }));
}

void WebView::refresh()
{
    send (object ({ { "type", "reload" } }));
}

void WebView::stop()
{
    send (object ({ { "type", "stop" } }));
}

void WebView::evaluateJavascript (const juce::String& js, std::function<void (const EvaluationResult&)> resultCallback)
{
    // Ids start at 1, so a result that comes without an id is read as 0 and matches no waiting
    // callback.
    const auto id = ++lastEvaluation;
    if (! channel->isRunning())
    {
        // With no helper the callback runs at once, inside this call, and nothing is stored.
        if (resultCallback)
            resultCallback ({ false, {}, "no page" });
        return;
    }
    // Stored before the script is sent, so its result finds it. Without a callback nothing is
    // stored and the result is dropped on arrival.
    if (resultCallback)
        evaluations[id] = std::move (resultCallback);
    send (object ({ { "type", "eval" }, { "id", id }, { "js", js } }));
}

void WebView::handleLine (const std::string& line)
{
    juce::var message;
    // A line that is not a JSON object is dropped.
    if (parseJsonSafely (line.data(), line.size(), message).failed() || ! isJsonObject (message))
        return;
    handleMessage (jsonString (message, "type", {}), message);
}

void WebView::handleMessage (const juce::String& type, const juce::var& message)
{
    const auto url = jsonString (message, "url", {});
    if (type == "ready")
        embed ((unsigned long) jsonInt64 (message, "xid", 0));
    else if (type == "started" && options.pageStarted)
        options.pageStarted (url);
    else if (type == "finished" && options.pageFinished)
        options.pageFinished (url);
    else if (type == "failed" && options.pageFailed && ! (bool) message.getProperty ("cancelled", false))
        options.pageFailed (url, jsonString (message, "error", {}));
    else if (type == "event")
    {
        // An event without a name is no one's.
        const auto name = message.getProperty ("name", {});
        const auto listener = name.isString() ? options.eventListeners.find (name.toString()) : options.eventListeners.end();
        if (listener != options.eventListeners.end() && listener->second)
            listener->second (message.getProperty ("payload", {}));
    }
    else if (type == "evalResult")
    {
        const auto found = evaluations.find (jsonInt64 (message, "id", 0));
        if (found == evaluations.end())
            return;
        // Taken out of the map before it is called: the callback may start another evaluation, and
        // a second result with the same id finds nothing.
        auto callback = std::move (found->second);
        evaluations.erase (found);
        const bool ok = (bool) message.getProperty ("ok", false);
        callback ({ ok, ok ? message.getProperty ("value", {}) : juce::var(),
                    ok ? juce::String() : jsonString (message, "error", {}) });
    }
    else if (type == "navigate")
    {
        const NavigationRequest request { url, (bool) message.getProperty ("newWindow", false),
                                          (bool) message.getProperty ("userGesture", false) };
        // The answer is needed at once: the policy runs inside this call, and the reply carries
        // the request's id so the helper can match it.
        const auto decision = options.navigationPolicy ? options.navigationPolicy (request) : Navigation::allow;
        send (object (
            { { "type", "policy" }, { "id", jsonInt64 (message, "id", 0) }, { "decision", policyWord (decision) } }));
        // Only web addresses are handed to the desktop. For "mailto:someone" the helper is still
        // told "outside", but nothing is opened here.
        if (decision == Navigation::openOutside
            && (url.startsWithIgnoreCase ("http://") || url.startsWithIgnoreCase ("https://")))
            openWithDefaultApp (url);
    }
}

void WebView::embed (unsigned long window)
{
    // Kept even when the window cannot be embedded yet: without a peer the view waits, and
    // parentHierarchyChanged or visibilityChanged tries again with this id.
    xid = window;
    if (window == 0 || embedded != nullptr || getPeer() == nullptr)
        return;
    // The embedded window may take the keyboard focus but may not resize this component; its size
    // comes from resized.
    embedded = std::make_unique<juce::XEmbedComponent> (window, true, false);
    addAndMakeVisible (*embedded);
    embedded->setBounds (getLocalBounds());
    // A plug never embedded shows on its own: taken in, then out again (unmapped) while hidden.
    if (! isVisible())
        detach();
}

void WebView::detach()
{
    // The helper's window is released before its holder is destroyed, so it outlives the holder
    // and can be embedded again. xid stays for that.
    if (embedded != nullptr)
        embedded->removeClient();
    embedded.reset();
}

void WebView::visibilityChanged()
{
    // The embedded window ignores the component's visibility: it would stay over what is drawn here.
    if (! isVisible())
        detach();
    else if (embedded == nullptr && xid != 0)
        embed (xid);
}

void WebView::parentHierarchyChanged()
{
    if (getPeer() == nullptr)
        detach();
    else if (embedded == nullptr && xid != 0)
        embed (xid);
}

void WebView::helperEnded()
{
    detach();
    // The window died with its helper; with the old id kept, the next time the view is shown it
    // would be embedded again.
    xid = 0;
    repaint();
    failPendingEvaluations ("the web view helper ended");
    if (options.helperGone)
        options.helperGone();
}

void WebView::failPendingEvaluations (const juce::String& why)
{
    // The map is emptied before the callbacks run, so one that asks for a new evaluation does not
    // change the map being walked. They run in the order the scripts were sent.
    auto pending = std::move (evaluations);
    evaluations.clear();
    for (auto& [id, callback] : pending)
        callback ({ false, {}, why });
}

void WebView::paint (juce::Graphics& g)
{
    g.fillAll (options.background);
}

void WebView::resized()
{
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());
}
} // namespace mirel::platform

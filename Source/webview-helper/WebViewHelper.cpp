// mirel-webview-helper: a WebKitGTK view in a GtkPlug, driven over descriptor 3 by the program
// (one JSON object per line each way). The program embeds the plug by the XID it reports.
//   to the helper:   init {dataFolder, cacheFolder, background, autoplay, acceleration, trustedPrefix, scripts:
//                    [{source, allow, topFrameOnly, world}]}, load {url}, back, reload, stop,
//                    eval {id, js}, policy {id, decision: allow | outside | refuse}, quit
//   from the helper: ready {xid, acceleration}, started {url}, finished {url}, failed {url, error},
//                    event {name, payload}, evalResult {id, ok, value | error}, (failed also has cancelled)
//                    navigate {id, url, newWindow, userGesture} (waits for its policy reply)
// Navigations the page starts in the top frame, and new windows, are asked of the program; the
// program's own load, back and reload are not. A top-frame navigation is asked at its response, or
// at its failure when it fails before one (an allowed failure shows its error here, as WebKit would).
// userGesture: WebKit marked the navigation as started by the user, within a second of a click or
// key press in the view (a redirect keeps the mark of the navigation it continues).
// Page events come only from the top frame of a document under the trusted prefix: the main
// world's window.__JUCE__.backend.emitEvent hands them to a relay in an isolated world, the only
// world where the message handler exists.
// While a top-frame navigation is under way the web process is asked a trivial script every
// second; one that does not answer in 10 s (the engine can deadlock ending a document whose video
// is just starting) is ended, a failed {url, error} is sent, and the page is loaded again.
#include "platform/GlRenderer.h"
#include "platform/LineSplitter.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>
#include <epoxy/gl.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <map>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using nlohmann::json;

namespace
{
constexpr int channelFd = 3;
constexpr const char* relayWorld = "mirel-relay";
constexpr const char* handlerName = "mirelRelay";
constexpr const char* relayEvent = "mirel-relay-event";
constexpr guint pingIntervalMs = 1000;
constexpr gint64 hangLimitUs = 10 * G_USEC_PER_SEC;
constexpr gint64 gestureWindowUs = G_USEC_PER_SEC;
constexpr gint64 gestureKeptUs = 60 * G_USEC_PER_SEC;

struct Helper
{
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string trustedPrefix;
    std::map<gint64, WebKitPolicyDecision*> pendingDecisions; // navigations waiting for the program
    std::map<gint64, std::string> pendingNewWindows;
    std::map<gint64, std::pair<std::string, std::string>> pendingFailures; // url, error text
    gint64 lastNavigationId = 0;
    bool programNavigating = false; // the next top-frame response comes from the program's own request
    bool navigating = false;        // a top-frame navigation is under way (until it commits)
    bool programAsked = false;      // ... and the program asked for it
    gsize pingInFlight = 0;         // the serial of the unanswered ping, 0 when none
    gsize lastPing = 0;
    gint64 pingSentUs = 0;
    bool responseDecided = false;   // the current top-frame load reached its response
    gint64 lastInputUs = 0;         // the last click or key press in the view
    std::map<std::string, gint64> gestureNavigations; // addresses the user started, and when
    mirel::platform::LineSplitter lines { 8u << 20 };
    // Test flags: --stubborn ignores quit, SIGTERM and the program's going; --noisy sends a
    // malformed line and a binary line before every message.
    bool stubborn = false, noisy = false;
};

Helper helper;

void sendMessage (const json& message)
{
    // Cut off JSON, bytes that are not text, and messages of the wrong shape.
    static const char noiseBytes[] = "{\"type\": \"event\", \"name\": \n\x01\xff\xfe\0\x80\n"
                                     "{\"type\": \"event\"}\n[1, 2]\n{\"type\": \"evalResult\", \"id\": \"x\"}\n";
    static const std::string noise (noiseBytes, sizeof (noiseBytes) - 1);
    const auto text = (helper.noisy ? noise : std::string())
                      + message.dump (-1, ' ', false, json::error_handler_t::replace) + "\n";
    size_t done = 0;
    while (done < text.size())
    {
        const auto n = ::send (channelFd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 && helper.stubborn)
            return;
        if (n <= 0)
            _exit (0); // the program is gone
        done += (size_t) n;
    }
}

std::string currentUri()
{
    const char* uri = webkit_web_view_get_uri (helper.view);
    return uri != nullptr ? uri : "";
}

bool underTrustedPrefix (const std::string& uri)
{
    return ! helper.trustedPrefix.empty() && uri.compare (0, helper.trustedPrefix.size(), helper.trustedPrefix) == 0;
}

// The main world's shim: hands an event to the relay as a DOM event carrying text only.
const char* shimSource = R"JS((() => {
  const relay = (name, payload) => document.dispatchEvent (new CustomEvent ('mirel-relay-event',
      { detail: JSON.stringify ({ name: String (name), payload: payload === undefined ? null : payload }) }));
  window.__JUCE__ = window.__JUCE__ || {};
  window.__JUCE__.backend = Object.assign (window.__JUCE__.backend || {}, { emitEvent: relay });
})();)JS";

// The isolated world's relay, the only one that can reach the handler.
const char* relaySource = R"JS(document.addEventListener ('mirel-relay-event', (e) => {
  if (typeof e.detail === 'string') window.webkit.messageHandlers.mirelRelay.postMessage (e.detail);
});)JS";

void addScript (const std::string& source, const std::vector<std::string>& allow, bool topOnly, const char* world)
{
    std::vector<const char*> list;
    for (const auto& a : allow)
        list.push_back (a.c_str());
    list.push_back (nullptr);
    const auto frames = topOnly ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES;
    WebKitUserScript* script = world != nullptr
        ? webkit_user_script_new_for_world (source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                            allow.empty() ? nullptr : list.data(), nullptr)
        : webkit_user_script_new (source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                  allow.empty() ? nullptr : list.data(), nullptr);
    webkit_user_content_manager_add_script (helper.content, script);
    webkit_user_script_unref (script);
}

void onRelayMessage (WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    // Only the top frame of a document under the trusted prefix may speak.
    if (! underTrustedPrefix (currentUri()))
        return;
    JSCValue* value = webkit_javascript_result_get_js_value (result);
    if (! jsc_value_is_string (value))
        return;
    char* text = jsc_value_to_string (value);
    auto message = json::parse (text, nullptr, false);
    g_free (text);
    if (! message.is_object() || ! message.contains ("name") || ! message["name"].is_string())
        return;
    sendMessage ({ { "type", "event" }, { "name", message["name"] }, { "payload", message.value ("payload", json()) } });
}

// A navigation the program starts (load, back, reload): its response is not asked of the program.
void programNavigates()
{
    helper.programNavigating = true;
    helper.navigating = helper.programAsked = true;
}

void onLoadChanged (WebKitWebView*, WebKitLoadEvent event, gpointer)
{
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED)
        helper.programNavigating = false; // (a page from the back-forward cache has no response)
    if (event == WEBKIT_LOAD_STARTED)
    {
        helper.navigating = true;
        helper.responseDecided = false;
        helper.pendingFailures.clear(); // a newer load: their errors are not shown over it
        sendMessage ({ { "type", "started" }, { "url", currentUri() } });
    }
    else if (event == WEBKIT_LOAD_COMMITTED)
        helper.navigating = helper.programAsked = false;
    else if (event == WEBKIT_LOAD_FINISHED)
        sendMessage ({ { "type", "finished" }, { "url", currentUri() } });
}

gboolean onUserInput (GtkWidget*, GdkEvent*, gpointer)
{
    helper.lastInputUs = g_get_monotonic_time();
    return FALSE;
}

bool startedByUser (WebKitNavigationAction* action)
{
    return webkit_navigation_action_is_user_gesture (action)
           && g_get_monotonic_time() - helper.lastInputUs <= gestureWindowUs;
}

// Noted at the navigation's request; asked at its response or failure (taken then).
void noteNavigation (WebKitNavigationAction* action, const std::string& url)
{
    const auto now = g_get_monotonic_time();
    for (auto i = helper.gestureNavigations.begin(); i != helper.gestureNavigations.end();)
        i = now - i->second > gestureKeptUs ? helper.gestureNavigations.erase (i) : std::next (i);
    bool gesture = startedByUser (action);
    if (! gesture && webkit_navigation_action_is_redirect (action) && webkit_navigation_action_is_user_gesture (action))
        for (const auto& [address, at] : helper.gestureNavigations)
            gesture = gesture || now - at <= 10 * G_USEC_PER_SEC;
    if (gesture)
        helper.gestureNavigations[url] = now;
}

bool takeGesture (const std::string& url)
{
    const auto found = helper.gestureNavigations.find (url);
    if (found == helper.gestureNavigations.end())
        return false;
    helper.gestureNavigations.erase (found);
    return true;
}

gint64 askProgram (WebKitPolicyDecision* decision, const std::string& url, bool newWindow, bool userGesture)
{
    const auto id = ++helper.lastNavigationId;
    if (decision != nullptr)
        helper.pendingDecisions[id] = WEBKIT_POLICY_DECISION (g_object_ref (decision));
    else if (newWindow)
        helper.pendingNewWindows[id] = url;
    sendMessage ({ { "type", "navigate" }, { "id", id }, { "url", url }, { "newWindow", newWindow }, { "userGesture", userGesture } });
    return id;
}

// WebKit's own page for a failed load.
void showLoadError (const std::string& url, const std::string& error)
{
    char* text = g_markup_escape_text (error.c_str(), -1);
    const auto html = std::string ("<html><body>") + text + "</body></html>";
    g_free (text);
    helper.programNavigating = true;
    webkit_web_view_load_alternate_html (helper.view, html.c_str(), url.c_str(), nullptr);
}

gboolean onLoadFailed (WebKitWebView*, WebKitLoadEvent event, gchar* uri, GError* error, gpointer)
{
    const bool askable = ! helper.programNavigating && ! helper.responseDecided;
    helper.programNavigating = false;
    if (event == WEBKIT_LOAD_STARTED) // the navigation itself failed: nothing more comes of it
        helper.navigating = helper.programAsked = false;
    const std::string url = uri != nullptr ? uri : "", text = error != nullptr ? error->message : "";
    // Stopped, replaced by another load or refused by the policy: no page went wrong.
    const bool cancelled = error != nullptr
                           && (g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
                               || g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE));
    sendMessage ({ { "type", "failed" }, { "url", url }, { "error", text }, { "cancelled", cancelled } });
    // A navigation the page started that failed before its response (no such host, refused, timed
    // out) was never asked: it is now, and the view keeps its page meanwhile. A stopped load, or
    // one refused at its response, has nothing to show.
    if (event != WEBKIT_LOAD_STARTED || ! askable || error == nullptr
        || g_error_matches (error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches (error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        return FALSE;
    helper.pendingFailures[askProgram (nullptr, url, false, takeGesture (url))] = { url, text };
    return TRUE;
}

void onEvaluated (GObject* source, GAsyncResult* result, gpointer data)
{
    const auto id = (gint64) GPOINTER_TO_SIZE (data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), result, &error);
    if (value == nullptr)
    {
        sendMessage ({ { "type", "evalResult" }, { "id", id }, { "ok", false }, { "error", error != nullptr ? error->message : "" } });
        if (error != nullptr)
            g_error_free (error);
        return;
    }
    json parsed;
    if (! jsc_value_is_undefined (value))
        if (char* text = jsc_value_to_json (value, 0))
        {
            parsed = json::parse (text, nullptr, false);
            g_free (text);
            if (parsed.is_discarded())
                parsed = nullptr;
        }
    g_object_unref (value);
    sendMessage ({ { "type", "evalResult" }, { "id", id }, { "ok", true }, { "value", parsed } });
}

void onPing (GObject* source, GAsyncResult* result, gpointer data)
{
    if (JSCValue* value = webkit_web_view_evaluate_javascript_finish (WEBKIT_WEB_VIEW (source), result, nullptr))
        g_object_unref (value);
    if (GPOINTER_TO_SIZE (data) == helper.pingInFlight)
        helper.pingInFlight = 0;
}

// Ends a web process that stopped answering and loads its page again in a new one; what the
// program asked for stays the program's own, anything else is asked of it again.
void restartWebProcess()
{
    const auto uri = currentUri();
    const bool own = helper.programAsked;
    helper.pingInFlight = 0;
    sendMessage ({ { "type", "failed" }, { "url", uri }, { "error", "the web page stopped answering" } });
    webkit_web_view_terminate_web_process (helper.view);
    helper.navigating = helper.programAsked = false;
    if (uri.empty())
        return;
    if (own)
        programNavigates();
    webkit_web_view_load_uri (helper.view, uri.c_str());
}

gboolean onWatch (gpointer)
{
    if (helper.view == nullptr)
        return G_SOURCE_CONTINUE;
    const auto now = g_get_monotonic_time();
    if (helper.pingInFlight != 0)
    {
        if (now - helper.pingSentUs >= hangLimitUs)
            restartWebProcess();
        return G_SOURCE_CONTINUE;
    }
    if (! helper.navigating)
        return G_SOURCE_CONTINUE;
    helper.pingInFlight = ++helper.lastPing;
    helper.pingSentUs = now;
    webkit_web_view_evaluate_javascript (helper.view, "0", -1, relayWorld, nullptr, nullptr, onPing,
                                         GSIZE_TO_POINTER (helper.pingInFlight));
    return G_SOURCE_CONTINUE;
}

// A top-frame document is decided at its response (the only point that tells the top frame from
// an iframe); a new window at its request, as it opens in this view or outside.
gboolean onDecidePolicy (WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        const char* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
        const bool gesture = startedByUser (action);
        webkit_policy_decision_ignore (decision);
        askProgram (nullptr, uri != nullptr ? uri : "", true, gesture);
        return TRUE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    {
        auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
        if (const char* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action)))
            noteNavigation (action, uri);
        return FALSE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return FALSE;
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION (decision);
    if (! webkit_response_policy_decision_is_main_frame_main_resource (response))
        return FALSE;
    helper.responseDecided = true;
    if (helper.programNavigating)
    {
        helper.programNavigating = false;
        return FALSE;
    }
    const std::string url = webkit_uri_request_get_uri (webkit_response_policy_decision_get_request (response)) != nullptr
                                ? webkit_uri_request_get_uri (webkit_response_policy_decision_get_request (response))
                                : "";
    askProgram (decision, url, false, takeGesture (url));
    return TRUE;
}

void decidePolicy (const json& message)
{
    const auto id = message.value ("id", (gint64) 0);
    const auto decision = message.value ("decision", std::string ("refuse"));
    if (auto found = helper.pendingDecisions.find (id); found != helper.pendingDecisions.end())
    {
        if (decision == "allow")
            webkit_policy_decision_use (found->second);
        else
            webkit_policy_decision_ignore (found->second);
        g_object_unref (found->second);
        helper.pendingDecisions.erase (found);
    }
    else if (auto window = helper.pendingNewWindows.find (id); window != helper.pendingNewWindows.end())
    {
        if (decision == "allow")
        {
            programNavigates();
            webkit_web_view_load_uri (helper.view, window->second.c_str());
        }
        helper.pendingNewWindows.erase (window);
    }
    else if (auto failure = helper.pendingFailures.find (id); failure != helper.pendingFailures.end())
    {
        if (decision == "allow")
            showLoadError (failure->second.first, failure->second.second);
        helper.pendingFailures.erase (failure);
    }
}

void disableFeature (WebKitSettings* settings, const char* identifier)
{
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length (features); ++i)
    {
        WebKitFeature* feature = webkit_feature_list_get (features, i);
        if (std::strcmp (webkit_feature_get_identifier (feature), identifier) == 0)
            webkit_settings_set_feature_enabled (settings, feature, FALSE);
    }
    webkit_feature_list_unref (features);
}

std::string folderMade (const json& init, const char* key)
{
    const auto path = init.value (key, std::string());
    if (! path.empty())
    {
        g_mkdir_with_parents (path.c_str(), 0700);
        ::chmod (path.c_str(), 0700);
    }
    return path;
}

// The renderer GL gives a window of this display; empty when there is no GL. Asked of a window of its
// own, never shown: a window that once had a GL context is painted through GL by GDK from then on,
// and the view's window would stay blank without GL compositing.
std::string glRendererOf (GdkScreen* screen)
{
    std::string name;
    GError* error = nullptr;
    GdkWindowAttr attributes {};
    attributes.width = 1;
    attributes.height = 1;
    attributes.wclass = GDK_INPUT_OUTPUT;
    attributes.window_type = GDK_WINDOW_TOPLEVEL;
    attributes.visual = screen != nullptr ? gdk_screen_get_system_visual (screen) : nullptr;
    GdkWindow* window = screen != nullptr ? gdk_window_new (gdk_screen_get_root_window (screen), &attributes, GDK_WA_VISUAL) : nullptr;
    GdkGLContext* context = window != nullptr ? gdk_window_create_gl_context (window, &error) : nullptr;
    if (context != nullptr && gdk_gl_context_realize (context, &error))
    {
        gdk_gl_context_make_current (context);
        if (const auto* text = glGetString (GL_RENDERER))
            name = reinterpret_cast<const char*> (text);
        gdk_gl_context_clear_current();
    }
    if (error != nullptr)
        g_error_free (error);
    if (context != nullptr)
        g_object_unref (context);
    if (window != nullptr)
        gdk_window_destroy (window);
    return name;
}

void makeView (const json& init)
{
    const auto data = folderMade (init, "dataFolder"), cache = folderMade (init, "cacheFolder");
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new ("base-data-directory", data.empty() ? nullptr : data.c_str(),
                                                                         "base-cache-directory", cache.empty() ? nullptr : cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager (manager);
    helper.content = webkit_user_content_manager_new();
    helper.trustedPrefix = init.value ("trustedPrefix", std::string());

    addScript (shimSource, {}, true, nullptr);
    addScript (relaySource, {}, true, relayWorld);
    if (init.contains ("scripts") && init["scripts"].is_array())
        for (const auto& s : init["scripts"])
        {
            if (! s.is_object() || ! s.contains ("source") || ! s["source"].is_string())
                continue;
            std::vector<std::string> allow;
            if (s.contains ("allow") && s["allow"].is_array())
                for (const auto& a : s["allow"])
                    if (a.is_string())
                        allow.push_back (a.get<std::string>());
            const bool isolated = s.value ("world", std::string ("main")) == "isolated";
            addScript (s["source"].get<std::string>(), allow, s.value ("topFrameOnly", true), isolated ? "mirel-isolated" : nullptr);
        }
    webkit_user_content_manager_register_script_message_handler_in_world (helper.content, handlerName, relayWorld);
    g_signal_connect (helper.content, (std::string ("script-message-received::") + handlerName).c_str(), G_CALLBACK (onRelayMessage), nullptr);

    WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies (
        "autoplay", init.value ("autoplay", false) ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_DENY, nullptr);
    helper.view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", helper.content,
                                                 "website-policies", policies, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings (helper.view);
    // A hidden view keeps its timers and its process running.
    disableFeature (settings, "HiddenPageDOMTimerThrottling");
    disableFeature (settings, "PageVisibilityBasedProcessSuppression");

    GdkRGBA background { 0, 0, 0, 1 };
    if (! gdk_rgba_parse (&background, init.value ("background", std::string ("#000000")).c_str()))
        background = { 0, 0, 0, 1 };
    webkit_web_view_set_background_color (helper.view, &background);
    g_signal_connect (helper.view, "load-changed", G_CALLBACK (onLoadChanged), nullptr);
    g_signal_connect (helper.view, "load-failed", G_CALLBACK (onLoadFailed), nullptr);
    g_signal_connect (helper.view, "decide-policy", G_CALLBACK (onDecidePolicy), nullptr);
    g_signal_connect (helper.view, "button-press-event", G_CALLBACK (onUserInput), nullptr);
    g_signal_connect (helper.view, "key-press-event", G_CALLBACK (onUserInput), nullptr);

    helper.plug = gtk_plug_new (0);
    // Taken out of its embedder (its window closing), the plug waits to be embedded again.
    g_signal_connect (helper.plug, "delete-event", G_CALLBACK (gtk_true), nullptr);
    gtk_container_add (GTK_CONTAINER (helper.plug), GTK_WIDGET (helper.view));
    gtk_widget_show_all (helper.plug);
    // GL compositing on a software rasterizer costs cores and can leave animated pages blank.
    const bool accelerated = init.value ("acceleration", true)
                             && ! mirel::platform::isSoftwareGlRenderer (glRendererOf (gtk_widget_get_screen (helper.plug)));
    if (! accelerated)
        webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    sendMessage ({ { "type", "ready" },
                   { "xid", (json::number_unsigned_t) gtk_plug_get_id (GTK_PLUG (helper.plug)) },
                   { "acceleration", accelerated } });
    g_object_unref (policies);
    g_object_unref (context);
    g_object_unref (manager);
}

void handle (const std::string& line)
{
    auto message = json::parse (line, nullptr, false);
    if (! message.is_object() || ! message.contains ("type") || ! message["type"].is_string())
        return;
    const auto type = message["type"].get<std::string>();
    if (type == "quit")
    {
        if (! helper.stubborn)
            gtk_main_quit();
        return;
    }
    if (type == "init")
    {
        if (helper.view == nullptr)
            makeView (message);
        return;
    }
    if (helper.view == nullptr)
        return;
    // The program's own navigation: a failure still waiting for its answer shows nothing after it.
    if (type == "load" || type == "back" || type == "reload" || type == "stop")
        helper.pendingFailures.clear();
    if (type == "load" && message.contains ("url") && message["url"].is_string())
    {
        programNavigates();
        webkit_web_view_load_uri (helper.view, message["url"].get<std::string>().c_str());
    }
    else if (type == "back" && webkit_web_view_can_go_back (helper.view))
    {
        programNavigates();
        webkit_web_view_go_back (helper.view);
    }
    else if (type == "reload")
    {
        programNavigates();
        webkit_web_view_reload (helper.view);
    }
    else if (type == "policy")
        decidePolicy (message);
    else if (type == "stop")
    {
        helper.programNavigating = helper.navigating = helper.programAsked = false;
        webkit_web_view_stop_loading (helper.view);
    }
    else if (type == "eval" && message.contains ("js") && message["js"].is_string())
    {
        const auto id = message.value ("id", (gint64) 0);
        const auto js = message["js"].get<std::string>();
        webkit_web_view_evaluate_javascript (helper.view, js.c_str(), (gssize) js.size(), nullptr, nullptr, nullptr, onEvaluated,
                                             GSIZE_TO_POINTER ((gsize) id));
    }
}

gboolean onChannel (gint fd, GIOCondition condition, gpointer)
{
    char buffer[65536];
    const auto n = (condition & G_IO_IN) != 0 ? ::read (fd, buffer, sizeof (buffer)) : 0;
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return G_SOURCE_CONTINUE;
    std::vector<std::string> got;
    // The program closed its end, or sent a line too long: nothing more will make sense.
    if (n <= 0 || ! helper.lines.feed (buffer, (size_t) n, got))
    {
        if (! helper.stubborn)
            gtk_main_quit();
        return G_SOURCE_REMOVE;
    }
    for (const auto& line : got)
        handle (line);
    return G_SOURCE_CONTINUE;
}
} // namespace

int main (int argc, char** argv)
{
    ::setenv ("GDK_BACKEND", "x11", 0);
    if (! gtk_init_check (&argc, &argv))
        return 2;
    for (int i = 1; i < argc; ++i)
    {
        helper.stubborn = helper.stubborn || std::strcmp (argv[i], "--stubborn") == 0;
        helper.noisy = helper.noisy || std::strcmp (argv[i], "--noisy") == 0;
    }
    if (helper.stubborn)
        ::signal (SIGTERM, SIG_IGN);
    g_unix_fd_add (channelFd, (GIOCondition) (G_IO_IN | G_IO_HUP | G_IO_ERR), onChannel, nullptr);
    g_timeout_add (pingIntervalMs, onWatch, nullptr);
    gtk_main();
    return 0;
}

// The web view component with the real helper under an X server of the test's own: pages from a
// local server load and send events through it, script results reach their callbacks, the
// embedded window follows the component's bounds, the navigation policy decides what the page
// may open (also on a host that does not answer), a helper that goes is reported once and comes
// back, and clicks and keys reach the page.
// A helper that will not quit is killed, broken lines from it are dropped, and views that come and
// go leave no process, thread or descriptor.
#include "ui/WebView.h"
#include "support/MessagePump.h"
#include "support/FileManagerStub.h"
#include "support/TempFolder.h"
#include "support/WebViewHelperPath.h"
#include "support/WebViewHost.h"
#include "support/XServerWithWindowManager.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using mirel::platform::WebView;

namespace
{
// The page's script waits for a timer, then emits 300 numbered ticks, one event under a name the
// tests register no listener for, and "done" last. Tests wait for "done" and then expect every
// tick to be there, so they rely on events arriving in the order they were emitted. The text 'ố'
// is three bytes in UTF-8, which shows whether the encoding survives the trip.
const char* eventsPage = R"(<!doctype html><meta charset=utf-8><title>events</title><script>
setTimeout (() => { for (let i = 0; i < 300; ++i) window.__JUCE__.backend.emitEvent ('tick', { n: i, text: 'ố' });
                    window.__JUCE__.backend.emitEvent ('nobodyListens', 1);
                    window.__JUCE__.backend.emitEvent ('done', [1, 'two']); }, 1);
</script><iframe src="frame.html"></iframe>)";

// The AudioContext is created before any input, and resumed only inside the mousedown handler. The
// event carries the state reached after resume, so "running" means that the click counted as a
// user gesture and not merely that a mouse event arrived.
const char* clickPage = R"(<!doctype html><meta charset=utf-8><title>click</title>
<body style="margin:0;height:100vh;background:#2a6"><script>
window.__context = new AudioContext();
document.addEventListener ('mousedown', () => window.__context.resume().then (() =>
    window.__JUCE__.backend.emitEvent ('clicked', window.__context.state)));
document.addEventListener ('keydown', (e) => window.__JUCE__.backend.emitEvent ('key', e.key));
</script></body>)";

// The size of an X window, {0, 0} when it is not there.
std::pair<int, int> windowSize (unsigned long window)
{
    ::Window root;
    int x, y;
    unsigned int w = 0, h = 0, border, depth;
    // XSync waits until the server has processed what this connection sent. Window 0 is tested
    // first, so no geometry is asked for a view that has no embedded window yet.
    XSync (xserver.connection(), False);
    if (window == 0 || XGetGeometry (xserver.connection(), window, &root, &x, &y, &w, &h, &border, &depth) == 0)
        return { 0, 0 };
    return { (int) w, (int) h };
}

// The host window, with a left click through XTest in the middle of the view once its window has
// the view's size.
struct Host : mireltest::WebViewHost
{
    using WebViewHost::WebViewHost;

    // Waits up to 10 seconds for the X window to match the component, since a click sent earlier
    // could miss the page. The wait's result is not checked here: callers notice a lost click when
    // the event or policy question they wait for does not come.
    void click()
    {
        mireltest::pumpUntil (
            [&] {
                return windowSize (view->embeddedWindow()) == std::pair { view->getWidth(), view->getHeight() };
            },
            10000);
        const auto centre = view->getScreenBounds().getCentre();
        xserver.moveMouse (centre.x, centre.y);
        xserver.setMouseButtonDown (true);
        xserver.setMouseButtonDown (false);
    }
};

bool processGone (int pid)
{
    // Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended but
    // has not been waited for still exists, so ESRCH means that it was reaped as well. The pid > 0
    // test comes first because kill treats 0 and negative numbers as process groups.
    return pid > 0 && ::kill (pid, 0) != 0 && errno == ESRCH;
}

// Each test gets a fresh server and temporary folder. The Host is a local of the test body, so the
// view goes before these members do, and its pages and data folders stay available for its whole
// life.
struct WebViewFixture : ::testing::Test
{
    void SetUp() override
    {
        // An empty path stands for a build without the helper. Skipping in SetUp also keeps the
        // test body from running, so no test needs to repeat this check.
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        const auto html = [] (const char* body)
        { return mireltest::TestWebServer::Reply (200, body, "text/html; charset=utf-8"); };
        web.reply ("/trusted/events.html", html (eventsPage));
        // The frame's script clicks its own link, which moves the iframe and not the page around
        // it. That gives the policy test a frame navigation that must not reach the policy.
        web.reply ("/trusted/frame.html",
                   html ("<!doctype html><a id=a href='plain.html?frame'>in a frame</a>"
                         "<script>setTimeout (() => document.getElementById ('a').click(), 1)</script>"));
        web.reply ("/trusted/plain.html", html ("<!doctype html><title>plain</title>"));
        web.reply ("/trusted/click.html", html (clickPage));
        web.reply ("/trusted/hang.html", mireltest::TestWebServer::Reply (200, "", "text/html", 0, true));
        // The link fills the whole view, so a click in the middle always hits it. It has no href
        // of its own: the policy test sets one for each case, and target=_blank turns the click
        // into a request for a new window.
        web.reply ("/trusted/links.html",
                   html ("<!doctype html><title>links</title><body style='margin:0'>"
                         "<a id=a target=_blank style='display:block;height:100vh'>open</a></body>"));
        base = web.baseUrl();
    }

    // Returns a fresh set by value, which a test completes with listeners, scripts or a policy
    // before moving it into its Host. The name selects the data and cache folders, so views
    // created with the same name within a test share them.
    WebView::Options options (const juce::String& name) const
    {
        WebView::Options o;
        o.dataFolder = folder.folder.getChildFile (name).getChildFile ("data");
        o.cacheFolder = folder.folder.getChildFile (name).getChildFile ("cache");
        o.trustedUrlPrefix = base + "/trusted/";
        o.background = juce::Colour (0xff203040);
        return o;
    }

    mireltest::TestWebServer web { mireltest::TestWebServer::Kind::http };
    mireltest::ScopedTempFolder folder { "webview" };
    juce::String base;
};
} // namespace

TEST_F (WebViewFixture, APageLoadsSendsEventsAndAnswersScriptsThroughTheComponent)
{
    // The listeners hold references to these locals, so they are declared before the Host and
    // outlive it.
    std::vector<juce::var> ticks;
    juce::var done;
    auto o = options ("events");
    o.eventListeners["tick"] = [&] (const juce::var& payload) { ticks.push_back (payload); };
    o.eventListeners["done"] = [&] (const juce::var& payload) { done = payload; };
    // The second script pushes onto the array made by the first, so it works only if scripts run
    // in list order and in one world. The third assigns the same name in the isolated world and
    // must not be seen by the page. The rest differ in their URL lists: a prefix of the page's
    // address or the full address lets a script run, another host or path does not.
    o.userScripts = { { "window.__order = ['first'];", {}, true, WebView::World::main },
                      { "window.__order.push ('second');", {}, true, WebView::World::main },
                      { "window.__order = ['isolated'];", {}, true, WebView::World::isolated },
                      { "window.__other = 1;", { "http://example.invalid/" }, true, WebView::World::main },
                      { "window.__here = 1;", { base + "/trusted/" }, true, WebView::World::main },
                      { "window.__deeper = 1;", { base + "/trusted/events.html" }, true, WebView::World::main },
                      { "window.__elsewhere = 1;", { base + "/other/" }, true, WebView::World::main } };
    Host h (std::move (o));
    ASSERT_TRUE (h.load (base + "/trusted/events.html"));
    EXPECT_TRUE (h.started.contains (base + "/trusted/events.html"));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return done.isArray(); }, 30000));
    ASSERT_EQ (ticks.size(), 300u);
    for (int i = 0; i < 300; ++i)
    {
        // The default of -1 makes a payload without "n" fail even at i = 0, where a default of 0
        // would pass unnoticed.
        ASSERT_EQ ((int) ticks[(size_t) i].getProperty ("n", -1), i);
        ASSERT_EQ (ticks[(size_t) i].getProperty ("text", {}).toString(),
                   juce::String (juce::CharPointer_UTF8 ("\xe1\xbb\x91")));
    }
    EXPECT_EQ (done[1].toString(), "two");

    // Results of every kind, a throwing script, and the scripts that ran at document start.
    struct Case
    {
        const char* js;
        juce::String expected; // the value as JSON
    };
    // The object literal is in parentheses because a leading brace would be read as a block. The
    // "__order" case expects exactly two entries, so it fails if the isolated script replaced the
    // array or if a script ran twice.
    const Case cases[] = {
        { "1 + 1", "2" },
        { "'a' + 'b'", "\"ab\"" },
        { "false", "false" },
        { "null", "null" },
        { "[1, [2]]", "[1, [2]]" },
        { "({ k: 'v' })", "{\"k\": \"v\"}" },
        { "window.__order", "[\"first\", \"second\"]" },
        { "typeof window.__other", "\"undefined\"" },
        { "[typeof window.__here, typeof window.__deeper, typeof window.__elsewhere]", "[\"number\", \"number\", \"undefined\"]" },
    };
    for (const auto& c : cases)
    {
        const auto r = h.evaluate (c.js);
        EXPECT_TRUE (r.ok) << c.js << " " << r.error;
        EXPECT_EQ (juce::JSON::toString (r.value, true), c.expected) << c.js;
    }
    const auto thrown = h.evaluate ("throw new Error ('broken')");
    EXPECT_FALSE (thrown.ok);
    EXPECT_TRUE (thrown.error.contains ("broken")) << thrown.error;

    // The embedded window takes the component's size, and follows it.
    ASSERT_NE (h.view->embeddedWindow(), 0u);
    EXPECT_TRUE (mireltest::pumpUntil (
        [&] {
            return windowSize (h.view->embeddedWindow()) == std::pair { 400, 300 };
        },
        10000));
    // Only the component is resized here; the X window must reach 520 by 360 without any further
    // call from the test.
    h.view->setSize (520, 360);
    EXPECT_TRUE (mireltest::pumpUntil (
        [&] {
            return windowSize (h.view->embeddedWindow()) == std::pair { 520, 360 };
        },
        10000))
        << windowSize (h.view->embeddedWindow()).first;

    // Destroying the component ends its helper.
    const auto pid = h.view->helperPid();
    ASSERT_GT (pid, 0);
    // The pid was read beforehand because the view is gone after this. No messages are pumped
    // before the next check, so the destructor itself has to end the helper and reap it.
    h.view.reset();
    EXPECT_TRUE (processGone (pid));
    EXPECT_EQ (h.gone, 0) << "an end asked for is no loss";
}

TEST_F (WebViewFixture, TheNavigationPolicyDecidesWhatThePageOpens)
{
    // The desktop's opener, first on the PATH, notes what it was asked to open.
    mireltest::FileManagerStub desktop (folder.folder);
    ASSERT_TRUE (desktop.isRunning());

    struct Asked
    {
        juce::String url;
        bool newWindow, userGesture;
    };
    std::vector<Asked> asked;
    // The policy captures this by reference, so each case changes the answer without building a
    // new view.
    WebView::Navigation answer = WebView::Navigation::allow;
    auto o = options ("policy");
    o.navigationPolicy = [&] (const WebView::NavigationRequest& r)
    {
        asked.push_back ({ r.url, r.newWindow, r.userGesture });
        return answer;
    };
    // The asked list and the answer are declared above the Host because its policy callback uses
    // them for as long as the view lives.
    Host h (std::move (o));
    // A host that refuses every connection, and one whose certificate the view does not trust: a
    // navigation there fails before any response.
    const auto dead = "http://127.0.0.1:" + juce::String (mireltest::TestWebServer::closedPort());
    mireltest::TestWebServer untrusted { mireltest::TestWebServer::Kind::https };
    untrusted.reply ("/page", mireltest::TestWebServer::Reply (200, "<!doctype html><title>untrusted</title>", "text/html"));
    web.reply ("/trusted/dead-frame.html",
               mireltest::TestWebServer::Reply (200, ("<!doctype html><iframe src='" + dead + "/frame'></iframe>").toStdString(),
                                                "text/html; charset=utf-8"));
    // The program's own loads and the iframes' navigations are not asked, failed ones neither.
    ASSERT_TRUE (h.load (base + "/trusted/events.html"));
    ASSERT_TRUE (h.load (base + "/trusted/dead-frame.html"));
    // Gives a late question from either page or its frames time to arrive before the list is
    // expected to be empty. The message below is evaluated only on failure, so front() is not
    // called on an empty list.
    mireltest::pumpFor (500);
    EXPECT_TRUE (asked.empty()) << asked.front().url;

    // What is expected of one navigation. loadsHere also covers an error page shown in the view,
    // so it can be true together with fails; fails and opensOutside can be true together too, when
    // an address that could not be reached here is handed to the desktop.
    struct Case
    {
        const char* what;
        juce::String target;
        bool newWindow; // a click on a link to a new window; else the page's script moves on
        WebView::Navigation answer;
        bool loadsHere;
        bool opensOutside;
        bool fails = false; // the host does not answer
    };
    const auto page = base + "/trusted/";
    // The number in each plain.html and dead-host address keeps the targets distinct. The list of
    // finished pages is not cleared between cases, so a repeated address could be taken for a load
    // from an earlier case.
    const Case cases[] = {
        { "a link, allowed", page + "plain.html?1", false, WebView::Navigation::allow, true, false },
        { "a link, refused", page + "plain.html?2", false, WebView::Navigation::refuse, false, false },
        { "a link, opened outside", page + "plain.html?3", false, WebView::Navigation::openOutside, false, true },
        { "a new window, allowed here", page + "plain.html?4", true, WebView::Navigation::allow, true, false },
        { "a new window, refused", page + "plain.html?5", true, WebView::Navigation::refuse, false, false },
        { "a new window, opened outside", page + "plain.html?6", true, WebView::Navigation::openOutside, false, true },
        { "a new window to another scheme, outside", "x-other:thing", true, WebView::Navigation::openOutside, false,
          false },
        { "a link to a host that does not answer, opened outside", dead + "/7", false, WebView::Navigation::openOutside,
          false, true, true },
        { "a link to a host that does not answer, refused", dead + "/8", false, WebView::Navigation::refuse, false, false,
          true },
        { "a link to a host that does not answer, allowed: its error shows here", dead + "/9", false,
          WebView::Navigation::allow, true, false, true },
        { "a link to a host with an untrusted certificate, opened outside", untrusted.baseUrl() + "/page",
          false, WebView::Navigation::openOutside, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Every case starts from a newly loaded links page, which is also the address the view
        // must still show when nothing loads here. The records are cleared after this load so that
        // they hold only what the case itself causes.
        ASSERT_TRUE (h.load (page + "links.html"));
        asked.clear();
        h.failed.clear();
        answer = c.answer;
        const auto& target = c.target;
        // The stub's list grows over all cases, so the count before the navigation marks where a
        // new entry would be. With 1 path opened so far, the test later waits for 2 and reads
        // index 1.
        const auto opened = desktop.openedPaths().size();
        if (c.newWindow)
        {
            // The trailing 1 gives the script a plain number as its result.
            ASSERT_TRUE (h.evaluate ("document.getElementById ('a').href = '" + target + "'; 1").ok);
            h.click();
        }
        else
            h.evaluate ("location.href = '" + target + "'; 1");
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! asked.empty(); }, 15000));
        EXPECT_EQ (asked.front().url, target);
        EXPECT_EQ (asked.front().newWindow, c.newWindow);
        EXPECT_EQ (asked.front().userGesture, c.newWindow) << "a click starts the new windows, a script the links";
        // One comparison serves both outcomes: an expected load has up to 15 seconds and ends the
        // wait as soon as it finishes, while an unexpected one is watched for during a full
        // second.
        EXPECT_EQ (mireltest::pumpUntil ([&] { return h.finished.contains (target); }, c.loadsHere ? 15000 : 1000),
                   c.loadsHere);
        const auto location = h.evaluate ("location.href").value.toString();
        if (c.fails && c.loadsHere)
        {
            // For an error page the test does not require the address to equal the target, only
            // that the view has left the links page and shows some text.
            EXPECT_NE (location, page + "links.html");
            EXPECT_NE (h.evaluate ("document.body.textContent").value.toString(), "") << "the error is shown";
        }
        else
            EXPECT_EQ (location, c.loadsHere ? target : page + "links.html");
        if (c.fails)
        {
            // Exactly one failure must be reported, whatever the policy answered, and its text
            // must begin with the address that failed.
            EXPECT_TRUE (h.failed.size() == 1 && h.failed[0].startsWith (target)) << h.failed.joinIntoString ("; ");
        }
        if (c.opensOutside)
        {
            ASSERT_TRUE (desktop.waitForOpened (opened + 1));
            EXPECT_EQ (desktop.openedPaths()[opened], target);
        }
        else
        {
            mireltest::pumpFor (300);
            EXPECT_EQ (desktop.openedPaths().size(), opened) << "only web addresses open outside";
        }
        // Checked last, after all the waiting, so that a second question caused by the new window,
        // the error page or the hand-over to the desktop would be counted.
        EXPECT_EQ (asked.size(), 1u);
    }
}

TEST_F (WebViewFixture, AHelperThatGoesIsReportedOnceAndComesBackWithTheNextPage)
{
    Host h (options ("life"));
    ASSERT_TRUE (h.load (base + "/trusted/plain.html"));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return h.view->embeddedWindow() != 0; }, 10000));
    // Kept to show later that neither the helper process nor its X window was replaced while the
    // host window was off the screen.
    const auto first = h.view->helperPid();
    const auto plug = h.view->embeddedWindow();

    // Its window taken off the screen and put back: the same helper shows the same page.
    h.window.removeFromDesktop();
    mireltest::pumpFor (300);
    EXPECT_TRUE (h.evaluate ("1").ok) << "the page runs while off the screen";
    h.window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    h.window.setVisible (true);
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return windowSize (plug) == std::pair { 400, 300 }; }, 10000));
    EXPECT_EQ (h.view->helperPid(), first);
    EXPECT_EQ (h.view->embeddedWindow(), plug);
    EXPECT_EQ (h.evaluate ("document.title").value.toString(), "plain");
    EXPECT_EQ (h.gone, 0);

    // Each way a helper goes is told once, fails what waited for it, and the next page brings it back.
    struct Way
    {
        const char* what;
        std::function<void (WebView&, int pid)> end;
    };
    // Each call sends over 4000 characters and passes no callback, so one burst of 2000 is about 8
    // million characters. In the second way below, one burst precedes the kill and another follows
    // it, so the view also writes to a helper that has just been killed. The loss must still be
    // reported exactly once.
    const auto writes = [] (WebView& v, int count)
    {
        for (int i = 0; i < count; ++i)
            v.evaluateJavascript ("'" + juce::String::repeatedString ("w", 4000) + "'.length");
    };
    // The last way leaves the helper process alone and makes it send too much: 9 << 20 is
    // 9,437,184 characters in a single event. The view is expected to give up that helper just as
    // if it had died.
    const Way ways[] = {
        { "killed", [] (WebView&, int pid) { ::kill (pid, SIGKILL); } },
        { "killed during a burst of writes",
          [&] (WebView& v, int pid)
          {
              writes (v, 2000);
              ::kill (pid, SIGKILL);
              writes (v, 2000);
          } },
        { "a line of 9 MiB", [] (WebView& v, int)
          { v.evaluateJavascript ("window.__JUCE__.backend.emitEvent ('big', 'x'.repeat (9 << 20)); 1"); } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.what);
        h.gone = 0;
        const auto pid = h.view->helperPid();
        ASSERT_GT (pid, 0);
        // Starts as ok, so it can only become false if the callback really ran with a failed
        // result. The promise never settles, which keeps the script waiting until the helper goes.
        WebView::EvaluationResult pending { true, {}, {} };
        h.view->evaluateJavascript ("new Promise (() => {})",
                                    [&] (const WebView::EvaluationResult& r) { pending = r; });
        way.end (*h.view, pid);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return h.gone > 0; }, 30000));
        // The wait above ends at the first report; this pause lets a second one show up before the
        // count is compared with 1.
        mireltest::pumpFor (300);
        EXPECT_EQ (h.gone, 1);
        EXPECT_TRUE (processGone (pid));
        EXPECT_FALSE (pending.ok) << "a script waiting for its result is told";
        EXPECT_FALSE (h.view->isHelperRunning());
        EXPECT_EQ (h.view->embeddedWindow(), 0u);
        // Evaluating a script does not start a new helper; it fails at once or after the wait, and
        // only the page load below brings one back.
        EXPECT_FALSE (h.evaluate ("1").ok) << "nothing to evaluate in";

        ASSERT_TRUE (h.load (base + "/trusted/plain.html"));
        EXPECT_NE (h.view->helperPid(), pid);
        EXPECT_EQ (h.evaluate ("document.title").value.toString(), "plain");
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return h.view->embeddedWindow() != 0; }, 10000));
        // Still 1 from this round: starting the new helper and loading a page in it must not add a
        // report.
        EXPECT_EQ (h.gone, 1);
    }

    // Destroyed while a page is still loading, it ends its helper.
    const auto loading = h.view->helperPid();
    h.view->goToURL (base + "/trusted/hang.html");
    // Waits for the start of the load and not its end, so the view is destroyed in the middle of
    // it.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return h.started.contains (base + "/trusted/hang.html"); }, 10000));
    h.view.reset();
    EXPECT_TRUE (processGone (loading));
    // The 1 is left from the last round above, so destroying the view added no report.
    EXPECT_EQ (h.gone, 1);
}

TEST_F (WebViewFixture, TheMouseAndKeysReachThePage)
{
    auto o = options ("click");
    juce::String clicked;
    o.eventListeners["clicked"] = [&] (const juce::var& state) { clicked = state.toString(); };
    juce::String key;
    o.eventListeners["key"] = [&] (const juce::var& name) { key = name.toString(); };
    // With autoplay off the page's audio context must begin suspended, which is checked before the
    // click. Otherwise "running" afterwards would prove nothing about the click.
    o.autoplayAllowed = false;
    Host h (std::move (o));
    ASSERT_TRUE (h.load (base + "/trusted/click.html"));
    ASSERT_TRUE (mireltest::pumpUntil (
        [&] {
            return windowSize (h.view->embeddedWindow()) == std::pair { 400, 300 };
        },
        10000));
    EXPECT_EQ (h.evaluate ("window.__context.state").value.toString(), "suspended");
    h.click();
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return clicked.isNotEmpty(); }, 15000));
    EXPECT_EQ (clicked, "running");

    // The clicked page has the keys.
    ASSERT_TRUE (xserver.tapKey (XK_k));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return key.isNotEmpty(); }, 10000));
    EXPECT_EQ (key, "k");
}

namespace
{
// The processes whose parent is this one.
std::set<int> children()
{
    std::set<int> found;
    const auto self = (int) ::getpid();
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto stat = entry.getFile().getChildFile ("stat").loadFileAsString();
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
        // For "42 (my (x) app) S 17 ..." the text after the last bracket is "S 17 ...". Skipping
        // the state up to the first space leaves "17 ...", and getIntValue reads 17 and stops at
        // the next space.
        if (afterName.upToFirstOccurrenceOf (" ", false, false).isNotEmpty()
            && afterName.fromFirstOccurrenceOf (" ", false, false).getIntValue() == self)
            found.insert (entry.getFile().getFileName().getIntValue());
    }
    return found;
}

// Counts both files and folders, as threads appear as folders under /proc/self/task. Listing
// /proc/self/fd needs a descriptor itself, but that is the same for each count and does not matter
// when two are compared.
int entriesIn (const char* folder)
{
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles);
}
} // namespace

TEST_F (WebViewFixture, AHelperThatIgnoresQuitAndTerminationIsKilledWithTheComponent)
{
    // Taken before the Host exists, so the helper and anything it leaves as a child of this
    // process would show as a difference at the end.
    const auto before = children();
    auto o = options ("stubborn");
    o.helperArguments = { "--stubborn" };
    Host h (std::move (o));
    ASSERT_TRUE (h.load (base + "/trusted/plain.html"));
    const auto pid = h.view->helperPid();
    ASSERT_GT (pid, 0);
    ::kill (pid, SIGTERM);
    // Gives the signal time to act. If the helper ended here, the destructor below would have
    // nothing stubborn to deal with and the test would prove nothing.
    mireltest::pumpFor (300);
    ASSERT_FALSE (processGone (pid)) << "the test flag did not take";

    h.view.reset();
    EXPECT_TRUE (processGone (pid)) << "killed and reaped before the component went";
    EXPECT_EQ (children(), before);
    EXPECT_EQ (h.gone, 0);
}

TEST_F (WebViewFixture, BrokenLinesFromTheHelperAreDroppedWithoutHarm)
{
    std::vector<int> ticks;
    int done = 0, unnamed = 0;
    auto o = options ("noisy");
    o.helperArguments = { "--noisy" };
    o.eventListeners["tick"] = [&] (const juce::var& payload) { ticks.push_back ((int) payload.getProperty ("n", -1)); };
    o.eventListeners["done"] = [&] (const juce::var&) { ++done; };
    o.eventListeners[""] = [&] (const juce::var&) { ++unnamed; };
    Host h (std::move (o));
    // Each of the helper's messages comes after a cut-off line, a binary one and ones of the wrong shape.
    ASSERT_TRUE (h.load (base + "/trusted/events.html"));
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return done > 0; }, 30000));
    // The exact count and order show that dropping a broken line neither swallows the message
    // after it nor delivers one twice.
    ASSERT_EQ (ticks.size(), 300u);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (ticks[(size_t) i], i);
    EXPECT_EQ (unnamed, 0);
    // Script results travel back from the helper as well, so this checks that a reply still finds
    // its callback among the broken lines.
    const auto r = h.evaluate ("6 * 7");
    EXPECT_TRUE (r.ok) << r.error;
    EXPECT_EQ ((int) r.value, 42);
    EXPECT_EQ (h.gone, 0);
    EXPECT_TRUE (h.view->isHelperRunning());
    // Time for a repeated "done" to arrive, as the wait above stopped at the first one.
    mireltest::pumpFor (300);
    EXPECT_EQ (done, 1);
}

TEST_F (WebViewFixture, CreatingAndDestroyingTheComponentLeavesNothingBehind)
{
    // The Host is destroyed when the lambda returns, which completes one cycle. A failed ASSERT
    // leaves only the lambda and not the test, so the loop below asks HasFatalFailure before going
    // on. All cycles use the same data and cache folders.
    const auto cycle = [&] (int i)
    {
        Host h (options ("cycle"));
        ASSERT_TRUE (h.load (base + "/trusted/plain.html")) << i;
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return h.view->embeddedWindow() != 0; }, 10000)) << i;
    };
    // The first view brings what stays for the process (the display's threads and connections).
    cycle (-1);
    mireltest::pumpFor (300);
    // The baselines are taken after the first cycle has settled, so what it brought in for good is
    // not counted as a leak.
    const auto before = children();
    const auto fds = entriesIn ("/proc/self/fd"), threads = entriesIn ("/proc/self/task");
    for (int i = 0; i < 20 && ! HasFatalFailure(); ++i)
        cycle (i);
    // Threads may take a moment to end after their view has gone. The result of the wait is not
    // used, because the exact comparison below decides.
    mireltest::pumpUntil ([&] { return entriesIn ("/proc/self/task") <= threads; }, 5000);
    EXPECT_EQ (children(), before);
    EXPECT_EQ (entriesIn ("/proc/self/fd"), fds);
    EXPECT_EQ (entriesIn ("/proc/self/task"), threads);
}

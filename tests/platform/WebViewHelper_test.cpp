// The web view's helper process under an X server of the test's own, over its line channel:
// pages from a local server load and report, page events arrive in order and only from the top
// frame of a document under the trusted prefix, scripts evaluate in the current document with
// every kind of result, the data folder keeps a page's storage, one per folder, and a web process
// that stops answering during a navigation is ended and the page loaded again.
#include "BuildPaths.h"
#include "platform/HelperChannel.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"
#include "support/WebViewHelperPath.h"
#include "support/XServerWithWindowManager.h"
#include "TestWebServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

using mirel::platform::HelperChannel;
using nlohmann::json;

namespace
{
// A helper with the messages it sent, as JSON.
struct Helper
{
    Helper() : channel ({ [this] (const std::string& line) { messages.push_back (json::parse (line, nullptr, false)); }, {} }) {}

    bool start (const json& init)
    {
        if (! channel.start (juce::File (mireltest::webViewHelperPath), {}, { "GDK_BACKEND=x11" }))
            return false;
        send (init);
        return waitFor ("ready").value ("xid", 0) > 0;
    }

    void send (const json& message) { channel.send (message.dump()); }

    // The first message of the type from the given index on (a null value when none came in time).
    json waitFor (const std::string& type, size_t from = 0, int timeoutMs = 30000)
    {
        json found;
        mireltest::pumpUntil (
            [&] {
                for (size_t i = from; i < messages.size(); ++i)
                    if (messages[i].is_object() && messages[i].value ("type", "") == type)
                    {
                        found = messages[i];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }

    bool load (const std::string& url)
    {
        const auto from = messages.size();
        send ({ { "type", "load" }, { "url", url } });
        return waitFor ("finished", from).value ("url", "") == url;
    }

    json evaluate (const std::string& js)
    {
        const auto from = messages.size();
        send ({ { "type", "eval" }, { "id", ++lastId }, { "js", js } });
        return waitFor ("evalResult", from);
    }

    // The messages of the type from the given index on.
    std::vector<json> ofType (const std::string& type, size_t from = 0) const
    {
        std::vector<json> out;
        for (size_t i = from; i < messages.size(); ++i)
            if (messages[i].is_object() && messages[i].value ("type", "") == type)
                out.push_back (messages[i]);
        return out;
    }

    std::vector<json> events() const { return ofType ("event"); }

    std::vector<json> messages;
    int lastId = 0;
    HelperChannel channel;
};

const char* burstPage = R"(<!doctype html><meta charset=utf-8><title>burst</title><script>
let n = 0;
const burst = () => { for (let i = 0; i < 500; ++i) window.__JUCE__.backend.emitEvent ('tick', { n: n++ });
                      if (n < 10000) setTimeout (burst, 1); else window.__JUCE__.backend.emitEvent ('done', {}); };
setTimeout (burst, 1);
</script><iframe src="frame.html"></iframe>)";

const char* framePage = R"(<!doctype html><script>
const tell = () => { try { window.__JUCE__.backend.emitEvent ('fromFrame', {}); } catch (e) {}
                     try { window.parent.__JUCE__.backend.emitEvent ('viaParent', {}); } catch (e) {} };
setTimeout (tell, 1);
</script>)";

const char* quietPage = R"(<!doctype html><meta charset=utf-8><title>quiet</title><script>
setTimeout (() => {
  try { window.__JUCE__.backend.emitEvent ('untrusted', {}); } catch (e) {}
  try { window.webkit.messageHandlers.mirelRelay.postMessage ('{"name":"direct"}'); } catch (e) {}
  document.dispatchEvent (new CustomEvent ('mirel-relay-event', { detail: '{"name":"forged"}' }));
}, 1);
</script>)";

struct HelperFixture : ::testing::Test
{
    void SetUp() override
    {
        if (*mireltest::webViewHelperPath == 0)
            GTEST_SKIP() << "no web view helper in this build";
        ASSERT_TRUE (xserver.available()) << xserver.problem();
        const auto html = [] (const char* body) { return mireltest::TestWebServer::Reply (200, body, "text/html; charset=utf-8"); };
        web.reply ("/trusted/burst.html", html (burstPage));
        web.reply ("/trusted/frame.html", html (framePage));
        web.reply ("/trusted/quiet.html", html (quietPage));
        web.reply ("/trustedx/quiet.html", html (quietPage));
        web.reply ("/trusted/title.html", html ("<!doctype html><title>second</title>"));
        web.reply ("/trusted/store.html", html ("<!doctype html><title>store</title>"));
        base = web.baseUrl().toStdString();
    }

    json init (const juce::File& data) const
    {
        return { { "type", "init" }, { "dataFolder", data.getChildFile ("data").getFullPathName().toStdString() },
                 { "cacheFolder", data.getChildFile ("cache").getFullPathName().toStdString() },
                 { "trustedPrefix", base + "/trusted/" }, { "autoplay", true } };
    }

    mireltest::TestWebServer web { mireltest::TestWebServer::Kind::http };
    mireltest::ScopedTempFolder folder { "webview-helper" };
    std::string base;
};
} // namespace

TEST_F (HelperFixture, EventsArriveInOrderAndOnlyFromTheTopFrameUnderTheTrustedPrefix)
{
    Helper h;
    ASSERT_TRUE (h.start (init (folder.folder)));
    ASSERT_TRUE (h.load (base + "/trusted/burst.html"));
    ASSERT_FALSE (h.waitFor ("event", 0, 30000).is_null());
    // The burst's end and the frame's call through its parent: the frame may load before the burst
    // ends or after it, and its dropped call comes just before that one.
    const auto seen = [&] (const char* name) {
        const auto e = h.events();
        return std::any_of (e.begin(), e.end(), [&] (const json& x) { return x.value ("name", "") == name; });
    };
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return seen ("done") && seen ("viaParent"); }, 60000));
    // The iframe's own window has no shim: its call is dropped. (Its call through its parent's
    // window runs the top frame's own function, as any same-origin frame can.)
    std::vector<int> ticks;
    for (const auto& e : h.events())
    {
        EXPECT_NE (e.value ("name", ""), "fromFrame");
        if (e.value ("name", "") == "tick")
            ticks.push_back (e["payload"].value ("n", -1));
    }
    ASSERT_EQ (ticks.size(), 10000u);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ (ticks[(size_t) i], i);

    // Who may send, and who is dropped.
    struct Case
    {
        const char* what;
        std::string url;
        std::vector<std::string> delivered;
    };
    const std::vector<Case> cases = {
        { "the top frame under the prefix", base + "/trusted/quiet.html", { "untrusted", "forged" } },
        { "another origin's top document", "http://localhost:" + base.substr (base.rfind (':') + 1) + "/trusted/quiet.html", {} },
        { "the prefix with a longer name", base + "/trustedx/quiet.html", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        h.messages.clear();
        ASSERT_TRUE (h.load (c.url));
        mireltest::pumpFor (500);
        std::vector<std::string> names;
        for (const auto& e : h.events())
            names.push_back (e.value ("name", ""));
        EXPECT_EQ (names, c.delivered);
    }
    EXPECT_EQ (h.evaluate ("typeof window.webkit").value ("value", ""), "undefined") << "no handler in the main world";
    EXPECT_EQ (h.channel.stop (R"({"type":"quit"})"), mirel::platform::ChildEnd::exited);
}

TEST_F (HelperFixture, ScriptsEvaluateInTheCurrentDocumentWithEveryKindOfResult)
{
    Helper h;
    ASSERT_TRUE (h.start (init (folder.folder)));
    ASSERT_TRUE (h.load (base + "/trusted/quiet.html"));
    ASSERT_TRUE (h.load (base + "/trusted/title.html"));
    EXPECT_EQ (h.evaluate ("document.title")["value"], "second") << "the document after the navigation";
    const std::vector<std::pair<std::string, json>> cases = {
        { "1 + 1", 2 }, { "'ố'", "ố" }, { "true", true }, { "null", nullptr }, { "undefined", nullptr },
        { "[1, 'a', [2]]", json::parse (R"([1, "a", [2]])") }, { "({ a: { b: 1.5 } })", json::parse (R"({"a": {"b": 1.5}})") },
    };
    for (const auto& [js, value] : cases)
    {
        const auto r = h.evaluate (js);
        EXPECT_TRUE (r.value ("ok", false)) << js;
        EXPECT_EQ (r["value"], value) << js;
    }
    const auto thrown = h.evaluate ("throw new Error ('broken')");
    EXPECT_FALSE (thrown.value ("ok", true));
    EXPECT_NE (thrown.value ("error", "").find ("broken"), std::string::npos) << thrown.dump();
    EXPECT_EQ (h.channel.stop (R"({"type":"quit"})"), mirel::platform::ChildEnd::exited);
}

// A page's script that never returns holds the web process as the engine's own deadlocks do.
TEST_F (HelperFixture, AWebProcessThatStopsAnsweringIsEndedAndThePageLoadedAgain)
{
    Helper h;
    ASSERT_TRUE (h.start (init (folder.folder)));
    ASSERT_TRUE (h.load (base + "/trusted/quiet.html"));

    // A slow server under a web process that answers is waited for, past the limit.
    web.reply ("/trusted/slow.html",
               mireltest::TestWebServer::Reply (200, "<!doctype html><title>slow</title>", "text/html; charset=utf-8", 12000));
    auto from = h.messages.size();
    ASSERT_TRUE (h.load (base + "/trusted/slow.html"));
    EXPECT_EQ (web.requestCount ("/trusted/slow.html"), 1u);
    EXPECT_TRUE (h.ofType ("failed", from).empty()) << h.ofType ("failed", from).front().dump();

    // Held: the next page comes through a new web process.
    from = h.messages.size();
    h.send ({ { "type", "eval" }, { "id", ++h.lastId }, { "js", "for (;;) {}" } });
    const auto heldId = h.lastId;
    const auto url = base + "/trusted/title.html";
    h.send ({ { "type", "load" }, { "url", url } });
    const auto failed = h.waitFor ("failed", from, 40000);
    ASSERT_TRUE (failed.is_object()) << "no failure reported";
    EXPECT_EQ (failed.value ("url", ""), url);
    EXPECT_EQ (failed.value ("error", ""), "the web page stopped answering");
    json title;
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return (title = h.evaluate ("document.title"))["value"] == "second"; }, 30000))
        << title.dump();
    bool heldFailed = false;
    for (const auto& r : h.ofType ("evalResult", from))
        heldFailed = heldFailed || (r.value ("id", 0) == heldId && ! r.value ("ok", true));
    EXPECT_TRUE (heldFailed) << "the held script's result, an error";
    EXPECT_EQ (h.channel.stop (R"({"type":"quit"})"), mirel::platform::ChildEnd::exited);
}

TEST_F (HelperFixture, TheDataFolderKeepsStorageOnePerFolder)
{
    const auto first = folder.folder.getChildFile ("one"), second = folder.folder.getChildFile ("two");
    {
        Helper h;
        ASSERT_TRUE (h.start (init (first)));
        ASSERT_TRUE (h.load (base + "/trusted/store.html"));
        EXPECT_TRUE (h.evaluate ("localStorage.setItem ('kept', 'yes'); 1").value ("ok", false));
        EXPECT_EQ (h.channel.stop (R"({"type":"quit"})"), mirel::platform::ChildEnd::exited);
    }
    for (const auto& [data, expected] : { std::pair<juce::File, json> { first, "yes" }, std::pair<juce::File, json> { second, nullptr } })
    {
        Helper h;
        ASSERT_TRUE (h.start (init (data)));
        ASSERT_TRUE (h.load (base + "/trusted/store.html"));
        EXPECT_EQ (h.evaluate ("localStorage.getItem ('kept')")["value"], expected) << data.getFileName();
        h.channel.stop (R"({"type":"quit"})");
        for (const char* sub : { "data", "cache" })
        {
            struct stat info {};
            ASSERT_EQ (::stat (data.getChildFile (sub).getFullPathName().toRawUTF8(), &info), 0) << sub;
            EXPECT_EQ (info.st_mode & 0777, 0700u) << sub;
        }
    }
}

TEST_F (HelperFixture, AutoplayDecidesWhetherAnAudioContextRunsWithoutAClick)
{
    for (const auto& [autoplay, state] : { std::pair<bool, std::string> { true, "running" }, std::pair<bool, std::string> { false, "suspended" } })
    {
        SCOPED_TRACE (state);
        Helper h;
        auto settings = init (folder.folder.getChildFile (state));
        settings["autoplay"] = autoplay;
        ASSERT_TRUE (h.start (settings));
        ASSERT_TRUE (h.load (base + "/trusted/store.html"));
        ASSERT_TRUE (h.evaluate ("window.__context = new AudioContext(); 1").value ("ok", false));
        // A context allowed to play starts on its own, soon; one that is not stays as it is.
        std::string seen;
        mireltest::pumpUntil ([&] { seen = h.evaluate ("window.__context.state").value ("value", ""); return seen == "running"; },
                              autoplay ? 15000 : 1500);
        EXPECT_EQ (seen, state);
        h.channel.stop (R"({"type":"quit"})");
    }
}

// The test display draws GL on the processor (or has none): the helper turns GL compositing off
// even when it is allowed, and says so.
TEST_F (HelperFixture, HardwareAccelerationIsOffOnASoftwareRenderer)
{
    for (const bool allowed : { true, false })
    {
        Helper h;
        ASSERT_TRUE (h.channel.start (juce::File (mireltest::webViewHelperPath), {}, { "GDK_BACKEND=x11" }));
        h.send ({ { "type", "init" }, { "acceleration", allowed } });
        const auto ready = h.waitFor ("ready");
        ASSERT_TRUE (ready.is_object());
        EXPECT_EQ (ready.value ("acceleration", true), false) << allowed;
    }
}

TEST (WebViewHelperPlace, TheHelperLiesBesideTheProgramAndInsideThePlugInBundle)
{
    if (*mireltest::webViewHelperPath == 0)
        GTEST_SKIP() << "no web view helper in this build";
    const auto program = juce::File (MIREL_STANDALONE_PATH).getSiblingFile ("mirel-webview-helper");
    const auto inBundle = juce::File (MIREL_VST3_PATH).getChildFile ("Contents/x86_64-linux/mirel-webview-helper");
    EXPECT_EQ (program, juce::File (mireltest::webViewHelperPath));
    for (const auto& f : { program, inBundle })
    {
        EXPECT_TRUE (f.existsAsFile()) << f.getFullPathName();
        EXPECT_EQ (::access (f.getFullPathName().toRawUTF8(), X_OK), 0) << f.getFullPathName();
    }
    EXPECT_TRUE (juce::File (MIREL_VST3_PATH).getChildFile ("Contents/x86_64-linux/Mirel Studio.so").existsAsFile());
    // Code in this executable finds files beside it, whatever the folder it was started from.
    const auto here = juce::File::getCurrentWorkingDirectory();
    juce::File::getSpecialLocation (juce::File::tempDirectory).setAsCurrentWorkingDirectory();
    EXPECT_EQ (mirel::platform::fileBesideThisModule ("x"), mirel::platform::currentExecutable().getSiblingFile ("x"));
    here.setAsCurrentWorkingDirectory();
}

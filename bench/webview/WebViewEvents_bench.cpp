// Page events through the web view: a page sends an event of 5.5 KB every 20 ms (50 a second);
// the spread of their arrival on the message thread is set beside the spread of their sending,
// measured in the page (performance.now) in the same run; none may be lost. Then the view is
// hidden and a page's 100 ms interval is counted. Needs no display: it starts its own X server.
//
//   mirel_webview_bench [SECONDS]      (60 s of events, 10 s hidden)
#include "PrivateXServer.h"
#include "ui/WebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

mireltest::PrivateXServer xserver (true);

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
const char* page = R"(<!doctype html><meta charset=utf-8><script>
const pad = 'x'.repeat (5500);
let n = 0, ticks = 0;
window.__start = (count) => {
  const timer = setInterval (() => {
    window.__JUCE__.backend.emitEvent ('tick', { n: n++, t: performance.now(), pad });
    if (n >= count) clearInterval (timer);
  }, 20);
};
window.__startSlow = () => setInterval (() => window.__JUCE__.backend.emitEvent ('slow', ++ticks), 100);
</script>)";

// Runs the message loop for ms, or until done() holds.
template <typename Done>
bool runFor (double ms, Done&& done)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (! done() && juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return done();
}

// The 99th percentile of |interval - 20 ms| over the successive times.
double jitterP99 (const std::vector<double>& times)
{
    std::vector<double> off;
    for (size_t i = 1; i < times.size(); ++i)
        off.push_back (std::abs (times[i] - times[i - 1] - 20.0));
    if (off.empty())
        return 0;
    std::sort (off.begin(), off.end());
    return off[std::min (off.size() - 1, (size_t) std::ceil (0.99 * (double) off.size()) - 1)];
}
} // namespace

int main (int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 60;
    if (! xserver.available())
    {
        std::fprintf (stderr, "no X server: %s\n", xserver.problem().toRawUTF8());
        return 1;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-webview-bench", "");
    folder.createDirectory();
    const auto file = folder.getChildFile ("events.html");
    file.replaceWithText (page, false, false, "\n");

    std::vector<double> sent, arrived;
    int lostOrder = 0, slow = 0;
    bool loaded = false;
    {
        mirel::platform::WebView::Options o;
        o.helper = juce::File (MIREL_WEBVIEW_HELPER_PATH);
        o.dataFolder = folder.getChildFile ("data");
        o.cacheFolder = folder.getChildFile ("cache");
        o.trustedUrlPrefix = juce::URL (folder).toString (false);
        o.pageFinished = [&] (const juce::String&) { loaded = true; };
        o.eventListeners["tick"] = [&] (const juce::var& p)
        {
            arrived.push_back (juce::Time::getMillisecondCounterHiRes());
            if ((int) p.getProperty ("n", -1) != (int) sent.size())
                ++lostOrder;
            sent.push_back ((double) p.getProperty ("t", 0.0));
        };
        o.eventListeners["slow"] = [&] (const juce::var&) { ++slow; };
        mirel::platform::WebView view (std::move (o));
        juce::Component window;
        window.setSize (400, 300);
        window.addAndMakeVisible (view);
        view.setBounds (window.getLocalBounds());
        window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        window.setVisible (true);
        view.goToURL (juce::URL (file).toString (false));
        if (! runFor (30000, [&] { return loaded; }))
        {
            std::fprintf (stderr, "the page did not load\n");
            return 1;
        }
        const int count = seconds * 50;
        view.evaluateJavascript ("window.__start (" + juce::String (count) + "); 1");
        runFor (seconds * 1000.0 + 5000, [&] { return (int) sent.size() >= count; });
        std::printf ("events: %d of %d arrived, %d out of order\n", (int) sent.size(), count, lostOrder);
        std::printf ("interval jitter p99: page %.2f ms, host %.2f ms (difference %.2f ms)\n", jitterP99 (sent),
                     jitterP99 (arrived), jitterP99 (arrived) - jitterP99 (sent));

        view.setVisible (false);
        view.evaluateJavascript ("window.__startSlow(); 1");
        runFor (1000, [] { return false; });
        const int before = slow;
        runFor (10000, [] { return false; });
        std::printf ("hidden view, 100 ms interval: %d ticks in 10 s\n", slow - before);
    }
    folder.deleteRecursively();
    return 0;
}

// The score pop-out window on a private X server with a window manager: the page from the
// overlay server drawn by the web view's helper, read back from the screen.
#include "karaoke/ui/ScorePopoutWindow.h"

#include "MessagePump.h"
#include "OverlayClient.h"
#include "support/XServerWithWindowManager.h"
#include "karaoke/ScoreOverlayServer.h"
#include "support/WebViewHelperPath.h"
#include "ui/WebView.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// The screen's pixel as 0xRRGGBB, or -1.
long screenPixel (juce::Point<int> p)
{
    auto* d = xserver.connection();
    XImage* image = XGetImage (d, DefaultRootWindow (d), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return -1;
    const long pixel = (long) (XGetPixel (image, 0, 0) & 0xffffff);
    XDestroyImage (image);
    return pixel;
}

TEST (ScorePopoutWindow, ShowsTheServedThemeOnItsBackground)
{
    if (*mireltest::webViewHelperPath == 0)
        GTEST_SKIP() << "no web view helper in this build";
    if (! xserver.available() || ! xserver.hasWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
    karaoke::ScoreOverlayServer server;
    int base = 0;
    {
        auto held = mireltest::holdPortRun (karaoke::ScoreOverlayServer::portsTried, base);
    }
    ASSERT_TRUE (base > 0 && server.start (base));

    struct Case
    {
        const char* background;
        long pixel;
    };
    // (The window's own background is #0B1020: only the page paints these.)
    for (const auto& c : std::vector<Case> { { "green", 0x00ff00 }, { "blue", 0x0000ff }, { "c83264", 0xc83264 } })
    {
        karaokescore::ScorePopoutWindow window (server.themeUrl ("mirel") + "?bg=" + c.background,
                                                juce::File (mireltest::webViewHelperPath));
        EXPECT_EQ (window.getWidth(), karaokescore::ScorePopoutWindow::defaultWidth);
        EXPECT_EQ (window.getHeight(), karaokescore::ScorePopoutWindow::defaultHeight);
        // A corner of the page, inside the frame and away from the theme's parts.
        const auto corner = [&] {
            const auto content = window.getContentComponent()->getScreenBounds();
            return juce::Point<int> (content.getX() + 3, content.getBottom() - 4);
        };
        long seen = -1;
        const bool shown = mireltest::pumpUntil ([&] { return (seen = screenPixel (corner())) == c.pixel; }, 60000);
        EXPECT_TRUE (shown) << c.background << ": 0x" << std::hex << seen;
        EXPECT_TRUE (window.webView().isHelperRunning());
    }
    server.stop();
}
} // namespace

// The output window on a private X server with openbox, on screens of the sizes it is fitted for, a
// dock taking 40 pixels off their bottom: its size and place, the position file, a drag, the window
// manager's close, re-fits, and what the screen shows of it.

#include "camera/ui/OutputWindow.h"
#include "camera/ui/WindowLinux.h"

#include "camera/GpuDevice.h"
#include "support/TempFolder.h"
#include "support/WaitFor.h"
#include "support/XServerWithWindowManager.h"
#include "support/XWindowState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace
{
::Display* xdisplay()
{
    return xserver.connection();
}

// The expected sizes in the tests are written out for this height: 1080 - 40 leaves a work area
// 1040 high, 1440 - 40 leaves 1400. Change it and those literals must change too.
constexpr int dockHeight = 40;

// For bgra each pixel is written as blue, green, red and an opaque alpha. Any other format ignores
// the colour and gets 128 in the first w bytes of each row of each plane, which for NV12 covers
// the luma and the interleaved chroma alike.
mrcam::FrameRef solidFrame (mrcam::FrameFormat format, int w, int h, juce::Colour colour)
{
    auto frame = std::make_shared<mrcam::Frame> (format, w, h);
    for (int plane = 0; plane < frame->planeCount(); ++plane)
        for (int y = 0; y < frame->planeRows (plane); ++y)
        {
            // Rows are found by the plane's stride, which may be wider than the pixels need; the
            // cast makes the product pointer-sized before it is added.
            auto* row = frame->writablePlane (plane) + (std::ptrdiff_t) y * frame->stride (plane);
            for (int x = 0; x < w; ++x)
                if (format == mrcam::FrameFormat::bgra)
                {
                    row[4 * x] = colour.getBlue();
                    row[4 * x + 1] = colour.getGreen();
                    row[4 * x + 2] = colour.getRed();
                    row[4 * x + 3] = 255;
                }
                else
                    row[x] = 128;
        }
    frame->markFilled();
    return { frame, w, h };
}

juce::Rectangle<int> serverBounds (::Window w)
{
    return mireltest::serverBounds (xdisplay(), w);
}

// Reads at most 256 32-bit units, so 1024 bytes. The text stays empty when the property is missing
// or its type is not UTF8_STRING, so a title stored in another encoding fails the comparison too.
juce::String utf8Property (::Window w, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    juce::String text;
    if (XGetWindowProperty (xdisplay(), w, XInternAtom (xdisplay(), name, False), 0, 256, False,
                            XInternAtom (xdisplay(), "UTF8_STRING", False), &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        text = juce::String::fromUTF8 ((const char*) data, (int) count);
        XFree (data);
    }
    return text;
}

// The whole screen as ImageMagick's import reads it from the server.
juce::Image screenshot (const juce::File& folder)
{
    const auto file = folder.getChildFile ("screen.png");
    // One test calls this twice: without the delete, an import that fails the second time would
    // hand back the first picture. With no file left, the result is an invalid image, which the
    // callers assert on.
    file.deleteFile();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }, 0)
        || ! import.waitForProcessToFinish (30000))
        return {};
    return juce::ImageFileFormat::loadFrom (file);
}

// SetUp gives each test a dock and an empty data folder. A test then makes its window with
// makeWindow, shows it and calls shownAndPlaced before it measures anything, because the window
// manager places windows asynchronously.
class OutputWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip returns from SetUp at once, so no dock is made. TearDown still runs after a
        // skip, which is why it checks dock for 0.
        if (! xserver.available() || ! xserver.hasWindowManager())
            GTEST_SKIP() << "needs an X server with a window manager: " << xserver.problem();
        ::setenv ("MIREL_CAMERA_DATA", data.folder.getFullPathName().toRawUTF8(), 1);
        // Comes last: a failed assertion inside addDock only returns from addDock, but googletest
        // then leaves out the test body because SetUp has recorded a fatal failure.
        addDock();
    }

    void TearDown() override
    {
        // The window saves its place as it goes, so it must go while the data folder still exists
        // and before the work area changes under it.
        window.reset();
        if (dock != 0)
        {
            // Gone from the work area before the next test makes its own.
            XDestroyWindow (xdisplay(), dock);
            XSync (xdisplay(), False);
            mireltest::runMessageLoopUntil ([&] { return workHeight() == xserver.screenHeight(); }, 10000);
        }
    }

    // _NET_WORKAREA holds x, y, width and height for each desktop; index 3 is the height on the
    // first one. -1 stands for a property not there yet and equals no real height, so the waits on
    // it simply go on.
    int workHeight()
    {
        const auto area =
            mireltest::cardinals (xdisplay(), DefaultRootWindow (xdisplay()), "_NET_WORKAREA", XA_CARDINAL);
        return area.size() >= 4 ? (int) area[3] : -1;
    }

    // A panel along the bottom that keeps dockHeight pixels for itself: the work area ends above it.
    void addDock()
    {
        auto* d = xdisplay();
        const int w = xserver.screenWidth(), h = xserver.screenHeight();
        dock = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, h - dockHeight, (unsigned) w, dockHeight, 0, 0, 0);
        // A long although an atom is a 32-bit value: Xlib takes format 32 data as an array of
        // longs, also where a long has 64 bits. The strut array below is long for the same reason.
        const long type = (long) XInternAtom (d, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty (d, dock, XInternAtom (d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                         (const unsigned char*) &type, 1);
        // Index 3 is the space kept at the bottom edge; the last two entries are the first and
        // last x it covers, 0 to w - 1, so the strip spans the whole width.
        const long strut[12] = { 0, 0, 0, dockHeight, 0, 0, 0, 0, 0, 0, 0, w - 1 };
        XChangeProperty (d, dock, XInternAtom (d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                         (const unsigned char*) strut, 12);
        XSizeHints place {};
        place.flags = USPosition | USSize;
        place.x = 0;
        place.y = h - dockHeight;
        place.width = w;
        place.height = dockHeight;
        XSetWMNormalHints (d, dock, &place); // else the window manager centres it
        // Mapped only after the type, strut and size hints are set, so that the window manager
        // finds them when it takes the window on.
        XMapWindow (d, dock);
        XFlush (d);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return workHeight() == h - dockHeight; }, 10000))
            << "the dock makes no work area";
    }

    // In the folder that SetUp puts into MIREL_CAMERA_DATA, so the window under test reads and
    // writes its place here and not in the user's own data.
    juce::File positionFile() const { return data.folder.getChildFile ("output-window.txt"); }

    mrcam::lx::OutputWindow& makeWindow()
    {
        window = std::make_unique<mrcam::lx::OutputWindow> (&device);
        return *window;
    }

    ::Window xwindow() { return mireltest::windowOf (*window->state().component()); }

    // Shown, taken on by the window manager and at rest where it is.
    bool shownAndPlaced()
    {
        // Three waits, each resting on the one before: the X window is viewable, its place has
        // settled, and the server's bounds agree with the ones the window itself reports. The null
        // check comes first because xwindow() dereferences the component.
        auto* c = window->state().component();
        return c != nullptr && mireltest::runMessageLoopUntil ([&] { return xserver.isViewable (xwindow()); }, 20000)
               && mireltest::waitUntilPlaced (*c)
               && mireltest::runMessageLoopUntil (
                   [&] { return serverBounds (xwindow()) == window->state().physicalBounds(); }, 5000);
    }

    // Declared before window, so it is destroyed after it: the window holds a pointer to this
    // device.
    mrcam::lx::GpuDevice device;
    mireltest::ScopedTempFolder data { "mirel-output-window" };
    std::unique_ptr<mrcam::lx::OutputWindow> window;
    ::Window dock = 0;
};
} // namespace

TEST_F (OutputWindowTest, FitsTheFrameToTheWorkAreaAndPlacesItByDefault)
{
    struct Row
    {
        int screenWidth, screenHeight;
        bool landscape;
        juce::Rectangle<int> expected;
    };
    // On 1920 x 1080 the height is 95 % of the work area's 1040, so 988, and the width follows the
    // frame's shape: 988 * 16 / 9 = 1756, or 988 * 9 / 16 = 556 in portrait. The default x centres
    // the frame's full width, not the fitted one: (2560 - 1080) / 2 = 740 for a window only 748
    // wide.
    const Row rows[] = {
        { 1920, 1080, true, { 0, 0, 1756, 988 } },
        { 1920, 1080, false, { 420, 0, 556, 988 } },
        { 2560, 1440, true, { 320, 0, 1920, 1080 } }, // never larger than the frame
        { 2560, 1440, false, { 740, 0, 748, 1330 } },
    };
    for (const auto& [screenWidth, screenHeight] : { std::pair (1920, 1080), std::pair (2560, 1440) })
    {
        if (! mireltest::onScreenOfSize (screenWidth, screenHeight))
            continue;
        for (const auto& row : rows)
        {
            if (row.screenWidth != screenWidth || row.screenHeight != screenHeight)
                continue;
            SCOPED_TRACE (juce::String (row.screenWidth) + "x" + juce::String (row.screenHeight)
                          + (row.landscape ? " landscape" : " portrait"));
            // The window of the row before saved its place here; left in place, it would be loaded
            // instead of the default.
            positionFile().deleteFile();
            EXPECT_EQ (mrcam::lx::monitorWorkArea ({ 5, 5 }),
                       juce::Rectangle<int> (row.screenWidth, row.screenHeight - dockHeight));
            auto& w = makeWindow();
            w.show (row.landscape);
            ASSERT_TRUE (shownAndPlaced());
            EXPECT_EQ (w.state().physicalBounds(), row.expected);
            EXPECT_EQ (serverBounds (xwindow()), row.expected);
            EXPECT_TRUE (w.isVisible());
            EXPECT_EQ (w.state().lastErrorText(), "");
            // makeWindow builds the new window before it lets go of the old one. An old window
            // still alive then would write its place after the next row had deleted the file.
            window.reset();
        }
    }
}

TEST_F (OutputWindowTest, APositionFileIsTakenOnlyWhenWellFormedAndOnADisplay)
{
    if (! mireltest::onScreenOfSize (1920, 1080))
        return;
    struct Row
    {
        const char* text; // null: no file
        juce::Point<int> loaded;
    };
    const juce::Point<int> defaultPlace (420, 0); // portrait
    const Row rows[] = {
        { "100 200\n", { 100, 200 } }, // a line end after it
        { "100,200", defaultPlace },   // a comma
        { "100  200", defaultPlace },  // two spaces
        { "-1800 60", defaultPlace },  // nothing is left of the screen
        { "-100 -40", { -100, -40 } }, // its test rectangle reaches the screen
        { nullptr, defaultPlace },     // no file
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text == nullptr ? "no file" : row.text);
        positionFile().deleteFile();
        if (row.text != nullptr)
        {
            ASSERT_TRUE (positionFile().replaceWithText (row.text));
        }
        auto& w = makeWindow();
        // 1080 is the width of a portrait frame, from which the default place is worked out: (1920
        // - 1080) / 2 = 420.
        EXPECT_EQ (w.state().loadPosition (1080), row.loaded);
        w.show (false);
        ASSERT_TRUE (shownAndPlaced());
        // Shown inside the work area (1920 x 1040) at its fitted size, 556 x 988.
        const juce::Point<int> place (juce::jlimit (0, 1920 - 556, row.loaded.x),
                                      juce::jlimit (0, 1040 - 988, row.loaded.y));
        // Loading and placing differ: "100 200" is loaded as it stands, but y is held to 1040 -
        // 988 = 52, so the window is shown at 100, 52 and that is what it saves. "-100 -40" ends
        // at 0, 0.
        EXPECT_EQ (w.state().physicalBounds(), juce::Rectangle<int> (place.x, place.y, 556, 988));
        window.reset();
        EXPECT_EQ (positionFile().loadFileAsString(), juce::String (place.x) + " " + juce::String (place.y))
            << "hiding saves the place";
    }
}

TEST_F (OutputWindowTest, ADoubleClickDoesNothingAndADragHalfOffTheScreenSnapsBackAndSavesTheCorner)
{
    if (! mireltest::onScreenOfSize (1920, 1080))
        return;
    auto& w = makeWindow();
    w.show (true);
    ASSERT_TRUE (shownAndPlaced());
    ASSERT_EQ (w.state().physicalBounds(), juce::Rectangle<int> (0, 0, 1756, 988));

    // A double click does nothing.
    ASSERT_TRUE (xserver.moveMouse (300, 300));
    for (int click = 0; click < 2; ++click)
        ASSERT_TRUE (xserver.setMouseButtonDown (true) && xserver.setMouseButtonDown (false));
    // Gives a reaction to the clicks time to arrive; without it the checks below could pass before
    // anything had happened.
    mireltest::runMessageLoopFor (300);
    EXPECT_EQ (serverBounds (xwindow()), juce::Rectangle<int> (0, 0, 1756, 988));
    EXPECT_FALSE (mireltest::hasWindowState (xdisplay(), xwindow(), "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE (w.isVisible());
    EXPECT_FALSE (positionFile().exists()) << "no drag, nothing saved";

    ASSERT_TRUE (xserver.moveMouse (300, 300));
    // The loop runs between the move, the press and the steps, so that the window handles the
    // press at 300, 300 before the pointer leaves it.
    mireltest::runMessageLoopFor (100);
    ASSERT_TRUE (xserver.setMouseButtonDown (true));
    mireltest::runMessageLoopFor (100);
    for (int step = 1; step <= 10; ++step)
    {
        ASSERT_TRUE (xserver.moveMouse (300 + step * 150, 300 + step * 60));
        mireltest::runMessageLoopFor (60);
    }
    // Checked with the button still down, so that the release ends a drag the window has really
    // followed. The pointer travels 1500 pixels to the right; 900 leaves room for motion not yet
    // handled.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return w.state().physicalBounds().getX() > 900; }, 5000))
        << "the drag moved it to " << w.state().physicalBounds().toString();
    ASSERT_TRUE (xserver.setMouseButtonDown (false));

    // Its centre is still on the screen: it comes back inside the work area, right and bottom edges first.
    const juce::Rectangle<int> snapped (1920 - 1756, 1040 - 988, 1756, 988);
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return w.state().physicalBounds() == snapped; }, 5000))
        << w.state().physicalBounds().toString();
    // The window's own bounds change first and the server's follow, so they get a wait of their
    // own.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return serverBounds (xwindow()) == snapped; }, 5000))
        << serverBounds (xwindow()).toString();
    // The window is still shown here, so this place was written by the end of the drag and not by
    // hiding.
    EXPECT_EQ (positionFile().loadFileAsString(), "164 52");
}

TEST_F (OutputWindowTest, TheWindowManagersCloseHidesItUntilTheNextShowAndReFitsFollowTheFrames)
{
    if (! mireltest::onScreenOfSize (1920, 1080))
        return;
    auto& w = makeWindow();
    auto& state = w.state();
    w.show (true);
    ASSERT_TRUE (shownAndPlaced());
    // Kept to show later that closing and showing again reuse the same X window.
    const auto shownWindow = xwindow();

    // Only moving and closing are offered; the window has a taskbar button and its title in UTF-8.
    EXPECT_EQ (utf8Property (shownWindow, "_NET_WM_NAME"),
               juce::String (juce::CharPointer_UTF8 ("Mirel Livestream - \xc4\x90\xe1\xba\xa7u ra")));
    EXPECT_FALSE (mireltest::hasWindowState (xdisplay(), shownWindow, "_NET_WM_STATE_SKIP_TASKBAR"));
    const auto actions = mireltest::cardinals (xdisplay(), shownWindow, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
    // A missing property would give an empty list, and the counts of 0 below would then pass
    // without showing anything.
    EXPECT_FALSE (actions.empty());
    for (const char* refused :
         { "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE" })
        EXPECT_EQ (std::count (actions.begin(), actions.end(), (long) XInternAtom (xdisplay(), refused, False)), 0)
            << refused;
    // openbox offers minimising whatever a window asks: the window puts itself back.
    XIconifyWindow (xdisplay(), shownWindow, DefaultScreen (xdisplay()));
    XFlush (xdisplay());
    // This wait is not runMessageLoopUntil: once the message loop runs, the window can put itself
    // back before the minimised state has been seen.
    ASSERT_TRUE (mireltest::within (5000, [&] { return ! xserver.isViewable (shownWindow); }))
        << "openbox minimised it";
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return xserver.isViewable (shownWindow); }, 5000));
    EXPECT_TRUE (w.isVisible());

    // The key goes to the window that has the focus, so the test waits for the focus before it
    // presses Alt+F4.
    state.component()->toFront (true);
    ASSERT_TRUE (
        mireltest::runMessageLoopUntil ([&] { return mireltest::focusWindow (xdisplay()) == shownWindow; }, 5000));
    ASSERT_TRUE (xserver.tapKey (XK_F4, juce::ModifierKeys::altModifier));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! w.isVisible(); }, 5000));
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! xserver.isViewable (shownWindow); }, 5000));
    EXPECT_EQ (positionFile().loadFileAsString(), "0 0");
    ASSERT_NE (state.component(), nullptr) << "the window stays";

    // Presented from a thread of its own, and joined so that the call has returned before the
    // check. The frame has the landscape shape the window was last fitted to, so only its being
    // closed can keep the frame out.
    std::thread ([&] { w.present (solidFrame (mrcam::FrameFormat::bgra, 1920, 1080, juce::Colours::red)); }).join();
    mireltest::runMessageLoopFor (100);
    {
        const std::lock_guard<std::mutex> lock (state.frameMutex);
        EXPECT_FALSE (state.picture.isValid()) << "a closed window takes no frame";
    }

    // Shown again: the same window, fitted again; then in portrait.
    w.show (true);
    ASSERT_TRUE (shownAndPlaced());
    EXPECT_EQ (xwindow(), shownWindow);
    EXPECT_EQ (state.physicalBounds(), juce::Rectangle<int> (0, 0, 1756, 988));
    w.show (false);
    // Still at 0, 0 and not at the portrait default of 420, 0: the saved place wins over the
    // default.
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return serverBounds (xwindow()) == juce::Rectangle<int> (0, 0, 556, 988); }, 5000))
        << serverBounds (xwindow()).toString();

    // An NV12 frame is not shown; landscape frames re-fit it once and are dropped.
    std::thread ([&] { w.present (solidFrame (mrcam::FrameFormat::nv12, 1080, 1920, juce::Colours::red)); }).join();
    EXPECT_FALSE (state.resizePending);
    // The test's own thread is blocked in join and cannot run its message loop, so the re-fit
    // cannot happen between the two frames and the flag has to stay set.
    std::thread (
        [&]
        {
            w.present (solidFrame (mrcam::FrameFormat::bgra, 1920, 1080, juce::Colours::red));
            EXPECT_TRUE (state.resizePending) << "a re-fit is asked for";
            w.present (solidFrame (mrcam::FrameFormat::bgra, 1920, 1080, juce::Colours::red));
            EXPECT_TRUE (state.resizePending) << "and not asked again while it waits";
        })
        .join();
    {
        const std::lock_guard<std::mutex> lock (state.frameMutex);
        EXPECT_FALSE (state.picture.isValid());
    }
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! state.resizePending; }, 5000));
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return serverBounds (xwindow()) == juce::Rectangle<int> (0, 0, 1756, 988); }, 5000))
        << serverBounds (xwindow()).toString();
    // Taken only after the waits, since the message loop must be free to take this lock while it
    // works.
    const std::lock_guard<std::mutex> lock (state.frameMutex);
    EXPECT_EQ (state.frameWidth, 1920);
    EXPECT_FALSE (state.picture.isValid()) << "the frames that re-fit it are dropped";
}

TEST_F (OutputWindowTest, TheScreenShowsTheEmptyColourUntilAFrameAndThenThatFrame)
{
    if (! mireltest::onScreenOfSize (1920, 1080))
        return;
    auto& w = makeWindow();
    w.show (true);
    ASSERT_TRUE (shownAndPlaced());
    // The bounds are settled before the picture is drawn; this gives the first paint time to reach
    // the screen.
    mireltest::runMessageLoopFor (300);
    const auto bounds = w.state().physicalBounds();

    const auto empty = screenshot (data.folder);
    ASSERT_TRUE (empty.isValid()) << "import -window root failed";
    int wrong = 0;
    // Every seventh pixel both ways, 251 x 142 samples in a window of 1756 x 988. Alpha is set to
    // 255 so that only the colour counts, and just the first wrong pixel is reported in full while
    // the others are counted.
    for (int y = bounds.getY(); y < bounds.getBottom(); y += 7)
        for (int x = bounds.getX(); x < bounds.getRight(); x += 7)
            if (empty.getPixelAt (x, y).withAlpha ((juce::uint8) 255) != mrcam::lx::outputWindowEmptyColour
                && wrong++ == 0)
                ADD_FAILURE() << "(" << x << ", " << y << ") is " << empty.getPixelAt (x, y).toDisplayString (false);
    EXPECT_EQ (wrong, 0) << "pixels of another colour before any frame";

    const juce::Colour colour ((juce::uint8) 200, (juce::uint8) 40, (juce::uint8) 90);
    std::thread ([&] { w.present (solidFrame (mrcam::FrameFormat::bgra, 1920, 1080, colour)); }).join();
    ASSERT_TRUE (mireltest::runMessageLoopUntil (
        [&]
        {
            const std::lock_guard<std::mutex> lock (w.state().frameMutex);
            return w.state().picture.isValid();
        },
        5000));
    // A valid picture only means that the frame was taken; drawing it comes later.
    mireltest::runMessageLoopFor (300);
    const auto shown = screenshot (data.folder);
    ASSERT_TRUE (shown.isValid());
    const auto centre = shown.getPixelAt (bounds.getCentreX(), bounds.getCentreY());
    // The frame is scaled down to the window, but one solid colour stays the same under scaling;
    // the 1 allows for rounding.
    EXPECT_NEAR (centre.getRed(), 200, 1);
    EXPECT_NEAR (centre.getGreen(), 40, 1);
    EXPECT_NEAR (centre.getBlue(), 90, 1);
}

TEST_F (OutputWindowTest, WithoutADeviceNothingIsShownAndTheErrorIsKept)
{
    mrcam::lx::OutputWindow alone (nullptr);
    alone.show (true);
    EXPECT_EQ (alone.state().component(), nullptr);
    EXPECT_FALSE (alone.isVisible());
    EXPECT_EQ (alone.state().lastErrorText(), "no OpenGL 4.3 device");

    mrcam::WindowLinux none (nullptr);
    none.show (true);
    // Must do no harm when show has made no window to draw in.
    none.present (solidFrame (mrcam::FrameFormat::bgra, 1920, 1080, juce::Colours::red));
    ASSERT_NE (none.outputWindow(), nullptr);
    EXPECT_EQ (none.outputWindow()->state().component(), nullptr);
    EXPECT_EQ (none.outputWindow()->state().lastErrorText(), "no OpenGL 4.3 device");
    EXPECT_FALSE (none.isVisible());

    // The minimum wins over both the work area and the frame's shape: 16 x 16 is larger than the
    // 10 x 10 area and no longer 16 : 9.
    EXPECT_EQ (mrcam::lx::fitWindowSize (1920, 1080, { 0, 0, 10, 10 }), juce::Point<int> (16, 16)) << "at least 16";
}

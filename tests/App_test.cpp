// Starts the real program on the test's display and drives it like a user would.
#include "BuildPaths.h"
#include "AppSettings.h"
#include "ModernLookAndFeel.h"
#include "TestEnv.h"
#include "XDisplayNumbers.h"
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cmath>
#include <cstdlib>

namespace
{
// Owns one X connection for its scope; d is null when the display cannot be opened, which the
// tests check first. The connection has to stay open while programs start, since an X server may
// reset and forget the atoms made here when its last client leaves.
struct Display11
{
    Display11() : d (XOpenDisplay (nullptr))
    {
        // Without a window manager nobody has made these atoms yet; a program that starts now
        // would take them as missing and ignore close requests.
        if (d != nullptr)
            for (auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_TAKE_FOCUS" })
                XInternAtom (d, name, False);
    }
    ~Display11()
    {
        if (d != nullptr)
            XCloseDisplay (d);
    }
    Display* d;
};

// Walks the window tree depth first and collects the visible windows whose title equals the name
// exactly. "Mirel Studio" therefore does not match the dialog "Quit Mirel Studio?", which lets the
// tests count the two separately.
void findByName (Display* d, Window w, const juce::String& name, std::vector<Window>& out)
{
    XTextProperty prop {};
    if (XGetWMName (d, w, &prop) && prop.value != nullptr)
    {
        if (name == juce::String::fromUTF8 ((const char*) prop.value, (int) prop.nitems))
        {
            XWindowAttributes a;
            // IsViewable means that the window and all its ancestors are mapped. A window that is
            // merely hidden does not count, so waiting for an empty result also works for a dialog
            // that is hidden and not destroyed.
            if (XGetWindowAttributes (d, w, &a) && a.map_state == IsViewable)
                out.push_back (w);
        }
        XFree (prop.value);
    }
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    // XQueryTree lists direct children only, hence the recursion. The main window need not be a
    // direct child of the root, because a window manager may put a frame around it.
    if (XQueryTree (d, w, &root, &parent, &children, &n))
    {
        for (unsigned int i = 0; i < n; ++i)
            findByName (d, children[i], name, out);
        if (children != nullptr)
            XFree (children);
    }
}

// Each call takes a fresh snapshot. The ids in it can go stale as soon as the program closes a
// window, so callers ask again and don't keep old results.
std::vector<Window> windowsNamed (Display* d, const juce::String& name)
{
    std::vector<Window> out;
    findByName (d, DefaultRootWindow (d), name, out);
    return out;
}

// Checks every 50 ms and once more after the last sleep. With ms = 120 it checks at 0, 50 and 100,
// sleeps 150 ms in all and then checks a last time. Just the sleeps are counted, so a slow
// condition makes the wait longer.
bool waitFor (std::function<bool()> condition, int ms)
{
    for (int t = 0; t < ms; t += 50)
    {
        if (condition())
            return true;
        juce::Thread::sleep (50);
    }
    return condition();
}

// Sends what a window manager sends when the user clicks the close button. It is a request: the
// window stays until the program itself decides to close it, which is what the confirmation test
// relies on.
void sendCloseRequest (Display* d, Window w)
{
    XEvent e {};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom (d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long) XInternAtom (d, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. No reply is
    // awaited, so the flush below is needed to get the request out of the local buffer.
    XSendEvent (d, w, False, NoEventMask, &e);
    XFlush (d);
}

juce::Rectangle<int> rootBounds (Display* d, Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes (d, w, &a);
    int x = 0, y = 0;
    Window child;
    // The x and y in the attributes are relative to the parent window, so the window's own origin
    // is translated to the root to get screen coordinates that a mouse click can use.
    XTranslateCoordinates (d, w, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    return { x, y, a.width, a.height };
}

const juce::File programFile() { return juce::File (MIREL_STANDALONE_PATH); }

// A started program that is never left running after its test.
struct Program : juce::ChildProcess
{
    // A failed ASSERT leaves the test early, and juce::ChildProcess does not end its process when
    // it is destroyed. Without this a program would stay on the display and be found by the window
    // search of the next test.
    ~Program()
    {
        if (isRunning())
            kill();
    }
};

// Gives each test a fresh settings folder with two known values. The programs under test are
// started from this process and inherit its environment, so they work on the same folder.
struct AppTest : ::testing::Test
{
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the tests can count on
        // DISPLAY being set.
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        ASSERT_TRUE (programFile().existsAsFile()) << programFile().getFullPathName();
        settingsFileLocation().getParentDirectory().deleteRecursively();
        // Scale 1, so that the dialog's layout is in plain pixels; English titles.
        setSettingsValue ("textSize", 0);
        setSettingsValue ("language", "en");
    }
};
} // namespace

TEST_F (AppTest, StartsShowsItsWindowWritesSettingsAndQuitsOnConfirmedClose)
{
    Display11 x;
    ASSERT_NE (x.d, nullptr);

    Program app;
    ASSERT_TRUE (app.start (juce::StringArray { programFile().getFullPathName() }, 0));

    std::vector<Window> windows;
    ASSERT_TRUE (waitFor ([&] { windows = windowsNamed (x.d, "Mirel Studio"); return ! windows.empty(); }, 20000));
    ASSERT_TRUE (waitFor ([] { return settingsFileLocation().existsAsFile(); }, 10000));
    EXPECT_TRUE (openSettingsFile()->getBoolValue ("importedFromLumioStudio"));

    // A close request asks first, in a window of its own; "Stay" keeps the program.
    const juce::String question = "Quit Mirel Studio?";
    std::vector<Window> dialogs;
    // A request sent while the program is still starting may go unseen: ask again (an open
    // question only comes to the front).
    auto askToClose = [&] {
        // Up to five requests with 3 s each. The loop depends on dialogs being empty at the start:
        // ids left over from an earlier question would make it report success without sending
        // anything.
        for (int attempt = 0; attempt < 5 && dialogs.empty(); ++attempt)
        {
            sendCloseRequest (x.d, windows.front());
            waitFor ([&] { dialogs = windowsNamed (x.d, question); return ! dialogs.empty(); }, 3000);
        }
        return ! dialogs.empty();
    };
    ASSERT_TRUE (askToClose());
    // Leaves time for a program that quits without waiting for the answer to end, so that the
    // check below can catch it.
    juce::Thread::sleep (300);
    EXPECT_TRUE (app.isRunning()) << "closing must ask for confirmation first";

    // The buttons sit at the bottom right of the content (20 px in from the card's sides), the
    // primary one rightmost; its width is its label's plus 60.
    auto buttonCentres = [&] (Window dialog) {
        const auto b = rootBounds (x.d, dialog);
        // Must be the font the program draws its buttons with, since the button's width follows
        // from its label. For the same reason SetUp fixes the language to English.
        const juce::Font font (juce::Font (ModernLookAndFeel::boldTypeface()).withHeight (13.5f));
        const int quitWidth = (int) std::ceil (font.getStringWidthFloat ("Quit")) + 60;
        const int y = b.getBottom() - 41;
        // With a right edge at 1000 and a label 27.3 px wide, Quit is 28 + 60 = 88 px wide, its
        // centre is at 1000 - 20 - 44 = 936 and its left edge at 892. The second point is not a
        // centre: it is 26 px left of that edge, at 866, inside the neighbouring button whose
        // width is not worked out.
        const int quitLeft = b.getRight() - 20 - quitWidth;
        return std::make_pair (juce::Point<int> (b.getRight() - 20 - quitWidth / 2, y), juce::Point<int> (quitLeft - 10 - 16, y));
    };
    auto clickAt = [] (juce::Point<int> p) {
        juce::ChildProcess click;
        // --sync makes xdotool wait until the pointer has arrived before it clicks. The ASSERT
        // returns from this lambda and not from the test, so a missing xdotool shows up again in
        // the checks that follow.
        ASSERT_TRUE (click.start (juce::StringArray { juce::String ("xdotool"), "mousemove", "--sync", juce::String (p.x),
                                                      juce::String (p.y), "click", "1" }));
        click.waitForProcessToFinish (5000);
    };

    clickAt (buttonCentres (dialogs.front()).second);
    EXPECT_TRUE (waitFor ([&] { return windowsNamed (x.d, question).empty(); }, 5000)) << "Stay closes the question";
    juce::Thread::sleep (300);
    EXPECT_TRUE (app.isRunning());

    // Asked again, "Quit" ends the program.
    dialogs.clear();
    ASSERT_TRUE (askToClose());
    juce::Thread::sleep (300);
    clickAt (buttonCentres (dialogs.front()).first);

    ASSERT_TRUE (app.waitForProcessToFinish (15000)) << "program did not quit";
    EXPECT_EQ (app.getExitCode(), 0u);

    auto settings = openSettingsFile();
    // SetUp wrote neither of these two keys, so their presence shows that the program saved its
    // state on the way out.
    EXPECT_TRUE (settings->containsKey ("filterState"));
    EXPECT_TRUE (settings->containsKey ("windowX"));
    // The default is true, so a missing key fails as well: the program must have stored false.
    EXPECT_FALSE (settings->getBoolValue ("shouldMuteInput", true));
}

// Both programs share one settings folder. Two visible windows with the same title show that the
// second start neither ended nor merely brought the first to the front.
TEST_F (AppTest, TwoInstancesRunSideBySide)
{
    Display11 x;
    ASSERT_NE (x.d, nullptr);
    Program first, second;
    ASSERT_TRUE (first.start (juce::StringArray { programFile().getFullPathName() }, 0));
    ASSERT_TRUE (second.start (juce::StringArray { programFile().getFullPathName() }, 0));
    EXPECT_TRUE (waitFor ([&] { return windowsNamed (x.d, "Mirel Studio").size() >= 2; }, 20000));
    EXPECT_TRUE (first.isRunning());
    EXPECT_TRUE (second.isRunning());
    first.kill();
    second.kill();
}

TEST_F (AppTest, GarbageSettingsFileStartsOnDefaultsAndIsKeptAside)
{
    Display11 x;
    ASSERT_NE (x.d, nullptr);
    const auto file = settingsFileLocation();
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("\x7f garbage <<<"));

    Program app;
    ASSERT_TRUE (app.start (juce::StringArray { programFile().getFullPathName() }, 0));
    EXPECT_TRUE (waitFor ([&] { return ! windowsNamed (x.d, "Mirel Studio").empty(); }, 20000));
    // The program is killed and gets no chance to tidy up, so the damaged file must have been
    // moved aside during the start.
    app.kill();

    auto aside = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Mirel Studio.settings.broken-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), "\x7f garbage <<<");
}

namespace
{
// An X server of a given screen size for one program run; DISPLAY is pointed at it meanwhile.
struct SizedXServer
{
    // Looks for a free display number from 70 upwards and starts Xvfb on it, at most five times;
    // numbers already in use are passed over without counting as a try. If no server comes up, the
    // caller notices it by checking display->d.
    SizedXServer (int width, int height)
    {
        // A number another process takes at the same moment is left to it: its lock then names the
        // other server, and ours stops.
        for (int n = 70, tries = 0; n < 30000 && tries < 5; ++n)
        {
            if (! mireltest::xDisplayNumberIsFree (n))
                continue;
            name = ":" + juce::String (n);
            socket = juce::File ("/tmp/.X11-unix/X" + juce::String (n));
            server.start (juce::StringArray { juce::String ("Xvfb"), name, "-screen", "0",
                                              juce::String (width) + "x" + juce::String (height) + "x24", "-nolisten", "tcp" },
                          0);
            ++tries;
            // The socket alone proves little, since another process may have created it for the
            // same number. The second check makes sure that the server behind it is our own child.
            if (waitFor ([&] { return socket.exists() && mireltest::xDisplayIsHeldByChild (n); }, 10000))
                break;
            // The same process object is used for the next try, so the old server is stopped and
            // waited for first.
            server.kill();
            server.waitForProcessToFinish (5000);
        }
        if (const char* old = std::getenv ("DISPLAY"))
            previous = old;
        ::setenv ("DISPLAY", name.toRawUTF8(), 1);
        // Must come after DISPLAY is set, because XOpenDisplay (nullptr) reads the variable at the
        // time of the call.
        display = std::make_unique<Display11>();
    }

    ~SizedXServer()
    {
        // The connection has to be closed while the server still runs: when Xlib finds its server
        // gone, its default handler ends the whole process.
        display.reset();
        ::setenv ("DISPLAY", previous.toRawUTF8(), 1);
        server.kill();
        server.waitForProcessToFinish (5000);
    }

    juce::String name, previous;
    juce::File socket;
    Program server;
    std::unique_ptr<Display11> display;
};
} // namespace

TEST_F (AppTest, TextSizeStepsDownOnSmallDisplays)
{
    struct Case { int textSize, screenWidth, screenHeight; float expectedScale; };
    // The window's physical width, against its width at scale 1, shows the scale applied.
    const Case cases[] = {
        { 0, 1920, 1080, 1.0f },  // the width at scale 1
        { 2, 1920, 1080, 1.25f }, // room for extra large
        { 1, 1920, 1080, 1.12f },
        { 2, 1280, 600, 1.12f },  // 600 < 625: down to large
        { 2, 800, 480, 1.0f },    // down to normal
    };
    // Zero means not measured yet. The first case fills it in, so the row at scale 1 has to stay
    // first. If that width were 1000, the next row would have to come to 1250, give or take 2 px
    // for rounding.
    int widthAtScaleOne = 0;
    for (const auto& c : cases)
    {
        settingsFileLocation().getParentDirectory().deleteRecursively();
        setSettingsValue ("textSize", c.textSize);
        // Declared before the program so that it is destroyed after it: the program is stopped
        // while its X server is still there.
        SizedXServer x (c.screenWidth, c.screenHeight);
        ASSERT_NE (x.display->d, nullptr);

        Program app;
        ASSERT_TRUE (app.start (juce::StringArray { programFile().getFullPathName() }, 0));
        std::vector<Window> windows;
        ASSERT_TRUE (waitFor ([&] { windows = windowsNamed (x.display->d, "Mirel Studio"); return ! windows.empty(); }, 20000))
            << c.screenWidth << "x" << c.screenHeight;
        juce::Thread::sleep (300);
        const int width = rootBounds (x.display->d, windows.front()).getWidth();
        if (widthAtScaleOne == 0)
            widthAtScaleOne = width;
        EXPECT_NEAR ((float) width, (float) widthAtScaleOne * c.expectedScale, 2.0f)
            << "textSize " << c.textSize << " on " << c.screenWidth << "x" << c.screenHeight;
    }
}

TEST_F (AppTest, DamagedSettingsAndStatesFromFuzzingStartOnDefaults)
{
    Display11 x;
    ASSERT_NE (x.d, nullptr);
    const auto seeds = mireltest::sourceDir().getChildFile ("tests/fuzz/seeds");
    auto files = seeds.getChildFile ("settings").findChildFiles (juce::File::findFiles, false);
    // Taken before the state files are appended. The index then tells the two kinds apart: files
    // below this count must be moved aside, those from it on must stay in place.
    const auto brokenCount = files.size();
    files.addArray (seeds.getChildFile ("state").findChildFiles (juce::File::findFiles, false, "*.settings"));
    ASSERT_GE (brokenCount, 17);
    ASSERT_GE (files.size(), brokenCount + 4);

    const auto file = settingsFileLocation();
    for (int i = 0; i < files.size(); ++i)
    {
        const auto& seed = files.getReference (i);
        SCOPED_TRACE (seed.getFileName());
        file.getParentDirectory().deleteRecursively();
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (seed.copyFileTo (file));

        Program app;
        ASSERT_TRUE (app.start (juce::StringArray { programFile().getFullPathName() }, 0));
        EXPECT_TRUE (waitFor ([&] { return ! windowsNamed (x.d, "Mirel Studio").empty(); }, 10000));
        app.kill();
        app.waitForProcessToFinish (5000);
        // The next round searches for the same title, so a window left from this round would make
        // it succeed before its own program is up.
        waitFor ([&] { return windowsNamed (x.d, "Mirel Studio").empty(); }, 5000);

        auto aside = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "Mirel Studio.settings.broken-*");
        if (i < brokenCount)
        {
            ASSERT_EQ (aside.size(), 1);
            EXPECT_TRUE (aside[0].hasIdenticalContentTo (seed));
        }
        else
        {
            // A good file whose saved state is refused: the file stays, the processor starts on defaults.
            EXPECT_TRUE (aside.isEmpty());
        }
    }
}

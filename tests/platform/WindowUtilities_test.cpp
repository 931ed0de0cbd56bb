/*
 * Judges the window helpers by what a private X server and its window manager report back. The
 * fixture tests show a JUCE window, wait until the window manager has taken it on, call a helper,
 * then read properties, focus, stacking order or key state. The queries made here share the one
 * display connection that xserver holds, while titles are read by a separate xprop process. The
 * window manager answers in its own time, so checks that depend on it run the message loop first.
 */
#include "platform/WindowUtilities.h"
#include "platform/WindowTitleKeeper.h"

#include "XServerWithWindowManager.h"
#include "XWindowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#undef KeyPress // an X event code; juce::KeyPress is meant below

namespace
{
using mirel::platform::makeTopmostToolWindow;

::Display* xdisplay() { return xserver.connection(); }
using mireltest::windowOf;
// False makes the server create an atom that does not exist yet, so asking for a name nobody has
// used gives a new atom that matches nothing, not None.
Atom atom (const char* name) { return XInternAtom (xdisplay(), name, False); }

// Copies the values into Atoms, so that they compare directly with what atom() returns. The order
// of the property is kept, which the whole-list comparisons of the window type rely on.
std::vector<Atom> atomList (::Window w, const char* property)
{
    const auto values = mireltest::cardinals (xdisplay(), w, property, XA_ATOM);
    return { values.begin(), values.end() };
}

bool contains (const std::vector<Atom>& atoms, const char* name)
{
    return std::find (atoms.begin(), atoms.end(), atom (name)) != atoms.end();
}

bool isManaged (::Window w) { return mireltest::isManaged (xdisplay(), w); }

// Whether the window manager may give the window the focus: its input hint, and WM_TAKE_FOCUS.
bool asksForFocus (::Window w)
{
    // Stays true when the window has no hints, or has hints without the input flag: a window
    // counts as wanting the focus until it says otherwise.
    bool input = true;
    if (XWMHints* hints = XGetWMHints (xdisplay(), w))
    {
        if ((hints->flags & InputHint) != 0)
            input = hints->input != False;
        XFree (hints);
    }
    // Either route is enough to be given the focus, so a false result needs both the input hint
    // cleared and WM_TAKE_FOCUS gone from the protocols.
    return input || contains (atomList (w, "WM_PROTOCOLS"), "WM_TAKE_FOCUS");
}

::Window focusWindow()
{
    ::Window focus = 0;
    // Xlib demands this output, but the tests have no use for it.
    int revert = 0;
    XGetInputFocus (xdisplay(), &focus, &revert);
    return focus;
}

// The window manager's frame around a window: its ancestor just below the root.
::Window frameOf (::Window w)
{
    // Climbs one parent per round. For a client inside a frame, the first round moves w to the
    // frame, and the second finds the root as its parent and returns the frame. A window that was
    // not reparented is returned itself.
    for (;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        // The query fails for a window that is gone. The 0 returned then matches no child of the
        // root, so stackingIndex gives -1 for it.
        if (XQueryTree (xdisplay(), w, &root, &parent, &children, &count) == 0)
            return 0;
        // Xlib allocates the list of children even though only the parent is wanted here; it is
        // null for a window without children.
        if (children != nullptr)
            XFree (children);
        if (parent == root)
            return w;
        w = parent;
    }
}

// Position among the root's children, from the bottom up (-1 when absent).
int stackingIndex (::Window topLevel)
{
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int index = -1;
    // Looks just at direct children of the root, so callers pass the result of frameOf. A client
    // window inside a frame is one level further down and would give -1. A larger index means
    // nearer to the top.
    if (XQueryTree (xdisplay(), DefaultRootWindow (xdisplay()), &root, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            if (children[i] == topLevel)
                index = (int) i;
        XFree (children);
    }
    return index;
}

// A window with a title bar and a taskbar entry: what the tool window must give up.
std::unique_ptr<juce::Component> makeWindow (const char* name)
{
    auto c = std::make_unique<juce::Component> (name);
    c->setBounds (100, 100, 240, 120);
    // Creates the native window while the component is still invisible, so a handle exists before
    // the window is shown. The test that makes a tool window before showing it depends on this.
    c->addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowAppearsOnTaskbar);
    return c;
}

// Waits for the window manager to take the window on after it was shown.
bool showAndWaitUntilManaged (juce::Component& c)
{
    c.setVisible (true);
    return mireltest::runMessageLoopUntil ([&] { return isManaged (windowOf (c)); }, 20000);
}

class WindowUtilitiesTest : public ::testing::Test
{
protected:
    // A missing server counts as a failure, not as a skipped test, so a broken setup cannot pass
    // for success. The fatal failure also keeps the test body from running.
    void SetUp() override
    {
        if (! xserver.available() || ! xserver.hasWindowManager())
            FAIL() << "no private X server with a window manager: " << xserver.problem();
    }
};

TEST (GetDwmSetWindowAttribute, IsAbsentOnEveryCallFromEveryThread)
{
    EXPECT_EQ (mirel::platform::getDwmSetWindowAttribute(), nullptr);
    mirel::platform::SetWindowAttributeFunction fromThread = nullptr;
    // join() returns before fromThread is read, so the plain variable needs no lock. The third
    // call, back on the first thread, covers an answer kept from the earlier ones.
    std::thread ([&] { fromThread = mirel::platform::getDwmSetWindowAttribute(); }).join();
    EXPECT_EQ (fromThread, nullptr);
    EXPECT_EQ (mirel::platform::getDwmSetWindowAttribute(), nullptr);
}

TEST_F (WindowUtilitiesTest, AShownWindowFloatsAboveWithoutTaskbarEntryOrFocus)
{
    auto window = makeWindow ("tool");
    ASSERT_TRUE (showAndWaitUntilManaged (*window));
    const auto w = windowOf (*window);
    // This and the next check fix the starting point: without them, a window that floated or
    // refused the focus from the outset would pass the later checks with no help from the call.
    ASSERT_FALSE (contains (atomList (w, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
    ASSERT_TRUE (asksForFocus (w));

    makeTopmostToolWindow (window->getWindowHandle());

    // The window manager answers the request by updating the state it keeps on the window.
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] {
            // Read once per round, so both atoms are looked for in the same snapshot of the state.
            const auto state = atomList (w, "_NET_WM_STATE");
            return contains (state, "_NET_WM_STATE_ABOVE") && contains (state, "_NET_WM_STATE_SKIP_TASKBAR");
        },
        20000));
    // Compares the whole list: the utility type must stand alone, not beside a type the window had
    // before.
    EXPECT_EQ (atomList (w, "_NET_WM_WINDOW_TYPE"), std::vector<Atom> { atom ("_NET_WM_WINDOW_TYPE_UTILITY") });
    EXPECT_FALSE (asksForFocus (w));
    EXPECT_TRUE (contains (atomList (w, "WM_PROTOCOLS"), "WM_DELETE_WINDOW")) << "other protocols are kept";

    // Another window brought to the front (and given the focus) stays below it.
    auto later = makeWindow ("later");
    ASSERT_TRUE (showAndWaitUntilManaged (*later));
    later->toFront (true);
    // The outcome is not checked, because the subject here is stacking. The test goes on even if
    // the focus does not arrive, and the short run after it leaves time for restacking.
    mireltest::runMessageLoopUntil ([&] { return focusWindow() == windowOf (*later); }, 3000);
    mireltest::runMessageLoopFor (200);
    EXPECT_GT (stackingIndex (frameOf (w)), stackingIndex (frameOf (windowOf (*later))));
}

TEST_F (WindowUtilitiesTest, AWindowMadeAToolBeforeShowingNeverTakesTheFocus)
{
    auto ordinary = makeWindow ("ordinary");
    ASSERT_TRUE (showAndWaitUntilManaged (*ordinary));

    auto tool = makeWindow ("tool");
    const auto w = windowOf (*tool);
    makeTopmostToolWindow (tool->getWindowHandle());
    makeTopmostToolWindow (tool->getWindowHandle()); // adds nothing twice
    // Read with no message loop run in between and before the window is shown, so the atoms must
    // already be on the hidden window when the helper returns.
    const auto before = atomList (w, "_NET_WM_STATE");
    // Counts where contains() would do for presence, because a second entry left by the repeated
    // call has to show up.
    EXPECT_EQ (std::count (before.begin(), before.end(), atom ("_NET_WM_STATE_ABOVE")), 1);
    EXPECT_EQ (std::count (before.begin(), before.end(), atom ("_NET_WM_STATE_SKIP_TASKBAR")), 1);
    EXPECT_EQ (atomList (w, "_NET_WM_WINDOW_TYPE"), std::vector<Atom> { atom ("_NET_WM_WINDOW_TYPE_UTILITY") });
    EXPECT_FALSE (asksForFocus (w));

    ASSERT_TRUE (showAndWaitUntilManaged (*tool));
    // Leaves time for the focus to move. Checked straight after mapping, the focus test below
    // could pass before the window manager had decided.
    mireltest::runMessageLoopFor (300);
    const auto state = atomList (w, "_NET_WM_STATE");
    EXPECT_TRUE (contains (state, "_NET_WM_STATE_ABOVE"));
    EXPECT_TRUE (contains (state, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_NE (focusWindow(), w);

    ordinary->toFront (true);
    mireltest::runMessageLoopUntil ([&] { return focusWindow() == windowOf (*ordinary); }, 3000);
    mireltest::runMessageLoopFor (200);
    EXPECT_GT (stackingIndex (frameOf (w)), stackingIndex (frameOf (windowOf (*ordinary))));
}

TEST_F (WindowUtilitiesTest, NullAndDestroyedWindowsAreLeftAlone)
{
    makeTopmostToolWindow (nullptr);

    auto window = makeWindow ("gone");
    ASSERT_TRUE (showAndWaitUntilManaged (*window));
    // Kept beyond the component's life: reset() destroys the native window, and the loop run after
    // it lets that reach the server.
    void* handle = window->getWindowHandle();
    window.reset();
    mireltest::runMessageLoopFor (100);

    // Requests on a window id that no longer exists make the server send errors, and these arrive
    // later than the call, hence another loop run before the connection is tried with a new
    // window.
    makeTopmostToolWindow (handle);
    mireltest::runMessageLoopFor (100);

    // The process and its display connection carry on.
    auto next = makeWindow ("next");
    EXPECT_TRUE (showAndWaitUntilManaged (*next));
}
} // namespace

namespace
{
// A property as another program reads it.
juce::String readWithXprop (::Window w, const char* property)
{
    juce::ChildProcess xprop;
    // The UTF-8 locale makes xprop print non-ASCII titles as characters, not as escapes. A failed
    // start comes back as text, so it appears in the message of the failing check.
    if (! xprop.start (juce::StringArray { "env", "LC_ALL=C.UTF-8", "xprop", "-id", juce::String ((juce::int64) w), property }))
        return "xprop did not start";
    return juce::String::fromUTF8 (xprop.readAllProcessOutput().toRawUTF8()).trim();
}
} // namespace

// Task bars read _NET_WM_NAME: every window's title is there whole, also after a rename.
TEST_F (WindowUtilitiesTest, TitlesReachTaskBarsWhole)
{
    juce::SharedResourcePointer<mirel::platform::WindowTitleKeeper> keeper;
    const char* titles[][2] = {
        { "Cài đặt", "Định tuyến âm thanh" },
        { "Mirel Studio", "Settings" },
    };
    for (const auto& pair : titles)
    {
        auto window = makeWindow (juce::CharPointer_UTF8 (pair[0]));
        ASSERT_TRUE (showAndWaitUntilManaged (*window));
        for (const char* title : pair)
        {
            // The first title of a pair repeats the name the window was created with; the second
            // is the actual rename.
            window->setName (juce::CharPointer_UTF8 (title));
            keeper->publishTitles();
            // xprop puts the value in quotes at the end of its line. Including the opening quote
            // rules out a longer title that merely ends in the same words.
            const auto expected = "\"" + juce::String (juce::CharPointer_UTF8 (title)) + "\"";
            for (const char* property : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
            {
                const auto read = readWithXprop (windowOf (*window), property);
                EXPECT_TRUE (read.startsWith (juce::String (property) + "(UTF8_STRING)") && read.endsWith (expected))
                    << read;
            }
        }
    }
}

TEST_F (WindowUtilitiesTest, KeysReadAsHeldOnlyWhileDown)
{
    auto window = makeWindow ("keys");
    ASSERT_TRUE (showAndWaitUntilManaged (*window));
    const struct { int juceCode; unsigned long keySymbol; } keys[] = {
        { '1', XK_1 },
        { 'a', XK_a },
        { juce::KeyPress::F5Key, XK_F5 },
        { juce::KeyPress::returnKey, XK_Return },
        { juce::KeyPress::escapeKey, XK_Escape },
        { juce::KeyPress::spaceKey, XK_space },
        { juce::KeyPress::leftKey, XK_Left },
    };
    for (const auto& key : keys)
    {
        SCOPED_TRACE (key.juceCode);
        // Checks up, down and up again for the same key, so an answer stuck at either value fails.
        // The loop body runs no message loop itself between the key change and the query.
        EXPECT_FALSE (mirel::platform::isKeyDown (key.juceCode));
        ASSERT_TRUE (xserver.setKeyDown (key.keySymbol, true));
        EXPECT_TRUE (mirel::platform::isKeyDown (key.juceCode));
        ASSERT_TRUE (xserver.setKeyDown (key.keySymbol, false));
        EXPECT_FALSE (mirel::platform::isKeyDown (key.juceCode));
    }
    // A code with no key on the keyboard reads as up.
    EXPECT_FALSE (mirel::platform::isKeyDown (0x7fffff));
}

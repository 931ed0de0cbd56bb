// JUCE's X11 window system, to work on its windows through its own display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "platform/WindowUtilities.h"

#include "platform/X11ErrorTrap.h"

#include <X11/extensions/shape.h>

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace mirel::platform
{
bool windowHasSystemRoundedCorners (const juce::Component&)
{
    return false;
}

// Null on this platform, so a caller has to test the result before calling through it.
SetWindowAttributeFunction getDwmSetWindowAttribute()
{
    return nullptr;
}

namespace
{
// False makes the server create an atom it does not know yet, so the name need not have been used
// by anyone before.
Atom atom (::Display* display, const char* name)
{
    return XInternAtom (display, name, False);
}

// JUCE's own display connection (null before JUCE opened one).
::Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// Fails for a window that no longer exists (call it with the X lock and an error trap held).
bool windowExists (::Display* display, ::Window window)
{
    // This asks the server and waits for the answer. Without a trap, the BadWindow error of a
    // destroyed window would reach the installed error handler, and Xlib's default one ends the
    // process.
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0;
}

// Runs fn (display, window, trap) under the X lock for a JUCE window that still exists.
template <typename Fn>
void withExistingWindow (void* nativeWindowHandle, Fn&& fn)
{
    ::Display* display = juceDisplay();
    if (nativeWindowHandle == nullptr || display == nullptr)
        return;
    const auto window = (::Window) (juce::pointer_sized_uint) nativeWindowHandle;
    // The lock is taken first and so released last: the trap is made and ended while no other
    // thread can use the display. When the window is gone, fn is not called and whatever the
    // caller initialised keeps its value.
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    X11ErrorTrap trap (display);
    if (windowExists (display, window))
        fn (display, window, trap);
}

// Whether a window manager manages the window (it puts WM_STATE on the windows it manages).
bool isManaged (::Display* display, ::Window window)
{
    // Reading a missing property also returns Success, with type None, so the comparison of the
    // type is what decides.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom wmState = atom (display, "WM_STATE");
    const bool found = XGetWindowProperty (display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                                           &remaining, &data)
                           == Success
                       && type == wmState;
    if (data != nullptr)
        XFree (data);
    return found;
}

// Adds states to (or removes them from) a window no window manager manages yet; one reads
// them when it takes the window on.
void changeStatesInProperty (::Display* display, ::Window window, std::vector<Atom> wanted, bool add)
{
    // The property holds the whole list, so it is read, edited and written back to keep states set
    // earlier. With {A} stored, adding {A, B} gives {A, B} without a duplicate, and removing {A}
    // leaves an empty list.
    const Atom state = atom (display, "_NET_WM_STATE");
    std::vector<Atom> states;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty (display, window, state, 0, 1024, False, XA_ATOM, &type, &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        // Xlib returns 32-bit items as an array of long, whatever the size of long, and Atom is an
        // unsigned long, so the cast steps through the items correctly.
        if (type == XA_ATOM && format == 32)
            states.assign ((Atom*) data, (Atom*) data + count);
        XFree (data);
    }
    for (auto a : wanted)
    {
        const auto found = std::find (states.begin(), states.end(), a);
        if (add && found == states.end())
            states.push_back (a);
        else if (! add && found != states.end())
            states.erase (found);
    }
    XChangeProperty (display, window, state, XA_ATOM, 32, PropModeReplace, (const unsigned char*) states.data(),
                     (int) states.size());
}

// Asks the window manager to add (or remove) one or two states of a window it manages.
void requestStates (::Display* display, ::Window window, Atom first, Atom second, bool add = true)
{
    // A managed window's states belong to the window manager, so the change is sent as a message
    // to the root window. The two substructure masks direct it to the client that manages the
    // root's children.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom (display, "_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = (long) first;
    // 0 here means there is no second state to change.
    event.xclient.data.l[2] = (long) second;
    event.xclient.data.l[3] = 1; // from an ordinary application
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// The window's ancestor among the root's children (the window itself when it is one); 0 when the
// server cannot say.
::Window topLevelAncestor (::Display* display, ::Window window)
{
    // Climbs one parent per turn, each a round trip to the server. For a window inside a frame,
    // the first query gives the frame as parent, the second gives the root, and the frame is
    // returned.
    for (::Window top = window;;)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, top, &root, &parent, &children, &count) == 0)
            return 0;
        // The list is not used, but XQueryTree allocates it on each turn and leaves it to the
        // caller to free.
        if (children != nullptr)
            XFree (children);
        if (parent == root || parent == 0)
            return top;
        top = parent;
    }
}

// The rectangles moved by (dx, dy), clamped to what an XRectangle holds; empty ones left out.
std::vector<XRectangle> xRectanglesOf (const juce::RectangleList<int>& area, int dx, int dy)
{
    // An empty area gives an empty list, which the shape calls below turn into a region that
    // contains nothing.
    std::vector<XRectangle> rects;
    for (const auto& r : area)
        if (! r.isEmpty())
            rects.push_back ({ (short) juce::jlimit (-32768, 32767, r.getX() + dx), (short) juce::jlimit (-32768, 32767, r.getY() + dy),
                               (unsigned short) juce::jlimit (0, 65535, r.getWidth()),
                               (unsigned short) juce::jlimit (0, 65535, r.getHeight()) });
    return rects;
}
} // namespace

void makeTopmostToolWindow (void* nativeWindowHandle)
{
    withExistingWindow (nativeWindowHandle, [] (::Display* display, ::Window window, X11ErrorTrap&) {
        // No input focus: the input hint off and no WM_TAKE_FOCUS, so the window manager never gives
        // it the focus and JUCE is never asked to take it.
        XWMHints* hints = XGetWMHints (display, window);
        // Null means the window has no hints yet. Otherwise the existing ones are edited, so that
        // the icon, group and other fields survive the write.
        if (hints == nullptr)
            hints = XAllocWMHints();
        if (hints != nullptr)
        {
            // The flag marks the input field as filled in; without it the False below would be
            // ignored.
            hints->flags |= InputHint;
            hints->input = False;
            XSetWMHints (display, window, hints);
            XFree (hints);
        }
        Atom* protocols = nullptr;
        int numProtocols = 0;
        // The list is rewritten without one entry, so other protocols such as WM_DELETE_WINDOW
        // keep working.
        if (XGetWMProtocols (display, window, &protocols, &numProtocols) != 0)
        {
            const Atom takeFocus = atom (display, "WM_TAKE_FOCUS");
            std::vector<Atom> kept;
            for (int i = 0; i < numProtocols; ++i)
                if (protocols[i] != takeFocus)
                    kept.push_back (protocols[i]);
            XSetWMProtocols (display, window, kept.data(), (int) kept.size());
            XFree (protocols);
        }

        Atom utility = atom (display, "_NET_WM_WINDOW_TYPE_UTILITY");
        XChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                         (const unsigned char*) &utility, 1);

        const Atom above = atom (display, "_NET_WM_STATE_ABOVE");
        const Atom skipTaskbar = atom (display, "_NET_WM_STATE_SKIP_TASKBAR");
        // Which way works depends on the moment: a managed window needs a request to its manager,
        // while before that the property is written directly and read when the window is taken on.
        if (isManaged (display, window))
            requestStates (display, window, above, skipTaskbar);
        else
            changeStatesInProperty (display, window, { above, skipTaskbar }, true);
    });
}

void ignoreFocusRequests (void* nativeWindowHandle)
{
    withExistingWindow (nativeWindowHandle, [] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // Time 1 lies before any focus change of the server, which ignores requests stamped earlier.
        const unsigned long oldest = 1;
        // Xlib reads format 32 data as an array of long, so the value must be an unsigned long; a
        // 32-bit variable would be read past its end where long has 64 bits.
        XChangeProperty (display, window, atom (display, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                         (const unsigned char*) &oldest, 1);
        trap.sync();
    });
}

void raiseWithoutActivating (void* nativeWindowHandle)
{
    withExistingWindow (nativeWindowHandle, [] (::Display* display, ::Window window, X11ErrorTrap&) {
        // Changes only the stacking order; the input focus is not touched.
        XRaiseWindow (display, window);
        XFlush (display);
    });
}

void setWindowOpacity (void* nativeWindowHandle, float alpha)
{
    // NaN and infinity count as fully opaque, since neither could be clamped and rounded to a
    // meaningful value.
    const double clamped = std::isfinite (alpha) ? juce::jlimit (0.0, 1.0, (double) alpha) : 1.0;
    // Maps 0..1 to the full 32-bit range: 0.5 gives 2147483647.5, rounded to 2147483648. The
    // product is taken in double because a float cannot hold 32 significant bits.
    const unsigned long value = (unsigned long) std::llround (clamped * (double) 0xFFFFFFFFul);
    withExistingWindow (nativeWindowHandle, [value] (::Display* display, ::Window window, X11ErrorTrap&) {
        XChangeProperty (display, window, atom (display, "_NET_WM_WINDOW_OPACITY"), XA_CARDINAL, 32, PropModeReplace,
                         (const unsigned char*) &value, 1);
        XFlush (display);
    });
}

juce::Rectangle<int> userAreaOf (const juce::Displays::Display& d)
{
    ::Display* display = juceDisplay();
    if (display == nullptr)
        return d.totalArea;

    // Stays empty when the property is missing or malformed, which leads to the whole display area
    // below. The inner block releases the lock before the arithmetic.
    juce::Rectangle<int> work;
    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        X11ErrorTrap trap (display);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // True asks for an existing atom only. None means no client has ever named the property,
        // so there is nothing to read.
        const Atom workArea = XInternAtom (display, "_NET_WORKAREA", True);
        if (workArea != None
            && XGetWindowProperty (display, DefaultRootWindow (display), workArea, 0, 4, False, XA_CARDINAL, &type,
                                   &format, &count, &remaining, &data)
                   == Success
            && data != nullptr)
        {
            // The property lists x, y, width and height for each virtual desktop; only the first
            // four values are requested, so the first desktop's area is used.
            if (type == XA_CARDINAL && format == 32 && count >= 4)
            {
                const auto* v = (const long*) data;
                work = { (int) v[0], (int) v[1], (int) v[2], (int) v[3] };
            }
        }
        if (data != nullptr)
            XFree (data);
    }
    if (work.isEmpty())
        return d.totalArea;

    // The property is in physical pixels of the whole screen.
    const double scale = d.scale > 0.0 ? d.scale : 1.0;
    // With a scale of 2, a work area of (0, 64, 3840, 2096) becomes (0, 32, 1920, 1048) in logical
    // units.
    const auto logical = juce::Rectangle<double> ((double) work.getX(), (double) work.getY(), (double) work.getWidth(),
                                                  (double) work.getHeight())
                             / scale;
    // The work area spans the whole X screen, so it is cut down to this display. One that lies
    // outside it would get an empty area and falls back to its full one.
    const auto area = logical.toNearestInt().getIntersection (d.totalArea);
    return area.isEmpty() ? d.totalArea : area;
}

bool hasCompositingManager()
{
    ::Display* display = juceDisplay();
    if (display == nullptr)
        return false;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    // A compositing manager owns a selection named after its screen, "_NET_WM_CM_S0" for screen 0.
    // The owner is asked for on each call, so a manager started or stopped meanwhile is noticed.
    const auto name = "_NET_WM_CM_S" + juce::String (DefaultScreen (display));
    const Atom selection = XInternAtom (display, name.toRawUTF8(), False);
    return XGetSelectionOwner (display, selection) != None;
}

void cutRoundedCorners (void* nativeWindowHandle, int width, int height, int radius)
{
    if (width <= 0 || height <= 0)
        return;
    // At most half the shorter side, so the two rounded ends cannot overlap: 100 x 30 with radius
    // 20 gets 15.
    radius = juce::jlimit (0, juce::jmin (width, height) / 2, radius);

    // One rectangle per row of the rounded ends, one for the straight middle.
    std::vector<XRectangle> rows;
    for (int y = 0; y < radius; ++y)
    {
        // Distance from the circle's centre to the middle of this pixel row, hence the half.
        const double dy = (double) radius - ((double) y + 0.5);
        // The arc's distance from the side, rounded up, except that a pixel losing at most a
        // quarter of its width is kept. With radius 8, row 0 has dy 7.5 and an arc distance of
        // 5.22, giving inset 5; row 7 has dy 0.5 and gives 0.
        const int inset = (int) std::ceil ((double) radius - std::sqrt (juce::jmax (0.0, (double) radius * radius - dy * dy)) - 0.25);
        const auto w = (unsigned short) juce::jmax (0, width - 2 * inset);
        rows.push_back ({ (short) inset, (short) y, w, 1 });
        // The same row mirrored at the bottom: y 0 is the last row, height - 1.
        rows.push_back ({ (short) inset, (short) (height - 1 - y), w, 1 });
    }
    // With a radius of exactly half the height this rectangle has no height and adds nothing.
    rows.push_back ({ 0, (short) radius, (unsigned short) width, (unsigned short) juce::jmax (0, height - 2 * radius) });

    withExistingWindow (nativeWindowHandle, [&rows] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // The bounding shape limits both what is drawn and where the window takes the mouse. It
        // stays as set when the window is resized, so a new size needs a new call.
        XShapeCombineRectangles (display, window, ShapeBounding, 0, 0, rows.data(), (int) rows.size(), ShapeSet, Unsorted);
        trap.sync();
    });
}

void cutRoundedCornersOf (juce::Component& window, float radius)
{
    // Does nothing under a compositing manager; the shape is cut only where there is none.
    if (! window.isOnDesktop() || window.getWidth() <= 0 || hasCompositingManager())
        return;
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return;
    const double scale = peer->getPlatformScaleFactor();
    const auto physical = (peer->getBounds().toDouble() * scale).toNearestInt();
    // The radius is in the component's units and is scaled by the ratio of the widths: 400 units
    // shown as 600 pixels turn a radius of 8 into 12.
    const int r = juce::roundToInt (radius * (double) physical.getWidth() / (double) window.getWidth());
    cutRoundedCorners (window.getWindowHandle(), physical.getWidth(), physical.getHeight(), r);
}

void passMouseThrough (void* nativeWindowHandle)
{
    withExistingWindow (nativeWindowHandle, [] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // No rectangles with ShapeSet make the input region empty: the window is still drawn, but
        // the pointer reaches whatever lies beneath it.
        XShapeCombineRectangles (display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
        trap.sync();
    });
}

void setVisibleArea (void* nativeWindowHandle, const juce::RectangleList<int>& area)
{
    auto rects = xRectanglesOf (area, 0, 0);
    withExistingWindow (nativeWindowHandle, [&rects] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // The area is in the window's own pixels and replaces the previous shape. An empty area
        // hides the window entirely.
        XShapeCombineRectangles (display, window, ShapeBounding, 0, 0, rects.data(), (int) rects.size(), ShapeSet, Unsorted);
        trap.sync();
    });
}

bool setInputArea (void* nativeWindowHandle, const juce::RectangleList<int>& area)
{
    bool framed = false;
    withExistingWindow (nativeWindowHandle, [&] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        auto rects = xRectanglesOf (area, 0, 0);
        XShapeCombineRectangles (display, window, ShapeInput, 0, 0, rects.data(), (int) rects.size(), ShapeSet, Unsorted);

        // The root's child that holds the window: its frame when a window manager reparented it.
        const ::Window top = topLevelAncestor (display, window);
        // The window's own shape has been requested by now, but the result stays false because no
        // frame was shaped.
        if (top == 0)
            return;
        if (top != window)
        {
            int dx = 0, dy = 0;
            ::Window child = 0;
            // Finds where the window's origin lies inside the frame. With a 4 pixel border and a
            // 28 pixel title bar the offset is (4, 28), so a rectangle at (10, 10) is set on the
            // frame at (14, 38).
            XTranslateCoordinates (display, window, top, 0, 0, &dx, &dy, &child);
            rects = xRectanglesOf (area, dx, dy);
            // The pointer has to pass the frame's region before it can reach the window, so both
            // get the same area. The frame's title bar and borders then take input only where the
            // area extends over them.
            XShapeCombineRectangles (display, top, ShapeInput, 0, 0, rects.data(), (int) rects.size(), ShapeSet, Unsorted);
            framed = true;
        }
        trap.sync();
    });
    return framed;
}

void stackBelow (void* nativeWindowHandle, void* referenceWindowHandle)
{
    if (referenceWindowHandle == nullptr)
        return;
    const auto reference = (::Window) (juce::pointer_sized_uint) referenceWindowHandle;
    withExistingWindow (nativeWindowHandle, [reference] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // The wrapper has checked only the window to be moved; the reference may be gone as well.
        if (! windowExists (display, reference))
            return;
        // The reference's ancestor among the root's children: its frame under a window manager.
        const ::Window top = topLevelAncestor (display, reference);
        if (top == 0)
            return;
        // A window cannot be its own sibling; the server would answer with an error.
        if (top == window)
            return;
        XWindowChanges changes {};
        // Stacking is relative to a sibling, so the reference is represented by its ancestor
        // directly under the root.
        changes.sibling = top;
        changes.stack_mode = Below;
        XConfigureWindow (display, window, CWSibling | CWStackMode, &changes);
        trap.sync();
    });
}

void setKeptAbove (void* nativeWindowHandle, bool above)
{
    withExistingWindow (nativeWindowHandle, [above] (::Display* display, ::Window window, X11ErrorTrap&) {
        const Atom aboveState = atom (display, "_NET_WM_STATE_ABOVE");
        // Chooses between request and property as makeTopmostToolWindow() does, but for the one
        // state, which can also be taken away.
        if (isManaged (display, window))
            requestStates (display, window, aboveState, 0, above);
        else
            changeStatesInProperty (display, window, { aboveState }, above);
        XFlush (display);
    });
}

// Answers true whenever it cannot tell: without a display, an active window or a process id on
// that window. False therefore means that another process id was actually read.
bool foregroundIsOurs()
{
    ::Display* display = juceDisplay();
    if (display == nullptr)
        return true;
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    X11ErrorTrap trap (display);
    // Reads a single 32-bit item. A missing property gives a count of 0 and so false, with value
    // left unchanged.
    auto windowProperty = [display] (::Window window, const char* name, Atom type, unsigned long& value) {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty (display, window, atom (display, name), 0, 1, False, type, &actualType,
                                            &format, &count, &after, &data)
                            == Success
                        && data != nullptr && count == 1 && format == 32;
        if (ok)
            value = *reinterpret_cast<unsigned long*> (data);
        if (data != nullptr)
            XFree (data);
        return ok;
    };
    unsigned long active = 0, pid = 0;
    if (! windowProperty (DefaultRootWindow (display), "_NET_ACTIVE_WINDOW", XA_WINDOW, active) || active == 0)
        return true;
    // The active window may belong to another program and close between the two reads; the trap
    // above covers that error.
    if (! windowProperty ((::Window) active, "_NET_WM_PID", XA_CARDINAL, pid) || pid == 0)
        return true;
    return pid == (unsigned long) getpid();
}

bool isKeyDown (int juceKeyCode)
{
    ::Display* display = juceDisplay();
    if (display == nullptr)
        return false;
    // JUCE's Linux key codes are keysyms; the function keys (0xff00 ...) keep their low byte, with
    // the extended-key flag on all but the control characters (Return, Escape, Tab, Backspace).
    constexpr int extendedKey = 0x10000000;
    const bool functionKey = (juceKeyCode & extendedKey) != 0 || (juceKeyCode > 0 && juceKeyCode < 0x20);
    // Return, 0x0d, becomes 0xff0d, and F1, 0x100000be, becomes 0xffbe. A letter such as 0x41 is
    // already its own keysym and passes unchanged.
    const auto keysym = (KeySym) (functionKey ? ((juceKeyCode & 0xff) | 0xff00) : juceKeyCode);
    juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto keycode = XKeysymToKeycode (display, keysym);
    // 0 means that no key of the current keyboard mapping produces this keysym.
    if (keycode == 0)
        return false;
    char keys[32] = {};
    XQueryKeymap (display, keys);
    // The server returns one bit per keycode, 256 in all: keycode 38 is bit 6 of byte 4. This is
    // the key's state now, whichever window has the focus.
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

void setThemeVariant (void* nativeWindowHandle, bool dark)
{
    withExistingWindow (nativeWindowHandle, [dark] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        const char* value = dark ? "dark" : "light";
        // Format 8 counts the length in bytes, and the terminating zero is not part of the
        // property.
        XChangeProperty (display, window, atom (display, "_GTK_THEME_VARIANT"), atom (display, "UTF8_STRING"), 8,
                         PropModeReplace, reinterpret_cast<const unsigned char*> (value), (int) std::strlen (value));
        trap.sync();
    });
}

void setWindowTitle (void* nativeWindowHandle, const juce::String& title)
{
    withExistingWindow (nativeWindowHandle, [&title] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        const auto utf8 = title.toRawUTF8();
        // Bytes, not characters: "Cài" has three characters but takes 4 bytes. The text pointer
        // belongs to title, which the caller keeps alive during the call.
        const auto bytes = (int) std::strlen (utf8);
        const Atom utf8String = atom (display, "UTF8_STRING");
        for (const char* name : { "_NET_WM_NAME", "_NET_WM_ICON_NAME" })
            XChangeProperty (display, window, atom (display, name), utf8String, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (utf8), bytes);
        trap.sync();
    });
}
} // namespace mirel::platform

namespace mirel::platform
{
void offerOnlyMoveAndClose (void* nativeWindowHandle)
{
    withExistingWindow (nativeWindowHandle, [] (::Display* display, ::Window window, X11ErrorTrap& trap) {
        // Motif hints: flags (functions, decorations), functions (move, close), no decorations.
        const long hints[5] = { 1 | 2, 4 | 32, 0, 0, 0 };
        // The property's type is the same atom as its name. The five values are longs, as Xlib
        // expects for format 32.
        const Atom motif = atom (display, "_MOTIF_WM_HINTS");
        XChangeProperty (display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (hints), 5);
        trap.sync();
    });
}
} // namespace mirel::platform

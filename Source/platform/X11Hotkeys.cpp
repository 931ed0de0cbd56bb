#include "platform/X11Hotkeys.h"

#include "platform/X11ErrorTrap.h"

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

// Key symbol names only (no types or macros that clash with JUCE).
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace
{
// The key symbol before case folding (JUCE's KeyPress names clash with Xlib's macros below).
unsigned long symbolOfCode (int code)
{
    using K = juce::KeyPress;

    if (code == 0)
        return 0;
    // JUCE's own codes for media keys (no X key symbol inside them).
    if (code == K::playKey)        return XF86XK_AudioPlay;
    if (code == K::stopKey)        return XF86XK_AudioStop;
    if (code == K::fastForwardKey) return XF86XK_AudioForward;
    if (code == K::rewindKey)      return XF86XK_AudioRewind;

    // Function, cursor and number-pad keys carry JUCE's extended-key flag and the low byte of
    // their symbol in the 0xff00 block.
    const int extendedKeyFlag = K::F1Key & ~0xff;
    if ((code & extendedKeyFlag) != 0)
        return 0xff00ul | (unsigned long) (code & 0xff);
    if (code == K::tabKey || code == K::returnKey || code == K::escapeKey || code == K::backspaceKey)
        return 0xff00ul | (unsigned long) code;

    if (code < 0x20 || code > 0x10ffff || (code >= 0x7f && code < 0xa0))
        return 0;
    // Latin-1 characters are their own symbols; the rest use the Unicode block.
    return code < 0x100 ? (unsigned long) code : (0x01000000ul | (unsigned long) code);
}
} // namespace

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
constexpr int keyPressEvent = KeyPress;
constexpr int keyReleaseEvent = KeyRelease;
} // namespace

#undef KeyPress
#undef KeyRelease

namespace mirel::platform
{
unsigned long keySymbolForKeyCode (int code)
{
    const auto symbol = symbolOfCode (code);
    if (symbol == 0)
        return 0;
    KeySym lower = 0, upper = 0;
    XConvertCase ((KeySym) symbol, &lower, &upper);
    return (unsigned long) lower;
}

namespace
{
// The modifier bits of a key event's state (mouse buttons left out).
constexpr unsigned int modifierBits = ShiftMask | LockMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
} // namespace

struct X11HotkeyConnection::Impl
{
    struct Grab
    {
        KeyCode keyCode = 0;
        unsigned int modifiers = 0;
        bool down = false;
    };

    explicit Impl (X11HotkeyConnection& o) : owner (o)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        root = DefaultRootWindow (display);
        Bool supported = False;
        detectableRepeat = XkbSetDetectableAutoRepeat (display, True, &supported) && supported;
        readModifierMapping();

        juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display), [this] (int) { readEvents(); });
    }

    ~Impl()
    {
        *alive = false;
        if (display == nullptr)
            return;
        ungrabAll();
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
        XCloseDisplay (display);
    }

    void readModifierMapping()
    {
        numLockMask = 0;
        altMask = Mod1Mask;
        const KeyCode numLock = XKeysymToKeycode (display, XK_Num_Lock);
        const KeyCode altLeft = XKeysymToKeycode (display, XK_Alt_L);
        if (XModifierKeymap* map = XGetModifierMapping (display))
        {
            for (int m = 3; m < 8; ++m) // Mod1 .. Mod5
                for (int k = 0; k < map->max_keypermod; ++k)
                {
                    const KeyCode c = map->modifiermap[m * map->max_keypermod + k];
                    if (c != 0 && c == numLock)
                        numLockMask = 1u << m;
                    if (c != 0 && c == altLeft)
                        altMask = 1u << m;
                }
            XFreeModifiermap (map);
        }
    }

    // The same combination with Caps Lock and Num Lock in every state.
    std::vector<unsigned int> lockVariants() const
    {
        std::vector<unsigned int> v { 0u, (unsigned int) LockMask };
        if (numLockMask != 0)
        {
            v.push_back (numLockMask);
            v.push_back (numLockMask | LockMask);
        }
        return v;
    }

    unsigned int toX (juce::ModifierKeys m) const
    {
        unsigned int x = 0;
        if (m.isShiftDown()) x |= ShiftMask;
        if (m.isCtrlDown())  x |= ControlMask;
        if (m.isAltDown())   x |= altMask;
        return x;
    }

    bool grab (int id, unsigned long keySymbol, juce::ModifierKeys modifiers)
    {
        ungrab (id);
        if (display == nullptr || keySymbol == 0)
            return false;
        const KeyCode keyCode = XKeysymToKeycode (display, (KeySym) keySymbol);
        if (keyCode == 0)
            return false;
        const unsigned int mods = toX (modifiers);
        for (auto& entry : grabs)
            if (entry.second.keyCode == keyCode && entry.second.modifiers == mods)
                return false;

        bool ok;
        {
            X11ErrorTrap trap (display);
            for (auto v : lockVariants())
                XGrabKey (display, keyCode, mods | v, root, False, GrabModeAsync, GrabModeAsync);
            ok = trap.sync() == 0;
            if (! ok) // another client holds (some of) it: let go of the variants we did get
                for (auto v : lockVariants())
                    XUngrabKey (display, keyCode, mods | v, root);
        }
        if (ok)
            grabs[id] = Grab { keyCode, mods, false };
        drainLater();
        return ok;
    }

    void ungrab (int id)
    {
        auto it = grabs.find (id);
        if (it == grabs.end())
            return;
        const Grab g = it->second;
        grabs.erase (it);
        {
            X11ErrorTrap trap (display);
            for (auto v : lockVariants())
                XUngrabKey (display, g.keyCode, g.modifiers | v, root);
        }
        drainLater();
    }

    void ungrabAll()
    {
        while (! grabs.empty())
            ungrab (grabs.begin()->first);
    }

    // Events Xlib already read while waiting for a reply leave nothing on the socket for the
    // message loop to notice, so they are handled from the message queue.
    void drainLater()
    {
        if (display == nullptr || drainPosted || XQLength (display) == 0)
            return;
        drainPosted = true;
        auto token = alive;
        juce::MessageManager::callAsync ([this, token] {
            if (*token)
                readEvents();
        });
    }

    // A release that the server made for auto-repeat is followed at once by a press with the
    // same time; takes that press out of the queue.
    bool isAutoRepeat (const XKeyEvent& release)
    {
        if (XEventsQueued (display, QueuedAfterReading) == 0)
            return false;
        XEvent next;
        XPeekEvent (display, &next);
        if (next.type != keyPressEvent || next.xkey.keycode != release.keycode || next.xkey.time != release.time)
            return false;
        XNextEvent (display, &next);
        return true;
    }

    void readEvents()
    {
        drainPosted = false;
        std::vector<int> pressed;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type == keyPressEvent)
            {
                const unsigned int state = event.xkey.state & modifierBits & ~(unsigned int) (LockMask | numLockMask);
                for (auto& [id, g] : grabs)
                    if (g.keyCode == event.xkey.keycode && g.modifiers == state)
                    {
                        if (! g.down)
                            pressed.push_back (id);
                        g.down = true;
                    }
            }
            else if (event.type == keyReleaseEvent)
            {
                if (! detectableRepeat && isAutoRepeat (event.xkey))
                    continue;
                for (auto& entry : grabs)
                    if (entry.second.keyCode == event.xkey.keycode)
                        entry.second.down = false;
            }
            else if (event.type == MappingNotify)
            {
                XRefreshKeyboardMapping (&event.xmapping);
                if (event.xmapping.request == MappingModifier)
                    readModifierMapping();
            }
        }

        // A callback may destroy this connection.
        auto token = alive;
        for (int id : pressed)
        {
            if (! *token)
                return;
            if (auto callback = owner.onPress)
                callback (id);
        }
    }

    X11HotkeyConnection& owner;
    Display* display = nullptr;
    ::Window root = 0;
    bool detectableRepeat = false, drainPosted = false;
    unsigned int numLockMask = 0, altMask = Mod1Mask;
    std::map<int, Grab> grabs;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};

X11HotkeyConnection::X11HotkeyConnection() : impl (std::make_unique<Impl> (*this)) {}
X11HotkeyConnection::~X11HotkeyConnection() = default;

bool X11HotkeyConnection::isOpen() const { return impl->display != nullptr; }

bool X11HotkeyConnection::grab (int id, unsigned long keySymbol, juce::ModifierKeys modifiers)
{
    return impl->grab (id, keySymbol, modifiers);
}

void X11HotkeyConnection::ungrab (int id) { impl->ungrab (id); }
void X11HotkeyConnection::ungrabAll() { impl->ungrabAll(); }
} // namespace mirel::platform

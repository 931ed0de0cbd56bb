/*
 * Keeps an X connection of its own and turns the events of the windows asked about into a covered
 * flag and a change count for each. The public functions reach a window's entry through watched(),
 * which creates the watcher on first use and adds the window to its map. JUCE's event loop calls
 * readEvents() when the connection has data; that updates all entries first and runs the listeners
 * afterwards. Nothing is locked, so every call has to come from the message thread.
 */
#include "platform/WindowCoverage.h"

#include "platform/X11ErrorTrap.h"

#include <juce_events/juce_events.h>

#include <map>
#include <vector>

#include <X11/Xlib.h>

namespace mirel::platform
{
namespace
{
class WindowStateWatch : private juce::DeletedAtShutdown
{
public:
    static WindowStateWatch* get()
    {
        // Stays set after the first attempt, so neither a failed connection nor a call after the
        // shutdown deletion makes a second watcher.
        static bool tried = false;
        if (instance == nullptr && ! tried)
        {
            tried = true;
            instance = new WindowStateWatch();
        }
        return instance != nullptr && instance->display != nullptr ? instance : nullptr;
    }

    ~WindowStateWatch() override
    {
        instance = nullptr;
        if (display == nullptr)
            return;
        // The callback captures this and reads the display, so it has to leave the event loop
        // before the connection closes.
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
        XCloseDisplay (display);
    }

    struct State
    {
        bool covered = false;
        long revision = 0;
        std::function<void()> listener;
    };

    // The window's state, watched from now on; nullptr when the server refused.
    State* watch (::Window window)
    {
        // Map nodes do not move when others are added, so a returned pointer holds until
        // DestroyNotify erases its entry.
        if (auto it = windows.find (window); it != windows.end())
            return &it->second;
        {
            X11ErrorTrap trap (display);
            // Event masks belong to one client, so this selection leaves the one on JUCE's own
            // connection as it is. A refused window stays out of the map, and the next question
            // about it tries again.
            XSelectInput (display, window, VisibilityChangeMask | StructureNotifyMask | PropertyChangeMask);
            if (trap.sync() != 0)
                return nullptr;
        }
        return &windows[window];
    }

    State* find (::Window window)
    {
        auto it = windows.find (window);
        return it != windows.end() ? &it->second : nullptr;
    }

private:
    WindowStateWatch()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        wmState = XInternAtom (display, "WM_STATE", False);
        juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display), [this] (int) { readEvents(); });
    }

    void readEvents()
    {
        std::vector<::Window> changed;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            auto it = windows.find (event.xany.window);
            if (it == windows.end())
                continue;
            auto& state = it->second;
            switch (event.type)
            {
                case VisibilityNotify:
                    state.covered = event.xvisibility.state == VisibilityFullyObscured;
                    break;
                case MapNotify:
                case UnmapNotify:
                case ConfigureNotify:
                case GravityNotify:
                    break;
                case PropertyNotify:
                    // This continue goes on with the while loop, not the switch, so other
                    // properties neither move the count nor call the listener.
                    if (event.xproperty.atom != wmState)
                        continue;
                    break;
                case DestroyNotify:
                    // The listener goes with the entry and is not told of the destruction.
                    windows.erase (it);
                    continue;
                default:
                    continue;
            }
            // Counts events, not differences: a move followed by a WM_STATE change adds 2 and puts
            // the window in the list twice, so its listener runs twice.
            ++state.revision;
            changed.push_back (event.xany.window);
        }
        // Windows are looked up again by id, since a later event of the same batch may have erased
        // the entry.
        for (auto window : changed)
            if (auto* state = find (window); state != nullptr && state->listener != nullptr)
            {
                // A listener may change the listeners.
                const auto listener = state->listener;
                listener();
            }
    }

    static WindowStateWatch* instance;
    ::Display* display = nullptr;
    Atom wmState = 0;
    std::map<::Window, State> windows;
};

WindowStateWatch* WindowStateWatch::instance = nullptr;

::Window windowOf (void* nativeWindow)
{
    return (::Window) (juce::pointer_sized_uint) nativeWindow;
}

WindowStateWatch::State* watched (void* nativeWindow)
{
    auto* watch = nativeWindow != nullptr ? WindowStateWatch::get() : nullptr;
    return watch != nullptr ? watch->watch (windowOf (nativeWindow)) : nullptr;
}
} // namespace

void watchWindowState (void* nativeWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    watched (nativeWindow);
}

bool isWindowFullyCovered (void* nativeWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* state = watched (nativeWindow);
    return state != nullptr && state->covered;
}

long windowStateRevision (void* nativeWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* state = watched (nativeWindow);
    return state != nullptr ? state->revision : -1;
}

void setWindowStateListener (void* nativeWindow, std::function<void()> onChange)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (onChange == nullptr)
    {
        // Removing watches nothing new.
        auto* watch = nativeWindow != nullptr ? WindowStateWatch::get() : nullptr;
        if (auto* state = watch != nullptr ? watch->find (windowOf (nativeWindow)) : nullptr)
            state->listener = nullptr;
        return;
    }
    if (auto* state = watched (nativeWindow))
        state->listener = std::move (onChange);
}
} // namespace mirel::platform

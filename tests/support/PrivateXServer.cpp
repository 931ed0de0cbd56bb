/*
 * Runs a private Xvfb, with openbox on it if wanted, and drives it through one Xlib connection:
 * fake keys and mouse, window checks and key grabs. The constructor picks a free display number,
 * connects, sets DISPLAY and then starts the window manager; failures leave a text in error. To
 * hold a key grab as a foreign client, the test executable starts itself again with an environment
 * variable set, and the constructor in that copy turns into the grabber. Most calls need display
 * and return false while it is null. stop() takes everything down in reverse order.
 */
#include "PrivateXServer.h"
#include "MessagePump.h"
#include "ProcessStat.h"
#include "TempFolder.h"
#include "XDisplayNumbers.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <string>
#include <vector>
#include <dirent.h>
#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace mireltest
{
namespace
{
// startGrabber() puts its request into this variable for the child; the constructor reads it
// there.
constexpr const char* grabberVariable = "MIREL_TEST_X_GRABBER";

// An Xlib error handler gets no user pointer, so the code travels through this global. 0 means no
// error.
std::atomic<int> trappedError { 0 };

// Returning lets the program go on, where Xlib's default handler would print the error and exit.
int recordError (Display*, XErrorEvent* event)
{
    trappedError.store (event->error_code);
    return 0;
}

// Runs the requests of fn and reports whether the server refused any of them.
template <typename Fn>
bool withoutErrors (Display* d, Fn&& fn)
{
    // Xlib sends requests in batches and errors arrive later. This first sync brings in errors of
    // earlier requests while the old handler is still set, so they are not blamed on fn. The sync
    // after fn waits until the server has judged its requests.
    XSync (d, False);
    trappedError.store (0);
    auto previous = XSetErrorHandler (recordError);
    fn();
    XSync (d, False);
    XSetErrorHandler (previous);
    return trappedError.load() == 0;
}

// Finds which modifier bit the Num Lock key is bound to, since that differs between key maps.
// Returns 0 when no key carries it.
unsigned int numLockMaskOf (Display* d)
{
    unsigned int mask = 0;
    const KeyCode numLock = XKeysymToKeycode (d, XK_Num_Lock);
    if (XModifierKeymap* map = XGetModifierMapping (d))
    {
        // The map has eight rows of max_keypermod key codes: Shift, Lock, Control, then Mod1 to
        // Mod5, so the search starts at row 3. With 4 codes per row, a match at index 17 lies in
        // row 4 and gives 1 << 4 = 16, which is Mod2Mask.
        for (int m = 3; m < 8; ++m)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (numLock != 0 && map->modifiermap[m * map->max_keypermod + k] == numLock)
                    mask = 1u << m;
        XFreeModifiermap (map);
    }
    return mask;
}

// Grabber mode: "<key symbol> <X modifier mask> <ready file>". Holds the grab until the test
// process that started it is gone or a long while has passed; never returns.
[[noreturn]] void runGrabber (const char* request)
{
    unsigned long keySymbol = 0;
    unsigned int mask = 0;
    char readyPath[4096] = {};
    // When the test process ends, this process gets another parent and getppid() changes; the loop
    // at the end watches for that.
    const pid_t parent = ::getppid();
    bool ok = std::sscanf (request, "%lu %u %4095s", &keySymbol, &mask, readyPath) == 3;
    Display* d = ok ? XOpenDisplay (nullptr) : nullptr;
    if (d != nullptr)
    {
        const KeyCode keyCode = XKeysymToKeycode (d, (KeySym) keySymbol);
        // The server answers a combination that another client has grabbed with an error instead
        // of a return value, hence withoutErrors().
        ok = keyCode != 0 && withoutErrors (d, [&] {
                 XGrabKey (d, keyCode, mask, DefaultRootWindow (d), False, GrabModeAsync, GrabModeAsync);
             });
    }
    // Written beside and renamed, so the test never reads half of it.
    const std::string part = std::string (readyPath) + ".part";
    if (FILE* f = std::fopen (part.c_str(), "w"))
    {
        // A refusal is reported too, so startGrabber() gets its answer at once and need not wait
        // out its time.
        std::fputs (d != nullptr && ok ? "ok" : "fail", f);
        std::fclose (f);
        std::rename (part.c_str(), readyPath);
    }
    // The display stays open on purpose, because the grab lasts as long as the connection. 3000 x
    // 100 ms is about five minutes at most.
    for (int i = 0; i < 3000 && ::getppid() == parent; ++i)
        ::usleep (100 * 1000);
    ::_exit (0);
}
// True when the process was started to list its tests only (as ctest's discovery does): it opens
// no window, so it needs no server.
bool onlyListsTests()
{
    // The kernel separates the arguments in this file with null bytes, so each getline gives one
    // argument. Only the start is compared, so a form with "=" and a value matches as well.
    std::ifstream cmdline ("/proc/self/cmdline", std::ios::binary);
    for (std::string word; std::getline (cmdline, word, '\0');)
        if (word.rfind ("--gtest_list_tests", 0) == 0)
            return true;
    return false;
}
} // namespace

PrivateXServer::PrivateXServer (bool withWindowManager, bool bareAtoms, int screenWidth, int screenHeight)
    : width (screenWidth), height (screenHeight)
{
    // This has to come first: the grabber copy must use the DISPLAY it inherited and not start a
    // server of its own. runGrabber() never returns, so no test runs in that process.
    if (const char* request = std::getenv (grabberVariable); request != nullptr && *request != 0)
        runGrabber (request);
    if (onlyListsTests())
    {
        error = "the process lists its tests only";
        return;
    }

    // On failure startServer() has set error and left display null, and the Xlib calls below need
    // a connection.
    startServer();
    if (display == nullptr)
        return;

    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        error = "the X server has no XTest extension";

    // JUCE reads these window-manager atoms and fails without them on a bare server.
    if (! bareAtoms)
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom (display, name, False);
    XSync (display, False);

    if (withWindowManager)
        startWindowManager();
}

namespace
{
// Ends the process and empties the pointer; null is allowed. Deleting a juce::ChildProcess does
// not end its process, so it is killed here, then given up to 5 seconds to finish.
void stopProcess (std::unique_ptr<juce::ChildProcess>& process)
{
    if (process == nullptr)
        return;
    if (process->isRunning())
        process->kill();
    process->waitForProcessToFinish (5000);
    process.reset();
}
} // namespace

PrivateXServer::~PrivateXServer() { stop(); }

void PrivateXServer::stop()
{
    // The order matters. stopGrabber() still uses display, and resuming openbox needs the process
    // object that the next line resets. The connection closes before the server is killed, because
    // Xlib ends the whole program when it finds its connection broken. Each step copes with having
    // nothing to do, so a second stop() changes nothing.
    stopGrabber();
    pauseWindowManager (false);
    stopProcess (windowManager);
    if (display != nullptr)
        XCloseDisplay (display);
    display = nullptr;
    stopProcess (server);
    windowManagerRunning = false;
}

void PrivateXServer::startServer()
{
    const juce::File xvfb ("/usr/bin/Xvfb");
    if (! xvfb.existsAsFile())
    {
        error = "Xvfb is not installed";
        return;
    }
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt)
    {
        // Spreads parallel test processes over the displays 200 to 20199. Process id 1000 tries
        // 7000 + 200 = 7200 first, then 7131 + 200 = 7331.
        const int number = 200 + (int) (((juce::uint32) ::getpid() * 7u + (juce::uint32) attempt * 131u) % 20000u);
        if (! xDisplayNumberIsFree (number))
            continue;
        const juce::String name = ":" + juce::String (number);
        // The process stays in this local until the connection is proven to be to our own server.
        // -noreset keeps the server from resetting, and so forgetting its atoms, when its last
        // client leaves.
        auto process = std::make_unique<juce::ChildProcess>();
        if (! process->start (juce::StringArray { xvfb.getFullPathName(), name, "-screen", "0",
                                                  juce::String (width) + "x" + juce::String (height) + "x24",
                                                  "-nolisten", "tcp", "-noreset" },
                              0))
            continue;
        // Tries to connect for about 10 seconds, and gives up early when Xvfb has ended.
        for (int i = 0; i < 500 && display == nullptr && process->isRunning(); ++i)
        {
            juce::Thread::sleep (20);
            display = XOpenDisplay (name.toRawUTF8());
        }
        // Another process may have started a server on the same number at the same moment: ours then
        // stops on the lock it holds, and the connection made meanwhile is to the other one.
        if (display != nullptr && ! xDisplayIsHeldByChild (number))
        {
            XCloseDisplay (display);
            display = nullptr;
        }
        if (display == nullptr)
        {
            stopProcess (process);
            continue;
        }
        ::setenv ("DISPLAY", name.toRawUTF8(), 1);
        // DISPLAY names the server by now; openbox and the grabber are given no display name and
        // find it through that variable.
        server = std::move (process);
    }
    if (display == nullptr)
        error = "no Xvfb server could be started";
}

// Waits in two stages, first for openbox to announce itself and then for proof that it manages a
// window. windowManagerRunning serves as the result of both, so it is set back to false in
// between.
void PrivateXServer::startWindowManager()
{
    const juce::File openbox ("/usr/bin/openbox");
    if (! openbox.existsAsFile())
    {
        error = "openbox is not installed";
        return;
    }
    windowManager = std::make_unique<juce::ChildProcess>();
    if (! windowManager->start (juce::StringArray { openbox.getFullPathName(), "--sm-disable" }, 0))
    {
        error = "openbox could not be started";
        return;
    }
    // Running once it announces itself on the root window.
    const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    for (int i = 0; i < 500 && ! windowManagerRunning && windowManager->isRunning(); ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, AnyPropertyType, &type,
                                &format, &count, &remaining, &data)
                == Success
            && data != nullptr)
        {
            // The property holds one window id when it is set; an absent property has a count of
            // 0.
            windowManagerRunning = count == 1;
            XFree (data);
        }
        if (! windowManagerRunning)
            juce::Thread::sleep (20);
    }
    if (! windowManagerRunning)
    {
        error = "openbox did not start";
        return;
    }

    // It announces itself before it manages windows, and a window mapped in between is never taken
    // on (the first probe of a fresh openbox, nearly always). Probes stay mapped, a new one every
    // 100 ms, until one of them is managed: a slow one is not given up on.
    windowManagerRunning = false;
    // A window manager puts WM_STATE on the windows it takes on, so its presence on a probe is the
    // proof.
    const Atom wmState = XInternAtom (display, "WM_STATE", False);
    std::vector<::Window> probes;
    for (int i = 0; i < 1000 && ! windowManagerRunning && windowManager->isRunning(); ++i)
    {
        // New probes come at i = 0, 5, 10 up to 95, which makes 20 at most, while the wait itself
        // goes on for about 20 seconds.
        if (i % 5 == 0 && probes.size() < 20)
        {
            probes.push_back (XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 16, 16, 0, 0, 0));
            XMapWindow (display, probes.back());
            XSync (display, False);
        }
        // Old probes are looked at again in every round, since any of them may be taken on late.
        for (auto probe : probes)
        {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, remaining = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty (display, probe, wmState, 0, 2, False, AnyPropertyType, &type, &format, &count,
                                    &remaining, &data)
                    == Success
                && type != None)
                windowManagerRunning = true;
            if (data != nullptr)
                XFree (data);
        }
        if (! windowManagerRunning)
            juce::Thread::sleep (20);
    }
    // The probes go whether or not one was managed, so tests start without stray windows.
    for (auto probe : probes)
        XDestroyWindow (display, probe);
    XSync (display, False);
    if (! windowManagerRunning)
        error = "openbox manages no window";
}

// The openbox this process started: its child of that name (juce::ChildProcess keeps its id to itself).
int PrivateXServer::windowManagerPid() const
{
    if (windowManager == nullptr || ! windowManager->isRunning())
        return -1;
    int found = -1;
    if (DIR* dir = ::opendir ("/proc"))
    {
        while (const auto* entry = ::readdir (dir))
        {
            // Names in /proc that are not numbers, such as "self", give 0 and are skipped.
            const int pid = std::atoi (entry->d_name);
            if (pid <= 0)
                continue;
            const auto stat = processStat (pid);
            // The parent check keeps out an openbox that belongs to a desktop or to another test
            // process.
            if (stat.name == "openbox" && stat.parent == (int) ::getpid())
                found = pid;
        }
        ::closedir (dir);
    }
    return found;
}

// Freezes openbox with SIGSTOP and wakes it with SIGCONT. Asking for the state it is already in
// succeeds without a signal, so stop() may call this even when no window manager was started. The
// flag changes only after the signal was sent.
bool PrivateXServer::pauseWindowManager (bool paused)
{
    if (paused == windowManagerPaused)
        return true;
    const int pid = windowManagerPid();
    if (pid <= 0 || ::kill ((pid_t) pid, paused ? SIGSTOP : SIGCONT) != 0)
        return false;
    windowManagerPaused = paused;
    return true;
}

// Translates JUCE modifier flags to X mask bits: shift and ctrl give 1 | 4 = 5. Other flags are
// dropped.
unsigned int PrivateXServer::toX (int juceModifiers) const
{
    unsigned int mask = 0;
    if ((juceModifiers & juce::ModifierKeys::shiftModifier) != 0) mask |= ShiftMask;
    if ((juceModifiers & juce::ModifierKeys::ctrlModifier) != 0)  mask |= ControlMask;
    if ((juceModifiers & juce::ModifierKeys::altModifier) != 0)   mask |= Mod1Mask;
    return mask;
}

bool PrivateXServer::setKeyDown (unsigned long keySymbol, bool down)
{
    if (display == nullptr)
        return false;
    // X takes key codes, not symbols. 0 means that the keyboard map has no key for this symbol.
    const KeyCode keyCode = XKeysymToKeycode (display, (KeySym) keySymbol);
    if (keyCode == 0)
        return false;
    XTestFakeKeyEvent (display, keyCode, down ? True : False, CurrentTime);
    // Flushes the event and waits until the server has processed it. The program under test may
    // still have to read it from its own connection.
    XSync (display, False);
    return true;
}

bool PrivateXServer::isViewable (unsigned long window)
{
    if (display == nullptr || window == 0)
        return false;
    XSync (display, False);
    XWindowAttributes attributes {};
    // IsViewable asks for more than being mapped: all parents must be mapped too. A window inside
    // a hidden frame gives false.
    return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool PrivateXServer::moveMouse (int screenX, int screenY)
{
    if (display == nullptr)
        return false;
    // The screen number -1 means the screen the pointer is on.
    XTestFakeMotionEvent (display, -1, screenX, screenY, CurrentTime);
    XSync (display, False);
    return true;
}

bool PrivateXServer::setMouseButtonDown (bool down)
{
    if (display == nullptr)
        return false;
    // Button 1 is the left one; the overload below takes any X button number.
    XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
    XSync (display, False);
    return true;
}

bool PrivateXServer::setMouseButtonDown (unsigned int button, bool down)
{
    if (display == nullptr)
        return false;
    XTestFakeButtonEvent (display, button, down ? True : False, CurrentTime);
    XSync (display, False);
    return true;
}

bool PrivateXServer::tapKey (unsigned long keySymbol, int juceModifiers)
{
    std::vector<unsigned long> modifiers;
    if ((juceModifiers & juce::ModifierKeys::ctrlModifier) != 0)  modifiers.push_back (XK_Control_L);
    if ((juceModifiers & juce::ModifierKeys::altModifier) != 0)   modifiers.push_back (XK_Alt_L);
    if ((juceModifiers & juce::ModifierKeys::shiftModifier) != 0) modifiers.push_back (XK_Shift_L);

    bool ok = true;
    // setKeyDown() stands left of && so that it runs even after a failure. Written the other way
    // round, one missing key would skip the releases and leave modifiers held down for later
    // tests.
    for (auto m : modifiers)
        ok = setKeyDown (m, true) && ok;
    ok = setKeyDown (keySymbol, true) && ok;
    ok = setKeyDown (keySymbol, false) && ok;
    // Released in reverse order, as a hand would: ctrl, alt, shift go down and shift, alt, ctrl
    // come up.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        ok = setKeyDown (*it, false) && ok;
    return ok;
}

// Tells whether a key combination is free by grabbing it for a moment. The server counts
// connections, not processes, so a grab made over JUCE's own connection in this same process also
// makes this false.
bool PrivateXServer::canGrab (unsigned long keySymbol, int juceModifiers, bool capsLock, bool numLock)
{
    if (display == nullptr)
        return false;
    const KeyCode keyCode = XKeysymToKeycode (display, (KeySym) keySymbol);
    if (keyCode == 0)
        return false;
    // A grab matches the exact modifier state, so the same key with Caps Lock on is a separate
    // combination: ctrl is 4, ctrl with Caps Lock 4 | 2 = 6.
    const unsigned int mask = toX (juceModifiers) | (capsLock ? LockMask : 0u) | (numLock ? numLockMaskOf (display) : 0u);
    const Window root = DefaultRootWindow (display);
    const bool free = withoutErrors (display, [&] {
        XGrabKey (display, keyCode, mask, root, False, GrabModeAsync, GrabModeAsync);
    });
    // Gives the trial grab back. After a refusal there is nothing of ours to release, and another
    // client's grab is not touched.
    withoutErrors (display, [&] { XUngrabKey (display, keyCode, mask, root); });
    return free;
}

bool PrivateXServer::startGrabber (unsigned long keySymbol, int juceModifiers, bool capsLock)
{
    stopGrabber();
    if (display == nullptr)
        return false;
    const ScopedTempFolder readyFolder ("mirel-x-grabber");
    const auto ready = readyFolder.folder.getChildFile ("ready.txt");
    // For the symbol 97 with ctrl this reads "97 4 <path>", the format runGrabber() scans. Its
    // scan ends the path at the first blank.
    const juce::String request = juce::String (keySymbol) + " " + juce::String (toX (juceModifiers) | (capsLock ? LockMask : 0u))
                                 + " " + ready.getFullPathName();
    ::setenv (grabberVariable, request.toRawUTF8(), 1);
    // The variable is set just around the launch, so that processes started later do not become
    // grabbers.
    grabber = std::make_unique<juce::ChildProcess>();
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    const bool started = grabber->start (juce::StringArray { executable.getFullPathName() }, 0);
    ::unsetenv (grabberVariable);
    if (! started)
        return false;

    // Waits up to about 10 seconds, less if the grabber ends before it reports.
    for (int i = 0; i < 500 && ! ready.existsAsFile() && grabber->isRunning(); ++i)
        juce::Thread::sleep (20);
    // A missing file reads as empty text, so silence counts as failure just like "fail".
    return ready.loadFileAsString() == "ok";
}

void PrivateXServer::stopGrabber()
{
    if (grabber == nullptr)
        return;
    stopProcess (grabber);
    // The server lets go of a client's grabs when its connection closes.
    if (display != nullptr)
        XSync (display, False);
}

// "1920x1080" gives { 1920, 1080 }. An unset variable, a lone "1920" or a size that is not
// positive gives 1280 x 800.
std::pair<int, int> askedScreenSize()
{
    int w = 0, h = 0;
    if (const char* asked = std::getenv (screenSizeVariable); asked != nullptr && std::sscanf (asked, "%dx%d", &w, &h) == 2
                                                              && w > 0 && h > 0)
        return { w, h };
    return { 1280, 800 };
}

PrivateXServer& processXServer (bool withWindowManager, bool bareAtoms)
{
    // Statics are set by the first call alone, so these keep what the server was really made with.
    // Later calls are compared with them, because a server of another kind cannot be handed out.
    static const bool madeWithWindowManager = withWindowManager, madeBare = bareAtoms;
    static PrivateXServer server (withWindowManager, bareAtoms, askedScreenSize().first, askedScreenSize().second);
    if (withWindowManager != madeWithWindowManager || bareAtoms != madeBare)
    {
        std::fprintf (stderr, "processXServer: asked for (window manager %d, bare atoms %d) after (%d, %d): "
                              "test files of one executable must include the same X server header\n",
                      (int) withWindowManager, (int) bareAtoms, (int) madeWithWindowManager, (int) madeBare);
        std::abort();
    }
    return server;
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    return pumpUntil (done, timeoutMs);
}

void runMessageLoopFor (int milliseconds)
{
    pumpFor (milliseconds);
}

// Pumps messages until the window's bounds have stayed the same over four pumps of 50 ms in a row,
// so it takes at least about 200 ms. A change sets the count back to 0: if the third pump sees
// one, the count runs 1, 2, 0, 1, 2, 3, 4 and the wait is about 350 ms. Returns false once
// timeoutMs has passed.
bool waitUntilPlaced (juce::Component& window, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    auto held = window.getScreenBounds();
    for (int quiet = 0; quiet < 4;)
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpFor (50);
        quiet = window.getScreenBounds() == held ? quiet + 1 : 0;
        held = window.getScreenBounds();
    }
    return true;
}
} // namespace mireltest

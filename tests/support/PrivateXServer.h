#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <utility>

struct _XDisplay;

namespace juce
{
class Component;
}

namespace mireltest
{
// An X server of the test's own (Xvfb on a free display number), optionally with the openbox
// window manager. A test file gets the process's one server through the header of its kind
// (XServerWithWindowManager.h, XServerWithoutWindowManager.h, XServerBare.h), which starts it at
// namespace scope, before JUCE opens a display: it points DISPLAY at the server and creates the
// window-manager atoms JUCE expects.
// It keeps a connection of its own for the checks below and stops everything it started when
// it is destroyed.
//
// The same object also serves as the key grabber of other processes: when the test executable
// is started by startGrabber(), the constructor grabs the keys it was asked for and never returns.
class PrivateXServer
{
public:
    // bareAtoms: leaves out the window-manager atoms, as a plain Xvfb has none. The screen has the
    // given size in pixels.
    explicit PrivateXServer (bool withWindowManager, bool bareAtoms = false, int screenWidth = 1280,
                             int screenHeight = 800);
    ~PrivateXServer();
    // Stops everything it started, as the destructor does: for a process that ends without
    // running its destructors (_exit).
    void stop();

    bool available() const { return display != nullptr; }
    bool hasWindowManager() const { return windowManagerRunning; }
    juce::String problem() const { return error; }
    _XDisplay* connection() const { return display; }
    int screenWidth() const { return width; }
    int screenHeight() const { return height; }

    // Presses and releases a key (X key symbol) with JUCE modifier flags, through XTest.
    bool tapKey (unsigned long keySymbol, int juceModifiers = 0);
    // Presses or releases one key only.
    bool setKeyDown (unsigned long keySymbol, bool down);
    // Moves the pointer to a point of the screen, and presses or releases the left button, through XTest.
    bool moveMouse (int screenX, int screenY);
    bool setMouseButtonDown (bool down);
    // Presses or releases a mouse button (1 left, 2 middle, 3 right), through XTest.
    bool setMouseButtonDown (unsigned int button, bool down);

    // Whether a window is mapped with every window above it (it can be seen on the screen).
    bool isViewable (unsigned long window);

    // Stops or resumes the window manager (SIGSTOP, SIGCONT), as a busy machine may leave it behind
    // the windows' requests; false without one. The destructor resumes it.
    bool pauseWindowManager (bool paused);

    // Whether another client could grab the combination now (it grabs and at once releases it).
    bool canGrab (unsigned long keySymbol, int juceModifiers, bool capsLock = false, bool numLock = false);

    // Starts another process that grabs the combination (only in the given Caps Lock state, Num Lock
    // off) and holds it until stopGrabber(). False when that process could not grab it.
    bool startGrabber (unsigned long keySymbol, int juceModifiers, bool capsLock = false);
    void stopGrabber();

private:
    void startServer();
    void startWindowManager();
    unsigned int toX (int juceModifiers) const;
    int windowManagerPid() const;

    _XDisplay* display = nullptr;
    int width = 1280, height = 800;
    std::unique_ptr<juce::ChildProcess> server, windowManager, grabber;
    bool windowManagerRunning = false, windowManagerPaused = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (PrivateXServer)
};

// The process's one server, made by the first call; a later call that asks for another kind
// stops the process (the files of one executable share one kind). Its screen is 1280 x 800, or
// the size that MIREL_TEST_X_SCREEN gives ("WIDTHxHEIGHT").
PrivateXServer& processXServer (bool withWindowManager, bool bareAtoms = false);

// The variable that gives the process's server its screen size, and the size it gives.
inline constexpr const char* screenSizeVariable = "MIREL_TEST_X_SCREEN";
std::pair<int, int> askedScreenSize();

// For a test that needs a screen of a given size (ScreenOfSize.cpp, with GoogleTest). True when
// the process's server has that size: the test goes on here. Otherwise false, and in a test's own
// process (not one started by this call) the test first runs again in a child of this executable
// whose server has that size (MIREL_TEST_X_SCREEN), its failures reported as this test's.
bool onScreenOfSize (int width, int height);

// Runs JUCE's message loop until done() is true or timeoutMs has passed; returns done().
bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs);
void runMessageLoopFor (int milliseconds);
// Runs the message loop until the window's place has held for 200 ms (the window manager may
// still move a new window); false when it still moves after timeoutMs.
bool waitUntilPlaced (juce::Component& window, int timeoutMs = 5000);
} // namespace mireltest

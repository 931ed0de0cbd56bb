#pragma once

#include "MessagePump.h"
#include "PrivateXServer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace mireltest
{
// A desktop window in front with the keyboard focus, for one component placed in it once it
// shows. Keys that nobody inside consumed end up in unhandledKeys.
class InputWindow : public juce::Component
{
public:
    InputWindow (int width, int height)
    {
        setOpaque (true);
        setBounds (60, 60, width, height);
        addMouseListener (&seen, true);
        addToDesktop (0);
        setVisible (true);
        toFront (true);
    }

    ~InputWindow() override
    {
        removeMouseListener (&seen);
        removeAllChildren();
        removeFromDesktop();
    }

    // The window shows and the X server gave it the focus.
    bool waitUntilShown (int timeoutMs = 10000)
    {
        return pumpUntil ([this] { return isShowing() && getPeer() != nullptr && getPeer()->isFocused(); }, timeoutMs);
    }

    // Adds the component at (margin, margin), keeping its size.
    void place (juce::Component& content, int margin = 10)
    {
        content.setTopLeftPosition (margin, margin);
        addAndMakeVisible (content);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    bool keyPressed (const juce::KeyPress& key) override
    {
        unhandledKeys.add (key);
        return true;
    }

    juce::Array<juce::KeyPress> unhandledKeys;

    // The last mouse event anywhere in the window, as the program handled it.
    struct SeenMouse : juce::MouseListener
    {
        void mouseMove (const juce::MouseEvent& e) override { position = e.getScreenPosition(); }
        void mouseDrag (const juce::MouseEvent& e) override { position = e.getScreenPosition(); }
        void mouseDown (const juce::MouseEvent& e) override { position = e.getScreenPosition(); down = true; }
        void mouseUp (const juce::MouseEvent& e) override { position = e.getScreenPosition(); down = false; }

        juce::Point<int> position { -1, -1 };
        bool down = false;
    } seen;
};

// Moves the real pointer over the point (in the component's coordinates) and waits until the
// program handled the move.
inline bool pointAt (PrivateXServer& x, InputWindow& window, juce::Component& c, juce::Point<int> p)
{
    // By way of a neighbouring pixel, so that there is a move even when the pointer is there already.
    const auto target = c.localPointToGlobal (p);
    return x.moveMouse (target.x + 1, target.y) && x.moveMouse (target.x, target.y)
        && pumpUntil ([&] { return window.seen.position == target; }, 10000);
}

// Presses or releases the left button and waits until the program handled it.
inline bool setButton (PrivateXServer& x, InputWindow& window, bool down)
{
    return x.setMouseButtonDown (down) && pumpUntil ([&] { return window.seen.down == down; }, 10000);
}

// Moves there, presses and releases.
inline bool clickAt (PrivateXServer& x, InputWindow& window, juce::Component& c, juce::Point<int> p)
{
    return pointAt (x, window, c, p) && setButton (x, window, true) && setButton (x, window, false);
}

// Taps a key and waits until the program has handled everything before it: the window's own
// marker key (F12, which nothing here consumes) arrives last.
inline bool tapAndSettle (PrivateXServer& x, InputWindow& window, unsigned long keySymbol, int modifiers = 0)
{
    const int before = window.unhandledKeys.size();
    const unsigned long f12 = 0xffc9; // XK_F12
    if (! x.tapKey (keySymbol, modifiers) || ! x.tapKey (f12))
        return false;
    return pumpUntil ([&]
                      {
                          for (int i = before; i < window.unhandledKeys.size(); ++i)
                              if (window.unhandledKeys.getReference (i).getKeyCode() == juce::KeyPress::F12Key)
                                  return true;
                          return false;
                      },
                      10000);
}
} // namespace mireltest

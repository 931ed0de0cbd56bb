#pragma once

// How the main window sees the Livestream page: the camera pill it draws in its header and the
// few operations it calls. The page itself lives in the live studio, which the plug-in lacks.

#include "ui/live/LiveScreen.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mrlive
{
// The virtual camera's state as the main window's header shows it.
struct CameraPill
{
    int state = 0;          // 0 off, 1 on air
    juce::String label;     // translated, e.g. "Mirel Camera: off"
    juce::String shortLabel; // translated, e.g. "Off"

    // The pill without a page, and the pill while live apps get the picture.
    static CameraPill offPill();
    static CameraPill onAirPill();

    bool operator== (const CameraPill& other) const
    {
        return state == other.state && label == other.label && shortLabel == other.shortLabel;
    }
    bool operator!= (const CameraPill& other) const { return ! operator== (other); }
};

// The short label of a key such as "Camera pill: off": its translation, or without one the
// text after the first ": " with a capital first letter ("Off").
juce::String cameraPillShortLabel (const juce::String& key);

// The Livestream page as the main window owns it.
class LivePageBase : public juce::Component
{
public:
    ~LivePageBase() override = default;

    virtual CameraPill getCameraPill() const = 0;
    // 0 turned on, 1 already on, 2 not ready (its installation or repair has started).
    virtual int turnVirtualCameraOn() { return 2; }
    virtual void turnVirtualCameraOff() {}
    virtual void showScreen (Screen screen) = 0;
    virtual bool isVirtualCameraOn() const = 0;
    virtual bool isDetached() const { return false; }
    virtual void bringDetachedWindowToFront() {}

    // Set by the main window after making the page.
    std::function<void (bool detached)> onDetachedChanged;
    std::function<void()> onShowMainWindow;
    std::function<void()> onCameraPillChanged;
};
} // namespace mrlive

#pragma once

// The main window's seams: small stand-ins for windows and services whose own code is not in
// the program yet, each with the surface the main window uses. Each is replaced by its own
// files when that code comes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class LarimonAudioProcessor;
class ModernLookAndFeel;

// Owner of a child whose class may not be complete where the owner is destroyed: the deleter is
// chosen where the child is made (makeChild), so an empty holder needs nothing of the class.
template <typename T>
using ChildPtr = std::unique_ptr<T, void (*) (T*)>;

template <typename T>
ChildPtr<T> noChild()
{
    return ChildPtr<T> (nullptr, nullptr);
}

template <typename T, typename... Args>
ChildPtr<T> makeChild (Args&&... args)
{
    return ChildPtr<T> (new T (std::forward<Args> (args)...), [] (T* p) { delete p; });
}

namespace karaokescore
{
class ScoreHub; // karaoke/ui/ScoreHub.h
}

namespace mrlive
{
// The camera status the Livestream page shows in the main window's tab row.
struct CameraPill
{
    int state = 0;        // 0 off, 1 on air, 2 needs attention
    juce::String label;   // translated, e.g. "Mirel Camera: off"
    juce::String shortText;

    // The pill without a page.
    static CameraPill offPill();
};

// How the main window talks to the Livestream page.
class LivePageBase : public juce::Component
{
public:
    ~LivePageBase() override = default;

    virtual CameraPill getCameraPill() const = 0;
    // 0 turned on, 1 already on, 2 not ready.
    virtual int turnVirtualCameraOn() = 0;
    virtual void turnVirtualCameraOff() = 0;
    // 0 Scenes, 1 Edit, 2 Mask, 3 Output, 4 Stage.
    virtual void showScreen (int screen) = 0;
    virtual bool isDetached() const = 0;
    virtual void bringDetachedWindowToFront() = 0;

    std::function<void()> onPageChanged;
    std::function<void (bool detached)> onDetachedChanged;
    std::function<void()> onBringMainWindowForward;
};
} // namespace mrlive

// The tooltip window of the main window and the live studio pages.
class ScaledTooltipWindow : public juce::TooltipWindow
{
public:
    explicit ScaledTooltipWindow (int delayMs) : juce::TooltipWindow (nullptr, delayMs) {}
};


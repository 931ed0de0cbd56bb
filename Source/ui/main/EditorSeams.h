#pragma once

// The main window's seams: small stand-ins for windows and services whose own code is not in
// the program yet, each with the surface the main window uses. Each is replaced by its own
// files when that code comes.

#include "ui/main/LivePageBase.h"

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

// The tooltip window of the main window and the live studio pages.
class ScaledTooltipWindow : public juce::TooltipWindow
{
public:
    explicit ScaledTooltipWindow (int delayMs) : juce::TooltipWindow (nullptr, delayMs) {}
};


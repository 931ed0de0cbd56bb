#pragma once

#include "ui/live/LiveContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace mrlive
{
// The first-time setup card over the Livestream page: four steps, each opened from its chip.
class LiveOnboarding : public juce::Component
{
public:
    explicit LiveOnboarding (LiveContext& liveContext) : context (liveContext) {}

    bool isStepDone (int) const { return false; }
    void refresh() { repaint(); }
    int preferredHeight() const { return 0; }

    // Called when the preferred height changes.
    std::function<void()> onLayoutChanged;
    int currentStep = 0;

private:
    [[maybe_unused]] LiveContext& context;
};
} // namespace mrlive

#pragma once

#include <juce_core/juce_core.h>
#include <functional>

// Construction and teardown notes of the processor's services, for observers that check the
// order in which they are made and removed. Message thread only; nothing is kept without an observer.
namespace lifecycle
{
using Observer = std::function<void (const juce::String& event)>;

void setObserver (Observer observer);
void note (const juce::String& event);
} // namespace lifecycle

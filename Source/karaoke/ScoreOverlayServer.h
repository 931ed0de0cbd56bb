#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace karaoke
{
// Serves the live score to streaming software on 127.0.0.1.
class ScoreOverlayServer
{
public:
    struct Shared
    {
        juce::CriticalSection lock;
        juce::String stateText { "{}" };
        int version = 0;
        juce::StringArray events;
        int eventsDropped = 0;
        int port = 0;
        juce::File themeFolder;
    };

    ScoreOverlayServer();
    ~ScoreOverlayServer();

    void stop();
    bool isRunning() const { return listener != nullptr; }

    std::shared_ptr<Shared> shared;

private:
    class Listener;
    std::unique_ptr<Listener> listener; // null until started

    JUCE_DECLARE_NON_COPYABLE (ScoreOverlayServer)
};
} // namespace karaoke

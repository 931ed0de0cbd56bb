#pragma once

// Internal to the system-audio layer: one libpulse connection driven by the calling thread,
// with a deadline on everything it waits for.

#include <juce_core/juce_core.h>
#include <pulse/pulseaudio.h>
#include <functional>
#include <mutex>

namespace mirel::platform::pulse
{
// libpulse sets the process umask to 077 and back while a connecting context makes its cookie
// folder; two contexts connecting at once can put the other's 077 back for good. Every context of
// the process is made and connected under this one turn, held until it is ready or has failed.
class ConnectingTurn
{
public:
    // Waits at most timeoutMs for the turn.
    explicit ConnectingTurn (int timeoutMs);
    ~ConnectingTurn() { release(); }
    ConnectingTurn (const ConnectingTurn&) = delete;
    ConnectingTurn& operator= (const ConnectingTurn&) = delete;

    bool held() const noexcept { return isHeld; }
    void release() noexcept;

private:
    // A flag under a mutex rather than a timed mutex, whose timed lock ThreadSanitizer cannot see.
    bool isHeld = false;
};

class Connection
{
public:
    Connection();
    ~Connection();

    // Connects to the server (never starts one). False with a reason when it does not answer in time.
    bool connect (int timeoutMs, juce::String& error);

    // Runs the loop until done() holds, the connection fails or timeoutMs pass. True when done() held.
    bool runUntil (const std::function<bool()>& done, int timeoutMs);

    // Waits for an operation; cancels it at the timeout. Always drops the reference.
    bool wait (pa_operation* op, int timeoutMs);

    // Handles what is pending without waiting. False once the connection is lost.
    bool pump();

    // Waits at most timeoutMs for something to happen, then handles it.
    bool iterate (int timeoutMs);

    bool isReady() const;
    pa_context* context() const noexcept { return ctx; }
    juce::String errorText() const;

private:
    pa_mainloop* loop = nullptr;
    pa_context* ctx = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

juce::String readProp (const pa_proplist* props, const char* key);
} // namespace mirel::platform::pulse

#pragma once

#include <juce_core/juce_core.h>

namespace mireltest
{
// A JACK server on the dummy driver for one test, started with an argument list.
// The name is fixed per test (not per process): JACK keeps at most eight server entries and only
// reuses the entry of a dead server with the same name, so per-process names fill the registry.
// The server is stopped with SIGTERM, so that it removes its entry itself.
class PrivateJackServer
{
public:
    // realtime: the server runs its driver and its clients' process threads at real-time priority
    // (where the system allows it, as a studio's JACK does); else they are ordinary threads, which a
    // loaded machine wakes late, and the dummy driver counts each late cycle as an under-run.
    PrivateJackServer (const juce::String& serverName, int sampleRate = 48000, int period = 1024, bool realtime = false);
    ~PrivateJackServer();

    // True once a client can connect (polls up to timeoutMs).
    bool waitUntilReady (int timeoutMs = 10000);
    bool isRunning() const;
    const juce::String& name() const { return serverName; }
    void stop();

private:
    juce::String serverName;
    int pid = -1;
};
} // namespace mireltest

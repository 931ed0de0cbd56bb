#pragma once

// A Secret Service of the test's own: a private session bus (dbus-daemon) and a gnome-keyring
// daemon on it, each in folders of the fixture's own (HOME, XDG_DATA_HOME, XDG_CACHE_HOME,
// XDG_RUNTIME_DIR). While it runs, DBUS_SESSION_BUS_ADDRESS names its bus. Both daemons end by
// their process ids. libsecret keeps one connection per process: start and stop disconnect it.

#include "ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>
#include <memory>

namespace mireltest
{
class PrivateKeyring
{
public:
    PrivateKeyring() = default;
    ~PrivateKeyring();

    static bool isInstalled();

    // unlocked: the login keyring is made with a throw-away password and unlocked, and is the
    // default collection. Otherwise the daemon starts without one (nothing to store into).
    bool start (juce::String& error, bool unlocked = true);
    void stop();

    // Locks the default collection, as a screen lock or the keyring tool would.
    bool lockDefaultCollection();

    juce::String busAddress() const { return address; }
    juce::File folder() const { return dir; }
    int daemonPid() const { return keyringPid; }

private:
    int busPid = -1, keyringPid = -1;
    juce::File dir;
    juce::String address;
    std::unique_ptr<ScopedEnvironmentVariable> busVariable;

    JUCE_DECLARE_NON_COPYABLE (PrivateKeyring)
};

// Names a bus whose socket nobody listens on, while it lives.
class ClosedBus
{
public:
    ClosedBus();
    ~ClosedBus();

private:
    juce::File dir;
    std::unique_ptr<ScopedEnvironmentVariable> busVariable;
};

// True when a gcr-prompter runs on the given bus (a keyring prompt would be shown).
bool promptRunsOn (const juce::String& busAddress);
} // namespace mireltest

#pragma once

// A desktop's file manager for tests that show or open files: a private session bus with an
// org.freedesktop.FileManager1 service (python3-dbus) that logs the items of each ShowItems
// call, and an xdg-open first on the PATH that logs what it was asked to open. Both live in the
// folder the test owns; the bus and the PATH are this process's while the stub lives.

#include "support/ScopedEnvironmentVariable.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <memory>

namespace mireltest
{
class FileManagerStub
{
public:
    explicit FileManagerStub (const juce::File& ownFolder) : folder (ownFolder.getChildFile ("file-manager"))
    {
        folder.deleteRecursively();
        if (! folder.createDirectory())
            return;
        const auto socket = folder.getChildFile ("bus");
        const juce::String address = "unix:path=" + socket.getFullPathName();
        if (! daemon.start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address }, 0)
            || ! waitFor ([&] { return socket.exists(); }))
            return;
        bus = std::make_unique<ScopedEnvironmentVariable> ("DBUS_SESSION_BUS_ADDRESS", address);

        const auto script = folder.getChildFile ("fm.py");
        script.replaceWithText (serviceScript());
        const juce::File ready (shownLog().getFullPathName() + ".ready");
        if (! service.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), shownLog().getFullPathName() }, 0)
            || ! waitFor ([&] { return ready.exists(); }))
            return;

        const auto bin = folder.getChildFile ("bin");
        const auto opener = bin.getChildFile ("xdg-open");
        if (! bin.createDirectory() || ! openedFolder().createDirectory()
            || ! opener.replaceWithText (openerScript (openedFolder()), false, false, "\n")
            || ! opener.setExecutePermission (true))
            return;
        path = std::make_unique<ScopedEnvironmentVariable> (
            "PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
        started = true;
    }

    ~FileManagerStub()
    {
        path.reset();
        bus.reset();
        service.kill();
        daemon.kill();
    }

    bool isRunning() const { return started; }

    // The item URIs of every ShowItems call so far, and every path given to xdg-open.
    juce::StringArray shownItems() const { return linesOf (shownLog()); }
    juce::StringArray openedPaths() const
    {
        juce::StringArray paths;
        auto records = openedFolder().findChildFiles (juce::File::findFiles, false, "*.rec");
        std::sort (records.begin(), records.end(),
                   [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
        for (const auto& r : records)
            paths.addArray (linesOf (r));
        return paths;
    }

    // Waits until the logs hold at least that many lines.
    bool waitForShown (int count, int ms = 10000) const
    {
        return waitFor ([&] { return shownItems().size() >= count; }, ms);
    }
    bool waitForOpened (int count, int ms = 10000) const
    {
        return waitFor ([&] { return openedPaths().size() >= count; }, ms);
    }

    static bool waitFor (const std::function<bool()>& done, int ms = 10000)
    {
        for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end;)
        {
            if (done())
                return true;
            juce::Thread::sleep (20);
        }
        return done();
    }

private:
    juce::File shownLog() const { return folder.getChildFile ("shown.txt"); }
    juce::File openedFolder() const { return folder.getChildFile ("opened"); }

    static juce::StringArray linesOf (const juce::File& log)
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    // Each call writes a record of its own, named by the time of the call: whole (written beside
    // it, then renamed), so that a reader never sees half a line, and none lost when two run at once.
    static juce::String openerScript (const juce::File& records)
    {
        return "#!/bin/sh\nn='" + records.getFullPathName() + "'/$(date +%s%N)-$$\n"
               "printf '%s\\n' \"$1\" > \"$n.part\" && mv \"$n.part\" \"$n.rec\"\n";
    }

    static const char* serviceScript()
    {
        return R"(
import sys, dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
log = sys.argv[1]
class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(log, "a") as f:
            f.write("\n".join(uris) + "\n")
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
open(log + ".ready", "w").close()
GLib.MainLoop().run()
)";
    }

    const juce::File folder;
    juce::ChildProcess daemon, service;
    std::unique_ptr<ScopedEnvironmentVariable> bus, path;
    bool started = false;

    JUCE_DECLARE_NON_COPYABLE (FileManagerStub)
};
} // namespace mireltest

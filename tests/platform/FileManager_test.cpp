// Showing a take selected: the file manager's ShowItems call on a private session bus.
#include "TestEnv.h"
#include "platform/FileManager.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace
{
bool waitFor (const std::function<bool()>& done, int ms = 10000)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms; juce::Time::getMillisecondCounter() < end;)
    {
        if (done())
            return true;
        juce::Thread::sleep (20);
    }
    return done();
}

const char* const fileManagerService = R"(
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
} // namespace

TEST (FileManager, ShowItemsOnTheSessionBus)
{
    const auto dir = mireltest::testHome().getChildFile ("reveal");
    dir.deleteRecursively();
    const auto take = dir.getChildFile ("Recordings/Take 2026-01-01 10-00-00 it's");
    take.createDirectory();
    const auto socket = dir.getChildFile ("bus");
    const juce::String address = "unix:path=" + socket.getFullPathName();

    juce::ChildProcess daemon;
    ASSERT_TRUE (daemon.start (juce::StringArray { "dbus-daemon", "--session", "--nofork", "--nopidfile",
                                                   "--address=" + address }, 0));
    ASSERT_TRUE (waitFor ([&] { return socket.exists(); }));
    mireltest::ScopedEnvironmentVariable bus ("DBUS_SESSION_BUS_ADDRESS", address);

    const auto script = dir.getChildFile ("fm.py");
    script.replaceWithText (fileManagerService);
    const auto log = dir.getChildFile ("shown.txt");
    {
        juce::ChildProcess service;
        ASSERT_TRUE (service.start (juce::StringArray { "/usr/bin/python3", script.getFullPathName(), log.getFullPathName() }, 0));
        ASSERT_TRUE (waitFor ([&] { return juce::File (log.getFullPathName() + ".ready").exists(); }));
        EXPECT_TRUE (mirel::platform::revealInFileManager (take));
        ASSERT_TRUE (waitFor ([&] { return log.existsAsFile(); }));
        EXPECT_EQ (log.loadFileAsString().trim(), juce::URL (take).toString (false).replace ("'", "%27"));
        service.kill();
    }

    daemon.kill();
}

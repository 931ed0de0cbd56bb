// Showing a take selected: the file manager's ShowItems call on a private session bus, and the
// default application on the parent folder when no file manager answers.
#include "TestEnv.h"
#include "platform/FileManager.h"
#include "support/ScopedEnvironmentVariable.h"

#include <gtest/gtest.h>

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

TEST (FileManager, ShowItemsOnTheSessionBusElseTheParentFolder)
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

    // No file manager on the bus: the default application gets the parent folder.
    const auto config = dir.getChildFile ("config"), data = dir.getChildFile ("data");
    const auto opened = dir.getChildFile ("opened.txt");
    const auto handler = dir.getChildFile ("handler.sh");
    handler.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + opened.getFullPathName() + "'\n");
    handler.setExecutePermission (true);
    data.getChildFile ("applications/mirel-test-files.desktop")
        .create();
    data.getChildFile ("applications/mirel-test-files.desktop")
        .replaceWithText ("[Desktop Entry]\nType=Application\nName=Test files\nExec=" + handler.getFullPathName()
                          + " %f\nMimeType=inode/directory;\n");
    config.getChildFile ("mimeapps.list").create();
    config.getChildFile ("mimeapps.list").replaceWithText ("[Default Applications]\ninode/directory=mirel-test-files.desktop\n");
    mireltest::ScopedEnvironmentVariable c ("XDG_CONFIG_HOME", config.getFullPathName());
    mireltest::ScopedEnvironmentVariable d ("XDG_DATA_HOME", data.getFullPathName());
    mireltest::ScopedEnvironmentVariable desktop ("XDG_CURRENT_DESKTOP", "");
    mireltest::ScopedEnvironmentVariable session ("DESKTOP_SESSION", "");
    EXPECT_TRUE (mirel::platform::revealInFileManager (take));
    ASSERT_TRUE (waitFor ([&] { return opened.existsAsFile(); }));
    EXPECT_EQ (opened.loadFileAsString().trim(), take.getParentDirectory().getFullPathName());
    daemon.kill();
}

// Showing a take selected: the file manager's ShowItems call on a private session bus; opening a
// folder follows what the desktop's opener says.
#include "TestEnv.h"
#include "platform/FileManager.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"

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

// The opener's result decides: ended well or still running (it runs the file manager itself) is
// shown; no opener, or one that found nothing to open a folder with, is not.
TEST (FileManager, OpeningAFolderFollowsTheOpenersResult)
{
    mireltest::ScopedTempFolder temp ("file-manager");
    ASSERT_NE (temp.folder, juce::File());
    const auto bin = temp.folder.getChildFile ("bin");
    const auto take = temp.folder.getChildFile ("Recordings/Take 2026-01-01 10-00-00");
    ASSERT_TRUE (take.createDirectory());
    const auto log = temp.folder.getChildFile ("opened.txt");
    // Only the fake opener is on the PATH: no gdbus, so no file manager answers on the bus either.
    mireltest::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName());

    struct Row
    {
        const char* what;
        const char* opener; // the body of a fake xdg-open; null for none
        bool shown;
    };
    const Row rows[] = {
        { "opened", "exit 0", true },
        { "nothing to open a folder with", "exit 3", false },
        { "the opener's file manager still runs", "exec /bin/sleep 3", true },
        { "no opener", nullptr, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        bin.deleteRecursively();
        ASSERT_TRUE (bin.createDirectory());
        if (row.opener != nullptr)
        {
            const auto opener = bin.getChildFile ("xdg-open");
            ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\necho \"$1\" >> '" + log.getFullPathName() + "'\n"
                                                 + row.opener + "\n",
                                                 false, false, "\n"));
            ASSERT_TRUE (opener.setExecutePermission (true));
        }
        log.deleteFile();
        EXPECT_EQ (mirel::platform::openFolder (take.getParentDirectory(), 1000), row.shown);
        EXPECT_EQ (mirel::platform::revealInFileManager (take, 1000), row.shown);
        const juce::String expected = row.opener != nullptr ? take.getParentDirectory().getFullPathName() : juce::String();
        EXPECT_EQ (log.loadFileAsString(), expected.isEmpty() ? juce::String() : expected + "\n" + expected + "\n");
    }
    EXPECT_FALSE (mirel::platform::openFolder (juce::File()));
}

/*
 * Registers the camera program for the user's sessions and takes the registration back.
 * Registering writes the autostart entry and the record, then starts the program unless an
 * instance already runs; unregistering deletes both files and asks a running instance to end. Both
 * return an exit code, 0 or 1, and report failures on stderr.
 */
#include "CameraFilter/CameraRegistration.h"
#include "CameraFilter/InstanceLock.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace mrcam::ds
{
namespace
{
constexpr int startWaitMs = 2000;
constexpr int stopWaitMs = 2000;

template <typename Predicate>
bool waitUntil (int ms, Predicate done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (ms);
    for (;;)
    {
        // Tested before the deadline, so done runs at least once, even with ms at 0.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
}

void say (const juce::String& text) { std::fprintf (stderr, "%s\n", text.toRawUTF8()); }
} // namespace

juce::File registrationRecordFile() { return mirel::platform::appDataFolder().getChildFile ("mirel-camera.json"); }

juce::File autostartEntryFile()
{
    return mirel::platform::roamingAppDataFolder().getChildFile ("autostart/mirel-camera.desktop");
}

// Two layers of escaping, in this order. The path /opt/a b/5%$x first becomes "/opt/a b/5%\$x"
// with its quotes, then "/opt/a b/5%%\\$x" as the key's value. A backslash in the path thus ends
// up as four.
std::string desktopEntryExec (const std::string& program)
{
    static const char* reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string argument;
    if (program.find_first_of (reserved) == std::string::npos)
        argument = program;
    else
    {
        argument = "\"";
        for (const char c : program)
        {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                argument += '\\';
            argument += c;
        }
        argument += '"';
    }
    std::string value;
    for (const char c : argument)
    {
        switch (c)
        {
            case '%': value += "%%"; break;
            case '\\': value += "\\\\"; break;
            case '\n': value += "\\n"; break;
            case '\t': value += "\\t"; break;
            case '\r': value += "\\r"; break;
            default: value += c; break;
        }
    }
    return value;
}

juce::String autostartEntryText (const juce::File& program)
{
    const auto exec = desktopEntryExec (program.getFullPathName().toStdString());
    return juce::String ("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Mirel Camera\n"
                         "Exec=")
           + juce::String (juce::CharPointer_UTF8 (exec.c_str()))
           + "\n"
             "NoDisplay=true\n"
             "X-GNOME-Autostart-enabled=true\n";
}

juce::String registrationRecordText (const juce::File& program)
{
    auto* fields = new juce::DynamicObject();
    // The var takes shared ownership of the object, which is freed with it.
    const juce::var record (fields);
    fields->setProperty ("version", 1);
    fields->setProperty ("program", program.getFullPathName());
    fields->setProperty ("autostart", autostartEntryFile().getFullPathName());
    return juce::JSON::toString (record) + "\n";
}

int registerCamera (const juce::File& program)
{
    const auto entry = autostartEntryFile();
    const auto record = registrationRecordFile();
    // The entry is written first and the record second; the first failure ends the registration
    // with 1.
    for (const auto& [file, text] : { std::pair (entry, autostartEntryText (program)),
                                      std::pair (record, registrationRecordText (program)) })
        if (! mirel::platform::writeFileAtomically (file, text))
        {
            say ("Could not register Mirel Camera: " + file.getFullPathName());
            return 1;
        }
    if (runningInstance() > 0)
        return 0;
    // A failed launch skips the wait. A started process counts as success only once
    // runningInstance reports it within the limit.
    if (mirel::platform::launchProcess (program, {}) <= 0
        || ! waitUntil (startWaitMs, [] { return runningInstance() > 0; }))
    {
        say ("Mirel Camera did not start");
        return 1;
    }
    return 0;
}

int unregisterCamera()
{
    // deleteFile also returns true for a file that does not exist, so unregistering twice
    // succeeds.
    for (const auto& file : { autostartEntryFile(), registrationRecordFile() })
        if (! file.deleteFile())
        {
            say ("Could not unregister Mirel Camera: " + file.getFullPathName());
            return 1;
        }
    const int id = runningInstance();
    // kill() treats 0 and negative ids as process groups, and 1 is the init process, so only
    // larger ids are signalled, and not this process itself. The result of the wait is not used:
    // an instance still closing after the limit does not turn the exit code into a failure.
    if (id > 1 && id != int (::getpid()) && ::kill (id, SIGTERM) == 0)
        waitUntil (stopWaitMs, [] { return runningInstance() <= 0; });
    return 0;
}
} // namespace mrcam::ds

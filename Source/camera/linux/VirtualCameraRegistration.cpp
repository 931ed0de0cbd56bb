/*
 * Finds out whether the virtual camera is registered and running, and can register it by running
 * its program. The check compares a JSON record with an autostart entry, then probes a lock file,
 * and reports the first thing that does not fit. Checks and registrations are posted to one shared
 * job queue, so the calling thread does no file access and does not wait for the program. Either
 * way the result goes back through the caller's done callback.
 */
#include "camera/linux/VirtualCameraRegistration.h"

#include "camera/CameraLog.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/JobQueue.h"
#include "platform/Process.h"
#include "services/JsonFields.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mrcam::lx
{
namespace
{
// Applies to the record and to the autostart entry alike.
constexpr juce::int64 maxRecordBytes = 64 * 1024;

mirel::platform::JobQueue& checkQueue()
{
    static mirel::platform::JobQueue queue ("Camera check");
    return queue;
}

VirtualCameraState answer (std::string* detail, VirtualCameraState state, const juce::String& text)
{
    if (detail != nullptr)
        *detail = text.toStdString();
    return state;
}

// A directory can pass the X_OK test as well, hence the check for a regular file. Relative paths
// are refused, as their meaning would depend on the working directory.
bool isExecutableFile (const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    struct stat info {};
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) && ::access (path.toRawUTF8(), X_OK) == 0;
}

// The value of key in the [Desktop Entry] group, its string escapes kept.
std::string desktopEntryValue (const juce::String& text, const juce::String& key)
{
    juce::StringArray lines;
    lines.addLines (text);
    bool inMainGroup = false;
    for (const auto& line : lines)
    {
        const auto trimmed = line.trim();
        if (trimmed.startsWithChar ('['))
        {
            // Other groups, such as "[Desktop Action New]", may have an Exec of their own that
            // must not be picked up.
            inMainGroup = trimmed == "[Desktop Entry]";
            continue;
        }
        if (! inMainGroup || trimmed.startsWithChar ('#'))
            continue;
        const auto name = trimmed.upToFirstOccurrenceOf ("=", false, false).trim();
        // The name of a line without "=" is the whole line, so a bare "Exec" would match but for
        // the second test. The first match wins.
        if (name == key && trimmed.containsChar ('='))
            return trimmed.fromFirstOccurrenceOf ("=", false, false).trimStart().toStdString();
    }
    return {};
}

// True when a running instance holds the lock.
bool instanceRuns()
{
    // Without an absolute runtime folder there is no place to look for the lock, and the camera
    // counts as not running.
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return false;
    const auto path = std::string (runtime) + "/mirel-camera.lock";
    // The file is not created here, so a missing one means no instance. O_NONBLOCK keeps the open
    // from hanging on a pipe of that name.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool held = false;
    // Getting the lock proves that nobody holds it, and it is given back at once. Only EWOULDBLOCK
    // means another holder; other errors count as not running.
    if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        ::flock (fd, LOCK_UN);
    else
        held = errno == EWOULDBLOCK;
    ::close (fd);
    return held;
}

void post (const VirtualCameraDone& done, VirtualCameraState state, std::string detail)
{
    VirtualCameraProbeReply::post (VirtualCameraProbeReply (done, std::int32_t (state), std::move (detail)));
}
} // namespace

std::string desktopEntryProgram (const std::string& execValue)
{
    // String escapes of the key file first, then the Exec quoting of the first argument.
    std::string value;
    for (std::size_t i = 0; i < execValue.size(); ++i)
    {
        const char c = execValue[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != '\\' || i + 1 == execValue.size())
        {
            value += c;
            continue;
        }
        const char next = execValue[++i];
        switch (next)
        {
            case 's': value += ' '; break;
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '\\': value += '\\'; break;
            // Unknown escapes keep their backslash, because the quoting pass below may still need
            // it, as in \".
            default: value += '\\'; value += next; break;
        }
    }
    std::size_t i = value.find_first_not_of (" \t");
    if (i == std::string::npos)
        return {};
    std::string program;
    // An unquoted program ends at the first blank; a quoted one may contain blanks and ends at the
    // closing quote.
    if (value[i] != '"')
    {
        const auto end = value.find_first_of (" \t", i);
        program = value.substr (i, end == std::string::npos ? std::string::npos : end - i);
    }
    else
        for (++i; i < value.size() && value[i] != '"'; ++i)
        {
            // Inside quotes a backslash escapes only these four characters; before any other it
            // stays part of the path.
            if (value[i] == '\\' && i + 1 < value.size() && std::string ("\"`$\\").find (value[i + 1]) != std::string::npos)
                ++i;
            program += value[i];
        }
    // A literal "%" is written "%%" (a field code otherwise).
    for (auto at = program.find ("%%"); at != std::string::npos; at = program.find ("%%", at + 1))
        program.erase (at, 1);
    return program;
}

// The tests run from the files to the running program, and the first that fails decides the state,
// so ready means that all of them passed.
VirtualCameraState checkVirtualCameraRegistration (std::string* detail)
{
    using State = VirtualCameraState;
    const auto record = mirel::platform::appDataFolder().getChildFile ("mirel-camera.json");
    const auto entry = mirel::platform::roamingAppDataFolder().getChildFile ("autostart/mirel-camera.desktop");
    const bool hasRecord = record.exists();
    const bool hasEntry = entry.exists();
    // Neither file means never registered or removed; just one of them means a registration that
    // is incomplete.
    if (! hasRecord && ! hasEntry)
        return answer (detail, State::notInstalled, "Mirel Camera (PipeWire) not registered");
    if (! hasEntry)
        return answer (detail, State::needsRepair, "autostart entry missing: " + entry.getFullPathName());
    if (! hasRecord)
        return answer (detail, State::needsRepair, "registration record missing: " + record.getFullPathName());

    juce::var parsed;
    const bool readable = mirel::platform::isRegularFile (record)
                          && ::parseJsonFile (record, parsed, maxRecordBytes).wasOk();
    // Null when parsing failed or the JSON is not an object, in which case programValue stays void
    // and the record counts as unreadable.
    const auto* fields = parsed.getDynamicObject();
    const auto programValue = fields != nullptr ? fields->getProperty ("program") : juce::var();
    if (! readable || fields == nullptr || ! programValue.isString() || programValue.toString().isEmpty())
        return answer (detail, State::needsRepair, "registration record unreadable: " + record.getFullPathName());
    const auto program = programValue.toString();
    if (! isExecutableFile (program))
        return answer (detail, State::needsRepair, "program missing: " + program);

    const auto entryBytes = mirel::platform::readSmallRegularFile (entry, maxRecordBytes);
    const auto entryText = entryBytes ? textFromUtf8Bytes (entryBytes->getData(), entryBytes->getSize()) : juce::String();
    const auto named = desktopEntryProgram (desktopEntryValue (entryText, "Exec"));
    // An entry that cannot be read gives an empty name, which never equals the program, known to
    // be non-empty here. The comparison is by exact text, so another spelling of the same path
    // also asks for repair.
    if (juce::String (juce::CharPointer_UTF8 (named.c_str())) != program)
        return answer (detail, State::needsRepair, "autostart entry names another program: " + juce::String (juce::CharPointer_UTF8 (named.c_str())));

    if (! instanceRuns())
        return answer (detail, State::cameraServiceOff, "Mirel Camera is registered but not running");
    return answer (detail, State::ready, "Mirel Camera (PipeWire) registered: " + program);
}

// Reads files on the calling thread, so call it from a queued job.
void registrationCheckThread (const VirtualCameraDone& done)
{
    std::string detail;
    const auto state = checkVirtualCameraRegistration (&detail);
    post (done, state, std::move (detail));
}

void startRegistrationCheck (VirtualCameraDone done)
{
    checkQueue().post ([done = std::move (done)] (mirel::platform::JobQueue::Control&) { registrationCheckThread (done); });
}

void registerVirtualCamera (VirtualCameraDone done)
{
    registerVirtualCamera (mirel::platform::fileBesideThisModule ("mirel-camera"), std::move (done));
}

void registerVirtualCamera (const juce::File& program, VirtualCameraDone done)
{
    // The test for the program runs inside the job too, so even a missing program is answered
    // through done and not by a return value.
    checkQueue().post ([program, done = std::move (done)] (mirel::platform::JobQueue::Control&) {
        if (! isExecutableFile (program.getFullPathName()))
        {
            post (done, VirtualCameraState::notInstalled, "mirel-camera is not installed beside Mirel Studio");
            return;
        }
        // Blocks the queue's job for up to 5 seconds.
        const auto run = mirel::platform::runProgramAndWait (program.getFullPathName(), { "--register" }, 5000);
        // A failed run is only logged. The check below looks at what is really in place and gives
        // the answer, so an earlier registration that still works is reported as such.
        if (! run.exited || run.exitStatus != 0)
            cameraLog ("[Mirel Camera] mirel-camera --register "
                       + juce::String (! run.started ? "could not start"
                                       : ! run.exited ? "did not end within 5 s"
                                                      : "ended with status " + juce::String (run.exitStatus)));
        registrationCheckThread (done);
    });
}
} // namespace mrcam::lx

/*
 * Gives a test its own session bus and keyring daemon, both living in a temporary folder, and
 * points this process at that bus. Starting goes in a fixed order: folder and configuration, bus,
 * address read from the bus's output, keyring on that address, then polling until it answers; the
 * environment variable changes last, once all of that has worked. Stopping undoes it and also
 * cleans up after a start that failed halfway. Beside it are a bus address where nothing listens,
 * and a search of the process list for a password prompt started by a given bus.
 */
#include "PrivateKeyring.h"

#include "ChildProcesses.h"
#include "TempFolder.h"
#include "platform/SecretStore.h"

#include <libsecret/secret.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace mireltest
{
namespace
{
// The bus is empty when the bus daemon itself is started, as there is no address yet; the keyring
// and its folders then share the same places with the real address.
juce::StringArray environmentFor (const juce::File& dir, const juce::String& bus)
{
    return { "HOME=" + dir.getChildFile ("home").getFullPathName(),
             "XDG_DATA_HOME=" + dir.getChildFile ("data").getFullPathName(),
             "XDG_CACHE_HOME=" + dir.getChildFile ("cache").getFullPathName(),
             "XDG_CONFIG_HOME=" + dir.getChildFile ("config").getFullPathName(),
             "XDG_RUNTIME_DIR=" + dir.getChildFile ("run").getFullPathName(),
             "DBUS_SESSION_BUS_ADDRESS=" + bus };
}

// Starts a program by argument list with the given environment entries over this one's, its
// standard input fed from a pipe that gets `input` and is then closed, its output to a file.
int spawnWithInput (const juce::String& program, const juce::StringArray& args, const juce::StringArray& extraEnv,
                    const juce::String& input, const juce::File& outputFile)
{
    int pipeEnds[2];
    // Close-on-exec keeps the child from inheriting the pipe's write end. Holding a copy of it,
    // the child would never see its input end.
    if (::pipe2 (pipeEnds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeEnds[0], 0);
    posix_spawn_file_actions_addopen (&actions, 1, outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // Must follow the opening of descriptor 1, so that errors land in the same output file.
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    std::vector<std::string> argStore { program.toStdString() }, envStore;
    for (const auto& a : args)
        argStore.push_back (a.toStdString());
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        bool overridden = false;
        // Compares names up to and including the "=", so "HOME=/a" is replaced by "HOME=/b" while
        // "HOMEPAGE=x" stays. The inherited entry is dropped, since with a name listed twice the
        // child might read the old value.
        for (const auto& extra : extraEnv)
            overridden = overridden || entry.upToFirstOccurrenceOf ("=", true, false) == extra.upToFirstOccurrenceOf ("=", true, false);
        if (! overridden)
            envStore.push_back (*e);
    }
    for (const auto& extra : extraEnv)
        envStore.push_back (extra.toStdString());
    std::vector<char*> argv, envp;
    // The pointers are taken after both stores are complete: a store that grew later would move
    // its strings and leave these dangling.
    for (auto& a : argStore)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& e : envStore)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn (&pid, program.toRawUTF8(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeEnds[0]);
    if (rc == 0)
    {
        const auto bytes = input.toStdString();
        // The input is short enough for the pipe's buffer, so this does not wait for the child to
        // read. Closing the write end below is what marks the end of the input.
        const auto written = ::write (pipeEnds[1], bytes.data(), bytes.size());
        juce::ignoreUnused (written);
    }
    ::close (pipeEnds[1]);
    return rc == 0 ? (int) pid : -1;
}

// Whether a D-Bus call on the bus answers within the time, its reply holding `expected`.
bool waitForReply (const juce::File& dir, const juce::String& bus, const juce::StringArray& call, const juce::String& expected,
                   int timeoutMs)
{
    const auto out = dir.getChildFile ("dbus-send.out");
    // The pauses alone count towards the limit: 10000 ms allows up to 200 attempts, and the time
    // each dbus-send takes, waited for up to 5 s, comes on top.
    for (int waited = 0; waited < timeoutMs; waited += 50)
    {
        // Removes the last attempt's output, so that an old reply cannot be taken for a new one.
        out.deleteFile();
        juce::StringArray args;
        args.add ("--bus=" + bus);
        args.add ("--print-reply");
        args.addArray (call);
        const int child = spawn (juce::File ("/usr/bin/dbus-send"), args, {}, out);
        int code = -1;
        if (child > 0 && waitFor (child, 5000, &code) && code == 0 && out.loadFileAsString().contains (expected))
            return true;
        juce::Thread::sleep (50);
    }
    return false;
}
} // namespace

PrivateKeyring::~PrivateKeyring()
{
    stop();
}

bool PrivateKeyring::isInstalled()
{
    return juce::File ("/usr/bin/dbus-daemon").existsAsFile() && juce::File ("/usr/bin/gnome-keyring-daemon").existsAsFile()
           && juce::File ("/usr/bin/dbus-send").existsAsFile();
}

bool PrivateKeyring::start (juce::String& error, bool unlocked)
{
    // A second start begins from nothing: the earlier daemons, address and folder go first.
    stop();
    dir = makeTempFolder ("mirel-keyring");
    if (dir == juce::File())
    {
        error = "no temporary folder";
        return false;
    }
    for (const auto* sub : { "home", "data", "cache", "config", "run", "bus" })
        dir.getChildFile (sub).createDirectory();
    ::chmod (dir.getChildFile ("run").getFullPathName().toRawUTF8(), 0700);

    // A bus of its own that starts no services by itself, gcr-prompter's excepted: a prompt shows
    // up as a process.
    const auto config = dir.getChildFile ("bus.conf");
    config.replaceWithText (
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:dir=" + dir.getChildFile ("bus").getFullPathName() + "</listen>"
        "<auth>EXTERNAL</auth><servicedir>" + dir.getChildFile ("services").getFullPathName() + "</servicedir>"
        "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
        "<allow own=\"*\"/></policy></busconfig>\n");
    dir.getChildFile ("services").createDirectory();
    dir.getChildFile ("services/org.gnome.keyring.SystemPrompter.service")
        .replaceWithText ("[D-BUS Service]\nName=org.gnome.keyring.SystemPrompter\nExec=/usr/libexec/gcr-prompter\n");
    dir.getChildFile ("services/org.gnome.keyring.PrivatePrompter.service")
        .replaceWithText ("[D-BUS Service]\nName=org.gnome.keyring.PrivatePrompter\nExec=/usr/libexec/gcr-prompter\n");

    const auto busOut = dir.getChildFile ("bus.out");
    // With --nofork the daemon stays the spawned process, so busPid is the one to terminate. Its
    // address arrives as the first line of bus.out, which the loop below polls for up to 5 s of
    // pauses; a failed spawn skips the loop.
    busPid = spawn (juce::File ("/usr/bin/dbus-daemon"),
                    { "--config-file=" + config.getFullPathName(), "--nofork", "--print-address" }, environmentFor (dir, {}), busOut);
    for (int waited = 0; busPid > 0 && waited < 5000 && address.isEmpty(); waited += 20)
    {
        const auto first = busOut.loadFileAsString().upToFirstOccurrenceOf ("\n", false, false).trim();
        if (first.startsWith ("unix:"))
            address = first;
        else
            juce::Thread::sleep (20);
    }
    if (address.isEmpty())
    {
        // The output is read before stop(), which deletes the folder holding it.
        error = "the session bus did not start: " + busOut.loadFileAsString();
        stop();
        return false;
    }

    juce::StringArray args { "--foreground", "--components=secrets" };
    // Gives --foreground, --unlock, --components=secrets. With --unlock the daemon takes the
    // password from its standard input, up to the end of it.
    if (unlocked)
        args.insert (1, "--unlock");
    keyringPid = spawnWithInput ("/usr/bin/gnome-keyring-daemon", args, environmentFor (dir, address),
                                 unlocked ? "throw-away test password" : "", dir.getChildFile ("keyring.out"));
    // Two stages, in this order: the secrets name must have an owner on the bus before its default
    // collection can be asked for anything. When unlocked is wanted, the collection must also
    // report Locked as false; otherwise owning the name is enough.
    const bool ready = keyringPid > 0
                       && waitForReply (dir, address,
                                        { "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                          "string:org.freedesktop.secrets" },
                                        "boolean true", 10000)
                       && (! unlocked
                           || waitForReply (dir, address,
                                            { "--dest=org.freedesktop.secrets", "/org/freedesktop/secrets/aliases/default",
                                              "org.freedesktop.DBus.Properties.Get", "string:org.freedesktop.Secret.Collection",
                                              "string:Locked" },
                                            "boolean false", 10000));
    if (! ready)
    {
        error = "the keyring did not start: " + dir.getChildFile ("keyring.out").loadFileAsString();
        stop();
        return false;
    }
    // Done before the variable changes, so that a connection to the previous bus is not kept for
    // the new one.
    mirel::platform::disconnectSecretService();
    busVariable = std::make_unique<ScopedEnvironmentVariable> ("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

// Can be called at any stage and more than once: pids of -1 and an empty folder are skipped. The
// keyring goes before the bus it is connected to, and the folder last, when neither daemon needs
// it.
void PrivateKeyring::stop()
{
    mirel::platform::disconnectSecretService();
    busVariable.reset();
    if (keyringPid > 0)
        terminate (keyringPid);
    if (busPid > 0)
        terminate (busPid);
    keyringPid = busPid = -1;
    address = {};
    if (dir != juce::File())
        dir.deleteRecursively();
    dir = juce::File();
}

bool PrivateKeyring::lockDefaultCollection()
{
    GError* error = nullptr;
    auto* service = secret_service_get_sync (SECRET_SERVICE_NONE, nullptr, &error);
    if (service == nullptr)
    {
        g_clear_error (&error);
        return false;
    }
    auto* collection = secret_collection_for_alias_sync (service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
    // A GError pointer must be null again before it is passed to the next call.
    g_clear_error (&error);
    bool locked = false;
    if (collection != nullptr)
    {
        // A one-element list on the stack, enough for a call that takes a list; it needs no
        // freeing. The call returns how many objects it locked, hence the test for more than 0.
        GList objects { collection, nullptr, nullptr };
        locked = secret_service_lock_sync (service, &objects, nullptr, nullptr, &error) > 0;
        g_clear_error (&error);
        g_object_unref (collection);
    }
    g_object_unref (service);
    mirel::platform::disconnectSecretService();
    return locked;
}

ClosedBus::ClosedBus() : dir (makeTempFolder ("mirel-closed-bus"))
{
    // The path lies in a fresh folder where no socket is ever created, so connecting fails instead
    // of reaching the session's real bus.
    busVariable = std::make_unique<ScopedEnvironmentVariable> (
        "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.getChildFile ("nobody-listens").getFullPathName());
    mirel::platform::disconnectSecretService();
}

ClosedBus::~ClosedBus()
{
    mirel::platform::disconnectSecretService();
    busVariable.reset();
    dir.deleteRecursively();
}

// Goes through the numbered folders of /proc. A process that ends meanwhile, or whose files cannot
// be read, yields empty text and is passed over.
bool promptRunsOn (const juce::String& busAddress)
{
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        if (! entry.getFileName().containsOnly ("0123456789"))
            continue;
        std::ifstream comm (entry.getChildFile ("comm").getFullPathName().toStdString());
        std::string name;
        std::getline (comm, name);
        if (name.rfind ("gcr-prompter", 0) != 0)
            continue;
        // started by the bus, the prompter carries the bus's address
        std::ifstream environment (entry.getChildFile ("environ").getFullPathName().toStdString(), std::ios::binary);
        // The entries in environ are separated by zero bytes. Building the string from iterators
        // keeps them, so the search covers the whole environment and not just its first entry.
        const std::string text ((std::istreambuf_iterator<char> (environment)), std::istreambuf_iterator<char>());
        if (text.find (busAddress.toStdString()) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace mireltest

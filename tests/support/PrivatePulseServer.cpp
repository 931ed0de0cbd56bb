#include "PrivatePulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace mireltest
{
namespace
{
// Starts a program with an argument list; extra "KEY=value" entries override the environment and
// both output streams go to outputFile (appended).
int spawn (const juce::File& program, const juce::StringArray& args, const juce::StringArray& extraEnv,
           const juce::File& outputFile)
{
    std::vector<std::string> argStore { program.getFullPathName().toStdString() };
    for (auto& a : args)
        argStore.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : argStore)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    std::vector<std::string> envStore;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const juce::String entry (*e);
        bool overridden = false;
        for (auto& x : extraEnv)
            overridden = overridden || entry.startsWith (x.upToFirstOccurrenceOf ("=", true, false));
        if (! overridden)
            envStore.emplace_back (*e);
    }
    for (auto& x : extraEnv)
        envStore.push_back (x.toStdString());
    std::vector<char*> envp;
    for (auto& s : envStore)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    const auto out = outputFile.getFullPathName().toStdString();
    posix_spawn_file_actions_addopen (&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    pid_t child = -1;
    const int rc = posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return rc == 0 ? (int) child : -1;
}

// Waits for a child; false when it is still running after timeoutMs.
bool waitFor (int child, int timeoutMs, int* exitCode = nullptr)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        int status = 0;
        const pid_t r = ::waitpid ((pid_t) child, &status, WNOHANG);
        if (r == (pid_t) child || r < 0)
        {
            if (exitCode != nullptr)
                *exitCode = (r > 0 && WIFEXITED (status)) ? WEXITSTATUS (status) : -1;
            return true;
        }
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

void terminate (int child)
{
    if (child <= 0)
        return;
    ::kill ((pid_t) child, SIGTERM);
    if (! waitFor (child, 3000))
    {
        ::kill ((pid_t) child, SIGKILL);
        waitFor (child, 3000);
    }
}
} // namespace

PrivatePulseServer::~PrivatePulseServer() { stop(); }

juce::File PrivatePulseServer::findProgram (const juce::String& name)
{
    juce::StringArray path;
    path.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"), ":", "");
    path.addIfNotAlreadyThere ("/usr/bin");
    for (auto& d : path)
    {
        const auto f = juce::File::isAbsolutePath (d) ? juce::File (d).getChildFile (name) : juce::File();
        if (f.existsAsFile() && ::access (f.getFullPathName().toRawUTF8(), X_OK) == 0)
            return f;
    }
    return juce::File ("/nonexistent/" + name);
}

juce::String PrivatePulseServer::address() const
{
    return "unix:" + dir.getChildFile ("native").getFullPathName();
}

juce::String PrivatePulseServer::log() const
{
    return dir.getChildFile ("daemon.log").loadFileAsString();
}

bool PrivatePulseServer::start (const std::vector<Sink>& sinks, juce::String& error)
{
    stop();
    const auto program = findProgram();
    if (! program.existsAsFile())
    {
        error = "pulseaudio is not installed";
        return false;
    }
    if (! findProgram ("pactl").existsAsFile())
    {
        error = "pactl is not installed (package pulseaudio-utils)";
        return false;
    }

    char pattern[] = "/tmp/mirel-pulse-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
    {
        error = "could not make a runtime folder";
        return false;
    }
    dir = juce::File (pattern);

    juce::StringArray args { "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--realtime=no", "--high-priority=no", "--log-level=notice",
                             "--log-target=file:" + dir.getChildFile ("daemon.log").getFullPathName() };
    args.add ("-L");
    args.add ("module-native-protocol-unix auth-anonymous=1 socket=" + dir.getChildFile ("native").getFullPathName());
    for (auto& s : sinks)
    {
        juce::String props = "device.description=\"" + s.description + "\"";
        if (s.formFactor.isNotEmpty())
            props << " device.form_factor=" << s.formFactor;
        args.add ("-L");
        args.add ("module-null-sink rate=48000 channels=2 format=float32le sink_name=" + s.name + " sink_properties='"
                  + props + "'");
    }

    const juce::StringArray env { "XDG_RUNTIME_DIR=" + dir.getFullPathName(), "HOME=" + dir.getFullPathName(),
                                  "PULSE_RUNTIME_PATH=" + dir.getChildFile ("runtime").getFullPathName() };
    pid = spawn (program, args, env, dir.getChildFile ("daemon.out"));
    if (pid <= 0)
    {
        error = "could not start pulseaudio";
        return false;
    }

    hadPreviousServer = std::getenv ("PULSE_SERVER") != nullptr;
    previousServer = juce::SystemStats::getEnvironmentVariable ("PULSE_SERVER", {});
    ::setenv ("PULSE_SERVER", address().toRawUTF8(), 1);
    serverVariableSet = true;

    // Ready once the socket answers and every sink is there.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 15000;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        int status = 0;
        if (::waitpid ((pid_t) pid, &status, WNOHANG) == (pid_t) pid)
        {
            pid = -1;
            error = "pulseaudio ended at start:\n" + log() + dir.getChildFile ("daemon.out").loadFileAsString();
            stop();
            return false;
        }
        juce::String out;
        if (dir.getChildFile ("native").exists() && runTool ("pactl", { "list", "short", "sinks" }, &out, 3000) == 0
            && juce::StringArray::fromLines (out.trim()).size() >= (int) sinks.size())
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }
    error = "pulseaudio did not answer:\n" + log();
    stop();
    return false;
}

void PrivatePulseServer::stop()
{
    for (auto t : tools)
        terminate (t);
    tools.clear();
    if (pid > 0)
        terminate (pid);
    pid = -1;
    if (serverVariableSet)
    {
        if (hadPreviousServer)
            ::setenv ("PULSE_SERVER", previousServer.toRawUTF8(), 1);
        else
            ::unsetenv ("PULSE_SERVER");
        serverVariableSet = false;
    }
    if (dir.isDirectory())
        dir.deleteRecursively();
    dir = juce::File();
}

int PrivatePulseServer::runTool (const juce::String& tool, const juce::StringArray& args, juce::String* output,
                                 int timeoutMs) const
{
    const auto program = findProgram (tool);
    if (! program.existsAsFile() || ! dir.isDirectory())
        return -1;
    const auto outFile = dir.getNonexistentChildFile ("tool", ".out");
    const int child = spawn (program, args, { "PULSE_SERVER=" + address() }, outFile);
    if (child <= 0)
        return -1;
    int code = -1;
    if (! waitFor (child, timeoutMs, &code))
    {
        terminate (child);
        code = -1;
    }
    if (output != nullptr)
        *output = outFile.loadFileAsString();
    outFile.deleteFile();
    return code;
}

int PrivatePulseServer::startTool (const juce::String& tool, const juce::StringArray& args)
{
    const auto program = findProgram (tool);
    if (! program.existsAsFile() || ! dir.isDirectory())
        return -1;
    const int child = spawn (program, args, { "PULSE_SERVER=" + address() }, dir.getChildFile ("tools.out"));
    if (child > 0)
        tools.push_back (child);
    return child;
}

void PrivatePulseServer::stopTool (int toolPid)
{
    const auto it = std::find (tools.begin(), tools.end(), toolPid);
    if (it == tools.end())
        return;
    terminate (toolPid);
    tools.erase (it);
}
} // namespace mireltest

#include "PrivateJackServer.h"
#include <jack/jack.h>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mireltest
{
PrivateJackServer::PrivateJackServer (const juce::String& name, int sampleRate, int period) : serverName (name)
{
    ::setenv ("JACK_DEFAULT_SERVER", serverName.toRawUTF8(), 1);
    ::setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
    ::setenv ("JACK_NO_START_SERVER", "1", 1);

    std::vector<std::string> args { "/usr/bin/jackd", "--no-realtime", "-n", serverName.toStdString(), "-d", "dummy",
                                    "-r", std::to_string (sampleRate), "-p", std::to_string (period) };
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn (&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        pid = (int) child;
    posix_spawn_file_actions_destroy (&actions);
}

PrivateJackServer::~PrivateJackServer() { stop(); }

bool PrivateJackServer::isRunning() const
{
    return pid > 0 && ::waitpid (pid, nullptr, WNOHANG) == 0;
}

bool PrivateJackServer::waitUntilReady (int timeoutMs)
{
    jack_set_error_function ([] (const char*) {}); // connecting fails until the server is up
    jack_set_info_function ([] (const char*) {});
    for (int t = 0; t <= timeoutMs && isRunning(); t += 50)
    {
        jack_status_t status {};
        if (auto* client = jack_client_open ("mirelprobe", JackNoStartServer, &status))
        {
            jack_client_close (client);
            return true;
        }
        juce::Thread::sleep (50);
    }
    return false;
}

void PrivateJackServer::stop()
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    for (int t = 0; t < 5000; t += 20)
    {
        if (::waitpid (pid, nullptr, WNOHANG) != 0)
        {
            pid = -1;
            return;
        }
        juce::Thread::sleep (20);
    }
    ::kill (pid, SIGKILL);
    ::waitpid (pid, nullptr, 0);
    pid = -1;
}
} // namespace mireltest
